#include "MainU.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "EntryOpener.h"
#include "ErrorBox.h"
#include "HelpTexts.h"
#include "ListFilter.h"
#include "ListModel.h"
#include "PageControlStyle.h"
#include "PageLayout.h"
#include "PathText.h"
#include "Platform.h"
#include "ScanCommand.h"
#include "ScanFile.h"
#include "ScanPath.h"
#include "ScanReport.h"
#include "SettingsStore.h"
#include "SpinEdit.h"
#include "SpinText.h"
#include "TreeFrU.h"
#include "WindowArgs.h"
#include "WindowFont.h"
#include "WindowSettings.h"

TMainF* MainF = nullptr;

namespace {

TColorDialogHook& ColorDialogHook() {
  static TColorDialogHook hook;
  return hook;
}

std::optional<QColor> RunColorDialog(const QColor& Initial) {
  if (ColorDialogHook()) return ColorDialogHook()(Initial);
  // Custom colours are not kept from one use to the next. Only those that differ are reset:
  // Qt writes its custom colours to its own settings file at exit once any has been set.
  for (int i = 0; i < QColorDialog::customCount(); ++i) {
    if (QColorDialog::customColor(i) != QColor(Qt::white))
      QColorDialog::setCustomColor(i, QColor(Qt::white));
  }
  QColorDialog dialog(Initial, MainF);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedColor();
}

TFileDialogHook& FileDialogHook() {
  static TFileDialogHook hook;
  return hook;
}

QString RunFileDialog(TFileDialogKind Kind) {
  const QStringList Filters = ScanFileFilters();
  if (FileDialogHook()) return FileDialogHook()(Kind, Filters);
  const QString Joined = Filters.join(QStringLiteral(";;"));
  return Kind == TFileDialogKind::Open
             ? QFileDialog::getOpenFileName(MainF, QStringLiteral("Open scan"), {}, Joined)
             : QFileDialog::getSaveFileName(MainF, QStringLiteral("Save scan"), {}, Joined);
}

// The one local path a drop brings, or empty when it brings anything else.
std::string DroppedPath(const QMimeData* Data) {
  if (Data == nullptr || !Data->hasUrls() || Data->urls().size() != 1) return {};
  return PathOfUrl(Data->urls().constFirst());
}

// Asks before a change on disk; Cancel is the default button, so Enter alone changes nothing.
bool Confirm(const QString& Text, const QString& ConfirmText) {
  QMessageBox Box(QMessageBox::Warning, ApplicationTitle(), Text, QMessageBox::NoButton, MainF);
  Box.setObjectName(QStringLiteral("ConfirmBox"));
  Box.setTextFormat(Qt::PlainText);  // a name that looks like markup is a name
  QPushButton* Yes = Box.addButton(ConfirmText, QMessageBox::AcceptRole);
  Yes->setObjectName(QStringLiteral("ConfirmBtn"));
  QPushButton* No = Box.addButton(QMessageBox::Cancel);
  No->setObjectName(QStringLiteral("CancelBtn"));
  Box.setDefaultButton(No);
  Box.setEscapeButton(No);
  Box.exec();
  return Box.clickedButton() == Yes;
}

// Geometry helpers for the anchored controls; all sizes are those of a 772 x 512 page.
void FillParent(QWidget* W, const QSize& S) {
  W->setGeometry(0, 0, S.width(), S.height());
}

void Place(QWidget* W, const qm::TBounds& B) {
  W->setGeometry(B.Left, B.Top, B.Width, B.Height);
}

}  // namespace

void SetColorDialogHook(TColorDialogHook Hook) {
  ColorDialogHook() = std::move(Hook);
}

void SetFileDialogHook(TFileDialogHook Hook) {
  FileDialogHook() = std::move(Hook);
}

QStringList ScanFileFilters() {
  QStringList Filters;
  for (const qm::TFileFilter& Filter : qm::kScanFileFilters)
    Filters.append(
        QStringLiteral("%1 (%2)").arg(QLatin1String(Filter.Name), QLatin1String(Filter.Patterns)));
  return Filters;
}

TMainF::TMainF(QWidget* parent) : QWidget(parent) {
  MainF = this;
  setObjectName(QStringLiteral("MainF"));
  setupUi(this);
  SetUpControls();
  ConnectHandlers();
  RunGuarded([this] { FormCreate(this); });
}

