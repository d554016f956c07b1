/*
 * Builds the main window and connects its controls to Session, which holds the scan and carries
 * out the commands. User actions mostly become a call to Session, and the methods that show
 * something read the result back from it or get it as an argument. The constructor makes the
 * controls, connects them and then loads the settings, in that order. The layout is done by hand:
 * a resize of the window passes down through an event filter on the pages and groups. Long work
 * runs in the window's own thread and lets events through as it reports progress, so handlers can
 * run in the middle of it.
 */
#include "MainU.h"

#include "KindTable.h"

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
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "EntryOpener.h"
#include "ErrorBox.h"
#include "FrontKeys.h"
#include "HelpTexts.h"
#include "HistoryFr.h"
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
#include "WindowTable.h"

TMainF* MainF = nullptr;

namespace {

// A static inside a function is made at its first use, so the setter and the dialog share one hook
// whatever the order in which static objects are made.
TColorDialogHook& ColorDialogHook() {
  static TColorDialogHook Hook;
  return Hook;
}

std::optional<QColor> RunColorDialog(const QColor& Initial) {
  // A hook takes the place of the whole dialog, so the custom colours below are left alone too.
  if (ColorDialogHook()) return ColorDialogHook()(Initial);
  // Custom colours are not kept from one use to the next. Only those that differ are reset:
  // Qt writes its custom colours to its own settings file at exit once any has been set.
  for (int I = 0; I < QColorDialog::customCount(); ++I) {
    if (QColorDialog::customColor(I) != QColor(Qt::white))
      QColorDialog::setCustomColor(I, QColor(Qt::white));
  }
  QColorDialog Dialog(Initial, MainF);
  // No value means cancelled. BackgroundBtnClick then changes and saves nothing.
  if (Dialog.exec() != QDialog::Accepted) return std::nullopt;
  return Dialog.selectedColor();
}

TFileDialogHook& FileDialogHook() {
  static TFileDialogHook Hook;
  return Hook;
}

QString RunFileDialog(TFileDialogKind Kind) {
  const QStringList Filters = ScanFileFilters();
  if (FileDialogHook()) return FileDialogHook()(Kind, Filters);
  // Qt's file dialogs expect two semicolons between one filter and the next.
  const QString Joined = Filters.join(QStringLiteral(";;"));
  switch (Kind) {
    case TFileDialogKind::Open:
      return QFileDialog::getOpenFileName(MainF, QStringLiteral("Open scan"), {}, Joined);
    case TFileDialogKind::Save:
      return QFileDialog::getSaveFileName(MainF, QStringLiteral("Save scan"), {}, Joined);
    case TFileDialogKind::CompareScan:
      return QFileDialog::getOpenFileName(MainF, QStringLiteral("Compare with a saved scan"), {},
                                          Joined);
    case TFileDialogKind::CompareDirectory:
      // Leaves the switch for the directory dialog below, which needs no file filters.
      break;
  }
  return QFileDialog::getExistingDirectory(MainF, QStringLiteral("Compare with a directory"));
}

// The local paths a drop brings: one opens, two are compared; empty when it brings anything else.
std::vector<std::string> DroppedPaths(const QMimeData* Data) {
  // A drop of three or more is refused as a whole; the first two are not picked out of it.
  if (Data == nullptr || !Data->hasUrls() || Data->urls().size() > 2) return {};
  std::vector<std::string> Paths;
  for (const QUrl& Url : Data->urls()) {
    Paths.push_back(PathOfUrl(Url));
    // One item without a path refuses the drop, even when the other item has one.
    if (Paths.back().empty()) return {};
  }
  return Paths;
}

// Geometry helpers for the anchored controls; all sizes are those of a 772 x 512 page.
void FillParent(QWidget* W, const QSize& S) {
  // Child geometry is relative to the parent, so the corner is 0, 0 wherever the parent lies.
  W->setGeometry(0, 0, S.width(), S.height());
}

void Place(QWidget* W, const qm::TBounds& B) {
  W->setGeometry(B.Left, B.Top, B.Width, B.Height);
}

}  // namespace

