/*
 * Turns counts, volume facts and error codes into finished strings, keeping no state, so calls may
 * come in any order. Both path lines take their reason from ErrorReason, and the drive overload of
 * ScanSummaryText feeds the plain one.
 */
#include "ScanReport.h"

#include "Platform.h"

namespace qm {

std::string FsSummaryText(const TFsInfoRec& Info) {
  return "\r\nFile system: " + Info.FileSystem + "\r\nDisk size: " + SizeToStr(Info.TotalBytes) +
         "\r\nFree space: " + SizeToStr(Info.FreeBytes) +
         "\r\nCluster size: " + SizeToStr(static_cast<int64_t>(Info.ClusterSize)) + "\r\n";
}

std::string ScanSummaryText(int64_t FileCount, int64_t DirCount, int64_t TotalSize,
                            bool ResultEmpty) {
  // An empty result wins over the counts, which are then ignored; this text ends without a line
  // break.
  if (ResultEmpty) return "\r\nScan aborted or empty drive";
  return "\r\nFiles: " + std::to_string(FileCount) +
         "\r\nDirectories: " + std::to_string(DirCount) + "\r\nUsed: " + SizeToStr(TotalSize) +
         "\r\n";
}

std::string ScanSummaryText(const TSearchedDrive& Drive, bool ResultEmpty) {
  return ScanSummaryText(Drive.FileCount, Drive.DirCount, Drive.TotalSize, ResultEmpty);
}

std::string ErrorReason(int64_t Code) {
  // Both saved-scan codes must be caught before the cut to 32 bits, which would turn them into
  // system codes 0 and 1.
  if (Code == kUnreadWhenSavedCode) return "Could not be read when the scan was made";
  if (Code == kNotEnteredWhenSavedCode) return "Not entered when the scan was made";
  // The text belongs to the low 32 bits, the number shown is the whole value.
  const auto Code32 = static_cast<int32_t>(static_cast<uint64_t>(Code) & 0xFFFFFFFFu);
  return SysErrorMessage(Code32) + " (error " + std::to_string(Code) + ")";
}

std::string SkippedDirLine(std::string_view ShownPath, int64_t Code) {
  return std::string(ShownPath) + " - " + ErrorReason(Code);
}

std::string RefusedPathLine(std::string_view ShownPath, int32_t Code) {
  return std::string(ShownPath) + ": " + ErrorReason(Code);
}

std::string ToUnixLines(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    // Drops a CR only directly before an LF, so "a\r\r\nb" becomes "a\r\nb" and a CR at the very
    // end stays.
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') continue;
    Out.push_back(Text[I]);
  }
  return Out;
}

}  // namespace qm