TMainF::~TMainF() {
  RunGuarded([this] { FormDestroy(this); });
  if (MainF == this) MainF = nullptr;
}

void TMainF::SetUpControls() {
  Q_INIT_RESOURCE(MainIcons);
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/quarrymap2-16.png"), QSize(16, 16));
  icon.addFile(QStringLiteral(":/icons/quarrymap2-32.png"), QSize(32, 32));
  setWindowIcon(icon);
  setWindowTitle(TextFromBytes(qm::kProductName));
  setFont(WindowFont());

  auto* pageStyle = new TPageControlStyle;
  pageStyle->setParent(this);  // outlives the page controls, which are older children
  for (QTabWidget* pages : {PageControl1, PageControl2}) {
    pages->setStyle(pageStyle);
    pages->tabBar()->setStyle(pageStyle);
    pages->setFocusPolicy(Qt::TabFocus);
  }
  PageControl1->setCurrentWidget(SearchTS);
  PageControl2->setCurrentWidget(TabSheet2);

  for (QPlainTextEdit* memo : {FsInfoMemo, DirErrorsMemo}) {
    QPalette p = memo->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    memo->setPalette(p);
  }
  const QFont help = HelpFont();
  Memo2->setFont(help);
  Memo1->setFont(help);
  Memo2->setPlainText(QString::fromStdString(qm::EnglishHelpText()));
  Memo1->setPlainText(QString::fromStdString(qm::SwedishHelpText()));

  for (QLabel* label : {Label1, Label2, Label3, CurrentDirL}) label->adjustSize();
  SearchGB->hide();
  DirErrorsGB->hide();
  SearchGauge->setTextVisible(true);
  // A directory or a saved scan dropped anywhere on the window opens as from the command line.
  setAcceptDrops(true);

  ListModel = new TListModel(this);
  ListView->setModel(ListModel);
  ListView->header()->setStretchLastSection(false);
  ListView->header()->setSectionsClickable(false);
  ListView->header()->resizeSection(0, 500);
  ListView->header()->resizeSection(1, 80);
  ListView->header()->resizeSection(2, 180);
  ListView->setSortingEnabled(false);

  const std::array<TColorPanel*, 5> Panels = ColorPanels();
  for (size_t I = 0; I < Panels.size(); ++I) Panels[I]->SetColor(qm::kDefaultColors[I]);
  ListSpin->SetValue(qm::kDefaultListFiles);
  TreeSpin->SetValue(qm::kDefaultTreeFiles);

  for (QWidget* w : std::initializer_list<QWidget*>{SearchTS, SearchGB, DirErrorsGB, ListTS, TreeTS,
                                                    TabSheet1, TabSheet2, TabSheet3})
    w->installEventFilter(this);
  DirectoryCB->installEventFilter(this);
  ListView->installEventFilter(this);
  ListView->viewport()->installEventFilter(this);
  BuildEntryMenu();

  // Nothing else takes the focus first: the page tabs have it when the window opens.
  PageControl1->tabBar()->setFocus();
}

void TMainF::ConnectHandlers() {
  connect(StartBtn, &QPushButton::clicked, this, [this](bool) { RunStartCommand(); });
  connect(OpenScanBtn, &QPushButton::clicked, this,
          Guarded([this](bool) { OpenScanBtnClick(OpenScanBtn); }));
  connect(SaveScanBtn, &QPushButton::clicked, this,
          Guarded([this](bool) { SaveScanBtnClick(SaveScanBtn); }));
  connect(CancelScanBtn, &QPushButton::clicked, this,
          Guarded([this](bool) { CancelScanBtnClick(CancelScanBtn); }));
  connect(DupecheckCB, &QCheckBox::clicked, this,
          Guarded([this](bool) { DupecheckCBClick(DupecheckCB); }));
  for (TColorPanel* panel : {BackgroundBtn, Color1Btn, Color2Btn, Color3Btn, Color4Btn}) {
    connect(panel, &TColorPanel::Clicked, this,
            Guarded([this, panel] { BackgroundBtnClick(panel); }));
  }
  connect(DirectoryCB->lineEdit(), &QLineEdit::returnPressed, this,
          Guarded([this] { DirectoryCBReturnPressed(); }));
  AttachSpinHandlers();
}