void SetColorDialogHook(TColorDialogHook Hook) {
  // A hook that tests as false brings the real dialog back.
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

// The order matters. MainF is set first because dialogs and the caption use it; setupUi makes the
// widgets that the next two calls work on; FormCreate comes last, since it loads the settings into
// controls that already have their handlers.
TMainF::TMainF(QWidget* Parent) : QWidget(Parent) {
  MainF = this;
  setObjectName(QStringLiteral("MainF"));
  setupUi(this);
  SetUpControls();
  ConnectHandlers();
  RunGuarded([this] { FormCreate(this); });
}

TMainF::~TMainF() {
  RunGuarded([this] { FormDestroy(this); });
  // Cleared only while it still points here, so that destroying an older window does not take the
  // pointer away from a newer one.
  if (MainF == this) MainF = nullptr;
}

void TMainF::SetUpControls() {
  // Registers the icons explicitly. Resources linked in from a static library are not registered
  // by themselves, and the icon paths below would then find nothing.
  Q_INIT_RESOURCE(MainIcons);
  QIcon Icon;
  Icon.addFile(QStringLiteral(":/icons/quarrymap2-16.png"), QSize(16, 16));
  Icon.addFile(QStringLiteral(":/icons/quarrymap2-32.png"), QSize(32, 32));
  setWindowIcon(Icon);
  setWindowTitle(TextFromBytes(qm::kProductName));
  setFont(WindowFont());

  auto* PageStyle = new TPageControlStyle;
  PageStyle->setParent(this);  // outlives the page controls, which are older children
  for (QTabWidget* Pages : {PageControl1, PageControl2}) {
    Pages->setStyle(PageStyle);
    // A style set on a widget does not pass to its children, so the tab bar needs it separately.
    Pages->tabBar()->setStyle(PageStyle);
    Pages->setFocusPolicy(Qt::TabFocus);
  }
  PageControl1->setCurrentWidget(SearchTS);
  PageControl2->setCurrentWidget(TabSheet2);

  for (QPlainTextEdit* Memo : {FsInfoMemo, DirErrorsMemo}) {
    QPalette P = Memo->palette();
    // Gives the text area the window's own background, so that these memos look like part of the
    // page and not like fields to type in.
    P.setColor(QPalette::Base, P.color(QPalette::Window));
    Memo->setPalette(P);
  }
  const QFont Help = HelpFont();
  Memo2->setFont(Help);
  Memo1->setFont(Help);
  Memo2->setPlainText(QString::fromStdString(qm::EnglishHelpText()));
  Memo1->setPlainText(QString::fromStdString(qm::SwedishHelpText()));

  for (QLabel* Label : {Label1, Label2, Label3, CurrentDirL}) Label->adjustSize();
  SearchGB->hide();
  DirErrorsGB->hide();
  SearchGauge->setTextVisible(true);
  // A directory or a saved scan dropped anywhere on the window opens as from the command line.
  setAcceptDrops(true);

  ListModel = new TListModel(this);
  ListView->setModel(ListModel);
  ListView->header()->setStretchLastSection(false);
  ListView->header()->setSectionsClickable(false);
  // Widths for the list's usual columns. FillList sets widths again when the number of columns
  // changes.
  for (size_t I = 0; I < std::size(qm::kListColumns); ++I)
    ListView->header()->resizeSection(static_cast<int>(I), qm::kListColumns[I].Width);
  ListView->setSortingEnabled(false);

  const std::array<TColorPanel*, 5> Panels = ColorPanels();
  // The defaults go in before any settings are read, because ApplySettings leaves a control alone
  // when its value is absent. The spin handlers are not connected yet, so nothing is saved here.
  for (size_t I = 0; I < Panels.size(); ++I) Panels[I]->SetColor(qm::kDefaultColors[I]);
  ListSpin->SetValue(qm::kDefaultListFiles);
  TreeSpin->SetValue(qm::kDefaultTreeFiles);

  // These are the parents whose children ArrangeChildren places. A new page with children that
  // follow its size has to be added here as well as there.
  for (QWidget* W :
       std::initializer_list<QWidget*>{SearchTS, SearchGB, DirErrorsGB, ListTS, TreeTS, TypesTS,
                                       AgesTS, HistoryTS, TabSheet1, TabSheet2, TabSheet3})
    W->installEventFilter(this);
  DirectoryCB->installEventFilter(this);
  // The list needs two filters: key presses arrive at the view itself, mouse events at its
  // viewport.
  ListView->installEventFilter(this);
  ListView->viewport()->installEventFilter(this);
  BuildEntryMenu();
  BuildCompareMenu();
  SetUpHistoryPage();
  SetUpKindPages();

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
  // The check boxes use clicked, which setChecked does not emit. ShowChangesState and
  // ApplySettings can therefore tick a box without running its handler.
  connect(ShowChangesCB, &QCheckBox::clicked, this,
          Guarded([this](bool) { ShowChangesCBClick(ShowChangesCB); }));
  connect(KeepHistoryCB, &QCheckBox::clicked, this,
          Guarded([this](bool) { Session.SaveSettings(); }));
  for (TColorPanel* Panel : {BackgroundBtn, Color1Btn, Color2Btn, Color3Btn, Color4Btn}) {
    // The panel is captured because the five share one handler, which must know whose colour to
    // change.
    connect(Panel, &TColorPanel::Clicked, this,
            Guarded([this, Panel] { BackgroundBtnClick(Panel); }));
  }
  connect(DirectoryCB->lineEdit(), &QLineEdit::returnPressed, this,
          Guarded([this] { DirectoryCBReturnPressed(); }));
  AttachSpinHandlers();
}

void TMainF::AttachSpinHandlers() {
  // A live connection tests as true, so a second call adds nothing. Connected twice, one change of
  // the value would save the settings twice.
  if (!ListSpinChange_)
    ListSpinChange_ =
        connect(ListSpin, &TSpinEdit::Change, this, Guarded([this] { ListSpinChange(ListSpin); }));
  if (!TreeSpinChange_)
    TreeSpinChange_ =
        connect(TreeSpin, &TSpinEdit::Change, this, Guarded([this] { ListSpinChange(TreeSpin); }));
}

void TMainF::DetachSpinHandlers() {
  disconnect(ListSpinChange_);
  disconnect(TreeSpinChange_);
  // Empty handles test as false, which lets AttachSpinHandlers connect again.
  ListSpinChange_ = {};
  TreeSpinChange_ = {};
}

// ---- Start-up and end ----

void TMainF::FormCreate(QObject* /*Sender*/) {
  std::vector<std::string> Drives;
  GetDriveList(Drives);
  for (const std::string& Root : Drives) DirectoryCB->addItem(TextFromBytes(Root));
  // The first item added to an empty combo box becomes the current one. This and the next line
  // leave the box blank, so no drive is chosen until the user picks or types one.
  DirectoryCB->setCurrentIndex(-1);
  DirectoryCB->clearEditText();

  TreeFr = new TTreeFr(this);
  TreeFr->setParent(TreeTS);
  TreeFr->setObjectName(QStringLiteral("TreeFr"));
  // The event filter sizes the frame only when the page is next resized, so its first size is set
  // here.
  FillParent(TreeFr, TreeTS->size());
  // Changing a widget's parent hides it, so it has to be shown again.
  TreeFr->show();
  connect(TreeFr, &TTreeFr::EntryMenuRequested, this,
          Guarded([this](const std::string& Path, const QPoint& At) { ShowEntryMenu(Path, At); }));

  PageControl1->setCurrentWidget(SearchTS);
  // Must follow the making of TreeFr: ApplyTreeColors returns at once without it, and the diagram
  // would miss the loaded colours.
  LoadSettings();
}

void TMainF::FormDestroy(QObject* /*Sender*/) {
  // Done from the destructor's body, while the widgets and the other members still exist.
  Session.SearchedDrive.reset();
}

void TMainF::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Only the first showing centres the window; after that it stays where the user put it.
  if (Centred_) return;
  Centred_ = true;
  if (const QScreen* S = screen()) {
    const QRect Area = S->availableGeometry();
    // The area's own corner counts, since a second screen need not start at 0. With an area 1920
    // wide that starts at 1920, a window 780 wide goes to 1920 + 570 = 2490.
    move(Area.x() + (Area.width() - width()) / 2, Area.y() + (Area.height() - height()) / 2);
  }
}

