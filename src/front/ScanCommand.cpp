/*
 * Runs a scan or the reading of a saved scan from start to end against an abstract window, and
 * makes the texts and gauge values shown on the way. A typed path goes through CheckScanRoot
 * before the window turns busy; TBegunScan then holds the busy state until the function leaves.
 * The volume facts from ProbeVolume feed both the summary and the gauge. RunScanCommand hands its
 * result to the view, while the other two commands return theirs to the caller.
 */
#include "ScanCommand.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "Platform.h"
#include "ScanPath.h"
#include "ScanReport.h"

namespace qm {

namespace {

// Nearest integer, halves to the even neighbour, whatever the rounding mode happens to be.
long double RoundHalfEven(long double V) {
  // Floor does not depend on the rounding mode, unlike the library's nearest-integer calls. A half
  // goes to the even side: 2.5 gives 2 and 3.5 gives 4.
  const long double Floor = std::floor(V);
  const long double Fraction = V - Floor;
  if (Fraction > 0.5L) return Floor + 1;
  if (Fraction < 0.5L) return Floor;
  return std::fmod(Floor, 2.0L) == 0 ? Floor : Floor + 1;
}

}  // namespace

TScanRootCheck CheckScanRoot(std::string Typed) {
  TScanRootCheck Check;
  Check.Root = ScanRootPath(std::move(Typed));
  Check.Refused = IsRefusedScanRoot(Check.Root);
  // A refused root is not put to the system, so Error stays 0 for it. That is why Ok tests both
  // fields and RefusedLines adds the system's line only for a nonzero Error.
  if (!Check.Refused) Check.Error = DirectoryError(Check.Root);
  return Check;
}

std::string RefusedSummaryText() {
  return std::string("\r\n") + kIncorrectPathText;
}

std::vector<std::string> RefusedLines(const TScanRootCheck& Check, std::string_view ShownGiven) {
  std::vector<std::string> Lines{kIncorrectPathText};
  if (Check.Error != 0) Lines.push_back(RefusedPathLine(ShownGiven, Check.Error));
  return Lines;
}

std::string CurrentDirText(std::string_view Dir) {
  return std::string(kCurrentDirLabel).append(Dir);
}

int64_t UsedBytesOf(const TFsInfoRec& Info) {
  // A total of 4 with 10 free gives -6, which GaugeValue answers with -1.
  return static_cast<int64_t>(static_cast<uint64_t>(Info.TotalBytes) -
                              static_cast<uint64_t>(Info.FreeBytes));
}

int32_t GaugeValue(int64_t TotalSize, int64_t UsedBytes) {
  if (UsedBytes <= 0) return -1;
  // Multiplying in long double avoids integer overflow for large trees. One byte of three gives
  // 33333.3, shown as 33333; a total above the used space is held at kGaugeMax. The clamp comes
  // before the cast, since converting an out-of-range value to int32_t is undefined.
  const long double Share =
      static_cast<long double>(TotalSize) * kGaugeMax / static_cast<long double>(UsedBytes);
  return static_cast<int32_t>(
      std::clamp(RoundHalfEven(Share), 0.0L, static_cast<long double>(kGaugeMax)));
}

int32_t GaugePercent(int32_t Value, int32_t Min, int32_t Max) {
  // Widened first, because the distance between two int32_t values, and that distance times 100,
  // may not fit in 32 bits.
  const int64_t Range = int64_t{Max} - Min;
  if (Range <= 0) return 0;
  return static_cast<int32_t>((int64_t{Value} - Min) * 100 / Range);
}

std::string GaugePercentText(int32_t Percent) {
  return std::to_string(Percent) + "%";
}

std::string CaptionText(std::string_view ScannedPath, bool Saved) {
  std::string Caption = std::string(kProductName).append(" - ").append(ScannedPath);
  if (Saved) Caption += " (saved)";
  return Caption;
}

std::string ResultCountsText(const TScanResult& Result) {
  return ScanSummaryText(Result.FileCount, Result.DirCount, Result.TotalSize,
                         Result.Entries.empty());
}

std::string ResultSummaryText(const TScanResult& Result, const TScanOrigin* Origin) {
  if (Origin) return SavedScanSummaryText(*Origin, Result);
  return FsSummaryText(Result.FsInfo) + ResultCountsText(Result);
}

bool ShowsSkippedDirs(const TScanResult& Result) {
  return !Result.Entries.empty() && !Result.Errors.empty();
}

std::vector<std::string> SkippedDirLines(
    const TScanResult& Result, const std::function<std::string(std::string_view)>& ShownPath) {
  std::vector<std::string> Lines;
  Lines.reserve(Result.Errors.size());
  for (const TAllfilesRec& Error : Result.Errors)
    Lines.push_back(SkippedDirLine(ShownPath ? ShownPath(Error.Path) : Error.Path, Error.Size));
  return Lines;
}

namespace {

// The scan command's busy state, from the accepted path until the command leaves, however it
// leaves: the progress group hides and the window is idle again.
class TBegunScan {
 public:
  // If BeginScan throws, the object was never constructed and EndScan is not called; once it has
  // returned, EndScan runs on each return or caught exception.
  explicit TBegunScan(TScanCommandView& View) : View_(View) { View_.BeginScan(); }
  ~TBegunScan() { View_.EndScan(); }
  // A copy would call EndScan a second time for one BeginScan.
  TBegunScan(const TBegunScan&) = delete;
  TBegunScan& operator=(const TBegunScan&) = delete;

