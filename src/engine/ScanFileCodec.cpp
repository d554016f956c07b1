/*
 * Turns a scan file's raw bytes into decoded ones and, the other way, text into plain, gzip or
 * zstd output. OpenDecoded wraps a stream, a memory block or a read callback in a TRawInput, looks
 * at its first piece for a signature and hands both to the fitting source. The caller then pulls
 * pieces with Next until an empty one marks the end; a piece may lie in a reused buffer, so it
 * holds only until the next call. OpenEncoded gives a sink that takes Write calls and needs one
 * Finish at the end. Failures are thrown as EScanFileError.
 */
#include "ScanFileCodec.h"

#include <string>
#include <utility>
#include <vector>

#ifdef QM_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef QM_HAVE_ZSTD
#include <zstd.h>
#endif

namespace qm {

namespace {

// 1,048,576 bytes: the size of one raw read and of the gzip output buffers. The zstd classes ask
// their library for output buffer sizes instead.
constexpr size_t kChunk = size_t{1} << 20;

// Every failure here is told without the file's name, which the reader or writer adds.
EScanFileError BytesError(const std::string& What) {
  return EScanFileError(What, TScanFileErrorKind::Bytes);
}

// The format this build was made without, by name: the other may well be there.
[[maybe_unused]] std::string NotBuiltIn(const char* Format) {
  return std::string(Format) + "-compressed scan files are not supported in this build";
}

// The raw bytes: a stream read a chunk at a time, or a block in memory handed out whole.
class TRawInput {
 public:
  explicit TRawInput(std::istream& In) : In_(&In) {}
  explicit TRawInput(std::string_view Data) : Mem_(Data) {}
  explicit TRawInput(TReadSome ReadSome) : ReadSome_(std::move(ReadSome)) {}

  // An empty view means the end. A memory block is swapped for an empty view as it is handed out,
  // so the second call reports the end. The other two inputs refill Buf_, which overwrites the
  // piece given before: a caller must be done with that piece first.
  std::string_view Next() {
    if (In_ == nullptr && !ReadSome_) return std::exchange(Mem_, std::string_view());
    Buf_.resize(kChunk);
    if (ReadSome_) return {Buf_.data(), ReadSome_(Buf_.data(), Buf_.size())};
    In_->read(Buf_.data(), static_cast<std::streamsize>(Buf_.size()));
    const auto Got = static_cast<size_t>(In_->gcount());
    // An error after some bytes still delivers those bytes; the next call then gets none, finds
    // bad() still set and throws. A plain end of file sets no bad(), so it gives an empty view.
    if (Got == 0 && In_->bad()) throw BytesError("the file cannot be read");
    return {Buf_.data(), Got};
  }

 private:
  std::istream* In_ = nullptr;
  TReadSome ReadSome_;
  std::string_view Mem_;
  std::vector<char> Buf_;
};

class TPlainSource final : public TByteSource {
 public:
  TPlainSource(std::unique_ptr<TRawInput> Raw, std::string_view First)
      : Raw_(std::move(Raw)), First_(First) {}
  std::string_view Next() override {
    // The piece read to detect the format goes out first, or the start of the file would be lost.
    // It may lie in Raw_'s buffer, so Raw_ must not be asked for more before this.
    if (!First_.empty()) return std::exchange(First_, std::string_view());
    return Raw_->Next();
  }
  bool IsPlain() const override { return true; }

 private:
  std::unique_ptr<TRawInput> Raw_;
  std::string_view First_;
};

#ifdef QM_HAVE_ZLIB
class TGzipSource final : public TByteSource {
 public:
  TGzipSource(std::unique_ptr<TRawInput> Raw, std::string_view First)
      : Raw_(std::move(Raw)), In_(First), Out_(kChunk) {
    // 15 is the largest window (32 KiB); adding 16 makes zlib expect a gzip header and trailer
    // rather than its own wrapper.
    if (inflateInit2(&Z_, 15 + 16) != Z_OK) throw BytesError("out of memory for gzip");
  }
  ~TGzipSource() override { inflateEnd(&Z_); }
  TGzipSource(const TGzipSource&) = delete;
  TGzipSource& operator=(const TGzipSource&) = delete;