// ---- The session's view ----

namespace {

// The memo shows "\r\n" as a line break.
QString ShownText(const QString& CrLfText) {
  QString Shown = CrLfText;
  Shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return Shown;
}

}  // namespace

void TMainF::SetBusy(bool Busy) {
  // Qt keeps override cursors on a stack, so each call with true needs its own call with false.
  // One missing leaves the wait cursor on the whole application.
  if (Busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TMainF::ShowError(const std::string& Message) {
  ShowErrorBox(Message);
}

// Cancel is the default button, so Enter alone changes nothing.
bool TMainF::Confirm(const std::string& Question, const std::string& ConfirmText) {
  QMessageBox Box(QMessageBox::Warning, ApplicationTitle(), TextFromBytes(Question),
                  QMessageBox::NoButton, MainF);
  Box.setObjectName(QStringLiteral("ConfirmBox"));
  Box.setTextFormat(Qt::PlainText);  // a name that looks like markup is a name
  QPushButton* Yes = Box.addButton(QString::fromUtf8(ConfirmText), QMessageBox::AcceptRole);
  Yes->setObjectName(QStringLiteral("ConfirmBtn"));
  QPushButton* No = Box.addButton(QMessageBox::Cancel);
  No->setObjectName(QStringLiteral("CancelBtn"));
  Box.setDefaultButton(No);
  // Escape and the box's close button count as Cancel too.
  Box.setEscapeButton(No);
  Box.exec();
  // Anything but a click on the confirming button is a no.
  return Box.clickedButton() == Yes;
}

std::string TMainF::ChooseScanFile(qm::TScanFileDialog Kind) {
  switch (Kind) {
    case qm::TScanFileDialog::Open:
      return BytesFromText(RunFileDialog(TFileDialogKind::Open));
    case qm::TScanFileDialog::Save:
      return BytesFromText(RunFileDialog(TFileDialogKind::Save));
    case qm::TScanFileDialog::CompareScan:
      return BytesFromText(RunFileDialog(TFileDialogKind::CompareScan));
    case qm::TScanFileDialog::CompareDirectory:
      break;
  }
  // Reached for CompareDirectory, as in RunFileDialog, so the function returns a value on every
  // path.
  return BytesFromText(RunFileDialog(TFileDialogKind::CompareDirectory));
}

void TMainF::ShowSummary(const std::string& CrLfText) {
  // The member keeps the text with its original line ends; the memo gets a converted copy.
  FsInfoText_ = TextFromBytes(CrLfText);
  FsInfoMemo->setPlainText(ShownText(FsInfoText_));
}

void TMainF::ShowCaption(const std::string& Caption) {
  (MainF ? MainF : this)->setWindowTitle(TextFromBytes(Caption));
}

void TMainF::EnableSave(bool Enabled) {
  SaveScanBtn->setEnabled(Enabled);
}

void TMainF::EnableCompare(bool Enabled) {
  CompareBtn->setEnabled(Enabled);
}

void TMainF::ShowChangesState(bool Offered, bool Shown) {
  ShowChangesCB->setEnabled(Offered);
  // The box is ticked only when changes are both offered and shown. With Offered false and Shown
  // true it is unticked and disabled, and the duplicates box stays usable. While the changes are
  // shown, the duplicates box is disabled instead.
  ShowChangesCB->setChecked(Offered && Shown);
  DupecheckCB->setEnabled(!(Offered && Shown));
}

void TMainF::ShowProgressGroup(bool Shown) {
  SearchGB->setVisible(Shown);
}

void TMainF::ShowProgress(const std::string& Label, int32_t Gauge) {
  SetCurrentDirText(TextFromBytes(Label));
  // A negative value means that only the label changes; the gauge keeps its last position.
  if (Gauge >= 0) SearchGauge->setValue(Gauge);
  // Lets the window repaint and a click on Cancel arrive while the work goes on. Other handlers
  // can run in here too, so the state of the window may differ after the call.
  QApplication::processEvents();
}

void TMainF::ShowStage(const std::string& Text) {
  SetCurrentDirText(TextFromBytes(Text));
  QApplication::processEvents();
}

void TMainF::ProcessEvents() {
  QApplication::processEvents();
}

void TMainF::ShowSkippedGroup(bool Shown) {
  DirErrorsGB->setVisible(Shown);
}

void TMainF::KeepListSource(qm::TCompactResult&& Entries) {
  ListModel->KeepSource(std::move(Entries));
}

void TMainF::FillDiagram() {
  HistoryFr->Reload();  // the directory shown may be another one
  // The tree comes first, because the changes and the marks below are worked out from TreeItems.
  TreeFr->LoadTree(Session.Files.Entries, TreeSpin->Value());
  if (const qm::TWindowComparison* Comparison = Session.Comparison())
    TreeFr->ShowChanges(Session.DiagramChanges(TreeFr->TreeItems), Comparison->Side());
  TreeFr->ShowMarks(Session.DiagramMarks(TreeFr->TreeItems));
}

qm::TListPlace TMainF::ListPlace() {
  // The row is -1 when the list has no current entry.
  return {ListView->currentIndex().row(), ListView->verticalScrollBar()->value()};
}

void TMainF::RestoreListPlace(const qm::TListPlace& Place) {
  // After a model reset the view puts its layout off. Without doing it now, the scroll bar would
  // still have its old range and could cut the value set below.
  ListView->doItemsLayout();
  const int32_t Row = qm::ListRowAfterEdit(Place.Row, ListModel->rowCount());
  if (Row >= 0) ListView->setCurrentIndex(ListModel->index(Row, 0));
  // Last, because making a row current can itself scroll the list.
  ListView->verticalScrollBar()->setValue(Place.Scroll);
}

void TMainF::ShowSearchPath(const std::string& Path) {
  PageControl1->setCurrentWidget(SearchTS);
  // The bytes are kept beside the text. StartBtnClick uses them until the text in the box is
  // edited.
  BoxBytes_ = Path;
  DirectoryCB->setEditText(TextFromBytes(Path));
}

void TMainF::Close() {
  close();
}

// ---- Scan command ----

// The click handler behind the Start button, and the close that was held back while it ran.
void TMainF::RunStartCommand() {
  Session.RunCommand([this] { StartBtnClick(StartBtn); });
}

void TMainF::SetCurrentDirText(const QString& Text) {
  CurrentDirL->setText(Text);
  CurrentDirL->adjustSize();
  const int Room = qm::CurrentDirRoom(CurrentDirL->x(), CancelScanBtn->x());
  // adjustSize takes the full width of the text, so a long path would run under the Cancel button.
  // It is cut to the room in front of that button; a shorter text keeps its own width.
  if (CurrentDirL->width() > Room) CurrentDirL->resize(Room, CurrentDirL->height());
}

void TMainF::StartBtnClick(QObject* /*Sender*/) {
  const QString Typed = DirectoryCB->currentText();
  // A path put into the box from bytes (an argument, a drop) is scanned by those bytes while
  // the box still shows it: a name in no encoding has no text that leads back to it.
  Session.StartScan(!BoxBytes_.empty() && Typed == TextFromBytes(BoxBytes_) ? BoxBytes_
                                                                            : BytesFromText(Typed));
}

// One line per skipped directory, as the command-line scanner prints it.
void TMainF::ShowSkippedLines(const std::vector<std::string>& Lines) {
  QStringList Shown;
  Shown.reserve(static_cast<qsizetype>(Lines.size()));
  for (const std::string& Line : Lines) Shown.append(TextFromBytes(Line));
  // Joined first, so the memo gets its text in one go. With no lines it is simply emptied.
  DirErrorsMemo->setPlainText(Shown.join(QLatin1Char('\n')));
}

void TMainF::CancelScanBtnClick(QObject* /*Sender*/) {
  Session.CancelScan();
}

void TMainF::closeEvent(QCloseEvent* Event) {
  if (!Session.CloseRequested()) {
    // The window stays open. A later call of Close comes through here again and asks the session
    // anew.
    Event->ignore();
    return;
  }
  QWidget::closeEvent(Event);
}

// ---- Largest-entries list ----

void TMainF::FillList() {
  const size_t Columns = ListModel->Columns().size();
  ListModel->Fill(Session, ListSpin->Value(), DupecheckCB->isChecked());
  // The number of columns tells whether the list changed between entries and changes, so the two
  // sets must differ in size. With the same number, the widths are kept as they stand through a
  // refill.
  if (ListModel->Columns().size() == Columns) return;
  const std::span<const qm::TListColumn> Shown = ListModel->Columns();
  for (size_t I = 0; I < Shown.size(); ++I)
    ListView->header()->resizeSection(static_cast<int>(I), Shown[I].Width);
}

void TMainF::ShowChangesCBClick(QObject* /*Sender*/) {
  // clicked comes after the box has changed, so this is the new state.
  Session.SetShowChanges(ShowChangesCB->isChecked());
}

void TMainF::DupecheckCBClick(QObject* /*Sender*/) {
  FillList();
}

// Opens the selected entry, wherever the double-click landed.
void TMainF::ListViewDblClick(QObject* /*Sender*/) {
  const QModelIndexList Selected = ListView->selectionModel()->selectedRows();
  if (Selected.isEmpty()) return;
  // Through the session, which opens no entry that a comparison lists as gone.
  Session.EntryCommand(qm::TEntryCommand::Open, ListModel->PathAt(Selected.first().row()));
}

// ---- Entry actions ----

void TMainF::BuildEntryMenu() {
  EntryMenu = new QMenu(this);
  EntryMenu->setObjectName(QStringLiteral("EntryMenu"));
  for (const qm::TEntryMenuRow& Row : qm::kEntryMenuRows) {
    if (Row.SeparatorBefore) EntryMenu->addSeparator();
    QAction* Action = EntryMenu->addAction(QString::fromUtf8(Row.Text));
    Action->setObjectName(QString::fromLatin1(Row.Name));
    // The keys are the list's own (ListViewKeyPress); the menu only names them.
    if (Row.Keys) {
      Action->setShortcut(QKeySequence::fromString(QString::fromLatin1(Row.Keys)));
      Action->setShortcutContext(Qt::WidgetShortcut);
      // On some platforms context menus leave shortcuts out unless an action asks for them.
      Action->setShortcutVisibleInContextMenu(true);
    }
    connect(Action, &QAction::triggered, this, Guarded([this, Command = Row.Command](bool) {
              // A copy, because MenuPath_ can be overwritten when another menu opens while the
              // command is still running.
              const std::string Path = MenuPath_;
              Session.EntryCommand(Command, Path);
            }));
    // EntryAct returns a reference to the member pointer, so the row's action is stored in the
    // member that belongs to its command.
    EntryAct(Row.Command) = Action;
  }
}

void TMainF::SetUpHistoryPage() {
  HistoryFr->Load = [this](int32_t Width, int32_t Height) {
    return Session.HistoryChart(Width, Height);
  };
  HistoryFr->Clicked = [this](qm::THistoryChart& Chart, int32_t X, int32_t Y) {
    // Chart, X and Y are captured by reference, so this relies on RunCommand calling the function
    // before it returns.
    Session.RunCommand([&] { Session.HistoryClick(Chart, X, Y); });
  };
  HistoryFr->ShowTexts = [this](const std::string& Title, const std::string& Hint) {
    HistoryTitleL->setText(TextFromBytes(Title));
    HistoryHintL->setText(TextFromBytes(Hint));
    HistoryTitleL->adjustSize();
    HistoryHintL->adjustSize();
  };
  // Read when the page is shown: the history may have grown since it was last drawn.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    if (PageControl1->currentWidget() == HistoryTS) RunGuarded([this] { HistoryFr->Reload(); });
  });
}

