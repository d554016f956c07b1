// The scan command of the Search page as every window runs it, and the texts it shows: the
// path is checked, the volume probed, the tree scanned with progress, then the result shown.
// The window supplies the drawing through TScanCommandView; the command-line scanner uses the
// same checks and texts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DoSearchU.h"
#include "ProgramNames.h"  // kProductName, which starts the caption
#include "ResultEdit.h"
#include "SavedScan.h"

namespace qm {

inline constexpr std::string_view kCurrentDirLabel = "Current directory: ";
inline constexpr const char* kUpdatingListText = "Updating List...";
inline constexpr const char* kUpdatingTreeText = "Updating Treeview...";

// The typed path as the directory to scan, and why it is refused, if it is.
struct TScanRootCheck {
  std::string Root;      // ScanRootPath of what was typed
  bool Refused = false;  // refused before the system was asked (the current drive's root)
  int32_t Error = 0;     // the system's error code when Root names no directory
  bool Ok() const { return !Refused && Error == 0; }
};
TScanRootCheck CheckScanRoot(std::string Typed);

// The summary a window shows for a refused path (CR LF breaks).
std::string RefusedSummaryText();
// The lines the command-line scanner prints for a refused path (no line ends): the window's
// text, then what the system says about the path as given (ShownGiven).
std::vector<std::string> RefusedLines(const TScanRootCheck& Check, std::string_view ShownGiven);

// "Current directory: DIR", the progress label while the scan runs.
std::string CurrentDirText(std::string_view Dir);
// The volume's used space, against which the gauge measures the scan; two's-complement
// difference, so that a volume reporting nonsense cannot make it undefined.
int64_t UsedBytesOf(const TFsInfoRec& Info);
// The gauge runs from 0 to kGaugeMax.
inline constexpr int32_t kGaugeMax = 100000;
// The gauge's value for the share of the used space counted so far (0 to kGaugeMax, rounded
// half to even whatever the rounding mode, then clamped), or -1 when the volume reports no used
// space and the gauge is left alone.
int32_t GaugeValue(int64_t TotalSize, int64_t UsedBytes);
// The whole percentage a gauge shows for Value in Min..Max: (Value - Min) x 100 / range with
// the fraction dropped (99999 of 100000 shows 99); 0 for an empty range.
int32_t GaugePercent(int32_t Value, int32_t Min, int32_t Max);
// "NN%"
std::string GaugePercentText(int32_t Percent);

// "Quarrymap 2 - PATH", with " (saved)" for a saved scan.
std::string CaptionText(std::string_view ScannedPath, bool Saved);

// The counts of Result, or the aborted-scan line for an empty one.
std::string ResultCountsText(const TScanResult& Result);
// The whole summary of a result shown: the volume lines and the counts after a scan; the saved
// scan's summary when Origin is given.
std::string ResultSummaryText(const TScanResult& Result, const TScanOrigin* Origin);
// Whether the skipped directories are shown: only beside a result that has entries.
bool ShowsSkippedDirs(const TScanResult& Result);
// One line per skipped directory, in the order met; ShownPath (when given) makes the path
// printable, as a terminal needs.
std::vector<std::string> SkippedDirLines(
    const TScanResult& Result, const std::function<std::string(std::string_view)>& ShownPath = {});

// What the window does at each step of the scan command, called in this order.
class TScanCommandView {
 public:
  virtual ~TScanCommandView() = default;
  // The summary box's whole text, CR LF breaks.
  virtual void ShowSummary(const std::string& CrLfText) = 0;
  // The path is accepted: the window is busy (Start and close wait, busy cursor), the progress
  // group shows and the skipped directories hide.
  virtual void BeginScan() = 0;
  // The command is over, also when a step threw: the progress group hides, the window is idle.
  virtual void EndScan() noexcept = 0;
  virtual void ProbeVolume(const std::string& Root, TFsInfoRec& Info) = 0;
  // The volume's used space, for the progress calls' gauge (GaugeValue).
  virtual void SetUsedBytes(int64_t UsedBytes) = 0;
  // Every kScanProgressInterval ms: the label (CurrentDirText), the gauge, the events.
  virtual void ScanProgress(TSearchedDrive& Drive) = 0;
  // The scan's result replaces the one shown (the list may keep pointing into the previous one
  // until FillList); the caption names Root; a saved scan's origin is dropped.
  virtual void TakeResult(TScanResult&& Result, const std::string& Root) = 0;
  // Only for a result with entries: the skipped-directory lines, the group shown when Shown.
  virtual void ShowSkippedDirs(bool Shown, const std::vector<std::string>& Lines) = 0;
  // The progress label shows Text, and waiting events are served.
  virtual void ShowStage(const std::string& Text) = 0;
  virtual void FillList() = 0;
  virtual void FillDiagram() = 0;
  // While a saved scan is read: the progress label shows Label and the gauge Gauge (0 to
  // kGaugeMax), and waiting events are served.
  virtual void ReadProgress(const std::string& Label, int32_t Gauge) = 0;
};

// Runs the scan command on Typed (the path's bytes as the box holds them) with Drive. Returns
// whether the path was accepted; a refused one only changes the summary.
bool RunScanCommand(const std::string& Typed, TSearchedDrive& Drive, TScanCommandView& View);

// Scans the directory Typed as the scan command does (checked, probed, with progress), but keeps
// the result aside for the caller: nothing shown changes but the progress group, and BeginScan
// hid the skipped directories. Nothing when the scan was cancelled; EQmError with
// kIncorrectPathText for a path the scan command refuses.
std::optional<TScanResult> ScanDirectoryShown(const std::string& Typed, TSearchedDrive& Drive,
                                              TScanCommandView& View);

// "Reading FILE", the progress label while a saved scan is read.
std::string ReadingFileText(std::string_view FileName);
// Reads the saved scan FileName as a scan runs: the window busy with its progress group shown
// (BeginScan, and EndScan however the read ends), the label ReadingFileText and the gauge the
// share of the file read (ReadProgress) every kScanProgressInterval ms of Drive's tick counter.
// Drive's Cancel stops the read: nothing is returned and the window is left as it was, but for
// what BeginScan hid. Throws EScanFileError for a file that cannot be read.
std::optional<TSavedScan> ReadSavedScanShown(const std::string& FileName, TSearchedDrive& Drive,
                                             TScanCommandView& View);

}  // namespace qm
