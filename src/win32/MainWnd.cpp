/*
 * Builds the main window, turns what the user does in it into calls on Session, and shows the
 * results in the controls. The constructor creates the window, its fonts and its controls in that
 * order, then fills in the drives, the defaults and the saved settings. Controls are found by name
 * through Controls_, and the colours live in PanelColors, from which the panels, the diagram and
 * the saved settings are all fed. The list holds no text of its own: FillList fills ListRows_ and
 * sets the count, and the cells are asked for while painting. Progress calls serve waiting
 * messages, so handlers can run in the middle of a command.
 */
#include "MainWnd.h"

#include "Win32.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "ControlText.h"
#include "DiagramWnd.h"
#include "Dialogs.h"
#include "EntryActions.h"
#include "FrontKeys.h"
#include "HelpTexts.h"
#include "HistoryChartWnd.h"
#include "ListRows.h"
#include "PageLayout.h"
#include "Platform.h"
#include "ScanCommand.h"
#include "ScanFile.h"
#include "ScanPath.h"
#include "SettingsStore.h"
#include "SpinText.h"
#include "WindowArgs.h"
#include "WindowTable.h"
#include "win/DesktopWin.h"

namespace {

constexpr const wchar_t* kMainClass = L"Quarrymap2Main";

// One opener for the whole program, made at the first call. While it is empty, OpenEntryAction
// uses the shell.
TEntryOpener& CurrentOpener() {
  static TEntryOpener Opener;
  return Opener;
}

}  // namespace

// Hands back the opener that was set before, so a caller can put it in place again later.
TEntryOpener SetEntryOpener(TEntryOpener Opener) {
  return std::exchange(CurrentOpener(), std::move(Opener));
}

// ---- Creation ----