void TMainF::AttachSpinHandlers() {
  if (!listSpinChange_)
    listSpinChange_ =
        connect(ListSpin, &TSpinEdit::Change, this, Guarded([this] { ListSpinChange(ListSpin); }));
  if (!treeSpinChange_)
    treeSpinChange_ =
        connect(TreeSpin, &TSpinEdit::Change, this, Guarded([this] { ListSpinChange(TreeSpin); }));
}

void TMainF::DetachSpinHandlers() {
  disconnect(listSpinChange_);
  disconnect(treeSpinChange_);
  listSpinChange_ = {};
  treeSpinChange_ = {};
}

// ---- Start-up and end ----

void TMainF::FormCreate(QObject* /*Sender*/) {
  std::vector<std::string> Drives;
  GetDriveList(Drives);
  for (const std::string& Root : Drives) DirectoryCB->addItem(TextFromBytes(Root));
  DirectoryCB->setCurrentIndex(-1);
  DirectoryCB->clearEditText();

  SearchedDrive = std::make_unique<TSearchedDrive>();

  TreeFr = new TTreeFr(this);
  TreeFr->setParent(TreeTS);
  TreeFr->setObjectName(QStringLiteral("TreeFr"));
  FillParent(TreeFr, TreeTS->size());
  TreeFr->show();
  connect(TreeFr, &TTreeFr::EntryMenuRequested, this,
          Guarded([this](const std::string& Path, const QPoint& At) { ShowEntryMenu(Path, At); }));

  PageControl1->setCurrentWidget(SearchTS);
  LoadSettings();
}

void TMainF::FormDestroy(QObject* /*Sender*/) {
  SearchedDrive.reset();
}

void TMainF::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (centred_) return;
  centred_ = true;
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
}

// ---- Scan command ----

namespace {

// The memo shows "\r\n" as a line break.
QString ShownText(const QString& CrLfText) {
  QString shown = CrLfText;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

}  // namespace

void TMainF::SetBusy(bool Busy) {
  if (Busy) {
    commandRunning_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
    commandRunning_ = false;
  }
}

TMainF::TBusyGuard TMainF::MarkBusy() {
  SetBusy(true);
  return TBusyGuard{this};
}

TMainF::TBusyGuard::~TBusyGuard() {
  Form->SetBusy(false);
}

// The scan command's steps (qm::RunScanCommand) shown in this window.
class TMainScanView final : public qm::TScanCommandView {
 public:
  explicit TMainScanView(TMainF& Form) : F(Form) {}

  void ShowSummary(const std::string& CrLfText) override {
    F.SetFsInfoText(TextFromBytes(CrLfText));
  }
  void BeginScan() override {
    F.SetBusy(true);
    F.SearchGB->show();
    F.DirErrorsGB->hide();
  }
  void EndScan() noexcept override {
    F.SearchGB->hide();
    F.SetBusy(false);
  }
  void ProbeVolume(const std::string& Root, TFsInfoRec& Info) override { F.FsProbe(Root, Info); }
  void SetUsedBytes(int64_t UsedBytes) override { F.UsedBytes = UsedBytes; }
  void ScanProgress(TSearchedDrive& Drive) override { F.ScanProgress(Drive); }
  void TakeResult(qm::TScanResult&& Result, const std::string& Root) override {
    // The list keeps showing the previous result until it is filled again.
    F.ListModel->KeepSource(std::move(F.Scan.Entries));
    F.Scan = std::move(Result);
    F.SavedOrigin_.reset();
    F.SetCaption(Root);
    F.SaveScanBtn->setEnabled(!F.Scan.Entries.empty());
  }
  void ShowSkippedDirs(bool Shown, const std::vector<std::string>& Lines) override {
    if (Shown) F.DirErrorsGB->show();
    F.ShowSkippedLines(Lines);
  }
  void ShowStage(const std::string& Text) override {
    F.SetCurrentDirText(QString::fromStdString(Text));
    QApplication::processEvents();
  }
  void FillList() override { F.FillList(); }
  void FillDiagram() override { F.TreeFr->LoadTree(F.Scan.Entries, F.TreeSpin->Value()); }
  void ReadProgress(const std::string& Label, int32_t Gauge) override {
    F.SetCurrentDirText(TextFromBytes(Label));
    F.SearchGauge->setValue(Gauge);
    QApplication::processEvents();
  }