void TMainF::SetUpKindPages() {
  for (const qm::TKindTableRow& Row : qm::kKindTables) {
    QTreeWidget* Table = KindTableControl(Row.Table);
    SetUpKindTable(Table, Row);
    // FillKindTable and ShowKindRow block this signal, so rows chosen by them do not come back
    // here as a new choice.
    connect(Table, &QTreeWidget::currentItemChanged, this,
            Guarded([this, Table, Which = Row.Table](QTreeWidgetItem* Current, QTreeWidgetItem*) {
              // There may be no new current item, and that must not be passed on as a row.
              if (Current != nullptr)
                Session.ChooseKindRow(Which, Table->indexOfTopLevelItem(Current));
            }));
    // Enter or a double click goes to the list of the row's files.
    connect(Table, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem*, int) { PageControl1->setCurrentWidget(ListTS); });
  }
  connect(ClearFilterBtn, &QPushButton::clicked, this,
          Guarded([this](bool) { Session.ClearFilter(); }));
  // Hidden until ShowFilter gets a text that is not empty.
  ClearFilterBtn->hide();
}

QTreeWidget* TMainF::KindTableControl(qm::TKindTable Table) const {
  switch (Table) {
    case qm::TKindTable::Categories:
      return CategoriesLV;
    case qm::TKindTable::Types:
      return TypesLV;
    case qm::TKindTable::Months:
      return MonthsLV;
    case qm::TKindTable::Years:
      return YearsLV;
    case qm::TKindTable::Owners:
      return OwnersLV;
  }
  // Only for a value outside the cases. Callers use the result without a test, so a new table
  // needs its own case above.
  return nullptr;
}