TMainWnd::TMainWnd() {
  RegisterControlClasses();
  // The initialiser of a static runs once, so a second window finds the class registered and does
  // not try again.
  static const bool Registered = [] {
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof(Class);
    Class.lpfnWndProc = WndProc;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.hIcon = LoadIconW(Class.hInstance, MAKEINTRESOURCEW(1));
    Class.hIconSm = static_cast<HICON>(
        LoadImageW(Class.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    Class.lpszClassName = kMainClass;
    RegisterClassExW(&Class);
    return true;
  }();
  (void)Registered;
  // The last argument reaches WndProc in WM_NCCREATE, which stores the new handle in Wnd_. The
  // size given here is provisional: the DPI can be asked only once the window exists.
  CreateWindowExW(WS_EX_CONTROLPARENT, kMainClass, Wide(qm::kProductName).c_str(),
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 788, 574,
                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
  Dpi_ = GetDpiForWindow(Wnd_);
  // Client area 780 x 540 at 96 DPI, in the window's DPI.
  RECT Frame{0, 0, S(780), S(540)};
  AdjustWindowRectExForDpi(&Frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT, Dpi_);
  SetWindowPos(Wnd_, nullptr, 0, 0, Frame.right - Frame.left, Frame.bottom - Frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CreateFonts();
  CreateControls();
  ApplyFonts();
  Arrange();
  // A directory or a saved scan dropped anywhere on the window opens as from the command line.
  DragAcceptFiles(Wnd_, TRUE);
  // Comes last because it fills controls and shows a page. The guard gets no window, as this one
  // is not visible yet.
  RunGuarded(nullptr, [this] { FormCreate(); });
}

TMainWnd::~TMainWnd() {
  // The window goes before the fonts, which its controls use until they are destroyed. After the
  // user has closed it, Wnd_ is already null. Destroying it here still runs WM_DESTROY, which uses
  // Session, so Session has to be alive.
  if (Wnd_) DestroyWindow(Wnd_);
  if (Font_) DeleteObject(Font_);
  if (HelpFont_) DeleteObject(HelpFont_);
}

// An unknown name gives null and no error, so a name passed here has to match the one used at
// creation exactly.
HWND TMainWnd::Control(std::string_view Name) const {
  const auto Found = Controls_.find(Name);
  return Found == Controls_.end() ? nullptr : Found->second;
}

void TMainWnd::SetControlText(const char* Name, std::wstring_view Text) {
  // The copy supplies the terminating null, which a string view does not promise.
  SetWindowTextW(Control(Name), std::wstring(Text).c_str());
}

void TMainWnd::Show(int CmdShow) {
  // Only the first call centres; later ones leave the window where the user moved it. In a work
  // area of 1920 x 1040 starting at 0, 0, a window of 800 x 580 goes to 560, 230. On a second
  // monitor the area's own left and top are added.
  if (!Centred_) {
    Centred_ = true;
    MONITORINFO Monitor{};
    Monitor.cbSize = sizeof(Monitor);
    GetMonitorInfoW(MonitorFromWindow(Wnd_, MONITOR_DEFAULTTOPRIMARY), &Monitor);
    RECT Frame;
    GetWindowRect(Wnd_, &Frame);
    const RECT& Area = Monitor.rcWork;
    SetWindowPos(Wnd_, nullptr,
                 Area.left + (Area.right - Area.left - (Frame.right - Frame.left)) / 2,
                 Area.top + (Area.bottom - Area.top - (Frame.bottom - Frame.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  }
  ShowWindow(Wnd_, CmdShow);
  // Activated before it was visible, the window kept the focus itself: the page tabs take it.
  if (GetFocus() == Wnd_) FocusControl(NextTabStop(nullptr, false));
  UpdateWindow(Wnd_);
}

// ---- Start-up and end ----

void TMainWnd::FormCreate() {
  std::vector<std::string> Drives;
  GetDriveList(Drives);
  HWND Box = Control("DirectoryCB");
  for (const std::string& Root : Drives)
    SendMessageW(Box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(Root).c_str()));
  // The defaults go in before LoadSettings, since ApplySettings writes only the values that were
  // read. What the stored settings lack keeps its default.
  PanelColors = qm::kDefaultColors;
  ListSpin.SetValue(qm::kDefaultListFiles);
  TreeSpin.SetValue(qm::kDefaultTreeFiles);
  ListSpin.Command(MAKEWPARAM(ListSpin.Id(), EN_CHANGE));  // the defaults are no change
  TreeSpin.Command(MAKEWPARAM(TreeSpin.Id(), EN_CHANGE));
  ShowPage(Control("PageControl1"), 0);
  LoadSettings();
}

// ---- Settings ----

void TMainWnd::LoadSettings() {
  // While the handlers are off, a value put into a spin edit by the loading cannot pass for a
  // change by the user and save settings that are only half applied.
  ListSpin.OnChange = nullptr;
  TreeSpin.OnChange = nullptr;
  // Puts both handlers back when it goes out of scope. That also happens when Session.LoadSettings
  // throws; otherwise later changes of the spin edits would no longer be saved.
  struct TReattach {
    TMainWnd* Wnd;
    ~TReattach() {
      Wnd->ListSpin.OnChange = [W = Wnd] {
        RunGuarded(W->Wnd_, [W] { W->ListSpinChange(W->ListSpin); });
      };
      Wnd->TreeSpin.OnChange = [W = Wnd] {
        RunGuarded(W->Wnd_, [W] { W->ListSpinChange(W->TreeSpin); });
      };
    }
  } Reattach{this};
  Session.LoadSettings();
}

// Also after a damaged value: the diagram gets the colours the panels show.
void TMainWnd::ApplySettings(const qm::TReadSettings& Read) {
  for (size_t I = 0; I < PanelColors.size(); ++I) {
    // A value that was not read leaves the colour shown so far. The repaint ends in
    // DrawColorPanel, which takes the new colour from PanelColors.
    if (!Read.Colors[I]) continue;
    PanelColors[I] = *Read.Colors[I];
    InvalidateRect(Control(kColorPanels[I]), nullptr, TRUE);
  }
  if (Read.ListFiles) ListSpin.SetValue(*Read.ListFiles);
  if (Read.TreeFiles) TreeSpin.SetValue(*Read.TreeFiles);
  if (Read.KeepHistory)
    Button_SetCheck(Control("KeepHistoryCB"), *Read.KeepHistory ? BST_CHECKED : BST_UNCHECKED);
  ApplyTreeColors();
}

// Collects the settings from what the window shows at this moment. The colours come from
// PanelColors, because the buttons only paint them and cannot be asked for them.
qm::TWindowSettings TMainWnd::ShownSettings() {
  qm::TWindowSettings Values;
  Values.Colors = PanelColors;
  Values.ListFiles = ListSpin.Value();
  Values.TreeFiles = TreeSpin.Value();
  Values.KeepHistory = Button_GetCheck(Control("KeepHistoryCB")) == BST_CHECKED;
  return Values;
}

void TMainWnd::SaveSettings() {
  // An optional hook. If it throws, nothing is saved.
  if (BeforeSettingsSave) BeforeSettingsSave();
  Session.SaveSettings();
}

// ---- The chart on the History page ----

void TMainWnd::CreateHistoryChart(const char* Name, const char* ParentName) {
  // The id follows from the number of names so far: with 12 in Names_ it is kFirstId + 12. The
  // name therefore has to be appended below, or the next control would get the same id.
  const int Id = kFirstId + static_cast<int>(Names_.size());
  qm::win32::THistoryHost Host;
  Host.Load = [this](int32_t Width, int32_t Height) { return Session.HistoryChart(Width, Height); };
  // The click runs as a session command, while Load above only asks for the chart. The command's
  // captures are references to this call's arguments, so they hold only until it returns.
  Host.Clicked = [this](qm::THistoryChart& Chart, int32_t X, int32_t Y) {
    Session.RunCommand([&] { Session.HistoryClick(Chart, X, Y); });
  };
  // The title and the hint are labels of this window, outside the chart's own, so the chart hands
  // their texts back. Each label is fitted again because its text has a new length.
  Host.ShowTexts = [this](const std::string& Title, const std::string& Hint) {
    SetControlText("HistoryTitleL", Wide(Title));
    SetControlText("HistoryHintL", Wide(Hint));
    FitLabel("HistoryTitleL");
    FitLabel("HistoryHintL");
  };
  HistoryFr_ = qm::win32::CreateHistoryChartWindow(Control(ParentName), Id, std::move(Host));
  Controls_.emplace(Name, HistoryFr_);
  Names_.emplace_back(Name);
}

// ---- The diagram on the Treeview page ----

void TMainWnd::CreateDiagram(const char* Name, const char* ParentName) {
  const int Id = kFirstId + static_cast<int>(Names_.size());
  qm::win32::TDiagramHost Host;
  // These callbacks bring their own guard, so an error in opening or in the menu is handled here
  // and does not pass through the diagram's code.
  Host.Open = [this](const std::string& Path) { RunGuarded(Wnd_, [&] { OpenEntryAction(Path); }); };
  Host.Menu = [this](const std::string& Path, POINT At) {
    RunGuarded(Wnd_, [&] { ShowEntryMenu(Path, At); });
  };
  // Empty at first: Arrange gives it its size, which lays out its view and buttons.
  TreeFr_ =
      qm::win32::CreateDiagramWindow(Control(ParentName), Id, RECT{0, 0, 0, 0}, std::move(Host));
  Controls_.emplace(Name, TreeFr_);
  Names_.emplace_back(Name);
}

void TMainWnd::ApplyTreeColors() {
  const auto& C = PanelColors;
  // The colours are handed over by position, so the order of PanelColors is also the order the
  // diagram expects.
  qm::win32::SetDiagramColors(TreeFr_, {C[0], C[1], C[2], C[3], C[4]});
}

void TMainWnd::FillDiagram() {
  qm::win32::ReloadHistoryChart(HistoryFr_);  // the directory shown may be another one
  // The result has to be set first: the changes and the marks are worked out from the items of the
  // model it produces. Without a comparison the step for the changes is left out.
  qm::win32::SetDiagramResult(TreeFr_, Session.Files.Entries, TreeSpin.Value());
  if (const qm::TWindowComparison* Comparison = Session.Comparison())
    qm::win32::SetDiagramChanges(TreeFr_,
                                 Session.DiagramChanges(qm::win32::DiagramModel(TreeFr_).Items),
                                 Comparison->Side());
  qm::win32::SetDiagramMarks(TreeFr_, Session.DiagramMarks(qm::win32::DiagramModel(TreeFr_).Items));
}

void TMainWnd::ListSpinChange(TSpinEdit& Sender) {
  // Text that SpinTextSaves refuses leaves the stored settings as they are.
  if (!qm::SpinTextSaves(Narrow(Sender.Text()))) return;
  try {
    SaveSettings();
  } catch (...) {
    // A held arrow or key is one action and shows one error box; left running, the arrow's
    // repeat and the key's would step and fail again as soon as the box is closed.
    Sender.CancelRepeat();
    throw;
  }
}

void TMainWnd::BackgroundBtnClick(int Panel) {
  const auto Index = static_cast<size_t>(Panel);
  const std::optional<uint32_t> Chosen = RunColorDialog(Wnd_, PanelColors[Index]);
  if (!Chosen) return;
  // The colour is stored before the rest, since the repaint, the diagram and the saving all read
  // PanelColors. If saving throws, the new colour stays on the screen. Cancelling the dialog
  // changes nothing.
  PanelColors[Index] = *Chosen;
  InvalidateRect(Control(kColorPanels[Panel]), nullptr, TRUE);
  ApplyTreeColors();
  SaveSettings();
}

void TMainWnd::DrawColorPanel(const DRAWITEMSTRUCT& Item) {
  int Panel = 0;
  while (Panel < 5 && Control(kColorPanels[Panel]) != Item.hwndItem) ++Panel;
  // The search ran past the last panel, so the item is none of the five and is left undrawn.
  if (Panel == 5) return;
  RECT Rect = Item.rcItem;
  HBRUSH Fill = CreateSolidBrush(PanelColors[static_cast<size_t>(Panel)]);
  FillRect(Item.hDC, &Rect, Fill);
  DeleteObject(Fill);
  DrawEdge(Item.hDC, &Rect, EDGE_RAISED, BF_RECT);
  SetBkMode(Item.hDC, TRANSPARENT);
  SetTextColor(Item.hDC, GetSysColor(COLOR_WINDOWTEXT));
  // The device context is only lent for this drawing, so the font it came with is selected again
  // at the end.
  HGDIOBJ Old = SelectObject(Item.hDC, Font_);
  DrawTextW(Item.hDC, WindowText(Item.hwndItem).c_str(), -1, &Rect,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(Item.hDC, Old);
}

// ---- The session's view ----

void TMainWnd::SetBusy(bool Busy) {
  // WM_SETCURSOR comes only with mouse activity, so a still pointer would keep its arrow. Once it
  // moves, Handle keeps the wait cursor for as long as Session is busy.
  if (Busy) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return;
  }
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  // The control under the pointer sets its own again.
  POINT At;
  GetCursorPos(&At);
  SetCursorPos(At.x, At.y);
}

void TMainWnd::ShowError(const std::string& Message) {
  ShowErrorBox(Wnd_, Message);
}

bool TMainWnd::Confirm(const std::string& Question, const std::string& ConfirmText) {
  // The leading colons pick the free function; the plain name would find this member.
  return ::Confirm(Wnd_, Question, Wide(ConfirmText));
}

std::string TMainWnd::ChooseScanFile(qm::TScanFileDialog Kind) {
  switch (Kind) {
    case qm::TScanFileDialog::Open:
      return RunFileDialog(Wnd_, TFileDialogKind::Open);
    case qm::TScanFileDialog::Save:
      return RunFileDialog(Wnd_, TFileDialogKind::Save);
    case qm::TScanFileDialog::CompareScan:
      return RunFileDialog(Wnd_, TFileDialogKind::CompareScan);
    case qm::TScanFileDialog::CompareDirectory:
      break;
  }
  // Serves CompareDirectory, which leaves the switch by its break, and gives the method a result
  // on every path.
  return RunFileDialog(Wnd_, TFileDialogKind::CompareDirectory);
}

void TMainWnd::ShowSummary(const std::string& CrLfText) {
  FsInfoText_ = CrLfText;
  SetControlText("FsInfoMemo", Wide(CrLfText));
}

void TMainWnd::ShowCaption(const std::string& Caption) {
  SetWindowTextW(Wnd_, Wide(Caption).c_str());
}

void TMainWnd::EnableSave(bool Enabled) {
  EnableWindow(Control("SaveScanBtn"), Enabled);
}

void TMainWnd::EnableCompare(bool Enabled) {
  EnableWindow(Control("CompareBtn"), Enabled);
}

void TMainWnd::ShowChangesState(bool Offered, bool Shown) {
  EnableWindow(Control("ShowChangesCB"), Offered);
  Button_SetCheck(Control("ShowChangesCB"), Offered && Shown ? BST_CHECKED : BST_UNCHECKED);
  // The duplicates filter and the display of changes exclude each other. Offered and shown greys
  // the duplicates box; offered but not shown leaves both boxes usable; not offered clears and
  // greys the changes box, whatever Shown says.
  EnableWindow(Control("DupecheckCB"), !(Offered && Shown));
}

void TMainWnd::CompareBtnClick() {
  std::optional<qm::TCompareSource> Source;
  // A function set here answers in place of the menu.
  if (ChooseCompareSource) {
    Source = ChooseCompareSource();
  } else {
    HMENU Menu = CreatePopupMenu();
    // TrackPopupMenu returns 0 when nothing is chosen, so the ids start at 1. The source with
    // value 0 gets id 1 and comes back below as 1 - 1 = 0.
    for (const qm::TCompareMenuRow& Row : qm::kCompareMenuRows)
      AppendMenuW(Menu, MF_STRING, 1 + static_cast<UINT_PTR>(Row.Source), Wide(Row.Text).c_str());
    RECT Button;
    GetWindowRect(Control("CompareBtn"), &Button);
    const int Chosen = TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                                      Button.left, Button.bottom, 0, Wnd_, nullptr);
    DestroyMenu(Menu);
    if (Chosen > 0) Source = static_cast<qm::TCompareSource>(Chosen - 1);
  }
  if (Source) Session.CompareCommand(*Source);
}

void TMainWnd::ShowProgressGroup(bool Shown) {
  ShowWindow(Control("SearchGB"), Shown ? SW_SHOW : SW_HIDE);
}

void TMainWnd::ShowProgress(const std::string& Label, int32_t Gauge) {
  SetCurrentDirText(Wide(Label));
  // A negative gauge means that only the label changes and the bar stays where it is.
  if (Gauge >= 0) SetGaugeValue(Control("SearchGauge"), Gauge);
  // This is where a click on Cancel gets through during a scan: it is dispatched here and reaches
  // Session.CancelScan before this method returns to the scan.
  ProcessMessages();
  if (OnScanProgress) OnScanProgress();
}

void TMainWnd::ShowStage(const std::string& Text) {
  SetCurrentDirText(Wide(Text));
  ProcessMessages();
}

void TMainWnd::ProcessEvents() {
  ProcessMessages();
}

void TMainWnd::ShowSkippedGroup(bool Shown) {
  ShowWindow(Control("DirErrorsGB"), Shown ? SW_SHOW : SW_HIDE);
}

// One line per skipped directory, as the command-line scanner prints it.
void TMainWnd::ShowSkippedLines(const std::vector<std::string>& Lines) {
  std::string Text;
  // The line break goes between entries and not after the last: "a" and "b" give "a\r\nb".
  for (const std::string& Line : Lines) Text += (Text.empty() ? "" : "\r\n") + Line;
  SetControlText("DirErrorsMemo", Wide(Text));
}

void TMainWnd::KeepListSource(qm::TCompactResult&& Entries) {
  ListRows_.KeepSource(std::move(Entries));
}

// The selected row, or -1, and the topmost visible one. RestoreListPlace takes both back once the
// list has been filled again.
qm::TListPlace TMainWnd::ListPlace() {
  return {SelectedRow(), ListView_GetTopIndex(Control("ListView"))};
}

void TMainWnd::RestoreListPlace(const qm::TListPlace& Place) {
  HWND List = Control("ListView");
  // The old row may be past the end of the new list, so the row to select is worked out from the
  // present count. A negative one selects nothing.
  const int Row = qm::ListRowAfterEdit(Place.Row, ListRows());
  if (Row >= 0)
    ListView_SetItemState(List, Row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The list view scrolls no further than it must, so the last row of the old page is asked for.
  // With 40 on top and 20 rows to a page that is row 59, which brings 40 back to the top of a list
  // standing at its start. If only 50 rows are left, row 49 is taken.
  ListView_EnsureVisible(
      List, std::min(Place.Scroll + ListView_GetCountPerPage(List) - 1, ListRows() - 1), FALSE);
}

void TMainWnd::ShowSearchPath(const std::string& Path) {
  ShowPage(Control("PageControl1"), 0);
  SetControlText("DirectoryCB", Wide(Path));
}

void TMainWnd::Close() {
  // Posted and not sent, so the caller finishes first. The message then takes the same way as the
  // title bar's close button, through Session.CloseRequested.
  PostMessageW(Wnd_, WM_CLOSE, 0, 0);
}

// ---- Scan command ----

void TMainWnd::RunStartCommand() {
  Session.RunCommand([this] { StartBtnClick(); });
}

void TMainWnd::SetCurrentDirText(const std::wstring& Text) {
  SetControlText("CurrentDirL", Text);
  // A long path stops short of the Cancel button instead of running under it.
  RECT Cancel;
  GetWindowRect(Control("CancelScanBtn"), &Cancel);
  // The button's rectangle is in screen coordinates, but the label is placed within the group box.
  // Two points make up the rectangle.
  MapWindowPoints(nullptr, Control("SearchGB"), reinterpret_cast<POINT*>(&Cancel), 2);
  Place("CurrentDirL", S(8), S(24), 0, 0);
  // CurrentDirRoom counts in unscaled units, so the button's edge goes in through U and the room
  // comes out through S. The lower limit of 1 keeps the width positive when the button leaves no
  // room.
  FitLabel("CurrentDirL", std::max(S(qm::CurrentDirRoom(8, U(Cancel.left))), 1));
}

void TMainWnd::StartBtnClick() {
  Session.StartScan(Narrow(WindowText(Control("DirectoryCB"))));
}

// ---- Largest-entries list ----

void TMainWnd::FillList() {
  const bool DuplicatesOnly = Button_GetCheck(Control("DupecheckCB")) == BST_CHECKED;
  HWND List = Control("ListView");
  Session.FillRows(ListRows_, ListSpin.Value(), DuplicatesOnly);
  // The plain list's columns and the changes' are as many: told apart by which table they are.
  if (ListRows_.Columns().data() != ListColumns_.data()) SetListColumns(List);
  // The index -1 means all rows. Selection goes by row number, and the same number may now stand
  // for another entry.
  ListView_SetItemState(List, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // Only the count is handed over; the texts are fetched cell by cell through LVN_GETDISPINFOW in
  // Notify.
  SendMessageW(List, LVM_SETITEMCOUNT, ListRows_.Count(), 0);
  InvalidateRect(List, nullptr, TRUE);
}

std::string TMainWnd::ListPath(int Row) const {
  // The row has to be a valid one, as -1 would turn into a huge index. The callers check it
  // beforehand.
  return ListRows_.PathAt(static_cast<size_t>(Row));
}

int TMainWnd::SelectedRow() const {
  const auto Row = static_cast<int>(
      SendMessageW(Control("ListView"), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  // The list view's own count can lag behind ListRows_, so a row beyond the end counts as no
  // selection.
  return Row >= 0 && Row < ListRows() ? Row : -1;
}

// Opens the selected entry, wherever the double-click landed.
void TMainWnd::ListViewDblClick() {
  const int Row = SelectedRow();
  // Through the session, which opens no entry that a comparison lists as gone.
  if (Row >= 0) Session.EntryCommand(qm::TEntryCommand::Open, ListPath(Row));
}

// The list's own keys, as the entry menu names them. True when the key was used. Enter reaches
// the window as the dialog's IDOK and the menu keys as WM_CONTEXTMENU, which the list view sends
// itself.
bool TMainWnd::ListKey(WORD Key) {
  const int Row = SelectedRow();
  const qm::TEntryKey Action = qm::EntryKeyAction(FrontKey(Key), HeldMods());
  // Open and Menu are turned away because they arrive by the other routes and would otherwise act
  // twice.
  if (Row < 0 || Action == qm::TEntryKey::Open || Action == qm::TEntryKey::Menu) return false;
  return Session.EntryKey(Action, ListPath(Row));
}

void TMainWnd::ListContextMenu(LPARAM ScreenPos) {
  HWND List = Control("ListView");
  int Row = -1;
  POINT At{GET_X_LPARAM(ScreenPos), GET_Y_LPARAM(ScreenPos)};
  if (ScreenPos == -1) {
    // From the keyboard: the selected row, below its left end.
    Row = SelectedRow();
    // LVM_GETITEMRECT reads the wanted kind of rectangle from left and then overwrites it. Without
    // a selected row the rectangle means nothing, and the check below returns before the position
    // is used.
    RECT Item{LVIR_BOUNDS, 0, 0, 0};
    if (Row >= 0)
      SendMessageW(List, LVM_GETITEMRECT, static_cast<WPARAM>(Row),
                   reinterpret_cast<LPARAM>(&Item));
    At = POINT{Item.left, Item.bottom};
    ClientToScreen(List, &At);
  } else {
    LVHITTESTINFO Hit{};
    Hit.pt = At;
    // The hit test wants client coordinates, while At stays in screen coordinates for the menu. A
    // point on no row gives -1.
    ScreenToClient(List, &Hit.pt);
    Row = static_cast<int>(SendMessageW(List, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&Hit)));
  }
  if (Row < 0 || Row >= ListRows()) return;
  ListView_SetItemState(List, Row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ShowEntryMenu(ListPath(Row), At);
}

// ---- Entry actions ----

std::vector<std::pair<int, bool>> TMainWnd::EntryMenuItems(const std::string& Path) const {
  const qm::TEntryMenuState State = Session.MenuState(Path);
  std::vector<std::pair<int, bool>> Items;
  // One pair for each row of kEntryMenuRows, in the same order; ShowEntryMenu pairs them up by
  // index.
  for (const qm::TEntryMenuRow& Row : qm::kEntryMenuRows)
    Items.emplace_back(MenuIdOf(Row.Command), qm::CommandEnabled(State, Row.Command));
  return Items;
}

void TMainWnd::ShowEntryMenu(const std::string& Path, POINT ScreenPos) {
  const auto Items = EntryMenuItems(Path);
  HMENU Menu = CreatePopupMenu();
  for (size_t I = 0; I < std::size(qm::kEntryMenuRows); ++I) {
    const qm::TEntryMenuRow& Row = qm::kEntryMenuRows[I];
    if (Row.SeparatorBefore) AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr);
    // The keys the list takes for it, at the right of the text.
    const std::wstring Text = Wide(Row.Text) + (Row.Keys ? L"\t" + Wide(Row.Keys) : L"");
    AppendMenuW(Menu, MF_STRING | (Items[I].second ? MF_ENABLED : MF_GRAYED),
                static_cast<UINT_PTR>(Items[I].first), Text.c_str());
  }
  // TPM_RETURNCMD returns the chosen id directly, so no WM_COMMAND reaches Command. Session is
  // called only after the menu has been destroyed.
  const int Chosen = TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, ScreenPos.x, ScreenPos.y,
                                    0, Wnd_, nullptr);
  DestroyMenu(Menu);
  for (const qm::TEntryMenuRow& Row : qm::kEntryMenuRows)
    if (Chosen == MenuIdOf(Row.Command)) Session.EntryCommand(Row.Command, Path);
}

void TMainWnd::OpenEntryAction(const std::string& Path) {
  const TEntryOpener Opener = CurrentOpener();  // a copy: an opener may replace itself
  if (Opener)
    Opener(Path);
  else
    qm::win::ShellOpen(Path);  // the "open" verb, the path as the file: no command line
}

void TMainWnd::ShowInFolderAction(const std::string& Path) {
  // The entry itself is selected, so a directory is named without its trailing separator.
  std::string Item = Path;
  // The limit of 3 spares a drive's root: "C:\" keeps its separator, since "C:" alone means the
  // current directory on that drive. "C:\Data\" becomes "C:\Data".
  if (Item.size() > 3 && qm::EndsWithPathDelim(Item)) Item.pop_back();
  PIDLIST_ABSOLUTE Pidl = ILCreateFromPathW(Wide(Item).c_str());
  // With no child items given, the call takes the last part of the id list as the item to select
  // and opens the folder that holds it.
  const bool Shown = Pidl && SUCCEEDED(SHOpenFolderAndSelectItems(Pidl, 0, nullptr, 0));
  if (Pidl) ILFree(Pidl);
  // When the item cannot be shown, its parent folder is opened without a selection.
  if (!Shown) OpenEntryAction(std::string(qm::ParentPath(Item)));
}

void TMainWnd::CopyPathAction(const std::string& Path) {
  // Converted before the clipboard is opened, since an exception after that would skip
  // CloseClipboard.
  const std::wstring Text = Wide(Path);
  if (!OpenClipboard(Wnd_)) return;
  EmptyClipboard();
  // The format needs its terminating null: a path of 4 characters takes (4 + 1) * 2 = 10 bytes.
  const size_t Bytes = (Text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, Bytes)) {
    std::copy_n(Text.c_str(), Text.size() + 1, static_cast<wchar_t*>(GlobalLock(Memory)));
    GlobalUnlock(Memory);
    // On success the system owns the memory and it must not be freed here; only a refused block is
    // still ours.
    if (!SetClipboardData(CF_UNICODETEXT, Memory)) GlobalFree(Memory);
  }
  CloseClipboard();
}

// Like the two methods below, this goes through Session.EntryCommand, the same way as a choice in
// the entry menu.
void TMainWnd::TrashAction(const std::string& Path) {
  Session.EntryCommand(qm::TEntryCommand::MoveToTrash, Path);
}

void TMainWnd::DeleteAction(const std::string& Path) {
  Session.EntryCommand(qm::TEntryCommand::DeletePermanently, Path);
}

void TMainWnd::RescanAction(const std::string& Path) {
  Session.EntryCommand(qm::TEntryCommand::Rescan, Path);
}

// ---- Saved scans and drops ----

void TMainWnd::DropFiles(HDROP Drop) {
  // One path opens and two are compared, as in a drop on the Linux window; more open nothing.
  std::vector<std::string> Paths;
  const UINT Count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
  // The test of Count stands in the loop's condition, so three or more files leave Paths empty and
  // neither call at the end is made.
  for (UINT K = 0; Count <= 2 && K < Count; ++K) {
    // Without a buffer the call returns the length without the terminating null. The size passed
    // next counts it, and it lands on the string's own terminator: 4 characters, size 5.
    std::wstring Name(DragQueryFileW(Drop, K, nullptr, 0), L'\0');
    DragQueryFileW(Drop, K, Name.data(), static_cast<UINT>(Name.size() + 1));
    Paths.push_back(Narrow(Name));
  }
  // Released first: the shell's copy of the names is not kept through a scan.
  DragFinish(Drop);
  if (Paths.size() == 1) Session.OpenFromArgument(Paths[0]);
  if (Paths.size() == 2) Session.OpenPair(Paths[0], Paths[1], true);
}