 private:
  TMainF& F;
};

// The click handler behind the Start button, and the close that was held back while it ran.
void TMainF::RunStartCommand() {
  RunGuarded([this] { StartBtnClick(StartBtn); });
  CloseIfPending();
}

void TMainF::CloseIfPending() {
  if (closePending_ && !commandRunning_) {
    closePending_ = false;
    close();
  }
}

void TMainF::SetFsInfoText(const QString& CrLfText) {
  fsInfoText_ = CrLfText;
  FsInfoMemo->setPlainText(ShownText(CrLfText));
}

void TMainF::SetCurrentDirText(const QString& Text) {
  CurrentDirL->setText(Text);
  CurrentDirL->adjustSize();
  const int room = qm::CurrentDirRoom(CurrentDirL->x(), CancelScanBtn->x());
  if (CurrentDirL->width() > room) CurrentDirL->resize(room, CurrentDirL->height());
}

void TMainF::StartBtnClick(QObject* /*Sender*/) {
  // The scanner holds one scan at a time; a second request while a command runs (served from
  // the progress call's message processing) is ignored.
  if (commandRunning_) return;

  const QString Typed = DirectoryCB->currentText();
  // A path put into the box from bytes (an argument, a drop) is scanned by those bytes while
  // the box still shows it: a name in no encoding has no text that leads back to it.
  TMainScanView View(*this);
  qm::RunScanCommand(
      !BoxBytes_.empty() && Typed == TextFromBytes(BoxBytes_) ? BoxBytes_ : BytesFromText(Typed),
      *SearchedDrive, View);
}

// One line per skipped directory, as the command-line scanner prints it.
void TMainF::ShowSkippedLines(const std::vector<std::string>& Lines) {
  QStringList Shown;
  Shown.reserve(static_cast<qsizetype>(Lines.size()));
  for (const std::string& Line : Lines) Shown.append(TextFromBytes(Line));
  DirErrorsMemo->setPlainText(Shown.join(QLatin1Char('\n')));
}

void TMainF::CancelScanBtnClick(QObject* /*Sender*/) {
  if (SearchedDrive) SearchedDrive->Cancel();
}

void TMainF::ScanProgress(TSearchedDrive& /*Sender*/) {
  SetCurrentDirText(TextFromBytes(qm::CurrentDirText(SearchedDrive->CurrentDir)));
  const int32_t Position = qm::GaugeValue(SearchedDrive->TotalSize, UsedBytes);
  if (Position >= 0) SearchGauge->setValue(Position);
  QApplication::processEvents();
}

// A close asked for while the scan command runs (from the progress call's message processing)
// waits until the command has returned: the window and its scanner are still in use.
void TMainF::closeEvent(QCloseEvent* Event) {
  if (commandRunning_) {
    closePending_ = true;
    Event->ignore();
    return;
  }
  QWidget::closeEvent(Event);
}

// ---- Largest-entries list ----

void TMainF::FillList() {
  ListModel->Fill(Scan, ListSpin->Value(), DupecheckCB->isChecked());
}

void TMainF::DupecheckCBClick(QObject* /*Sender*/) {
  FillList();
}

// Opens the selected entry, wherever the double-click landed.
void TMainF::ListViewDblClick(QObject* /*Sender*/) {
  const QModelIndexList selected = ListView->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  OpenEntry(ListModel->PathAt(selected.first().row()));
}

// ---- Entry actions ----

void TMainF::BuildEntryMenu() {
  EntryMenu = new QMenu(this);
  EntryMenu->setObjectName(QStringLiteral("EntryMenu"));
  const auto Add = [this](QAction*& Action, const char* Name, const QString& Text,
                          const QKeySequence& Keys, void (TMainF::*Handler)(const std::string&)) {
    Action = EntryMenu->addAction(Text);
    Action->setObjectName(QString::fromLatin1(Name));
    // The keys are the list's own (ListViewKeyPress); the menu only names them.
    if (!Keys.isEmpty()) {
      Action->setShortcut(Keys);
      Action->setShortcutContext(Qt::WidgetShortcut);
      Action->setShortcutVisibleInContextMenu(true);
    }
    connect(Action, &QAction::triggered, this, Guarded([this, Handler](bool) {
              const std::string Path = menuPath_;
              (this->*Handler)(Path);
            }));
  };
  Add(OpenAct, "OpenAct", QString::fromUtf8(qm::kOpenItemText), QKeySequence(Qt::Key_Enter),
      &TMainF::OpenEntryAction);
  Add(ShowInFolderAct, "ShowInFolderAct", QString::fromUtf8(qm::kShowInFolderItemText), {},
      &TMainF::ShowInFolderAction);
  Add(CopyPathAct, "CopyPathAct", QString::fromUtf8(qm::kCopyPathItemText),
      QKeySequence(QKeySequence::Copy), &TMainF::CopyPathAction);
  EntryMenu->addSeparator();
  Add(TrashAct, "TrashAct", QString::fromUtf8(qm::kTrashItemText), QKeySequence(Qt::Key_Delete),
      &TMainF::TrashAction);
  Add(DeleteAct, "DeleteAct", QString::fromUtf8(qm::kDeleteItemText),
      QKeySequence(Qt::SHIFT | Qt::Key_Delete), &TMainF::DeleteAction);
  EntryMenu->addSeparator();
  Add(RescanAct, "RescanAct", QString::fromUtf8(qm::kRescanItemText), {}, &TMainF::RescanAction);
}

void TMainF::ShowEntryMenu(const std::string& Path, const QPoint& GlobalPos) {
  const qm::TEntryFacts Entry = qm::EntryFacts(Scan, Path);
  const qm::TEntryMenuState State = qm::EntryMenuState(Entry, ResultEditable(), commandRunning_);
  menuPath_ = Path;
  OpenAct->setEnabled(State.Open);
  ShowInFolderAct->setEnabled(State.ShowInFolder);
  CopyPathAct->setEnabled(State.CopyPath);
  TrashAct->setEnabled(State.MoveToTrash);
  DeleteAct->setEnabled(State.DeletePermanently);
  RescanAct->setEnabled(State.Rescan);
  EntryMenu->popup(GlobalPos);
}

std::string TMainF::CurrentListPath() const {
  const QModelIndex Current = ListView->currentIndex();
  return Current.isValid() ? ListModel->PathAt(Current.row()) : std::string();
}

void TMainF::ShowListRowMenu(int Row, bool FromKeyboard, const QPoint& ViewportPos) {
  if (Row < 0 || Row >= ListModel->rowCount()) return;
  const QModelIndex Index = ListModel->index(Row, 0);
  ListView->setCurrentIndex(Index);
  const QPoint At = FromKeyboard ? ListView->visualRect(Index).bottomLeft() : ViewportPos;
  ShowEntryMenu(ListModel->PathAt(Row), ListView->viewport()->mapToGlobal(At));
}

bool TMainF::ListViewKeyPress(const QKeyEvent& Key) {
  const Qt::KeyboardModifiers Mods = Key.modifiers() & ~Qt::KeypadModifier;
  if (Key.key() == Qt::Key_Menu || (Key.key() == Qt::Key_F10 && Mods == Qt::ShiftModifier)) {
    ShowListRowMenu(ListView->currentIndex().row(), true, QPoint());
    return true;
  }
  const std::string Path = CurrentListPath();
  if (Path.empty()) return false;
  if (Key.matches(QKeySequence::Copy)) {
    CopyPathAction(Path);
  } else if (Key.key() == Qt::Key_Delete && Mods == Qt::NoModifier) {
    TrashAction(Path);
  } else if (Key.key() == Qt::Key_Delete && Mods == Qt::ShiftModifier) {
    DeleteAction(Path);
  } else if ((Key.key() == Qt::Key_Return || Key.key() == Qt::Key_Enter) &&
             Mods == Qt::NoModifier) {
    OpenEntryAction(Path);
  } else {
    return false;
  }
  return true;
}

void TMainF::OpenEntryAction(const std::string& Path) {
  OpenEntry(Path);
}

void TMainF::ShowInFolderAction(const std::string& Path) {
  ShowInFolder(Path);
}

void TMainF::CopyPathAction(const std::string& Path) {
  QGuiApplication::clipboard()->setMimeData(PathMimeData(Path).release());
}

void TMainF::TrashAction(const std::string& Path) {
  FileAction(qm::TFileAction::MoveToTrash, Path);
}

void TMainF::DeleteAction(const std::string& Path) {
  FileAction(qm::TFileAction::DeletePermanently, Path);
}

void TMainF::RescanAction(const std::string& Path) {
  FileAction(qm::TFileAction::Rescan, Path);
}

void TMainF::FileAction(qm::TFileAction Action, const std::string& Path) {
  const qm::TFileActionPlan Plan =
      qm::PlanFileAction(Action, Scan, *SearchedDrive, Path, ResultEditable(), commandRunning_);
  if (!Plan.Edit) return;
  if (Plan.ConfirmText != nullptr &&
      !Confirm(TextFromBytes(Plan.Question), QString::fromUtf8(Plan.ConfirmText)))
    return;
  RunEdit(Plan.Edit);
}

void TMainF::RunEdit(const std::function<qm::TActionOutcome(const TScanProgressEvent&)>& Edit) {
  if (commandRunning_) return;
  const int Row = ListView->currentIndex().row();
  const int Scroll = ListView->verticalScrollBar()->value();
  qm::TActionOutcome Outcome;
  {
    // Start and close wait while the disk is changed and scanned again, as during a scan.
    const TBusyGuard Busy = MarkBusy();
    // Events are served while a directory is scanned again; the result is edited only after.
    Outcome = Edit([](TSearchedDrive&) { QApplication::processEvents(); });
    if (Outcome.ResultChanged) {
      ShowScan();
      // The same place in the list; the row that took the removed one's place is selected.
      ListView->doItemsLayout();
      const int Rows = ListModel->rowCount();
      if (Row >= 0 && Rows > 0)
        ListView->setCurrentIndex(ListModel->index(std::min(Row, Rows - 1), 0));
      ListView->verticalScrollBar()->setValue(Scroll);
    }
  }
  // After the view shows what is on disk: the box waits for the user.
  if (!Outcome.ErrorText.empty()) ShowErrorBox(Outcome.ErrorText);
  CloseIfPending();
}

void TMainF::ShowScan() {
  SetFsInfoText(
      TextFromBytes(qm::ResultSummaryText(Scan, SavedOrigin_ ? &*SavedOrigin_ : nullptr)));
  SaveScanBtn->setEnabled(!Scan.Entries.empty());
  DirErrorsGB->setVisible(qm::ShowsSkippedDirs(Scan));
  ShowSkippedLines(qm::SkippedDirLines(Scan));
  FillList();
  TreeFr->LoadTree(Scan.Entries, TreeSpin->Value());
}

bool TMainF::ResultEditable() const {
  if (SavedOrigin_) return qm::SavedScanEditable(*SavedOrigin_, Scan, qm::HostName());
  return qm::Editable(Scan);
}

void TMainF::SetCaption(const std::string& ScannedPath) {
  (MainF ? MainF : this)
      ->setWindowTitle(TextFromBytes(qm::CaptionText(ScannedPath, SavedOrigin_.has_value())));
}

// ---- Saved scans ----

void TMainF::OpenScanBtnClick(QObject* /*Sender*/) {
  if (commandRunning_) return;
  const QString FileName = RunFileDialog(TFileDialogKind::Open);
  if (!FileName.isEmpty()) OpenSavedScan(BytesFromText(FileName));
}

void TMainF::SaveScanBtnClick(QObject* /*Sender*/) {
  if (commandRunning_ || Scan.Entries.empty()) return;
  const QString FileName = RunFileDialog(TFileDialogKind::Save);
  if (!FileName.isEmpty()) SaveScanTo(BytesFromText(FileName));
}

void TMainF::OpenSavedScan(const std::string& FileName) {
  if (commandRunning_) return;
  // Read aside first: a file that cannot be read, or a read cancelled, leaves the result shown
  // as it was.
  std::optional<qm::TSavedScan> Saved;
  std::string Error;
  {
    TMainScanView View(*this);
    try {
      Saved = qm::ReadSavedScanShown(FileName, *SearchedDrive, View);
    } catch (const qm::EScanFileError& E) {
      Error = E.what();
    }
  }
  if (!Saved) {
    DirErrorsGB->setVisible(qm::ShowsSkippedDirs(Scan));  // hidden while the file was read
    if (!Error.empty()) ShowErrorBox(Error);
    CloseIfPending();
    return;
  }
  // The list keeps showing the previous result until it is filled again.
  ListModel->KeepSource(std::move(Scan.Entries));
  Scan = std::move(Saved->Result);
  SavedOrigin_ = qm::OriginOf(FileName, *Saved);
  UsedBytes = 0;
  SetCaption(Scan.Entries.empty() ? std::string() : Scan.Entries.back().Path);
  ShowScan();
  CloseIfPending();
}

void TMainF::SaveScanTo(const std::string& FileName) {
  if (commandRunning_ || Scan.Entries.empty()) return;
  try {
    const TBusyGuard Busy = MarkBusy();
    qm::SaveWindowScan(FileName, Scan);
  } catch (const qm::EScanFileError& Error) {
    ShowErrorBox(Error.what());
  }
}

void TMainF::OpenFromArgument(const std::string& Path) {
  if (commandRunning_) return;
  if (qm::TargetOfPath(Path) == qm::TPathTarget::SavedScan) {
    OpenSavedScan(Path);
    return;
  }
  PageControl1->setCurrentWidget(SearchTS);
  BoxBytes_ = Path;
  DirectoryCB->setEditText(TextFromBytes(Path));
  RunStartCommand();
}

void TMainF::dragEnterEvent(QDragEnterEvent* Event) {
  if (!commandRunning_ && !DroppedPath(Event->mimeData()).empty()) Event->acceptProposedAction();
}

void TMainF::dropEvent(QDropEvent* Event) {
  const std::string Path = DroppedPath(Event->mimeData());
  if (commandRunning_ || Path.empty()) return;
  Event->acceptProposedAction();
  // After the drop has been answered: the file manager is not kept waiting through a scan.
  QTimer::singleShot(0, this, Guarded([this, Path] { OpenFromArgument(Path); }));
}

// ---- Enter in the directory box ----

void TMainF::DirectoryCBEnter(QObject* /*Sender*/) {
  StartBtn->setDefault(true);
}

void TMainF::DirectoryCBExit(QObject* /*Sender*/) {
  StartBtn->setDefault(false);
}

// A window that is not a dialog has no default-button handling, so Enter in the box clicks the
// default button here, once.
void TMainF::DirectoryCBReturnPressed() {
  const Qt::KeyboardModifiers blocking = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  if (directoryEnterModifiers_ & blocking) return;
  if (StartBtn->isDefault() && StartBtn->isEnabled() && !StartBtn->isHidden()) StartBtn->click();
}

bool TMainF::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == DirectoryCB) {
    switch (Event->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        // Opening the drop-down list or switching windows does not leave the box. Coming
        // back does enter it, whatever the reason: the focus may reach the box before the
        // window is activated (a click into an inactive window without a window manager).
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
        if (Event->type() == QEvent::FocusIn) {
          RunGuarded([this] { DirectoryCBEnter(DirectoryCB); });
        } else if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
          RunGuarded([this] { DirectoryCBExit(DirectoryCB); });
        }
        break;
      }
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
          directoryEnterModifiers_ = key->modifiers();
        break;
      }
      default:
        break;
    }
  } else if (Watched == ListView->viewport()) {
    if (Event->type() == QEvent::MouseButtonDblClick)
      RunGuarded([this] { ListViewDblClick(ListView); });
    if (Event->type() == QEvent::ContextMenu) {
      const auto* Menu = static_cast<QContextMenuEvent*>(Event);
      const bool FromKeyboard = Menu->reason() == QContextMenuEvent::Keyboard;
      const int Row =
          FromKeyboard ? ListView->currentIndex().row() : ListView->indexAt(Menu->pos()).row();
      RunGuarded([&] { ShowListRowMenu(Row, FromKeyboard, Menu->pos()); });
      return true;
    }
  } else if (Watched == ListView) {
    if (Event->type() == QEvent::KeyPress) {
      bool Handled = false;
      RunGuarded([&] { Handled = ListViewKeyPress(*static_cast<QKeyEvent*>(Event)); });
      if (Handled) return true;
    } else if (Event->type() == QEvent::ContextMenu) {
      RunGuarded([&] { ShowListRowMenu(ListView->currentIndex().row(), true, QPoint()); });
      return true;
    }
  } else if (Event->type() == QEvent::Resize) {
    if (auto* w = qobject_cast<QWidget*>(Watched)) ArrangeChildren(w);
  }
  return QWidget::eventFilter(Watched, Event);
}

