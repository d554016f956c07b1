// The window's session: the result shown and where it came from, the scanner, the busy and
// held-close state and the settings keeper, and every command a window runs on them. A window
// implements TWindowView and only shows, asks and forwards; the steps are the same in every
// window and are tested once.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Comparison.h"
#include "DoSearchU.h"
#include "EntryActions.h"
#include "EntryKeys.h"
#include "HistoryChart.h"
#include "KindPages.h"
#include "ListRows.h"
#include "ResultEdit.h"
#include "SavedScan.h"
#include "ScanCommand.h"
#include "WindowSettings.h"
#include "WindowTable.h"

namespace qm {

// Where the list stood: its current row (-1 for none) and how far it was scrolled, in the
// window's own unit (a scroll bar's value, the top row).
struct TListPlace {
  int32_t Row = -1;
  int32_t Scroll = 0;
};
// The row to make current after an edit left Rows rows: the same one, or the last when the
// list got shorter; -1 when there is none to select.
int32_t ListRowAfterEdit(int32_t Row, int32_t Rows);

// The file dialogs a session asks for: a saved scan to open, a file to save to, and the older
// side of a comparison (a saved scan, or a directory to scan).
enum class TScanFileDialog { Open, Save, CompareScan, CompareDirectory };

// What a window does when its session asks. Nothing here names a toolkit.
class TWindowView {
 public:
  virtual ~TWindowView() = default;
  // A command runs (Start and close wait, busy cursor), or is over.
  virtual void SetBusy(bool Busy) = 0;
  virtual void ShowError(const std::string& Message) = 0;
  // Asks Question with a button saying ConfirmText and Cancel as the default; true when
  // confirmed.
  virtual bool Confirm(const std::string& Question, const std::string& ConfirmText) = 0;
  // The chosen file's name, or empty when cancelled.
  virtual std::string ChooseScanFile(TScanFileDialog Kind) = 0;
  // The summary box's whole text, CR LF breaks.
  virtual void ShowSummary(const std::string& CrLfText) = 0;
  virtual void ShowCaption(const std::string& Caption) = 0;
  virtual void EnableSave(bool Enabled) = 0;
  // Compare... offered (there is a result to be the newer side).
  virtual void EnableCompare(bool Enabled) = 0;
  // "Show changes": offered while there is a comparison, and checked when Shown; "Show only
  // possible duplicates" applies to the plain list only.
  virtual void ShowChangesState(bool Offered, bool Shown) = 0;
  // The progress group (label, gauge, Cancel) shown or hidden.
  virtual void ShowProgressGroup(bool Shown) = 0;
  // The progress label shows Label, the gauge Gauge (left alone when negative), and waiting
  // events are served: the scan's and the saved scan's read progress.
  virtual void ShowProgress(const std::string& Label, int32_t Gauge) = 0;
  // The progress label shows Text, and waiting events are served.
  virtual void ShowStage(const std::string& Text) = 0;
  // Waiting events are served, while the disk is changed.
  virtual void ProcessEvents() = 0;
  virtual void ShowSkippedGroup(bool Shown) = 0;
  virtual void ShowSkippedLines(const std::vector<std::string>& Lines) = 0;
  // The list keeps showing Entries, the result that was replaced, until FillList.
  virtual void KeepListSource(TCompactResult&& Entries) = 0;
  // The list and the diagram from the session's Files, with the window's own limits.
  virtual void FillList() = 0;
  virtual void FillDiagram() = 0;
  virtual TListPlace ListPlace() = 0;
  virtual void RestoreListPlace(const TListPlace& Place) = 0;
  // The Types and Ages pages from the session's KindPages, and the List page's line of the row
  // chosen there (FilterText; empty when none is, which hides the line and its Show all).
  virtual void FillKindPages() = 0;
  virtual void ShowFilter(const std::string& Text) = 0;
  // The Search page shown with Path in the directory box, as if typed.
  virtual void ShowSearchPath(const std::string& Path) = 0;
  // The settings as the window shows them, and what a load read put into its controls.
  virtual TWindowSettings ShownSettings() = 0;
  virtual void ApplySettings(const TReadSettings& Read) = 0;
  // Closes the window (a close that was held back).
  virtual void Close() = 0;
  // The entry actions that do not change the disk.
  virtual void OpenEntryAction(const std::string& Path) = 0;
  virtual void ShowInFolderAction(const std::string& Path) = 0;
  virtual void CopyPathAction(const std::string& Path) = 0;
};

class TWindowSession {
 public:
  explicit TWindowSession(TWindowView& View);
  ~TWindowSession();
  TWindowSession(const TWindowSession&) = delete;
  TWindowSession& operator=(const TWindowSession&) = delete;

