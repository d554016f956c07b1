#include "WindowSession.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "ErrorText.h"
#include "Platform.h"
#include "ScanFile.h"
#include "ScanPath.h"
#include "SettingsStore.h"
#include "WindowArgs.h"

namespace qm {

int32_t ListRowAfterEdit(int32_t Row, int32_t Rows) {
  if (Row < 0 || Rows <= 0) return -1;
  return std::min(Row, Rows - 1);
}

// The scan command's steps (RunScanCommand, ReadSavedScanShown) on the session's state, drawn
// by its view.
class TWindowSession::TScanView final : public TScanCommandView {
 public:
  explicit TScanView(TWindowSession& Session) : S_(Session), V_(Session.View_) {}

  void ShowSummary(const std::string& CrLfText) override { V_.ShowSummary(CrLfText); }
  void BeginScan() override {
    S_.SetBusy(true);
    V_.ShowProgressGroup(true);
    V_.ShowSkippedGroup(false);
  }
  void EndScan() noexcept override {
    V_.ShowProgressGroup(false);
    S_.SetBusy(false);
  }
  void ProbeVolume(const std::string& Root, TFsInfoRec& Info) override { S_.FsProbe(Root, Info); }
  void SetUsedBytes(int64_t UsedBytes) override { S_.UsedBytes = UsedBytes; }
  void ScanProgress(TSearchedDrive& /*Drive*/) override { S_.ScanProgress(); }
  void TakeResult(TScanResult&& Result, const std::string& Root) override {
    // The list keeps showing the previous result until it is filled again.
    V_.KeepListSource(std::move(S_.Files.Entries));
    S_.Files = std::move(Result);
    S_.SavedOrigin_.reset();
    S_.EndComparison();
    V_.ShowChangesState(false, false);
    V_.ShowCaption(CaptionText(Root, false));
    V_.EnableSave(!S_.Files.Entries.empty());
    V_.EnableCompare(!S_.Files.Entries.empty());
    S_.CountKinds();
  }
  void ShowSkippedDirs(bool Shown, const std::vector<std::string>& Lines) override {
    if (Shown) V_.ShowSkippedGroup(true);
    V_.ShowSkippedLines(Lines);
  }
  void ShowStage(const std::string& Text) override { V_.ShowStage(Text); }
  void FillList() override { V_.FillList(); }
  void FillDiagram() override { V_.FillDiagram(); }
  void ReadProgress(const std::string& Label, int32_t Gauge) override {
    V_.ShowProgress(Label, Gauge);
  }