// ---- Anchors: what widens with the window ----

void TMainF::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FillParent(PageControl1, size());
}

void TMainF::ArrangeChildren(QWidget* Parent) {
  const QSize s = Parent->size();
  if (Parent == SearchTS) {
    Place(SearchGB, qm::ProgressGroupBounds(s.width(), s.height()));
    Place(DirErrorsGB, qm::SkippedGroupBounds(s.width(), s.height()));
  } else if (Parent == SearchGB) {
    Place(SearchGauge, qm::GaugeBounds(s.width(), s.height()));
    const qm::TBounds Cancel = qm::CancelButtonBounds(s.width());
    CancelScanBtn->move(Cancel.Left, Cancel.Top);
  } else if (Parent == DirErrorsGB) {
    Place(DirErrorsMemo, qm::SkippedTextBounds(s.width(), s.height()));
  } else if (Parent == ListTS) {
    Place(Panel1, qm::ListPanelBounds(s.width()));
    Place(ListView, qm::ListViewBounds(s.width(), s.height()));
  } else if (Parent == TreeTS) {
    if (TreeFr) FillParent(TreeFr, s);
  } else if (Parent == TabSheet1) {
    FillParent(PageControl2, s);
  } else if (Parent == TabSheet2) {
    FillParent(Memo2, s);
  } else if (Parent == TabSheet3) {
    FillParent(Memo1, s);
  }
}