  // The result shown, kept so that the entry actions can edit it in place.
  TScanResult Files;
  // The volume's used space, against which the gauge measures a scan; 0 for a saved scan.
  int64_t UsedBytes = 0;
  // Released by the window as it is destroyed, ending the scanner's threads.
  std::unique_ptr<TSearchedDrive> SearchedDrive = std::make_unique<TSearchedDrive>();
  // The volume probe of the scan command; tests put a failing one in its place.
  std::function<void(const std::string& Path, TFsInfoRec& Info)> FsProbe = GetFsInfo;
  // Seconds since 1970 now: where the Ages page's last twelve months of a scan end (a saved
  // scan's end when it was made). Tests put a fixed moment in its place.
  std::function<int64_t()> Clock = [] { return static_cast<int64_t>(std::time(nullptr)); };

  // Whether a command (a scan, an edit, reading or writing a saved scan) is running.
  bool Busy() const { return Busy_; }
  // Where Files came from: a saved scan's file and header, or nothing after a scan.
  const std::optional<TScanOrigin>& SavedOrigin() const { return SavedOrigin_; }
  // Whether the entry menu may change files through Files.
  bool ResultEditable() const;
  // What Files is compared with, or null; and whether the list and the diagram show it.
  const TWindowComparison* Comparison() const { return Comparison_.get(); }
  bool ShowsChanges() const { return Comparison_ && ShowChanges_; }

  // Runs Command; what it throws is shown with the view's ShowError. Then a close held back
  // while it ran is done.
  void RunCommand(const std::function<void()>& Command);
  // The scan command on Typed (the path's bytes as the box holds them); nothing while busy.
  void StartScan(const std::string& Typed);
  void CancelScan();
  // Every progress call of a scan: the current directory and the gauge, events served.
  void ScanProgress();

  // Asks for a saved scan's file and opens it; nothing while busy.
  void OpenScanCommand();
  // Asks for a file name and saves Files there; nothing while busy or for an empty result.
  void SaveScanCommand();
  // Reads the saved scan FileName aside and shows it; a file that cannot be read is named in
  // the error box, and the result shown stays.
  void OpenSavedScan(const std::string& FileName);
  // Writes Files to FileName, compressed by its name.
  void SaveScanTo(const std::string& FileName);
  // A path from the command line or a drop: a directory is scanned at once, as if typed and
  // started; anything else is opened as a saved scan.
  void OpenFromArgument(const std::string& Path);
  // The window program's paths: Path alone as OpenFromArgument; with OlderPath, Path compared
  // with it (OpenPair in the order given).
  void OpenArguments(const std::string& OlderPath, const std::string& Path);

  // Compare...'s menu row Source: asks for the older side and compares Files with it.
  void CompareCommand(TCompareSource Source);
  // Compares Files (the newer side) with the saved scan or directory OlderPath, read or scanned
  // aside with progress: a side that cannot be had is named in the error box and nothing changes.
  void CompareWith(const std::string& OlderPath);
  // Two paths from the command line or a drop, each a saved scan or a directory: both are had
  // aside, then the newer is shown compared with the older. ByDate: the older is the one made
  // earlier (a directory is scanned now); else the first is the older.
  void OpenPair(const std::string& First, const std::string& Second, bool ByDate);
  // "Show changes" checked or cleared: the list and the diagram show the comparison or not.
  void SetShowChanges(bool Shown);
  // The list's rows for the window's limits: the changes while they are shown, else the
  // largest entries.
  void FillRows(TListRows& Rows, int64_t Limit, bool DuplicatesOnly) const;
  // The changes of the diagram's blocks while the changes are shown, else none.
  std::vector<TBlockChange> DiagramChanges(const std::vector<TTreeItem>& Items) const;

