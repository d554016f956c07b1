// The texts of the Search page's summary and of the skipped directories (CR LF breaks), built
// here once, without the toolkit, so that the window and the command-line scanner say the same.
#pragma once

#include <string>
#include <string_view>

#include "DoSearchU.h"

namespace qm {

// Shown when the path to scan is empty, refused or not a directory.
inline constexpr const char* kIncorrectPathText =
    "Incorrect drive or directory, or no disk in drive";

// The volume lines, shown once the probe has answered.
std::string FsSummaryText(const TFsInfoRec& Info);

// Appended after the scan: the counts, or the aborted-scan line for an empty result.
std::string ScanSummaryText(int64_t FileCount, int64_t DirCount, int64_t TotalSize,
                            bool ResultEmpty);
// The same with the counts of the scan Drive made.
std::string ScanSummaryText(const TSearchedDrive& Drive, bool ResultEmpty);

// The codes of skipped directories read from another program's saved scan, beyond the 32 bits
// of every system's error codes: one that could not be read, and one that was not entered (left
// out by a pattern, or on another volume).
inline constexpr int64_t kUnreadWhenSavedCode = int64_t{1} << 32;
inline constexpr int64_t kNotEnteredWhenSavedCode = (int64_t{1} << 32) + 1;

// The system's reason for an error code as the report shows it: "<system text> (error <code>)";
// for the codes of saved scans, what the saved scan says.
std::string ErrorReason(int64_t Code);

// One skipped directory: "<path> - <reason>", with the path as given.
std::string SkippedDirLine(std::string_view ShownPath, int64_t Code);

// Why a path to scan was refused: "<path>: <reason>", with the path as given.
std::string RefusedPathLine(std::string_view ShownPath, int32_t Code);

// Text with every CR LF turned into a plain line feed, for line-oriented output.
std::string ToUnixLines(std::string_view Text);

}  // namespace qm
