// The byte layer of saved scans: plain, gzip or zstd. The reader recognises compressed data by
// its first bytes; the writer compresses as asked. Without zlib or libzstd at build time the
// format is refused with a clear error instead.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string_view>

#include "ScanFileTypes.h"

namespace qm {

// Decoded bytes, a chunk at a time.
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  // The next chunk, valid until the next call; empty at the end. Throws EScanFileError of kind
  // Bytes (without a file name) for damaged or cut compressed data.
  virtual std::string_view Next() = 0;
  // Whether the bytes are the file's own, not decompressed (so that its size tells its length).
  virtual bool IsPlain() const { return false; }
};

// In's bytes (or Data's, which must outlive the source), decompressed when they begin as gzip
// or zstd data does.
std::unique_ptr<TByteSource> OpenDecoded(std::istream& In);
std::unique_ptr<TByteSource> OpenDecoded(std::string_view Data);
// Bytes that ReadSome(Data, Size) gives: at most Size into Data, 0 at the end; it throws
// EScanFileError of kind Bytes when the bytes cannot be read.
using TReadSome = std::function<std::size_t(char*, std::size_t)>;
std::unique_ptr<TByteSource> OpenDecoded(TReadSome ReadSome);

// Bytes written to Out, compressed as asked.
class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual void Write(std::string_view Bytes) = 0;
  // Ends the compressed stream; nothing may be written after it.
  virtual void Finish() = 0;
};

// Whether this build writes and reads Compression (the Windows build has no zstd).
bool CompressionBuiltIn(TScanFileCompression Compression);

// Throws EScanFileError of kind Bytes when the compression is not built in.
std::unique_ptr<TByteSink> OpenEncoded(std::ostream& Out, TScanFileCompression Compression);

}  // namespace qm