void TMainF::FillKindPages() {
  const qm::TKindPages& Pages = Session.KindPages();
  for (const qm::TKindTableRow& Row : qm::kKindTables) {
    // A filter that lets everything through belongs to no row, so no table gets a current one.
    const std::optional<size_t> Current =
        Session.Filter().IsAll() ? std::nullopt : Pages.RowOf(Row.Table, Session.Filter());
    FillKindTable(KindTableControl(Row.Table), Pages.Rows(Row.Table), Current);
  }
  const std::pair<QLabel*, const std::string*> Notes[] = {{TypesNoteL, &Pages.TypesNote()},
                                                          {AgesNoteL, &Pages.AgesNote()},
                                                          {OwnersNoteL, &Pages.OwnersNote()}};
  for (const auto& [Label, Text] : Notes) {
    Label->setText(TextFromBytes(*Text));
    Label->adjustSize();
  }
}

void TMainF::ShowFilter(const std::string& Text) {
  FilterL->setText(TextFromBytes(Text));
  FilterL->adjustSize();
  // An empty text stands for no filter, and then there is nothing to clear.
  ClearFilterBtn->setVisible(!Text.empty());
  // Each table shows the row chosen, wherever it was chosen; the others none.
  for (const qm::TKindTableRow& Row : qm::kKindTables) {
    ShowKindRow(KindTableControl(Row.Table),
                Session.Filter().IsAll() ? std::nullopt
                                         : Session.KindPages().RowOf(Row.Table, Session.Filter()));
  }
}