 private:
  TScanCommandView& View_;
};

// The walk, with the gauge measured against the volume's used space.
std::optional<TScanResult> ScanWithProgress(const std::string& Root, const TFsInfoRec& Info,
                                            TSearchedDrive& Drive, TScanCommandView& View) {
  View.SetUsedBytes(UsedBytesOf(Info));
  return ScanForEdits(
      Drive, Root, kScanProgressInterval,
      [&View](TSearchedDrive& Sender) { View.ScanProgress(Sender); }, Info);
}

}  // namespace

bool RunScanCommand(const std::string& Typed, TSearchedDrive& Drive, TScanCommandView& View) {
  const TScanRootCheck Check = CheckScanRoot(Typed);
  if (!Check.Ok()) {
    View.ShowSummary(RefusedSummaryText());
    return false;
  }

  // Created after the path check, so a refused path leaves the window's busy state and skipped
  // directories alone.
  const TBegunScan Begun(View);
  TFsInfoRec Info;
  View.ProbeVolume(Check.Root, Info);
  std::string Summary = FsSummaryText(Info);
  View.ShowSummary(Summary);
  std::optional<TScanResult> Scanned = ScanWithProgress(Check.Root, Info, Drive, View);
  // A cancelled scan becomes an empty result and still passes through the steps below: the summary
  // gets the aborted line, and the list and diagram are filled from nothing.
  TScanResult Result = Scanned ? std::move(*Scanned) : TScanResult{};

  // The counts, the flags and the skipped lines must all be taken from Result before TakeResult
  // moves it away.
  Summary += ResultCountsText(Result);
  const bool HasEntries = !Result.Entries.empty();
  const bool SkippedShown = ShowsSkippedDirs(Result);
  std::vector<std::string> Skipped =
      HasEntries ? SkippedDirLines(Result) : std::vector<std::string>{};
  View.TakeResult(std::move(Result), Check.Root);
  View.ShowSummary(Summary);
  // Without entries the group simply stays hidden, as BeginScan left it.
  if (HasEntries) View.ShowSkippedDirs(SkippedShown, Skipped);

  View.ShowStage(kUpdatingListText);
  View.FillList();
  View.ShowStage(kUpdatingTreeText);
  View.FillDiagram();
  return true;
}

std::optional<TScanResult> ScanDirectoryShown(const std::string& Typed, TSearchedDrive& Drive,
                                              TScanCommandView& View) {
  const TScanRootCheck Check = CheckScanRoot(Typed);
  if (!Check.Ok()) throw EQmError(kIncorrectPathText);
  const TBegunScan Begun(View);
  TFsInfoRec Info;
  View.ProbeVolume(Check.Root, Info);
  return ScanWithProgress(Check.Root, Info, Drive, View);
}

std::string ReadingFileText(std::string_view FileName) {
  return "Reading " + std::string(FileName);
}

std::optional<TSavedScan> ReadSavedScanShown(const std::string& FileName, TSearchedDrive& Drive,
                                             TScanCommandView& View) {
  const TBegunScan Begun(View);
  // Clears a cancel left from an earlier run, which would otherwise stop this read at its first
  // progress call.
  Drive.Cancelled = false;
  const std::string Label = ReadingFileText(FileName);
  TScanFileProgress Progress;
  Progress.Interval = kScanProgressInterval;
  Progress.TickCount = Drive.TickCount;
  // The flag is tested after ReadProgress because that call serves waiting events, so a press of
  // Cancel handled there stops the read at once. A share of 0.5 sets the gauge to 50000.
  Progress.OnProgress = [&](double Share) {
    View.ReadProgress(Label, static_cast<int32_t>(std::lround(Share * kGaugeMax)));
    return !Drive.Cancelled;
  };
  return ReadScanFile(FileName, Progress);
}

}  // namespace qm