  std::string_view Next() override {
    while (!Done_) {
      if (In_.empty()) {
        In_ = Raw_->Next();
        if (In_.empty()) {
          // Running out of input is a proper end only right after a finished member; anywhere else
          // the file was cut off.
          if (!MemberEnded_) throw BytesError("the gzip data ends early (the file is cut short)");
          Done_ = true;
          break;
        }
      }
      if (MemberEnded_) {  // another member follows (gzip files may be concatenated)
        // Reached only with input left over after a member, so the same decoder state starts
        // afresh on the next header.
        inflateReset(&Z_);
        MemberEnded_ = false;
      }
      Z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In_.data()));
      Z_.avail_in = static_cast<uInt>(In_.size());
      Z_.next_out = reinterpret_cast<Bytef*>(Out_.data());
      Z_.avail_out = static_cast<uInt>(Out_.size());
      const int Ret = inflate(&Z_, Z_NO_FLUSH);
      In_.remove_prefix(In_.size() - Z_.avail_in);
      if (Ret == Z_STREAM_END) {
        MemberEnded_ = true;
      } else if (Ret != Z_OK && Ret != Z_BUF_ERROR) {
        throw BytesError(std::string("damaged gzip data (") + (Z_.msg ? Z_.msg : "error") + ")");
      }
      const size_t Made = Out_.size() - Z_.avail_out;
      // A pass may read only header bytes and make nothing. Returning then would look like the
      // end, so the loop goes on.
      if (Made > 0) return {Out_.data(), Made};
    }
    return {};
  }

 private:
  std::unique_ptr<TRawInput> Raw_;
  std::string_view In_;
  std::vector<char> Out_;
  z_stream Z_{};
  bool MemberEnded_ = false;
  bool Done_ = false;
};

class TGzipSink final : public TByteSink {
 public:
  explicit TGzipSink(std::ostream& Out) : Out_(Out), Buf_(kChunk) {
    if (deflateInit2(&Z_, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw BytesError("out of memory for gzip");
  }
  ~TGzipSink() override { deflateEnd(&Z_); }
  TGzipSink(const TGzipSink&) = delete;
  TGzipSink& operator=(const TGzipSink&) = delete;
  void Write(std::string_view Bytes) override { Run(Bytes, Z_NO_FLUSH); }
  // The compressor holds data back between writes; this pushes out the rest and the gzip trailer.
  // The destructor only frees memory, so without Finish the output is incomplete.
  void Finish() override { Run({}, Z_FINISH); }

 private:
  void Run(std::string_view Bytes, int Flush) {
    Z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data()));
    Z_.avail_in = static_cast<uInt>(Bytes.size());
    int Ret = Z_OK;
    do {
      Z_.next_out = reinterpret_cast<Bytef*>(Buf_.data());
      Z_.avail_out = static_cast<uInt>(Buf_.size());
      Ret = deflate(&Z_, Flush);
      Out_.write(Buf_.data(), static_cast<std::streamsize>(Buf_.size() - Z_.avail_out));
    } while (Z_.avail_out == 0 || (Flush == Z_FINISH && Ret != Z_STREAM_END));
  }

  std::ostream& Out_;
  std::vector<char> Buf_;
  z_stream Z_{};
};
#endif

#ifdef QM_HAVE_ZSTD
class TZstdSource final : public TByteSource {
 public:
  TZstdSource(std::unique_ptr<TRawInput> Raw, std::string_view First)
      : Raw_(std::move(Raw)), In_(First), Out_(ZSTD_DStreamOutSize()), Ctx_(ZSTD_createDCtx()) {
    if (Ctx_ == nullptr) throw BytesError("out of memory for zstd");
  }
  ~TZstdSource() override { ZSTD_freeDCtx(Ctx_); }
  TZstdSource(const TZstdSource&) = delete;
  TZstdSource& operator=(const TZstdSource&) = delete;

  std::string_view Next() override {
    while (true) {
      if (In_.empty() && !Flushing_) {
        In_ = Raw_->Next();
        if (In_.empty()) {
          if (Pending_ != 0) throw BytesError("the zstd data ends early (the file is cut short)");
          return {};
        }
      }
      ZSTD_inBuffer InBuf{In_.data(), In_.size(), 0};
      ZSTD_outBuffer OutBuf{Out_.data(), Out_.size(), 0};
      Pending_ = ZSTD_decompressStream(Ctx_, &OutBuf, &InBuf);
      if (ZSTD_isError(Pending_))
        throw BytesError(std::string("damaged zstd data (") + ZSTD_getErrorName(Pending_) + ")");
      // InBuf.pos is how much the decoder took; what is left stays in In_ for the next pass,
      // before Raw_ may refill its buffer.
      In_.remove_prefix(InBuf.pos);
      // A full output buffer may leave more in the decoder's own window.
      Flushing_ = OutBuf.pos == OutBuf.size;
      // Input can be taken without any output yet; an empty view would be read as the end, so only
      // a non-empty one is returned here.
      if (OutBuf.pos > 0) return {Out_.data(), OutBuf.pos};
    }
  }

 private:
  std::unique_ptr<TRawInput> Raw_;
  std::string_view In_;
  std::vector<char> Out_;
  ZSTD_DCtx* Ctx_;
  size_t Pending_ = 0;
  bool Flushing_ = false;
};