void TMainF::BuildCompareMenu() {
  CompareMenu = new QMenu(this);
  CompareMenu->setObjectName(QStringLiteral("CompareMenu"));
  for (const qm::TCompareMenuRow& Row : qm::kCompareMenuRows) {
    QAction* Action = CompareMenu->addAction(QString::fromUtf8(Row.Text));
    Action->setObjectName(QString::fromLatin1(Row.Name));
    // The click handler takes Source by value, as Row is gone by the time of a click. The inner
    // function may use a reference because it runs within the handler.
    connect(Action, &QAction::triggered, this, Guarded([this, Source = Row.Source](bool) {
              Session.RunCommand([&] { Session.CompareCommand(Source); });
            }));
  }
  // With a menu set, pressing the button opens the menu. The button does not own it; the window
  // does, as its parent.
  CompareBtn->setMenu(CompareMenu);
}

// Returns the member itself, not its value: BuildEntryMenu stores into it and ShowEntryMenu reads
// it.
QAction*& TMainF::EntryAct(qm::TEntryCommand Command) {
  switch (Command) {
    case qm::TEntryCommand::Open:
      return OpenAct;
    case qm::TEntryCommand::ShowInFolder:
      return ShowInFolderAct;
    case qm::TEntryCommand::CopyPath:
      return CopyPathAct;
    case qm::TEntryCommand::MoveToTrash:
      return TrashAct;
    case qm::TEntryCommand::DeletePermanently:
      return DeleteAct;
    case qm::TEntryCommand::Rescan:
      break;
  }
  return RescanAct;
}

void TMainF::ShowEntryMenu(const std::string& Path, const QPoint& GlobalPos) {
  const qm::TEntryMenuState State = Session.MenuState(Path);
  // Stored before the menu opens, because popup returns at once and the chosen action reads the
  // path later.
  MenuPath_ = Path;
  for (const qm::TEntryMenuRow& Row : qm::kEntryMenuRows)
    EntryAct(Row.Command)->setEnabled(qm::CommandEnabled(State, Row.Command));
  EntryMenu->popup(GlobalPos);
}

std::string TMainF::CurrentListPath() const {
  const QModelIndex Current = ListView->currentIndex();
  // An empty path means no entry, and ListViewKeyPress tests for it.
  return Current.isValid() ? ListModel->PathAt(Current.row()) : std::string();
}

void TMainF::ShowListRowMenu(int Row, bool FromKeyboard, const QPoint& ViewportPos) {
  // The row is -1 when the click hit the empty part of the list or when no entry is current. No
  // menu opens then.
  if (Row < 0 || Row >= ListModel->rowCount()) return;
  const QModelIndex Index = ListModel->index(Row, 0);
  // Makes the highlighted row the one that the menu acts on.
  ListView->setCurrentIndex(Index);
  // From the keyboard there is no useful pointer position, so the menu opens at the lower left
  // corner of the row. Both points are in the viewport's coordinates, so one mapping to the screen
  // serves both.
  const QPoint At = FromKeyboard ? ListView->visualRect(Index).bottomLeft() : ViewportPos;
  ShowEntryMenu(ListModel->PathAt(Row), ListView->viewport()->mapToGlobal(At));
}

bool TMainF::ListViewKeyPress(const QKeyEvent& Key) {
  const qm::TEntryKey Action = qm::EntryKeyAction(FrontKey(Key), FrontMods(Key));
  if (Action == qm::TEntryKey::Menu) {
    // The key counts as handled even without a current row, when no menu opens.
    ShowListRowMenu(ListView->currentIndex().row(), true, QPoint());
    return true;
  }
  const std::string Path = CurrentListPath();
  // False sends the key on to the list, which is how arrows and other plain keys keep working.
  return !Path.empty() && Session.EntryKey(Action, Path);
}

void TMainF::OpenEntryAction(const std::string& Path) {
  // Opening, showing in the folder and copying are carried out directly here; trashing, deleting
  // and rescanning go through the session.
  OpenEntry(Path);
}

void TMainF::ShowInFolderAction(const std::string& Path) {
  ShowInFolder(Path);
}

void TMainF::CopyPathAction(const std::string& Path) {
  // The clipboard takes ownership of the data, hence the release.
  QGuiApplication::clipboard()->setMimeData(PathMimeData(Path).release());
}

void TMainF::TrashAction(const std::string& Path) {
  Session.EntryCommand(qm::TEntryCommand::MoveToTrash, Path);
}

void TMainF::DeleteAction(const std::string& Path) {
  Session.EntryCommand(qm::TEntryCommand::DeletePermanently, Path);
}

