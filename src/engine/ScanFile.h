// Saved scans: a scan result written in ncdu's JSON export format (so that `ncdu -f FILE` and gdu
// browse it) and read back, from our own files and from ncdu's and gdu's exports. Shared by the
// window and the command-line scanner; standard C++ only. Files may be compressed with gzip or
// zstd: the writer compresses by the file name's ending, the reader by the file's first bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "ScanFileTypes.h"

namespace qm {

// Gzip for a name ending in ".gz", zstd for ".zst", none otherwise.
TScanFileCompression CompressionForName(std::string_view FileName);

// Writes Result (as ScanForEdits or ReadScanFile gives it) to Out: directories as nested arrays
// with their children in the order the walk met them, so that reading the file back gives the
// same order of ties. A file's asize is its data size and its dsize its size; a directory's
// dsize is its own part of its size and its asize 0. The header object carries the volume
// facts, the scanning machine's name and the scanned directory's identity (RootId, when Known)
// in a field of our own ("quarrymap2"), and a skipped
// directory its error code
// ("qm_error") beside "read_error": ncdu and gdu ignore both. Names keep their bytes: JSON
// escapes for quotes, backslashes, control characters and DEL, every other byte (invalid UTF-8
// too) as it is. Throws EScanFileError when the compression asked for is not built in.
// ProgName and ProgVer name the program that writes it, as its callers name themselves.
void WriteScanFile(std::ostream& Out, const TScanResult& Result, std::string_view ProgName,
                   std::string_view ProgVer, int64_t Timestamp,
                   TScanFileCompression Compression = TScanFileCompression::None);

// The same into the file FileName, compressed by its name, by the OS layer's ReplaceFileWith: the
// file is replaced only once the whole scan is written and on disk; until then, and after a
// failure, what was there stays. Throws EScanFileError "FILE: cannot be written: REASON".
void WriteScanFile(const std::string& FileName, const TScanResult& Result,
                   std::string_view ProgName, std::string_view ProgVer, int64_t Timestamp);

// Throws the EScanFileError that WriteScanFile(FileName, ...) would throw at once (a directory
// in the way, a folder that cannot be written to), without writing anything: for a check before
// a long scan.
void CheckScanFileWritable(const std::string& FileName);

// Writes a plain result (any order, the scanned directory included; Errors are the skipped
// directories) with no volume facts. The children of a directory follow the result's order.
// ProgName and ProgVer name the program that writes it.
void WriteNcduExport(std::ostream& Out, const TAllfilesArr& Files, const TAllfilesArr& Errors,
                     std::string_view ProgName, std::string_view ProgVer, int64_t Timestamp);

// Reads a saved scan of major version 1 (any minor version). Our own file gives exactly the
// result that was written. Another program's: a file's size is its dsize (its asize when there
// is none), its data size its asize; a directory's size is its own dsize plus everything inside,
// its data size likewise; directories with read_error are skipped directories that could not be
// read, excluded ones and other mounts skipped directories that were not entered (see
// ScanReport.h for their codes). Nothing but the result is kept while reading: the file is read
// as a stream, however large, and nesting of any depth is read without recursion. Throws
// EScanFileError "FILE:LINE:COLUMN: reason" for anything else. Only a regular file is read (a
// link is followed to one); anything else, a FIFO that would wait for a writer included, is
// refused at once ("FILE: cannot be opened: ...").
TSavedScan ReadScanFile(const std::string& FileName);

// How a long read reports and is stopped: OnProgress gets the share of the file's bytes read so
// far (0 to 1), once at the start and then whenever more than Interval milliseconds of TickCount
// (the platform's when empty) have passed; the read stops once it returns false.
struct TScanFileProgress {
  std::function<bool(double Share)> OnProgress;
  uint32_t Interval = kScanProgressInterval;
  std::function<uint32_t()> TickCount;
};
// The same with progress; nothing when OnProgress stopped the read.
std::optional<TSavedScan> ReadScanFile(const std::string& FileName,
                                       const TScanFileProgress& Progress);

// The same from bytes held in memory; Name stands for the file in error texts.
TSavedScan ReadScanBytes(std::string_view Data, const std::string& Name);

}  // namespace qm
