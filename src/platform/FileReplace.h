// What the systems' ReplaceFileWith share: the buffer that hands the written bytes to the system,
// and the temporary file's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// A stream buffer that hands its bytes to Put, which writes them all and returns 0, or returns
// the system's error code. After a failure every later write fails and Error() says why.
class PutBuf : public std::streambuf {
 public:
  using PutFn = std::function<int32_t(const char* Data, std::size_t Size)>;
  explicit PutBuf(PutFn Put);
  int32_t Error() const { return Error_; }

 protected:
  int_type overflow(int_type Ch) override;
  std::streamsize xsputn(const char* Data, std::streamsize Size) override;
  int sync() override;

 private:
  bool Drain();

  PutFn Put_;
  std::vector<char> Buf_;
  int32_t Error_ = 0;
};

// Runs Write into a stream whose bytes go to Put; throws FileReplaceError with the system's text
// for the first failure (Unknown's when the stream failed without one).
void WriteThrough(PutBuf::PutFn Put, const std::function<void(std::ostream&)>& Write,
                  int32_t Unknown);

// A name for a temporary file beside the file Name: hidden, recognisably the file's (its first
// bytes, cut at a character's start), and with 128 random bits that no one can guess or plant in
// advance.
std::string TempNameBeside(std::string_view Name);

}  // namespace qm
