// Reading saved scans: the byte layer decodes the file, the chooser picks its format by the first
// bytes, and the format hands its entries to a TResultBuilder.
#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

#include "ImportFormats.h"
#include "Platform.h"
#include "ScanFile.h"
#include "ScanFileCodec.h"

namespace qm {

namespace {

struct TImportFormat {
  TImportRecognizes Recognizes;
  TImportRead Read;
};

// The formats a saved scan may be in, asked in turn; the last is read when none recognizes the
// text, and its errors then say what a saved scan begins with.
constexpr TImportFormat kImportFormats[] = {
    {RecognizesNcduJson, ReadNcduJson},
};

// Hands out the first chunk, which the chooser has looked at, once more before the rest.
class TPeekedSource final : public TByteSource {
 public:
  explicit TPeekedSource(TByteSource& Source) : Source_(Source), First_(Source.Next()) {}
  std::string_view First() const { return First_; }
  std::string_view Next() override {
    if (!Given_) {
      Given_ = true;
      return First_;
    }
    return Source_.Next();
  }

 private:
  TByteSource& Source_;
  std::string_view First_;
  bool Given_ = false;
};

TSavedScan ReadFrom(TByteSource& Source, const std::string& Name,
                    const std::function<void()>& AfterChunk = {}) {
  std::optional<TPeekedSource> Peeked;
  try {
    Peeked.emplace(Source);
  } catch (const EScanFileError& E) {
    if (E.Kind() != TScanFileErrorKind::Bytes) throw;
    throw EScanFileError(Name + ":1:1: " + E.what(), TScanFileErrorKind::Content);
  }
  const TImportFormat* Format = &kImportFormats[std::size(kImportFormats) - 1];
  for (const TImportFormat& F : kImportFormats) {
    if (F.Recognizes(Peeked->First())) {
      Format = &F;
      break;
    }
  }
  TSavedScan Saved;
  TResultBuilder Builder;
  Format->Read(TImportInput{*Peeked, Name, AfterChunk}, Builder, Saved);
  return Saved;
}

// Thrown through the reader when its progress call asks it to stop.
struct TReadStopped {};

}  // namespace

TSavedScan ReadScanFile(const std::string& FileName) {
  return *ReadScanFile(FileName, TScanFileProgress{});
}

std::optional<TSavedScan> ReadScanFile(const std::string& FileName,
                                       const TScanFileProgress& Progress) {
  // Only a regular file: a FIFO or a device could keep the reader waiting, or reading, forever.
  ReadOnlyFile File;
  if (const int32_t Err = File.Open(FileName); Err != 0) {
    throw EScanFileError(FileName + ": cannot be opened: " +
                         (Err == kNotRegularFileCode ? std::string("it is not a regular file")
                                                     : SysErrorMessage(Err)));
  }
  // The share is of the file's own bytes, compressed or not: those are what its size counts.
  uint64_t BytesRead = 0;
  const auto Share = [&] {
    return File.Size() > 0
               ? std::min(1.0, static_cast<double>(BytesRead) / static_cast<double>(File.Size()))
               : 0.0;
  };
  const std::function<uint32_t()> Tick =
      Progress.TickCount ? Progress.TickCount : std::function<uint32_t()>(&qm::TickCount);
  // Once before a byte is read, so that the progress shows at once, then after the chunks.
  if (Progress.OnProgress && !Progress.OnProgress(0.0)) return std::nullopt;
  uint32_t LastTick = Progress.OnProgress ? Tick() : 0;
  std::function<void()> AfterChunk;
  if (Progress.OnProgress) {
    AfterChunk = [&] {
      if (static_cast<uint32_t>(Tick() - LastTick) <= Progress.Interval) return;
      if (!Progress.OnProgress(Share())) throw TReadStopped{};
      LastTick = Tick();
    };
  }
  std::unique_ptr<TByteSource> Source;
  try {
    Source = OpenDecoded([&File, &BytesRead](char* Data, size_t Size) {
      const long long Got = File.Read(Data, Size);
      if (Got < 0)
        throw EScanFileError("the file cannot be read: " + SysErrorMessage(File.LastError()),
                             TScanFileErrorKind::Bytes);
      BytesRead += static_cast<uint64_t>(Got);
      return static_cast<size_t>(Got);
    });
  } catch (const EScanFileError& E) {
    if (E.Kind() != TScanFileErrorKind::Bytes) throw;
    throw EScanFileError(FileName + ":1:1: " + E.what(), TScanFileErrorKind::Content);
  }
  try {
    return ReadFrom(*Source, FileName, AfterChunk);
  } catch (const TReadStopped&) {
    return std::nullopt;
  }
}

TSavedScan ReadScanBytes(std::string_view Data, const std::string& Name) {
  std::unique_ptr<TByteSource> Source;
  try {
    Source = OpenDecoded(Data);
  } catch (const EScanFileError& E) {
    if (E.Kind() != TScanFileErrorKind::Bytes) throw;
    throw EScanFileError(Name + ":1:1: " + E.what(), TScanFileErrorKind::Content);
  }
  return ReadFrom(*Source, Name);
}

}  // namespace qm