void TMainF::RescanAction(const std::string& Path) {
  Session.EntryCommand(qm::TEntryCommand::Rescan, Path);
}

// ---- Saved scans ----

void TMainF::OpenScanBtnClick(QObject* /*Sender*/) {
  Session.OpenScanCommand();
}

void TMainF::SaveScanBtnClick(QObject* /*Sender*/) {
  Session.SaveScanCommand();
}

void TMainF::dragEnterEvent(QDragEnterEvent* Event) {
  // Without this acceptance Qt delivers no drop, and the pointer shows that the window does not
  // take it.
  if (!Session.Busy() && !DroppedPaths(Event->mimeData()).empty()) Event->acceptProposedAction();
}

void TMainF::dropEvent(QDropEvent* Event) {
  const std::vector<std::string> Paths = DroppedPaths(Event->mimeData());
  // Tested again, since a command may have started while the drag was over the window.
  if (Session.Busy() || Paths.empty()) return;
  Event->acceptProposedAction();
  // After the drop has been answered: the file manager is not kept waiting through a scan.
  QTimer::singleShot(0, this, Guarded([this, Paths] {
                       if (Paths.size() == 1)
                         Session.OpenFromArgument(Paths[0]);
                       else
                         Session.OpenPair(Paths[0], Paths[1], true);
                     }));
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
  const Qt::KeyboardModifiers Blocking = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  // returnPressed carries no modifiers, so those that eventFilter noted at the key press are used.
  // Shift+Enter, for example, starts nothing.
  if (DirectoryEnterModifiers_ & Blocking) return;
  // The button is the default one only between DirectoryCBEnter and DirectoryCBExit.
  if (StartBtn->isDefault() && StartBtn->isEnabled() && !StartBtn->isHidden()) StartBtn->click();
}

// Returning true ends an event here; the others go on to the widget watched. The branches for the
// box and the list come first, so a resize reaches ArrangeChildren only from the pages and groups.
bool TMainF::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == DirectoryCB) {
    switch (Event->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        // Opening the drop-down list or switching windows does not leave the box. Coming
        // back does enter it, whatever the reason: the focus may reach the box before the
        // window is activated (a click into an inactive window without a window manager).
        const Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
        if (Event->type() == QEvent::FocusIn) {
          RunGuarded([this] { DirectoryCBEnter(DirectoryCB); });
        } else if (Reason != Qt::PopupFocusReason && Reason != Qt::ActiveWindowFocusReason) {
          RunGuarded([this] { DirectoryCBExit(DirectoryCB); });
        }
        break;
      }
      case QEvent::KeyPress: {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        // The filter sees the key before the box hands it to its line edit, so the modifiers are
        // in place when returnPressed follows.
        if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter)
          DirectoryEnterModifiers_ = Key->modifiers();
        break;
      }
      default:
        break;
    }
  } else if (Watched == ListView->viewport()) {
    // Not ended here: the view still gets the double click.
    if (Event->type() == QEvent::MouseButtonDblClick)
      RunGuarded([this] { ListViewDblClick(ListView); });
    if (Event->type() == QEvent::ContextMenu) {
      const auto* Menu = static_cast<QContextMenuEvent*>(Event);
      const bool FromKeyboard = Menu->reason() == QContextMenuEvent::Keyboard;
      const int Row =
          FromKeyboard ? ListView->currentIndex().row() : ListView->indexAt(Menu->pos()).row();
      RunGuarded([&] { ShowListRowMenu(Row, FromKeyboard, Menu->pos()); });
      // Ended even when no menu opened, so that the event does not pass on to the parent widgets.
      return true;
    }
  } else if (Watched == ListView) {
    if (Event->type() == QEvent::KeyPress) {
      bool Handled = false;
      // Handled stays false unless the key was used, and the list then treats the key in its own
      // way.
      RunGuarded([&] { Handled = ListViewKeyPress(*static_cast<QKeyEvent*>(Event)); });
      if (Handled) return true;
    } else if (Event->type() == QEvent::ContextMenu) {
      // A menu event sent to the list itself, not to its viewport, is treated as coming from the
      // keyboard.
      RunGuarded([&] { ShowListRowMenu(ListView->currentIndex().row(), true, QPoint()); });
      return true;
    }
  } else if (Event->type() == QEvent::Resize) {
    // The event is sent after the size has changed, so ArrangeChildren can read the new size from
    // the widget.
    if (auto* W = qobject_cast<QWidget*>(Watched)) ArrangeChildren(W);
  }
  return QWidget::eventFilter(Watched, Event);
}

// ---- Anchors: what widens with the window ----

void TMainF::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // Start of the chain: the page control resizes its pages, and their resize events lead through
  // eventFilter to ArrangeChildren.
  FillParent(PageControl1, size());
}