 private:
  TWindowSession& S_;
  TWindowView& V_;
};

TWindowSession::TWindowSession(TWindowView& View)
    : View_(View), ScanView_(std::make_unique<TScanView>(*this)) {}

TWindowSession::~TWindowSession() = default;

void TWindowSession::SetBusy(bool Busy) {
  Busy_ = Busy;
  View_.SetBusy(Busy);
}

TWindowSession::TBusyGuard TWindowSession::MarkBusy() {
  SetBusy(true);
  return TBusyGuard{this};
}

bool TWindowSession::ResultEditable() const {
  if (SavedOrigin_) return SavedScanEditable(*SavedOrigin_, Files, HostName());
  return Editable(Files);
}

void TWindowSession::RunCommand(const std::function<void()>& Command) {
  RunGuarded(Command, [this](const std::string& Message) { View_.ShowError(Message); });
  CloseIfPending();
}

// ---- The scan ----

void TWindowSession::StartScan(const std::string& Typed) {
  // The scanner holds one scan at a time; a second request while a command runs (served from
  // the progress call's event processing) is ignored.
  if (Busy_) return;
  if (RunScanCommand(Typed, *SearchedDrive, *ScanView_)) SaveToHistory(Files);
}

void TWindowSession::SaveToHistory(const TScanResult& Result) {
  if (Result.Entries.empty() || !View_.ShownSettings().KeepHistory) return;
  try {
    const TBusyGuard Guard = MarkBusy();
    SaveWindowScanToHistory(Result);
  } catch (const EQmError& E) {
    View_.ShowError(E.what());
  }
}

void TWindowSession::CancelScan() {
  if (SearchedDrive) SearchedDrive->Cancel();
}

void TWindowSession::ScanProgress() {
  View_.ShowProgress(CurrentDirText(SearchedDrive->CurrentDir),
                     GaugeValue(SearchedDrive->TotalSize, UsedBytes));
}

void TWindowSession::ShowFiles() {
  std::string Summary = ResultSummaryText(Files, SavedOrigin_ ? &*SavedOrigin_ : nullptr);
  if (Comparison_) Summary += ComparedSummaryText(Comparison_->Side(), Comparison_->Changes());
  View_.ShowSummary(Summary);
  View_.EnableSave(!Files.Entries.empty());
  View_.EnableCompare(!Files.Entries.empty());
  View_.ShowChangesState(Comparison_ != nullptr, ShowsChanges());
  View_.ShowSkippedGroup(ShowsSkippedDirs(Files));
  View_.ShowSkippedLines(SkippedDirLines(Files));
  CountKinds();
  View_.FillList();
  View_.FillDiagram();
}

void TWindowSession::CountKinds() {
  // A saved scan's ages count back from when it was made; its owners are named only where it
  // was made, as another machine's numbers belong to other users here.
  const bool Saved = SavedOrigin_ && SavedOrigin_->Timestamp > 0;
  const int64_t Now = Saved ? SavedOrigin_->Timestamp : Clock();
  const bool NameOwners =
      !SavedOrigin_ || SavedOrigin_->Host.empty() || SavedOrigin_->Host == HostName();
  KindPages_.Fill(CountResultTables(Files.Entries, Now, NameOwners));
  if (!Filter_.IsAll()) {
    bool Kept = Files.Entries.RootPath() == FilterRoot_;
    if (Kept) {
      Kept = false;
      for (const TKindTableRow& T : kKindTables) Kept = Kept || KindPages_.RowOf(T.Table, Filter_);
    }
    if (!Kept) {
      Filter_ = TEntryFilter();
      FilterLabel_.clear();
    }
  }
  View_.FillKindPages();
  View_.ShowFilter(FilterText(Filter_, FilterLabel_));
}

void TWindowSession::ChooseKindRow(TKindTable Table, int32_t Row) {
  const std::vector<TKindRow>& Rows = KindPages_.Rows(Table);
  if (Row < 0 || static_cast<size_t>(Row) >= Rows.size()) return;
  const TKindRow& Chosen = Rows[static_cast<size_t>(Row)];
  if (Chosen.Filter == Filter_) return;
  Filter_ = Chosen.Filter;
  FilterLabel_ = Chosen.Label;
  FilterRoot_ = Files.Entries.RootPath();
  View_.ShowFilter(FilterText(Filter_, FilterLabel_));
  View_.FillList();
  View_.FillDiagram();
}

void TWindowSession::ClearFilter() {
  if (Filter_.IsAll()) return;
  Filter_ = TEntryFilter();
  FilterLabel_.clear();
  View_.ShowFilter({});
  View_.FillList();
  View_.FillDiagram();
}

std::vector<std::optional<TColor>> TWindowSession::DiagramMarks(
    const std::vector<TTreeItem>& Items) const {
  if (ShowsChanges()) return std::vector<std::optional<TColor>>(Items.size());
  return BlockMarks(Items, Files.Entries, Filter_);
}

// ---- Saved scans ----

void TWindowSession::OpenScanCommand() {
  if (Busy_) return;
  const std::string FileName = View_.ChooseScanFile(TScanFileDialog::Open);
  if (!FileName.empty()) OpenSavedScan(FileName);
}

void TWindowSession::SaveScanCommand() {
  if (Busy_ || Files.Entries.empty()) return;
  const std::string FileName = View_.ChooseScanFile(TScanFileDialog::Save);
  if (!FileName.empty()) SaveScanTo(FileName);
}

void TWindowSession::OpenSavedScan(const std::string& FileName) {
  if (Busy_) return;
  // Read aside first: a file that cannot be read, or a read cancelled, leaves the result shown
  // as it was.
  std::optional<TSavedScan> Saved;
  std::string Error;
  try {
    Saved = ReadSavedScanShown(FileName, *SearchedDrive, *ScanView_);
  } catch (const EScanFileError& E) {
    Error = E.what();
  }
  if (!Saved) {
    View_.ShowSkippedGroup(ShowsSkippedDirs(Files));  // hidden while the file was read
    if (!Error.empty()) View_.ShowError(Error);
    CloseIfPending();
    return;
  }
  // The list keeps showing the previous result until it is filled again.
  View_.KeepListSource(std::move(Files.Entries));
  Files = std::move(Saved->Result);
  SavedOrigin_ = OriginOf(FileName, *Saved);
  UsedBytes = 0;
  EndComparison();
  ShowCaptionOfFiles();
  ShowFiles();
  CloseIfPending();
}

void TWindowSession::ShowCaptionOfFiles() {
  std::string Caption = CaptionText(Files.Entries.RootPath(), SavedOrigin_.has_value());
  if (Comparison_) Caption += ComparedCaptionText(Comparison_->Side());
  View_.ShowCaption(Caption);
}

void TWindowSession::EndComparison() {
  // The list may still show the changes' rows: it holds them itself until it is filled again.
  Comparison_.reset();
  ShowChanges_ = true;
}

void TWindowSession::SaveScanTo(const std::string& FileName) {
  if (Busy_ || Files.Entries.empty()) return;
  try {
    const TBusyGuard Guard = MarkBusy();
    SaveWindowScan(FileName, Files);
  } catch (const EScanFileError& Error) {
    View_.ShowError(Error.what());
  }
}

void TWindowSession::OpenFromArgument(const std::string& Path) {
  if (Busy_) return;
  if (TargetOfPath(Path) == TPathTarget::SavedScan) {
    OpenSavedScan(Path);
    return;
  }
  View_.ShowSearchPath(Path);
  RunCommand([&] { StartScan(Path); });
}

// ---- Comparison ----

void TWindowSession::CompareCommand(TCompareSource Source) {
  if (Busy_ || Files.Entries.empty()) return;
  const std::string Older =
      View_.ChooseScanFile(Source == TCompareSource::SavedScan ? TScanFileDialog::CompareScan
                                                               : TScanFileDialog::CompareDirectory);
  if (!Older.empty()) CompareWith(Older);
}

std::optional<TWindowSession::TSide> TWindowSession::LoadSide(const std::string& Path) {
  std::optional<TSide> Side;
  if (TargetOfPath(ScanRootPath(Path)) == TPathTarget::Directory) {
    std::optional<TScanResult> Scanned = ScanDirectoryShown(Path, *SearchedDrive, *ScanView_);
    if (Scanned) {
      SaveToHistory(*Scanned);
      Side = TSide{std::move(*Scanned), std::nullopt, std::time(nullptr)};
    }
    return Side;
  }
  std::optional<TSavedScan> Saved = ReadSavedScanShown(Path, *SearchedDrive, *ScanView_);
  if (Saved) {
    Side.emplace();
    Side->Origin = OriginOf(Path, *Saved);
    Side->Timestamp = Saved->Timestamp;
    Side->Result = std::move(Saved->Result);
  }
  return Side;
}

void TWindowSession::CompareWith(const std::string& OlderPath) {
  if (Busy_ || Files.Entries.empty()) return;
  OpenPair(OlderPath, std::string(), false);
}

void TWindowSession::OpenPair(const std::string& First, const std::string& Second, bool ByDate) {
  if (Busy_) return;
  // Both sides are had aside first: one that cannot be read, or a cancel, changes nothing shown.
  // An empty Second stands for the result shown.
  std::optional<TSide> Older, Newer;
  FailedSide_.clear();
  const std::string* Loading = &First;
  try {
    Older = LoadSide(First);
    Loading = &Second;
    if (Older && !Second.empty()) Newer = LoadSide(Second);
  } catch (const EQmError& E) {
    FailedSide_ = *Loading;
    FailedError_ = E.what();
    View_.ShowSkippedGroup(ShowsSkippedDirs(Files));  // hidden while a side was had
    View_.ShowError(E.what());
    CloseIfPending();
    return;
  }
  if (!Older || (!Second.empty() && !Newer)) {
    View_.ShowSkippedGroup(ShowsSkippedDirs(Files));
    CloseIfPending();
    return;
  }
  if (Newer && ByDate && Older->Timestamp > Newer->Timestamp) std::swap(Older, Newer);
  ShowCompared(std::move(Newer), std::move(*Older));
  CloseIfPending();
}

void TWindowSession::ShowCompared(std::optional<TSide>&& Newer, TSide&& Older) {
  {
    const TBusyGuard Guard = MarkBusy();
    if (Newer) {
      // The list keeps showing the previous result until it is filled again.
      View_.KeepListSource(std::move(Files.Entries));
      Files = std::move(Newer->Result);
      SavedOrigin_ = std::move(Newer->Origin);
      if (SavedOrigin_) UsedBytes = 0;
    }
    std::string Name = Older.Origin ? Older.Origin->FileName : Older.Result.Entries.RootPath();
    Comparison_ = std::make_unique<TWindowComparison>(
        std::move(Older.Result), TComparedSide{std::move(Name), Older.Timestamp});
    Comparison_->CompareWith(Files);
    ShowChanges_ = true;
  }
  ShowCaptionOfFiles();
  ShowFiles();
}

void TWindowSession::SetShowChanges(bool Shown) {
  if (ShowChanges_ == Shown) return;
  ShowChanges_ = Shown;
  if (!Comparison_) return;
  View_.ShowChangesState(true, ShowsChanges());
  View_.FillList();
  View_.FillDiagram();
}

void TWindowSession::FillRows(TListRows& Rows, int64_t Limit, bool DuplicatesOnly) const {
  if (ShowsChanges())
    Rows.FillChanges(Comparison_->SharedChanges(), Limit);
  else
    Rows.Fill(Files, Limit, DuplicatesOnly, Filter_);
}

std::vector<TBlockChange> TWindowSession::DiagramChanges(
    const std::vector<TTreeItem>& Items) const {
  if (!ShowsChanges()) return {};
  return BlockChanges(Items, Comparison_->Changes());
}

void TWindowSession::OpenArguments(const std::string& OlderPath, const std::string& Path) {
  if (OlderPath.empty())
    OpenFromArgument(Path);
  else
    OpenPair(OlderPath, Path, false);
}

// ---- History ----

THistoryChart TWindowSession::HistoryChart(int32_t Width, int32_t Height) const {
  const std::string Dir = Files.Entries.RootPath();
  std::vector<THistoryScan> Scans;
  if (!Dir.empty()) {
    try {
      Scans = ListHistory(HistoryRoot(), Dir);
    } catch (const EQmError&) {
      // No state folder on this system: an empty history, as the page says.
    }
  }
  THistoryChart Chart(Dir, std::move(Scans), Width, Height);
  for (size_t I = 0; I < Chart.Points().size(); ++I)
    for (const auto& [File, Error] : UnreadableScans_)
      if (Chart.Points()[I].Scan.FileName == File) Chart.MarkUnreadable(I, Error);
  return Chart;
}

void TWindowSession::HistoryClick(THistoryChart& Chart, int32_t X, int32_t Y) {
  if (Busy_ || Chart.Click(X, Y) != TChartClick::Compare) return;
  const auto [Older, Newer] = *Chart.ComparePair();
  const std::string OlderFile = Chart.Points()[Older].Scan.FileName;
  const std::string NewerFile = Chart.Points()[Newer].Scan.FileName;
  // The pair is read as any two saved scans; which of them failed is marked on the chart.
  OpenPair(OlderFile, NewerFile, false);
  if (FailedSide_.empty()) return;
  UnreadableScans_.emplace_back(FailedSide_, FailedError_);
  Chart.MarkUnreadable(FailedSide_ == OlderFile ? Older : Newer, FailedError_);
}

std::string TWindowSession::HistoryHintAt(const THistoryChart& Chart, int32_t X, int32_t Y) {
  const int32_t Index = Chart.PointAt(X, Y);
  if (Index < 0) return Chart.HintText();
  std::string Text = Chart.TooltipText(static_cast<size_t>(Index));
  std::replace(Text.begin(), Text.end(), '\n', ' ');
  return Text;
}

// ---- Entry actions ----

TEntryMenuState TWindowSession::MenuState(const std::string& Path) const {
  // A gone entry of a comparison is no entry of Files: its path can be copied, nothing more.
  if (Comparison_ && Files.Entries.Find(Path) == TCompactResult::kNotFound)
    return TEntryMenuState{false, false, true, false, false, false};
  return EntryMenuState(EntryFacts(Files, Path), ResultEditable(), Busy_);
}

void TWindowSession::EntryCommand(TEntryCommand Command, const std::string& Path) {
  // A gone entry of a comparison is no entry of Files: only its path can be copied.
  if (Comparison_ && Command != TEntryCommand::CopyPath &&
      Files.Entries.Find(Path) == TCompactResult::kNotFound)
    return;
  switch (Command) {
    case TEntryCommand::Open:
      View_.OpenEntryAction(Path);
      break;
    case TEntryCommand::ShowInFolder:
      View_.ShowInFolderAction(Path);
      break;
    case TEntryCommand::CopyPath:
      View_.CopyPathAction(Path);
      break;
    case TEntryCommand::MoveToTrash:
      FileAction(TFileAction::MoveToTrash, Path);
      break;
    case TEntryCommand::DeletePermanently:
      FileAction(TFileAction::DeletePermanently, Path);
      break;
    case TEntryCommand::Rescan:
      FileAction(TFileAction::Rescan, Path);
      break;
  }
}

bool TWindowSession::EntryKey(TEntryKey Key, const std::string& Path) {
  switch (Key) {
    case TEntryKey::Open:
      EntryCommand(TEntryCommand::Open, Path);
      return true;
    case TEntryKey::CopyPath:
      EntryCommand(TEntryCommand::CopyPath, Path);
      return true;
    case TEntryKey::MoveToTrash:
      EntryCommand(TEntryCommand::MoveToTrash, Path);
      return true;
    case TEntryKey::DeletePermanently:
      EntryCommand(TEntryCommand::DeletePermanently, Path);
      return true;
    case TEntryKey::None:
    case TEntryKey::Menu:
      break;
  }
  return false;
}

void TWindowSession::FileAction(TFileAction Action, const std::string& Path) {
  const TFileActionPlan Plan =
      PlanFileAction(Action, Files, *SearchedDrive, Path, ResultEditable(), Busy_);
  if (!Plan.Edit) return;
  if (Plan.ConfirmText != nullptr && !View_.Confirm(Plan.Question, Plan.ConfirmText)) return;
  RunEdit(Plan.Edit);
}

void TWindowSession::RunEdit(const std::function<TActionOutcome(const TScanProgressEvent&)>& Edit) {
  if (Busy_) return;
  const TListPlace Place = View_.ListPlace();
  TActionOutcome Outcome;
  {
    // Start and close wait while the disk is changed and scanned again, as during a scan.
    const TBusyGuard Guard = MarkBusy();
    // Events are served while a directory is scanned again; the result is edited only after.
    Outcome = Edit([this](TSearchedDrive&) { View_.ProcessEvents(); });
    if (Outcome.ResultChanged) {
      // What changed since the older side follows the edit.
      if (Comparison_) Comparison_->CompareWith(Files);
      ShowFiles();
      // The same place in the list; the row that took the removed one's place is current.
      View_.RestoreListPlace(Place);
    }
  }
  // After the view shows what is on disk: the box waits for the user.
  if (!Outcome.ErrorText.empty()) View_.ShowError(Outcome.ErrorText);
  CloseIfPending();
}

// ---- Closing ----

// A close asked for while a command runs (from the progress call's event processing) waits
// until the command has returned: the window and its scanner are still in use.
bool TWindowSession::CloseRequested() {
  if (!Busy_) return true;
  ClosePending_ = true;
  return false;
}

void TWindowSession::CloseIfPending() {
  if (ClosePending_ && !Busy_) {
    ClosePending_ = false;
    View_.Close();
  }
}

// ---- Settings ----

void TWindowSession::LoadSettings() {
  SettingsStore Store;
  SettingsKeeper_.Load(Store, [this](const TReadSettings& Read) { View_.ApplySettings(Read); });
}

void TWindowSession::SaveSettings() {
  SettingsStore Store;
  SettingsKeeper_.Save(Store, View_.ShownSettings());
}

}  // namespace qm
