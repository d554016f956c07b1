#include "SavedScan.h"

#include <ctime>
#include <utility>

#include "EntryActions.h"
#include "Platform.h"
#include "ProgramNames.h"
#include "ScanCommand.h"  // ResultCountsText
#include "ScanHistory.h"
#include "ScanReport.h"

namespace qm {

TScanOrigin OriginOf(std::string FileName, const TSavedScan& Saved) {
  return TScanOrigin{std::move(FileName), Saved.ProgName,       Saved.ProgVer,
                     Saved.Timestamp,     Saved.HasVolumeFacts, Saved.Host};
}

void SaveWindowScan(const std::string& FileName, const TScanResult& Result) {
  WriteScanFile(FileName, Result, kWindowProgram, kProgramVersion,
                static_cast<int64_t>(std::time(nullptr)));
}

std::string SaveWindowScanToHistory(const TScanResult& Result) {
  return SaveToHistory(HistoryRoot(), Result, static_cast<int64_t>(std::time(nullptr)),
                       kWindowProgram, kProgramVersion);
}

std::string LocalTimeText(int64_t Timestamp, const char* Format) {
  const auto Time = static_cast<std::time_t>(Timestamp);
  if (static_cast<int64_t>(Time) != Timestamp) return {};
  // The window's thread is the only caller; localtime's shared buffer is not contended.
  const std::tm* Local = std::localtime(&Time);
  if (Local == nullptr) return {};
  char Text[64] = {};
  if (std::strftime(Text, sizeof Text, Format, Local) == 0) return {};
  return Text;
}

std::string SavedScanSummaryText(const TScanOrigin& Origin, const TScanResult& Result) {
  std::string Text = "Saved scan: " + Origin.FileName + "\r\n";
  if (!Origin.ProgName.empty() || !Origin.ProgVer.empty()) {
    std::string By = Origin.ProgName;
    if (!Origin.ProgVer.empty()) By += (By.empty() ? "" : " ") + Origin.ProgVer;
    Text += "Made by: " + By + "\r\n";
  }
  const std::string When = Origin.Timestamp != 0 ? LocalTimeText(Origin.Timestamp) : "";
  if (!When.empty()) Text += "Made on: " + When + "\r\n";
  if (Origin.HasVolumeFacts) Text += FsSummaryText(Result.FsInfo);
  return Text + ResultCountsText(Result);
}

bool SavedScanEditable(const TScanOrigin& Origin, const TScanResult& Result,
                       std::string_view ThisHost) {
  // Editable: not empty, so the scanned directory (the last entry) is there to ask about. The
  // host name is easily copied from another file: the directory at the path must also be the
  // very one that was scanned, by its identity, and each entry is then checked as for a scan.
  return !Origin.Host.empty() && Origin.Host == ThisHost && Editable(Result) &&
         Result.RootId.Known && DirectoryIdentity(Result.Entries.RootPath()) == Result.RootId;
}

}  // namespace qm