  // The Types and Ages pages' rows for Files.
  const TKindPages& KindPages() const { return KindPages_; }
  // A row of a table on those pages chosen: the list shows only its files, the diagram marks
  // them, until ClearFilter or a result of another tree. Row -1, or one out of range, is none.
  void ChooseKindRow(TKindTable Table, int32_t Row);
  void ClearFilter();
  const TEntryFilter& Filter() const { return Filter_; }
  // The colours the diagram's blocks are marked with while a row is chosen (BlockMarks); none
  // while the changes of a comparison are shown.
  std::vector<std::optional<TColor>> DiagramMarks(const std::vector<TTreeItem>& Items) const;

  // The History page's chart of the directory shown, for a surface Width x Height: the scans of
  // its history, those found unreadable marked so; empty without a result.
  THistoryChart HistoryChart(int32_t Width, int32_t Height) const;
  // A click on Chart at (X, Y): two points chosen are compared, the newer shown compared with
  // the older; a scan that cannot be read is marked so on the chart (and stays marked) and
  // named in the error box.
  void HistoryClick(THistoryChart& Chart, int32_t X, int32_t Y);
  // The page's line under its title for the pointer at (X, Y): the time, size and file of the
  // point there, else what a click does.
  static std::string HistoryHintAt(const THistoryChart& Chart, int32_t X, int32_t Y);

  // The entry menu's items for Path as they are enabled now.
  TEntryMenuState MenuState(const std::string& Path) const;
  // The entry menu's item Command on Path; the changing ones ask first and keep the list's
  // place.
  void EntryCommand(TEntryCommand Command, const std::string& Path);
  // What the list's key Key does on Path (EntryKeyAction): true when it was one of the entry
  // menu's commands. The menu itself is the window's to open.
  bool EntryKey(TEntryKey Key, const std::string& Path);
  // Runs an edit of Files with the window busy, then shows the edited result where the list
  // stood; the outcome's error after.
  void RunEdit(const std::function<TActionOutcome(const TScanProgressEvent&)>& Edit);

  // A close asked for: true when the window may close now; while a command runs it is held
  // back and done when the command returns.
  bool CloseRequested();
  // Closes the window when a close was held back and no command runs now.
  void CloseIfPending();

  // The settings from the store into the view's controls (also the values before a damaged
  // one, whose error is then thrown), and the view's back into the store.
  void LoadSettings();
  void SaveSettings();

  // The summary, skipped directories, list and diagram of Files.
  void ShowFiles();

 private:
  class TScanView;
  struct TBusyGuard {
    TWindowSession* Session;
    ~TBusyGuard() { Session->SetBusy(false); }
  };
  [[nodiscard]] TBusyGuard MarkBusy();
  void SetBusy(bool Busy);
  void FileAction(TFileAction Action, const std::string& Path);
  // A side of a comparison had aside: its result, its file's origin, and when it was made.
  struct TSide {
    TScanResult Result;
    std::optional<TScanOrigin> Origin;
    int64_t Timestamp = 0;
  };
  std::optional<TSide> LoadSide(const std::string& Path);
  // Newer (when given; else Files stays) becomes Files, compared with Older, and is shown.
  void ShowCompared(std::optional<TSide>&& Newer, TSide&& Older);
  // With "Keep a history of scans" on, Result, a scan the window made, is saved into its
  // directory's history; a failure is named in the error box and changes nothing shown.
  void SaveToHistory(const TScanResult& Result);
  // The result was replaced by one that is not compared.
  void EndComparison();
  void ShowCaptionOfFiles();
  // The pages' tables counted anew for Files; a chosen row that no longer counts a file is let go.
  void CountKinds();

  TWindowView& View_;
  std::unique_ptr<TScanView> ScanView_;
  bool Busy_ = false;
  bool ClosePending_ = false;
  std::optional<TScanOrigin> SavedOrigin_;
  std::unique_ptr<TWindowComparison> Comparison_;
  bool ShowChanges_ = true;
  // The side of the last OpenPair that could not be had (empty for none), and why.
  std::string FailedSide_;
  std::string FailedError_;
  // The history's files that could not be read, with why: the chart keeps them marked.
  std::vector<std::pair<std::string, std::string>> UnreadableScans_;
  TKindPages KindPages_;
  TEntryFilter Filter_;
  std::string FilterLabel_;  // the chosen row's label
  std::string FilterRoot_;   // the scanned directory of the result it was chosen in
  // Remembers a load that stopped at a damaged value, for the next save.
  TSettingsKeeper SettingsKeeper_;
};

}  // namespace qm