// Places the children of one parent only. Where a child is itself watched, its own resize event
// brings the next level: SearchTS places SearchGB, and the resize of SearchGB then places the
// gauge and the Cancel button.
void TMainF::ArrangeChildren(QWidget* Parent) {
  const QSize S = Parent->size();
  if (Parent == SearchTS) {
    Place(SearchGB, qm::ProgressGroupBounds(S.width(), S.height()));
    Place(DirErrorsGB, qm::SkippedGroupBounds(S.width(), S.height()));
  } else if (Parent == SearchGB) {
    Place(SearchGauge, qm::GaugeBounds(S.width(), S.height()));
    const qm::TBounds Cancel = qm::CancelButtonBounds(S.width());
    CancelScanBtn->move(Cancel.Left, Cancel.Top);
  } else if (Parent == DirErrorsGB) {
    Place(DirErrorsMemo, qm::SkippedTextBounds(S.width(), S.height()));
  } else if (Parent == ListTS) {
    Place(Panel1, qm::ListPanelBounds(S.width()));
    Place(ListView, qm::ListViewBounds(S.width(), S.height()));
  } else if (Parent == TreeTS) {
    // A resize can come before FormCreate has made the frame.
    if (TreeFr) FillParent(TreeFr, S);
  } else if (Parent == TypesTS || Parent == AgesTS) {
    for (const qm::TKindTableRow& Row : qm::kKindTables) {
      QTreeWidget* Table = KindTableControl(Row.Table);
      // kKindTables covers the tables of both pages, so those of the other page are passed over.
      if (Table->parentWidget() == Parent)
        Place(Table, qm::KindTableBounds(Row.Table, S.width(), S.height()));
    }
    // This note moves down with the page's height and keeps its horizontal place.
    if (Parent == AgesTS) OwnersNoteL->move(OwnersNoteL->x(), qm::OwnersNoteTop(S.height()));
  } else if (Parent == HistoryTS) {
    Place(HistoryFr, qm::HistoryChartBounds(S.width(), S.height()));
  } else if (Parent == TabSheet1) {
    FillParent(PageControl2, S);
  } else if (Parent == TabSheet2) {
    FillParent(Memo2, S);
  } else if (Parent == TabSheet3) {
    FillParent(Memo1, S);
  }
}

// ---- Settings ----

void TMainF::LoadSettings() {
  // Values set while loading must not count as changes by the user. ListSpinChange would otherwise
  // save the settings while some controls still show their old values.
  DetachSpinHandlers();
  struct Reattach {
    TMainF* Form;
    // In a destructor, so that the handlers come back even when loading throws.
    ~Reattach() { Form->AttachSpinHandlers(); }
  } Reattach{this};
  Session.LoadSettings();
}

// Also after a damaged value: the diagram gets the colours the panels show, so it never paints
// with its initial black.
void TMainF::ApplySettings(const qm::TReadSettings& Read) {
  const std::array<TColorPanel*, 5> Panels = ColorPanels();
  for (size_t I = 0; I < Panels.size(); ++I)
    if (Read.Colors[I]) Panels[I]->SetColor(*Read.Colors[I]);
  if (Read.ListFiles) ListSpin->SetValue(*Read.ListFiles);
  if (Read.TreeFiles) TreeSpin->SetValue(*Read.TreeFiles);
  if (Read.KeepHistory) KeepHistoryCB->setChecked(*Read.KeepHistory);
  ApplyTreeColors();
}

qm::TWindowSettings TMainF::ShownSettings() {
  qm::TWindowSettings Values;
  const std::array<TColorPanel*, 5> Panels = ColorPanels();
  // The panels are read in the same order in which ApplySettings writes them, so a saved colour
  // returns to its own panel.
  for (size_t I = 0; I < Panels.size(); ++I) Values.Colors[I] = Panels[I]->Color();
  Values.ListFiles = ListSpin->Value();
  Values.TreeFiles = TreeSpin->Value();
  Values.KeepHistory = KeepHistoryCB->isChecked();
  return Values;
}

std::array<TColorPanel*, 5> TMainF::ColorPanels() const {
  // The order is fixed: the index also selects the colour in kDefaultColors and in the settings
  // read and saved. The background is index 0.
  return {BackgroundBtn, Color1Btn, Color2Btn, Color3Btn, Color4Btn};
}

void TMainF::ApplyTreeColors() {
  // The panels keep their colours, and a later call passes them on once the frame exists.
  if (!TreeFr) return;
  TreeFr->BackColor = BackgroundBtn->Color();
  TreeFr->Color1 = Color1Btn->Color();
  TreeFr->Color2 = Color2Btn->Color();
  TreeFr->Color3 = Color3Btn->Color();
  TreeFr->Color4 = Color4Btn->Color();
}

void TMainF::ListSpinChange(QObject* Sender) {
  auto* Spin = qobject_cast<TSpinEdit*>(Sender);
  if (!Spin) return;
  // Text that does not pass this test leaves the saved settings as they were.
  if (!qm::SpinTextSaves(Spin->Text().toStdString())) return;
  try {
    Session.SaveSettings();
  } catch (...) {
    // A held arrow or key is one action and shows one error box; left running, the arrow's
    // repeat would go on under the modal box and open one box after another.
    Spin->CancelRepeat();
    // The settings were not saved, so the error goes on to the wrapper around the handler.
    throw;
  }
}

void TMainF::BackgroundBtnClick(QObject* Sender) {
  auto* Panel = qobject_cast<TColorPanel*>(Sender);
  if (!Panel) return;
  const std::optional<QColor> Chosen = RunColorDialog(QColorFromRgbValue(Panel->Color()));
  if (!Chosen) return;
  Panel->SetColor(RgbValueFromQColor(*Chosen));
  // The diagram takes the colour before the settings are saved, so panel and diagram agree even if
  // saving throws.
  ApplyTreeColors();
  Session.SaveSettings();
}
