/*
 * Passes stream output to a Put callback in large pieces and makes up names for temporary files.
 * WriteThrough sets a PutBuf under an ostream, runs the writer and turns a failure into an
 * exception. The first nonzero code from Put stays in Error_, and Put is not called again after
 * it.
 */
#include "FileReplace.h"

#include "Platform.h"

#include <algorithm>
#include <random>
#include <utility>

namespace qm {

namespace {
constexpr std::size_t kBufSize = 64 * 1024;
constexpr std::size_t kNameKept = 64;  // of the file's name, leaving room below any name limit
}  // namespace

PutBuf::PutBuf(PutFn Put) : Put_(std::move(Put)), Buf_(kBufSize) {
  setp(Buf_.data(), Buf_.data() + Buf_.size());
}

bool PutBuf::Drain() {
  if (Error_ != 0) return false;
  const std::size_t Size = static_cast<std::size_t>(pptr() - pbase());
  if (Size != 0) Error_ = Put_(pbase(), Size);
  setp(Buf_.data(), Buf_.data() + Buf_.size());
  return Error_ == 0;
}

PutBuf::int_type PutBuf::overflow(int_type Ch) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(Ch, traits_type::eof())) return traits_type::not_eof(Ch);
  *pptr() = traits_type::to_char_type(Ch);
  pbump(1);
  return Ch;
}

std::streamsize PutBuf::xsputn(const char* Data, std::streamsize Size) {
  // A large block goes to the system at once rather than through the buffer.
  if (static_cast<std::size_t>(Size) < Buf_.size()) return std::streambuf::xsputn(Data, Size);
  // What is buffered goes out first, to keep the bytes in order.
  if (!Drain()) return 0;
  Error_ = Put_(Data, static_cast<std::size_t>(Size));
  return Error_ == 0 ? Size : 0;
}

int PutBuf::sync() {
  return Drain() ? 0 : -1;
}

void WriteThrough(PutBuf::PutFn Put, const std::function<void(std::ostream&)>& Write,
                  int32_t Unknown) {
  PutBuf Buf(std::move(Put));
  std::ostream Out(&Buf);
  Write(Out);
  // PutBuf does not drain when destroyed, so a last, partly filled buffer needs this to reach Put.
  Out.flush();
  if (!Out || Buf.Error() != 0)
    throw FileReplaceError(SysErrorMessage(Buf.Error() ? Buf.Error() : Unknown));
}

std::string TempNameBeside(std::string_view Name) {
  // With 63 ASCII bytes and then a two-byte character, Name[64] is a continuation byte, so Kept
  // drops to 63.
  std::size_t Kept = std::min(Name.size(), kNameKept);
  while (Kept > 0 && Kept < Name.size() && (static_cast<unsigned char>(Name[Kept]) & 0xC0) == 0x80)
    --Kept;
  // The standard library draws from the system's source of random bytes (getrandom, rand_s).
  std::random_device Source;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string Text = "." + std::string(Name.substr(0, Kept)) + ".";
  // Four words of eight hex digits, four bits each: 128 bits.
  for (int Word = 0; Word < 4; ++Word) {
    uint32_t Bits = Source();
    for (int Digit = 0; Digit < 8; ++Digit, Bits >>= 4) Text += kHex[Bits & 15];
  }
  return Text + ".tmp";
}

}  // namespace qm