// ---- Settings ----

void TMainF::LoadSettings() {
  qm::SettingsStore reg;
  DetachSpinHandlers();
  struct Reattach {
    TMainF* Form;
    ~Reattach() { Form->AttachSpinHandlers(); }
  } reattach{this};
  // Also after a damaged value: the diagram gets the colours the panels show, so it never
  // paints with its initial black.
  settingsKeeper_.Load(reg, [this](const qm::TReadSettings& Read) {
    const std::array<TColorPanel*, 5> Panels = ColorPanels();
    for (size_t I = 0; I < Panels.size(); ++I)
      if (Read.Colors[I]) Panels[I]->SetColor(*Read.Colors[I]);
    if (Read.ListFiles) ListSpin->SetValue(*Read.ListFiles);
    if (Read.TreeFiles) TreeSpin->SetValue(*Read.TreeFiles);
    ApplyTreeColors();
  });
}

void TMainF::SaveSettings() {
  qm::SettingsStore reg;
  qm::TWindowSettings Values;
  const std::array<TColorPanel*, 5> Panels = ColorPanels();
  for (size_t I = 0; I < Panels.size(); ++I) Values.Colors[I] = Panels[I]->Color();
  Values.ListFiles = ListSpin->Value();
  Values.TreeFiles = TreeSpin->Value();
  settingsKeeper_.Save(reg, Values);
}

