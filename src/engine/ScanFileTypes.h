// What saved scans' reading, writing and byte layer share: the error they throw, the
// compressions, a saved scan with its header, and the limits a result read from a file keeps to.
// Below ScanFile.h, so that the byte layer (ScanFileCodec.h) needs nothing above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "DoSearchU.h"
#include "ResultEdit.h"

namespace qm {

// Where a failure to read or write a saved scan was found, which decides what its text says.
enum class TScanFileErrorKind {
  File,     // the file as a whole, named: it cannot be opened, read or written
  Content,  // its text, at a place: "FILE:LINE:COLUMN: reason"
  Bytes,    // the byte layer (ScanFileCodec.h): damaged or cut compressed data, a read that failed,
            // a compression not built in; the text names no file, the reader adds where it was
  Entry,    // an entry the result cannot take (ResultBuilder.h); the format adds where it was
};

// Every failure to read or write a saved scan. What reaches a caller names the file, and for
// bad content the line and column in the (uncompressed) text: "FILE:LINE:COLUMN: reason"; a
// writer's compression not built in is a Bytes failure as the byte layer tells it.
class EScanFileError : public EQmError {
 public:
  explicit EScanFileError(const std::string& What,
                          TScanFileErrorKind Kind = TScanFileErrorKind::File)
      : EQmError(What), Kind_(Kind) {}
  TScanFileErrorKind Kind() const { return Kind_; }

 private:
  TScanFileErrorKind Kind_;
};

enum class TScanFileCompression { None, Gzip, Zstd };

// A saved scan read back, with what its header says.
struct TSavedScan {
  // Ordered as a scan orders it, with ScanPos; the scanned directory (the last entry) has the
  // path the file names it by, with a separator added at its end.
  TScanResult Result;
  std::string ProgName;  // the program that wrote the file ("ncdu", "gdu", "quarrymap2-scan")
  std::string ProgVer;
  int64_t Timestamp = 0;        // when it was written, seconds since 1970; 0 when not given
  bool HasVolumeFacts = false;  // our own header field was present: FsInfo is the scan's
  std::string Host;  // the name of the machine that scanned (our own files); empty when not given
};

// A result keeps each entry's full path, so a chain of directories costs the square of its
// depth: beyond these a file of a few kilobytes would need gigabytes, which no real tree does.
// Nested values that a reader skips keep to the same depth, and strings to a path's length.
constexpr size_t kMaxScanDepth = 10000;
constexpr size_t kMaxScanPathBytes = 65536;

// Our own fields in ncdu's JSON export, which ncdu and gdu ignore: the header's field with what
// the format has no field for, and a skipped directory's error code.
constexpr std::string_view kOwnField = "quarrymap2";
constexpr std::string_view kErrorField = "qm_error";

// Appends Name as a JSON string, quotes included: as the files write a name and as error texts
// show one, every byte visible.
void AppendJsonString(std::string& Out, std::string_view Name);

}  // namespace qm
