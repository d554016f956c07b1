// A saved scan shown in a window: where it came from, what its summary says, and whether the
// entry menu may change files through it. Decided without a toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ResultEdit.h"
#include "ScanFile.h"

namespace qm {

// What a window keeps of a saved scan's file and header once its result is taken over.
struct TScanOrigin {
  std::string FileName;  // as it was opened
  std::string ProgName;
  std::string ProgVer;
  int64_t Timestamp = 0;  // seconds since 1970; 0 when the file does not say
  bool HasVolumeFacts = false;
  std::string Host;  // the machine that scanned; empty when the file does not say
};

// The choices of the file dialogs of Open scan and Save scan, saved scans first; the patterns
// are separated by blanks.
struct TFileFilter {
  const char* Name;
  const char* Patterns;
};
inline constexpr std::array<TFileFilter, 2> kScanFileFilters = {
    {{"Scan files", "*.json *.json.gz *.json.zst"}, {"All files", "*"}}};

TScanOrigin OriginOf(std::string FileName, const TSavedScan& Saved);

// Writes Result to FileName as a saved scan that the window made now, compressed by the name's
// ending; throws EScanFileError, and a failed save leaves the file that was there.
void SaveWindowScan(const std::string& FileName, const TScanResult& Result);

// Saves Result made now into its directory's history (engine/ScanHistory.h, the user's own
// HistoryRoot), with the window program as its maker; returns the file. Throws EQmError (or
// EScanFileError) that names the folder or file and why.
std::string SaveWindowScanToHistory(const TScanResult& Result);

// Seconds since 1970 as local time, "2026-12-17 13:05:09" (or in Format, strftime's); empty when
// the system cannot express the moment.
inline constexpr const char* kLocalTimeFormat = "%Y-%m-%d %H:%M:%S";
std::string LocalTimeText(int64_t Timestamp, const char* Format = kLocalTimeFormat);

// The summary of a saved scan (CR LF breaks, as the scan's): "Saved scan: FILE", "Made by: PROG
// VERSION" and "Made on: DATE" where the file names them, the volume lines where it has them,
// then the counts of Result.
std::string SavedScanSummaryText(const TScanOrigin& Origin, const TScanResult& Result);

// Whether the entry menu may change files through this saved scan: only when the scan was made
// on this machine (ThisHost), names the identity of its scanned directory (our own files do) and
// the directory at that path is still that one. Another machine's tree, one that is gone or
// replaced, or a file whose word cannot be checked would be changed in the wrong place.
bool SavedScanEditable(const TScanOrigin& Origin, const TScanResult& Result,
                       std::string_view ThisHost);

}  // namespace qm