std::array<TColorPanel*, 5> TMainF::ColorPanels() const {
  return {BackgroundBtn, Color1Btn, Color2Btn, Color3Btn, Color4Btn};
}

void TMainF::ApplyTreeColors() {
  if (!TreeFr) return;
  TreeFr->BackColor = BackgroundBtn->Color();
  TreeFr->Color1 = Color1Btn->Color();
  TreeFr->Color2 = Color2Btn->Color();
  TreeFr->Color3 = Color3Btn->Color();
  TreeFr->Color4 = Color4Btn->Color();
}

void TMainF::ListSpinChange(QObject* Sender) {
  auto* spin = qobject_cast<TSpinEdit*>(Sender);
  if (!spin) return;
  if (!qm::SpinTextSaves(spin->Text().toStdString())) return;
  try {
    SaveSettings();
  } catch (...) {
    // A held arrow or key is one action and shows one error box; left running, the arrow's
    // repeat would go on under the modal box and open one box after another.
    spin->CancelRepeat();
    throw;
  }
}

void TMainF::BackgroundBtnClick(QObject* Sender) {
  auto* panel = qobject_cast<TColorPanel*>(Sender);
  if (!panel) return;
  const std::optional<QColor> chosen = RunColorDialog(QColorFromRgbValue(panel->Color()));
  if (!chosen) return;
  panel->SetColor(RgbValueFromQColor(*chosen));
  ApplyTreeColors();
  SaveSettings();
}