class TZstdSink final : public TByteSink {
 public:
  explicit TZstdSink(std::ostream& Out)
      : Out_(Out), Buf_(ZSTD_CStreamOutSize()), Ctx_(ZSTD_createCCtx()) {
    if (Ctx_ == nullptr) throw BytesError("out of memory for zstd");
    // As the zstd tool writes it: a damaged file is then told from a good one.
    ZSTD_CCtx_setParameter(Ctx_, ZSTD_c_checksumFlag, 1);
  }
  ~TZstdSink() override { ZSTD_freeCCtx(Ctx_); }
  TZstdSink(const TZstdSink&) = delete;
  TZstdSink& operator=(const TZstdSink&) = delete;
  void Write(std::string_view Bytes) override { Run(Bytes, ZSTD_e_continue); }
  void Finish() override { Run({}, ZSTD_e_end); }

 private:
  void Run(std::string_view Bytes, ZSTD_EndDirective Mode) {
    ZSTD_inBuffer In{Bytes.data(), Bytes.size(), 0};
    size_t Left = 0;
    do {
      ZSTD_outBuffer OutBuf{Buf_.data(), Buf_.size(), 0};
      Left = ZSTD_compressStream2(Ctx_, &OutBuf, &In, Mode);
      if (ZSTD_isError(Left)) throw BytesError(ZSTD_getErrorName(Left));
      Out_.write(Buf_.data(), static_cast<std::streamsize>(OutBuf.pos));
    } while (Mode == ZSTD_e_end ? Left != 0 : In.pos < In.size);
  }

  std::ostream& Out_;
  std::vector<char> Buf_;
  ZSTD_CCtx* Ctx_;
};
#endif

class TPlainSink final : public TByteSink {
 public:
  explicit TPlainSink(std::ostream& Out) : Out_(Out) {}
  void Write(std::string_view Bytes) override {
    Out_.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  }
  void Finish() override {}

 private:
  std::ostream& Out_;
};

std::unique_ptr<TByteSource> Open(std::unique_ptr<TRawInput> Raw) {
  // First may point into the buffer inside Raw. Moving the unique_ptr doesn't move that object, so
  // the view stays good in the source. Signatures are sought in this piece alone, so a callback's
  // first read must bring at least four bytes if the file has them. An empty file matches neither
  // and is read as plain.
  const std::string_view First = Raw->Next();
  if (First.starts_with("\x1f\x8b")) {
#ifdef QM_HAVE_ZLIB
    return std::make_unique<TGzipSource>(std::move(Raw), First);
#else
    throw BytesError(NotBuiltIn("gzip"));
#endif
  }
  if (First.starts_with("\x28\xb5\x2f\xfd")) {
#ifdef QM_HAVE_ZSTD
    return std::make_unique<TZstdSource>(std::move(Raw), First);
#else
    throw BytesError(NotBuiltIn("zstd"));
#endif
  }
  return std::make_unique<TPlainSource>(std::move(Raw), First);
}

}  // namespace

// The first piece is read here already, so opening can throw. In is held by pointer and must
// outlive the source.
std::unique_ptr<TByteSource> OpenDecoded(std::istream& In) {
  return Open(std::make_unique<TRawInput>(In));
}

// Data isn't copied: its bytes must stay in place as long as the source is used.
std::unique_ptr<TByteSource> OpenDecoded(std::string_view Data) {
  return Open(std::make_unique<TRawInput>(Data));
}

std::unique_ptr<TByteSource> OpenDecoded(TReadSome ReadSome) {
  return Open(std::make_unique<TRawInput>(std::move(ReadSome)));
}

// Follows the same build switches as OpenEncoded, so a caller can ask beforehand whether that
// would throw for the format. A value outside the enum gives false here and an exception there.
bool CompressionBuiltIn(TScanFileCompression Compression) {
  switch (Compression) {
    case TScanFileCompression::None:
      return true;
    case TScanFileCompression::Gzip:
#ifdef QM_HAVE_ZLIB
      return true;
#else
      return false;
#endif
    case TScanFileCompression::Zstd:
#ifdef QM_HAVE_ZSTD
      return true;
#else
      return false;
#endif
  }
  return false;
}

// The sink keeps a reference to Out, which must outlive it.
std::unique_ptr<TByteSink> OpenEncoded(std::ostream& Out, TScanFileCompression Compression) {
  switch (Compression) {
    case TScanFileCompression::None:
      return std::make_unique<TPlainSink>(Out);
    case TScanFileCompression::Gzip:
#ifdef QM_HAVE_ZLIB
      return std::make_unique<TGzipSink>(Out);
#else
      throw BytesError(NotBuiltIn("gzip"));
#endif
    case TScanFileCompression::Zstd:
#ifdef QM_HAVE_ZSTD
      return std::make_unique<TZstdSink>(Out);
#else
      throw BytesError(NotBuiltIn("zstd"));
#endif
  }
  throw BytesError("an unknown compression");
}

}  // namespace qm
