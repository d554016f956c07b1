#include "MainWnd.h"

#include "Win32.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "ControlText.h"
#include "DiagramWnd.h"
#include "Dialogs.h"
#include "EntryActions.h"
#include "HelpTexts.h"
#include "ListRows.h"
#include "PageLayout.h"
#include "Platform.h"
#include "ScanCommand.h"
#include "ScanFile.h"
#include "ScanPath.h"
#include "SettingsStore.h"
#include "SpinText.h"
#include "WindowArgs.h"
#include "win/DesktopWin.h"

namespace {

constexpr const wchar_t* kMainClass = L"Quarrymap2Main";
constexpr const wchar_t* kMainProp = L"QmMainWnd";
constexpr const char* kColorPanels[] = {"BackgroundBtn", "Color1Btn", "Color2Btn", "Color3Btn",
                                        "Color4Btn"};
constexpr const wchar_t* kColorCaptions[] = {L"Background", L"Color 1", L"Color 2", L"Color 3",
                                             L"Color 4"};
constexpr int kFirstId = 1000;

RECT R(int Left, int Top, int Width, int Height) {
  return RECT{Left, Top, Width, Height};  // left, top, width, height at 96 DPI
}

TEntryOpener& CurrentOpener() {
  static TEntryOpener Opener;
  return Opener;
}

}  // namespace

TEntryOpener SetEntryOpener(TEntryOpener Opener) {
  return std::exchange(CurrentOpener(), std::move(Opener));
}

// ---- Creation ----

TMainWnd::TMainWnd() {
  RegisterControlClasses();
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
  CreateWindowExW(WS_EX_CONTROLPARENT, kMainClass, Wide(qm::kProductName).c_str(),
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 788, 574,
                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
  dpi_ = GetDpiForWindow(wnd_);
  // Client area 780 x 540 at 96 DPI, in the window's DPI.
  RECT Frame{0, 0, S(780), S(540)};
  AdjustWindowRectExForDpi(&Frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT, dpi_);
  SetWindowPos(wnd_, nullptr, 0, 0, Frame.right - Frame.left, Frame.bottom - Frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CreateFonts();
  CreateControls();
  ApplyFonts();
  Arrange();
  // A directory or a saved scan dropped anywhere on the window opens as from the command line.
  DragAcceptFiles(wnd_, TRUE);
  RunGuarded(nullptr, [this] { FormCreate(); });
}

TMainWnd::~TMainWnd() {
  if (wnd_) DestroyWindow(wnd_);
  if (font_) DeleteObject(font_);
  if (helpFont_) DeleteObject(helpFont_);
}

int TMainWnd::S(int Pixels96) const {
  return MulDiv(Pixels96, static_cast<int>(dpi_), 96);
}

HWND TMainWnd::Control(std::string_view Name) const {
  const auto Found = controls_.find(Name);
  return Found == controls_.end() ? nullptr : Found->second;
}

HWND TMainWnd::Add(const char* Name, const char* ParentName, const wchar_t* Class,
                   const wchar_t* Text, DWORD Style, DWORD ExStyle, RECT Place96) {
  HWND Parent = ParentName ? Control(ParentName) : wnd_;
  const int Id = kFirstId + static_cast<int>(names_.size());
  HWND Wnd = CreateWindowExW(ExStyle, Class, Text, WS_CHILD | WS_CLIPSIBLINGS | Style,
                             S(Place96.left), S(Place96.top), S(Place96.right), S(Place96.bottom),
                             Parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                             GetModuleHandleW(nullptr), nullptr);
  controls_.emplace(Name, Wnd);
  names_.emplace_back(Name);
  return Wnd;
}

// A group box holding controls: a container at the group's place, its frame and caption drawn
// by a group box control that fills it. The container carries the caption as its text too.
HWND TMainWnd::AddGroup(const char* Name, const char* ParentName, const wchar_t* Caption,
                        RECT Place96) {
  // Not clipping its children: the frame fills it and draws no inside of its own.
  HWND Group = Add(Name, ParentName, kPanelClass, Caption, 0, WS_EX_CONTROLPARENT, Place96);
  const std::string Frame = std::string(Name) + ".Frame";
  Add(Frame.c_str(), Name, L"BUTTON", Caption, WS_VISIBLE | BS_GROUPBOX, 0,
      R(0, 0, Place96.right, Place96.bottom));
  return Group;
}

void TMainWnd::CreateControls() {
  constexpr DWORD Visible = WS_VISIBLE;
  constexpr DWORD Page = WS_CLIPCHILDREN;
  constexpr DWORD PageEx = WS_EX_CONTROLPARENT;
  HWND Tabs = Add("PageControl1", nullptr, WC_TABCONTROLW, nullptr,
                  Visible | WS_TABSTOP | WS_CLIPCHILDREN, 0, R(0, 0, 780, 540));
  const wchar_t* PageNames[] = {L"Search", L"List", L"Treeview", L"Settings", L"Help/About"};
  const char* Pages[] = {"SearchTS", "ListTS", "TreeTS", "SettingsTS", "TabSheet1"};
  for (int I = 0; I < 5; ++I) {
    TCITEMW Item{};
    Item.mask = TCIF_TEXT;
    Item.pszText = const_cast<wchar_t*>(PageNames[I]);
    SendMessageW(Tabs, TCM_INSERTITEMW, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&Item));
    Add(Pages[I], nullptr, kPanelClass, PageNames[I], Page, PageEx, R(4, 24, 772, 512));
  }

  // Search page, in tab order.
  Add("Label1", "SearchTS", L"STATIC", L"Choose a drive or directory to get quarrymap from.",
      Visible | SS_NOPREFIX, 0, R(16, 32, 0, 0));
  HWND Box = Add("DirectoryCB", "SearchTS", WC_COMBOBOXW, nullptr,
                 Visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0,
                 R(16, 48, 289, 21));
  SendMessageW(Box, CB_SETMINVISIBLE, 8, 0);
  Add("StartBtn", "SearchTS", L"BUTTON", L"Get quarrymap!", Visible | WS_TABSTOP | BS_PUSHBUTTON, 0,
      R(16, 88, 113, 41));
  Add("OpenScanBtn", "SearchTS", L"BUTTON", L"Open scan...", Visible | WS_TABSTOP | BS_PUSHBUTTON,
      0, R(136, 88, 89, 41));
  Add("SaveScanBtn", "SearchTS", L"BUTTON", L"Save scan...",
      Visible | WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, 0, R(232, 88, 89, 41));
  AddGroup("GroupBox1", "SearchTS", L"File system summary", R(16, 136, 185, 209));
  ShowWindow(Control("GroupBox1"), SW_SHOW);
  Add("FsInfoMemo", "GroupBox1", L"EDIT", nullptr,
      Visible | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, R(2, 15, 181, 192));
  AddGroup("SearchGB", "SearchTS", L"Scanning, please wait", R(0, 439, 772, 73));
  Add("CurrentDirL", "SearchGB", L"STATIC", L"CurrentDirL", Visible | SS_NOPREFIX | SS_PATHELLIPSIS,
      0, R(8, 24, 0, 0));
  Add("CancelScanBtn", "SearchGB", L"BUTTON", L"Cancel", Visible | WS_TABSTOP | BS_PUSHBUTTON, 0,
      R(685, 16, 75, 25));
  Add("SearchGauge", "SearchGB", kGaugeClass, nullptr, Visible | WS_BORDER, 0, R(2, 48, 768, 23));
  AddGroup("DirErrorsGB", "SearchTS", L"Skipped directories", R(216, 136, 545, 209));
  Add("DirErrorsMemo", "DirErrorsGB", L"EDIT", nullptr,
      Visible | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
      R(2, 15, 541, 192));

  // List page: the list comes first in tab order, then the check box above it.
  HWND List = Add("ListView", "ListTS", WC_LISTVIEWW, nullptr,
                  Visible | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL |
                      LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                  WS_EX_CLIENTEDGE, R(0, 33, 772, 479));
  ListView_SetExtendedListViewStyle(List, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  for (int I = 0; I < static_cast<int>(qm::kListColumnTitles.size()); ++I) {
    std::wstring Title = Wide(qm::kListColumnTitles[static_cast<size_t>(I)]);
    LVCOLUMNW Column{};
    Column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    Column.pszText = Title.data();
    Column.cx = S(I == 0 ? 500 : I == 1 ? 80 : 180);
    Column.iSubItem = I;
    SendMessageW(List, LVM_INSERTCOLUMNW, static_cast<WPARAM>(I),
                 reinterpret_cast<LPARAM>(&Column));
  }
  Add("Panel1", "ListTS", kPanelClass, nullptr, Visible | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
      R(0, 0, 772, 33));
  Add("DupecheckCB", "Panel1", L"BUTTON", L"Show only possible duplicates",
      Visible | WS_TABSTOP | BS_AUTOCHECKBOX, 0, R(8, 8, 193, 17));

  // Treeview page: the diagram fills it.
  CreateDiagram();

  // Settings page.
  AddGroup("GroupBox2", "SettingsTS", L"Colors in Treeview", R(16, 16, 153, 193));
  ShowWindow(Control("GroupBox2"), SW_SHOW);
  for (int I = 0; I < 5; ++I)
    Add(kColorPanels[I], "GroupBox2", L"BUTTON", kColorCaptions[I], Visible | BS_OWNERDRAW, 0,
        R(16, 24 + 32 * I, 121, 25));
  const auto AddSpin = [this](TSpinEdit& Spin, const std::string& Name) {
    Spin.Create(Control("SettingsTS"), kFirstId + static_cast<int>(names_.size()));
    for (const auto& [Suffix, Wnd] : {std::pair{"", Spin.Edit()}, {".Arrows", Spin.Arrows()}}) {
      controls_.emplace(Name + Suffix, Wnd);
      names_.push_back(Name + Suffix);
    }
  };
  Add("Label2", "SettingsTS", L"STATIC", L"Max. files in List", Visible | SS_NOPREFIX, 0,
      R(184, 16, 0, 0));
  AddSpin(ListSpin, "ListSpin");
  Add("Label3", "SettingsTS", L"STATIC", L"Max. files in Treeview", Visible | SS_NOPREFIX, 0,
      R(184, 72, 0, 0));
  AddSpin(TreeSpin, "TreeSpin");

  // Help/About page: its own pages, English first.
  HWND HelpTabs = Add("PageControl2", "TabSheet1", WC_TABCONTROLW, nullptr,
                      Visible | WS_TABSTOP | WS_CLIPCHILDREN, 0, R(0, 0, 772, 512));
  const wchar_t* HelpNames[] = {L"English", L"Svenska (Swedish)"};
  const char* HelpPages[] = {"TabSheet2", "TabSheet3"};
  const char* HelpMemos[] = {"Memo2", "Memo1"};
  for (int I = 0; I < 2; ++I) {
    TCITEMW Item{};
    Item.mask = TCIF_TEXT;
    Item.pszText = const_cast<wchar_t*>(HelpNames[I]);
    SendMessageW(HelpTabs, TCM_INSERTITEMW, static_cast<WPARAM>(I),
                 reinterpret_cast<LPARAM>(&Item));
    Add(HelpPages[I], "TabSheet1", kPanelClass, HelpNames[I], Page, PageEx, R(4, 24, 764, 484));
    Add(HelpMemos[I], HelpPages[I], L"EDIT", nullptr,
        Visible | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
        R(0, 0, 764, 484));
  }
  SetControlText("Memo2", WithCrLf(Wide(qm::EnglishHelpText())));
  SetControlText("Memo1", WithCrLf(Wide(qm::SwedishHelpText())));
  ShowPage(HelpTabs, 0);
  ShowPage(Tabs, 0);
  // The pages lie on their page control: drawn above it, though it comes first in tab order.
  // So do the controls of a group on its frame.
  for (HWND Below : {Tabs, HelpTabs, Control("GroupBox1.Frame"), Control("SearchGB.Frame"),
                     Control("DirErrorsGB.Frame"), Control("GroupBox2.Frame")})
    SetWindowPos(Below, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The control of the layout that holds Wnd (the directory box for its edit field), or null.
HWND TMainWnd::LayoutControlOf(HWND Wnd) const {
  for (; Wnd && Wnd != wnd_; Wnd = GetParent(Wnd)) {
    for (const std::string& Name : names_)
      if (Control(Name) == Wnd) return Wnd;
  }
  return nullptr;
}

// The next control in tab order (the layout's order, not the drawing order) that can take the
// focus now: a tab stop that is shown, on the page shown, and enabled.
HWND TMainWnd::NextTabStop(HWND From, bool Backwards) const {
  std::vector<HWND> Stops;
  for (const std::string& Name : names_) {
    HWND Wnd = Control(Name);
    if ((GetWindowLongPtrW(Wnd, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(Wnd) &&
        IsWindowEnabled(Wnd))
      Stops.push_back(Wnd);
  }
  if (Stops.empty()) return nullptr;
  if (Backwards) std::reverse(Stops.begin(), Stops.end());
  const auto At = std::find(Stops.begin(), Stops.end(), LayoutControlOf(From));
  if (At == Stops.end() || At + 1 == Stops.end()) return Stops.front();
  return *(At + 1);
}

void TMainWnd::FocusControl(HWND Wnd) {
  if (!Wnd) return;
  SetFocus(Wnd);
  // Tab into a text box selects its text, as the dialog rules do.
  wchar_t Class[16] = {};
  GetClassNameW(Wnd, Class, 16);
  if (lstrcmpiW(Class, L"Edit") == 0) SendMessageW(Wnd, EM_SETSEL, 0, -1);
  if (lstrcmpiW(Class, WC_COMBOBOXW) == 0) SendMessageW(Wnd, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void TMainWnd::CreateFonts() {
  if (font_) DeleteObject(font_);
  if (helpFont_) DeleteObject(helpFont_);
  // The system's dialog font in the size the layout was made for (11 pixels at 96 DPI): the
  // layout's own font is no longer shipped with Windows.
  NONCLIENTMETRICSW Metrics{};
  Metrics.cbSize = sizeof(Metrics);
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0, dpi_);
  LOGFONTW Font = Metrics.lfMessageFont;
  Font.lfHeight = -S(11);
  Font.lfWidth = 0;
  font_ = CreateFontIndirectW(&Font);
  LOGFONTW Help{};
  Help.lfHeight = -S(16);
  Help.lfCharSet = ANSI_CHARSET;
  Help.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  Help.lfQuality = DEFAULT_QUALITY;
  wcscpy_s(Help.lfFaceName, L"Courier New");
  helpFont_ = CreateFontIndirectW(&Help);
}

void TMainWnd::ApplyFonts() {
  for (const auto& [Name, Wnd] : controls_) {
    const bool Help = Name == "Memo1" || Name == "Memo2";
    SendMessageW(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(Help ? helpFont_ : font_), TRUE);
  }
  // The selection field keeps the layout's height whatever the font.
  SendMessageW(Control("DirectoryCB"), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), S(21) - 6);
  HWND List = Control("ListView");
  SendMessageW(List, LVM_SETCOLUMNWIDTH, 0, S(500));
  SendMessageW(List, LVM_SETCOLUMNWIDTH, 1, S(80));
  for (const char* Label : {"Label1", "Label2", "Label3"}) FitLabel(Label);
}

void TMainWnd::FitLabel(const char* Name, int MaxWidth) {
  HWND Label = Control(Name);
  const std::wstring Text = WindowText(Label);
  HDC Dc = GetDC(Label);
  HGDIOBJ Old = SelectObject(Dc, font_);
  RECT Size{0, 0, 0, 0};
  DrawTextW(Dc, Text.c_str(), -1, &Size, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(Dc, Old);
  ReleaseDC(Label, Dc);
  int Width = Size.right;
  if (MaxWidth > 0) Width = std::min(Width, MaxWidth);
  SetWindowPos(Label, nullptr, 0, 0, std::max(Width, 0), Size.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainWnd::Place(const char* Name, int Left, int Top, int Width, int Height) {
  MoveWindow(Control(Name), Left, Top, std::max(Width, 0), std::max(Height, 0), TRUE);
}

void TMainWnd::Place(const char* Name, const qm::TBounds& Bounds) {
  Place(Name, S(Bounds.Left), S(Bounds.Top), S(Bounds.Width), S(Bounds.Height));
}

int TMainWnd::U(int Pixels) const {
  return MulDiv(Pixels, 96, static_cast<int>(dpi_));
}

// The place of the pages inside a page control of Size: the layout's 28 pixels less than its
// height (the tabs and the frame), unless the system's tabs need more.
void TMainWnd::PageArea(HWND Pages, RECT& Size) const {
  const LONG Height = Size.bottom - Size.top;
  SendMessageW(Pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&Size));
  Size.top = std::max(Size.top, Size.bottom - (Height - S(28)));
}

// Positions every control from the window's size and DPI: the anchored ones follow the page,
// the others keep their place from the top-left corner.
void TMainWnd::Arrange() {
  if (!Control("TreeSpin.Arrows")) return;  // still being created
  RECT Client;
  GetClientRect(wnd_, &Client);
  Place("PageControl1", 0, 0, Client.right, Client.bottom);
  RECT Pages{0, 0, Client.right, Client.bottom};
  PageArea(Control("PageControl1"), Pages);
  const int W = Pages.right - Pages.left;
  const int H = Pages.bottom - Pages.top;
  for (const char* Page : {"SearchTS", "ListTS", "TreeTS", "SettingsTS", "TabSheet1"})
    Place(Page, Pages.left, Pages.top, W, H);

  // Search page.
  Place("DirectoryCB", S(16), S(48), S(289), S(21) + S(8) * S(16));
  for (const auto& [Name, X, Width] :
       {std::tuple{"StartBtn", 16, 113}, {"OpenScanBtn", 136, 89}, {"SaveScanBtn", 232, 89}})
    Place(Name, S(X), S(88), S(Width), S(41));
  Place("Label1", S(16), S(32), 0, 0);
  FitLabel("Label1");
  Place("GroupBox1", S(16), S(136), S(185), S(209));
  Place("GroupBox1.Frame", 0, 0, S(185), S(209));
  Place("FsInfoMemo", S(2), S(15), S(181), S(192));
  // The anchored ones by the shared rules, in layout units of the page's size.
  const int PageW = U(W);
  const int PageH = U(H);
  const qm::TBounds Progress = qm::ProgressGroupBounds(PageW, PageH);
  Place("SearchGB", qm::TBounds{Progress.Left, Progress.Top, PageW, Progress.Height});
  Place("SearchGB.Frame", qm::TBounds{0, 0, PageW, Progress.Height});
  Place("SearchGauge", qm::GaugeBounds(PageW, Progress.Height));
  Place("CancelScanBtn", qm::CancelButtonBounds(PageW));
  SetCurrentDirText(WindowText(Control("CurrentDirL")));
  const qm::TBounds Skipped = qm::SkippedGroupBounds(PageW, PageH);
  Place("DirErrorsGB", Skipped);
  Place("DirErrorsGB.Frame", qm::TBounds{0, 0, Skipped.Width, Skipped.Height});
  Place("DirErrorsMemo", qm::SkippedTextBounds(Skipped.Width, Skipped.Height));

  // List page.
  Place("Panel1", qm::ListPanelBounds(PageW));
  Place("DupecheckCB", S(8), S(8), S(193), S(17));
  Place("ListView", qm::ListViewBounds(PageW, PageH));

  // Treeview page.
  Place("TreeFr", 0, 0, W, H);

  // Settings page.
  Place("GroupBox2", S(16), S(16), S(153), S(193));
  Place("GroupBox2.Frame", 0, 0, S(153), S(193));
  for (int I = 0; I < 5; ++I) Place(kColorPanels[I], S(16), S(24 + 32 * I), S(121), S(25));
  Place("Label2", S(184), S(16), 0, 0);
  FitLabel("Label2");
  ListSpin.Place(S(184), S(32), S(121), S(22));
  Place("Label3", S(184), S(72), 0, 0);
  FitLabel("Label3");
  TreeSpin.Place(S(184), S(88), S(121), S(22));

  // Help/About page.
  Place("PageControl2", 0, 0, W, H);
  RECT Help{0, 0, W, H};
  PageArea(Control("PageControl2"), Help);
  for (const char* Page : {"TabSheet2", "TabSheet3"})
    Place(Page, Help.left, Help.top, Help.right - Help.left, Help.bottom - Help.top);
  Place("Memo2", 0, 0, Help.right - Help.left, Help.bottom - Help.top);
  Place("Memo1", 0, 0, Help.right - Help.left, Help.bottom - Help.top);
}

void TMainWnd::ShowPage(HWND Pages, int Index) {
  SendMessageW(Pages, TCM_SETCURSEL, static_cast<WPARAM>(Index), 0);
  const bool Main = Pages == Control("PageControl1");
  const std::vector<const char*> Names =
      Main ? std::vector<const char*>{"SearchTS", "ListTS", "TreeTS", "SettingsTS", "TabSheet1"}
           : std::vector<const char*>{"TabSheet2", "TabSheet3"};
  for (size_t I = 0; I < Names.size(); ++I)
    ShowWindow(Control(Names[I]), static_cast<int>(I) == Index ? SW_SHOW : SW_HIDE);
}

void TMainWnd::SetControlText(const char* Name, std::wstring_view Text) {
  SetWindowTextW(Control(Name), std::wstring(Text).c_str());
}

void TMainWnd::Show(int CmdShow) {
  if (!centred_) {
    centred_ = true;
    MONITORINFO Monitor{};
    Monitor.cbSize = sizeof(Monitor);
    GetMonitorInfoW(MonitorFromWindow(wnd_, MONITOR_DEFAULTTOPRIMARY), &Monitor);
    RECT Frame;
    GetWindowRect(wnd_, &Frame);
    const RECT& Area = Monitor.rcWork;
    SetWindowPos(wnd_, nullptr,
                 Area.left + (Area.right - Area.left - (Frame.right - Frame.left)) / 2,
                 Area.top + (Area.bottom - Area.top - (Frame.bottom - Frame.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  }
  ShowWindow(wnd_, CmdShow);
  // Activated before it was visible, the window kept the focus itself: the page tabs take it.
  if (GetFocus() == wnd_) FocusControl(NextTabStop(nullptr, false));
  UpdateWindow(wnd_);
}

// ---- Start-up and end ----

void TMainWnd::FormCreate() {
  std::vector<std::string> Drives;
  GetDriveList(Drives);
  HWND Box = Control("DirectoryCB");
  for (const std::string& Root : Drives)
    SendMessageW(Box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(Root).c_str()));
  SearchedDrive = std::make_unique<TSearchedDrive>();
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
  qm::SettingsStore Reg;
  ListSpin.OnChange = nullptr;
  TreeSpin.OnChange = nullptr;
  struct TReattach {
    TMainWnd* Wnd;
    ~TReattach() {
      Wnd->ListSpin.OnChange = [W = Wnd] {
        RunGuarded(W->wnd_, [W] { W->ListSpinChange(W->ListSpin); });
      };
      Wnd->TreeSpin.OnChange = [W = Wnd] {
        RunGuarded(W->wnd_, [W] { W->ListSpinChange(W->TreeSpin); });
      };
    }
  } Reattach{this};
  // Also after a damaged value: the diagram gets the colours the panels show.
  settingsKeeper_.Load(Reg, [this](const qm::TReadSettings& Read) {
    for (size_t I = 0; I < PanelColors.size(); ++I) {
      if (!Read.Colors[I]) continue;
      PanelColors[I] = *Read.Colors[I];
      InvalidateRect(Control(kColorPanels[I]), nullptr, TRUE);
    }
    if (Read.ListFiles) ListSpin.SetValue(*Read.ListFiles);
    if (Read.TreeFiles) TreeSpin.SetValue(*Read.TreeFiles);
    ApplyTreeColors();
  });
}

void TMainWnd::SaveSettings() {
  if (BeforeSettingsSave) BeforeSettingsSave();
  qm::SettingsStore Reg;
  qm::TWindowSettings Values;
  Values.Colors = PanelColors;
  Values.ListFiles = ListSpin.Value();
  Values.TreeFiles = TreeSpin.Value();
  settingsKeeper_.Save(Reg, Values);
}

// ---- The diagram on the Treeview page ----

void TMainWnd::CreateDiagram() {
  const int Id = kFirstId + static_cast<int>(names_.size());
  qm::win32::TDiagramHost Host;
  Host.Open = [this](const std::string& Path) { RunGuarded(wnd_, [&] { OpenEntryAction(Path); }); };
  Host.Menu = [this](const std::string& Path, POINT At) {
    RunGuarded(wnd_, [&] { ShowEntryMenu(Path, At); });
  };
  // Empty at first: Arrange gives it its size, which lays out its view and buttons.
  treeFr_ =
      qm::win32::CreateDiagramWindow(Control("TreeTS"), Id, RECT{0, 0, 0, 0}, std::move(Host));
  controls_.emplace("TreeFr", treeFr_);
  names_.emplace_back("TreeFr");
}

void TMainWnd::ApplyTreeColors() {
  const auto& C = PanelColors;
  qm::win32::SetDiagramColors(treeFr_, {C[0], C[1], C[2], C[3], C[4]});
}

void TMainWnd::FillDiagram() {
  qm::win32::SetDiagramResult(treeFr_, Scan.Entries, TreeSpin.Value());
}

void TMainWnd::ListSpinChange(TSpinEdit& Sender) {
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
  const std::optional<uint32_t> Chosen = RunColorDialog(wnd_, PanelColors[Index]);
  if (!Chosen) return;
  PanelColors[Index] = *Chosen;
  InvalidateRect(Control(kColorPanels[Panel]), nullptr, TRUE);
  ApplyTreeColors();
  SaveSettings();
}

void TMainWnd::DrawColorPanel(const DRAWITEMSTRUCT& Item) {
  int Panel = 0;
  while (Panel < 5 && Control(kColorPanels[Panel]) != Item.hwndItem) ++Panel;
  if (Panel == 5) return;
  RECT Rect = Item.rcItem;
  HBRUSH Fill = CreateSolidBrush(PanelColors[static_cast<size_t>(Panel)]);
  FillRect(Item.hDC, &Rect, Fill);
  DeleteObject(Fill);
  DrawEdge(Item.hDC, &Rect, EDGE_RAISED, BF_RECT);
  SetBkMode(Item.hDC, TRANSPARENT);
  SetTextColor(Item.hDC, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ Old = SelectObject(Item.hDC, font_);
  DrawTextW(Item.hDC, kColorCaptions[Panel], -1, &Rect,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(Item.hDC, Old);
}

// ---- Enter in the directory box ----

void TMainWnd::DirectoryCBEnter() {
  defaultStart_ = true;
  SendMessageW(Control("StartBtn"), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void TMainWnd::DirectoryCBExit() {
  defaultStart_ = false;
  SendMessageW(Control("StartBtn"), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

// The button Enter clicks: Start while the directory box has the focus (Enter without Shift, Ctrl
// or Alt), else a push button that has the focus itself. Nothing otherwise.
LRESULT TMainWnd::DefaultButtonId() const {
  HWND Start = Control("StartBtn");
  if (defaultStart_) {
    const bool Modified =
        GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    if (Modified || !IsWindowVisible(Start) || !IsWindowEnabled(Start)) return 0;
    return MAKELONG(GetDlgCtrlID(Start), DC_HASDEFID);
  }
  HWND Focus = GetFocus();
  wchar_t Class[16] = {};
  if (Focus && GetClassNameW(Focus, Class, 16) && lstrcmpiW(Class, L"Button") == 0) {
    const LONG_PTR Type = GetWindowLongPtrW(Focus, GWL_STYLE) & BS_TYPEMASK;
    if (Type == BS_PUSHBUTTON || Type == BS_DEFPUSHBUTTON)
      return MAKELONG(GetDlgCtrlID(Focus), DC_HASDEFID);
  }
  return 0;
}

// ---- Scan command ----

void TMainWnd::SetBusy(bool Busy) {
  commandRunning_ = Busy;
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

TMainWnd::TBusyGuard TMainWnd::MarkBusy() {
  SetBusy(true);
  return TBusyGuard{this};
}

TMainWnd::TBusyGuard::~TBusyGuard() {
  Wnd->SetBusy(false);
}

void TMainWnd::RunStartCommand() {
  RunGuarded(wnd_, [this] { StartBtnClick(); });
  CloseIfPending();
}

void TMainWnd::CloseIfPending() {
  if (closePending_ && !commandRunning_) {
    closePending_ = false;
    PostMessageW(wnd_, WM_CLOSE, 0, 0);
  }
}

void TMainWnd::SetFsInfoText(const std::string& CrLfText) {
  fsInfoText_ = CrLfText;
  SetControlText("FsInfoMemo", Wide(CrLfText));
}

void TMainWnd::SetCurrentDirText(const std::wstring& Text) {
  SetControlText("CurrentDirL", Text);
  // A long path stops short of the Cancel button instead of running under it.
  RECT Cancel;
  GetWindowRect(Control("CancelScanBtn"), &Cancel);
  MapWindowPoints(nullptr, Control("SearchGB"), reinterpret_cast<POINT*>(&Cancel), 2);
  Place("CurrentDirL", S(8), S(24), 0, 0);
  FitLabel("CurrentDirL", std::max(S(qm::CurrentDirRoom(8, U(Cancel.left))), 1));
}

// The scan command's steps (qm::RunScanCommand) shown in this window.
class TMainWnd::TScanView final : public qm::TScanCommandView {
 public:
  explicit TScanView(TMainWnd& Wnd) : F(Wnd) {}

  void ShowSummary(const std::string& CrLfText) override { F.SetFsInfoText(CrLfText); }
  void BeginScan() override {
    F.SetBusy(true);
    ShowWindow(F.Control("SearchGB"), SW_SHOW);
    ShowWindow(F.Control("DirErrorsGB"), SW_HIDE);
  }
  void EndScan() noexcept override {
    ShowWindow(F.Control("SearchGB"), SW_HIDE);
    F.SetBusy(false);
  }
  void ProbeVolume(const std::string& Root, TFsInfoRec& Info) override { F.FsProbe(Root, Info); }
  void SetUsedBytes(int64_t UsedBytes) override { F.UsedBytes = UsedBytes; }
  void ScanProgress(TSearchedDrive&) override { F.ScanProgress(); }
  void TakeResult(qm::TScanResult&& Result, const std::string& Root) override {
    // The list keeps showing the previous result until it is filled again.
    F.listRows_.KeepSource(std::move(F.Scan.Entries));
    F.Scan = std::move(Result);
    F.savedOrigin_.reset();
    F.SetCaption(Root);
    EnableWindow(F.Control("SaveScanBtn"), !F.Scan.Entries.empty());
  }
  void ShowSkippedDirs(bool Shown, const std::vector<std::string>& Lines) override {
    if (Shown) ShowWindow(F.Control("DirErrorsGB"), SW_SHOW);
    F.ShowSkippedLines(Lines);
  }
  void ShowStage(const std::string& Text) override {
    F.SetCurrentDirText(Wide(Text));
    ProcessMessages();
  }
  void FillList() override { F.FillList(); }
  void FillDiagram() override { F.FillDiagram(); }
  void ReadProgress(const std::string& Label, int32_t Gauge) override {
    F.SetCurrentDirText(Wide(Label));
    SetGaugeValue(F.Control("SearchGauge"), Gauge);
    ProcessMessages();
    if (F.OnScanProgress) F.OnScanProgress();
  }

 private:
  TMainWnd& F;
};

void TMainWnd::StartBtnClick() {
  // The scanner holds one scan at a time; a second request while a command runs (served from
  // the progress call's message processing) is ignored.
  if (commandRunning_) return;
  TScanView View(*this);
  qm::RunScanCommand(Narrow(WindowText(Control("DirectoryCB"))), *SearchedDrive, View);
}

void TMainWnd::ScanProgress() {
  SetCurrentDirText(Wide(qm::CurrentDirText(SearchedDrive->CurrentDir)));
  const int32_t Position = qm::GaugeValue(SearchedDrive->TotalSize, UsedBytes);
  if (Position >= 0) SetGaugeValue(Control("SearchGauge"), Position);
  ProcessMessages();
  if (OnScanProgress) OnScanProgress();
}

void TMainWnd::CancelScanBtnClick() {
  if (SearchedDrive) SearchedDrive->Cancel();
}

// One line per skipped directory, as the command-line scanner prints it.
void TMainWnd::ShowSkippedLines(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& Line : Lines) Text += (Text.empty() ? "" : "\r\n") + Line;
  SetControlText("DirErrorsMemo", Wide(Text));
}

void TMainWnd::SetCaption(const std::string& ScannedPath) {
  SetWindowTextW(wnd_, Wide(qm::CaptionText(ScannedPath, savedOrigin_.has_value())).c_str());
}

void TMainWnd::ShowScan() {
  SetFsInfoText(qm::ResultSummaryText(Scan, savedOrigin_ ? &*savedOrigin_ : nullptr));
  EnableWindow(Control("SaveScanBtn"), !Scan.Entries.empty());
  ShowWindow(Control("DirErrorsGB"), qm::ShowsSkippedDirs(Scan) ? SW_SHOW : SW_HIDE);
  ShowSkippedLines(qm::SkippedDirLines(Scan));
  FillList();
  FillDiagram();
}

bool TMainWnd::ResultEditable() const {
  if (savedOrigin_) return qm::SavedScanEditable(*savedOrigin_, Scan, qm::HostName());
  return qm::Editable(Scan);
}

// ---- Largest-entries list ----

void TMainWnd::FillList() {
  const bool DuplicatesOnly = Button_GetCheck(Control("DupecheckCB")) == BST_CHECKED;
  HWND List = Control("ListView");
  listRows_.Fill(Scan, ListSpin.Value(), DuplicatesOnly);
  ListView_SetItemState(List, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  SendMessageW(List, LVM_SETITEMCOUNT, listRows_.Count(), 0);
  InvalidateRect(List, nullptr, TRUE);
}

const std::string& TMainWnd::ListPath(int Row) const {
  return listRows_.PathAt(static_cast<size_t>(Row));
}

int TMainWnd::SelectedRow() const {
  const auto Row = static_cast<int>(
      SendMessageW(Control("ListView"), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return Row >= 0 && Row < ListRows() ? Row : -1;
}

// Opens the selected entry, wherever the double-click landed.
void TMainWnd::ListViewDblClick() {
  const int Row = SelectedRow();
  if (Row >= 0) OpenEntryAction(ListPath(Row));
}

// The list's own keys, as the entry menu names them. True when the key was used.
bool TMainWnd::ListKey(WORD Key) {
  const int Row = SelectedRow();
  if (Row < 0) return false;
  const std::string Path = ListPath(Row);
  const bool Shift = GetKeyState(VK_SHIFT) < 0;
  const bool Ctrl = GetKeyState(VK_CONTROL) < 0;
  if (Key == 'C' && Ctrl && !Shift) {
    CopyPathAction(Path);
  } else if (Key == VK_DELETE && !Ctrl) {
    if (Shift)
      DeleteAction(Path);
    else
      TrashAction(Path);
  } else {
    return false;
  }
  return true;
}

void TMainWnd::ListContextMenu(LPARAM ScreenPos) {
  HWND List = Control("ListView");
  int Row = -1;
  POINT At{GET_X_LPARAM(ScreenPos), GET_Y_LPARAM(ScreenPos)};
  if (ScreenPos == -1) {
    // From the keyboard: the selected row, below its left end.
    Row = SelectedRow();
    RECT Item{LVIR_BOUNDS, 0, 0, 0};
    if (Row >= 0)
      SendMessageW(List, LVM_GETITEMRECT, static_cast<WPARAM>(Row),
                   reinterpret_cast<LPARAM>(&Item));
    At = POINT{Item.left, Item.bottom};
    ClientToScreen(List, &At);
  } else {
    LVHITTESTINFO Hit{};
    Hit.pt = At;
    ScreenToClient(List, &Hit.pt);
    Row = static_cast<int>(SendMessageW(List, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&Hit)));
  }
  if (Row < 0 || Row >= ListRows()) return;
  ListView_SetItemState(List, Row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ShowEntryMenu(ListPath(Row), At);
}

// ---- Entry actions ----

std::vector<std::pair<int, bool>> TMainWnd::EntryMenuItems(const std::string& Path) const {
  const qm::TEntryMenuState State =
      qm::EntryMenuState(qm::EntryFacts(Scan, Path), ResultEditable(), commandRunning_);
  return {{kOpenItem, State.Open},
          {kShowInFolderItem, State.ShowInFolder},
          {kCopyPathItem, State.CopyPath},
          {kTrashItem, State.MoveToTrash},
          {kDeleteItem, State.DeletePermanently},
          {kRescanItem, State.Rescan}};
}

void TMainWnd::ShowEntryMenu(const std::string& Path, POINT ScreenPos) {
  const auto Items = EntryMenuItems(Path);
  // The shared texts with the keys the list takes for them.
  const std::wstring Texts[] = {
      Wide(qm::kOpenItemText) + L"\tEnter",       Wide(qm::kShowInFolderItemText),
      Wide(qm::kCopyPathItemText) + L"\tCtrl+C",  Wide(qm::kTrashItemText) + L"\tDel",
      Wide(qm::kDeleteItemText) + L"\tShift+Del", Wide(qm::kRescanItemText)};
  HMENU Menu = CreatePopupMenu();
  for (size_t I = 0; I < Items.size(); ++I) {
    if (I == 3) AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(Menu, MF_STRING | (Items[I].second ? MF_ENABLED : MF_GRAYED),
                static_cast<UINT_PTR>(Items[I].first), Texts[I].c_str());
  }
  const int Chosen = TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, ScreenPos.x, ScreenPos.y,
                                    0, wnd_, nullptr);
  DestroyMenu(Menu);
  switch (Chosen) {
    case kOpenItem:
      OpenEntryAction(Path);
      break;
    case kShowInFolderItem:
      ShowInFolderAction(Path);
      break;
    case kCopyPathItem:
      CopyPathAction(Path);
      break;
    case kTrashItem:
      TrashAction(Path);
      break;
    case kDeleteItem:
      DeleteAction(Path);
      break;
    case kRescanItem:
      RescanAction(Path);
      break;
    default:
      break;
  }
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
  if (Item.size() > 3 && qm::EndsWithPathDelim(Item)) Item.pop_back();
  PIDLIST_ABSOLUTE Pidl = ILCreateFromPathW(Wide(Item).c_str());
  const bool Shown = Pidl && SUCCEEDED(SHOpenFolderAndSelectItems(Pidl, 0, nullptr, 0));
  if (Pidl) ILFree(Pidl);
  if (!Shown) OpenEntryAction(std::string(qm::ParentPath(Item)));
}

void TMainWnd::CopyPathAction(const std::string& Path) {
  const std::wstring Text = Wide(Path);
  if (!OpenClipboard(wnd_)) return;
  EmptyClipboard();
  const size_t Bytes = (Text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, Bytes)) {
    std::copy_n(Text.c_str(), Text.size() + 1, static_cast<wchar_t*>(GlobalLock(Memory)));
    GlobalUnlock(Memory);
    if (!SetClipboardData(CF_UNICODETEXT, Memory)) GlobalFree(Memory);
  }
  CloseClipboard();
}

void TMainWnd::TrashAction(const std::string& Path) {
  FileAction(qm::TFileAction::MoveToTrash, Path);
}

void TMainWnd::DeleteAction(const std::string& Path) {
  FileAction(qm::TFileAction::DeletePermanently, Path);
}

void TMainWnd::RescanAction(const std::string& Path) {
  FileAction(qm::TFileAction::Rescan, Path);
}

void TMainWnd::FileAction(qm::TFileAction Action, const std::string& Path) {
  const qm::TFileActionPlan Plan =
      qm::PlanFileAction(Action, Scan, *SearchedDrive, Path, ResultEditable(), commandRunning_);
  if (!Plan.Edit) return;
  if (Plan.ConfirmText != nullptr && !Confirm(wnd_, Plan.Question, Wide(Plan.ConfirmText))) return;
  RunEdit(Plan.Edit);
}

void TMainWnd::RunEdit(const std::function<qm::TActionOutcome(const TScanProgressEvent&)>& Edit) {
  if (commandRunning_) return;
  HWND List = Control("ListView");
  const int Row = SelectedRow();
  const int Top = ListView_GetTopIndex(List);
  qm::TActionOutcome Outcome;
  {
    const TBusyGuard Busy = MarkBusy();
    // Messages are served while a directory is scanned again; the result is edited only after.
    Outcome = Edit([](TSearchedDrive&) { ProcessMessages(); });
    if (Outcome.ResultChanged) {
      ShowScan();
      // The same place in the list; the row that took the removed one's place is selected.
      if (Row >= 0 && ListRows() > 0) {
        const int Now = std::min(Row, ListRows() - 1);
        ListView_SetItemState(List, Now, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
      }
      ListView_EnsureVisible(
          List, std::min(Top + ListView_GetCountPerPage(List) - 1, ListRows() - 1), FALSE);
    }
  }
  // After the view shows what is on disk: the box waits for the user.
  if (!Outcome.ErrorText.empty()) ShowErrorBox(wnd_, Outcome.ErrorText);
  CloseIfPending();
}

// ---- Saved scans ----

void TMainWnd::OpenScanBtnClick() {
  if (commandRunning_) return;
  const std::string FileName = RunFileDialog(wnd_, TFileDialogKind::Open);
  if (!FileName.empty()) OpenSavedScan(FileName);
}

void TMainWnd::SaveScanBtnClick() {
  if (commandRunning_ || Scan.Entries.empty()) return;
  const std::string FileName = RunFileDialog(wnd_, TFileDialogKind::Save);
  if (!FileName.empty()) SaveScanTo(FileName);
}

void TMainWnd::OpenSavedScan(const std::string& FileName) {
  if (commandRunning_) return;
  // Read aside first: a file that cannot be read, or a read cancelled, leaves the result shown
  // as it was.
  std::optional<qm::TSavedScan> Saved;
  std::string Error;
  {
    TScanView View(*this);
    try {
      Saved = qm::ReadSavedScanShown(FileName, *SearchedDrive, View);
    } catch (const qm::EScanFileError& E) {
      Error = E.what();
    }
  }
  if (!Saved) {
    // Hidden while the file was read.
    ShowWindow(Control("DirErrorsGB"), qm::ShowsSkippedDirs(Scan) ? SW_SHOW : SW_HIDE);
    if (!Error.empty()) ShowErrorBox(wnd_, Error);
    CloseIfPending();
    return;
  }
  listRows_.KeepSource(std::move(Scan.Entries));
  Scan = std::move(Saved->Result);
  savedOrigin_ = qm::OriginOf(FileName, *Saved);
  UsedBytes = 0;
  SetCaption(Scan.Entries.empty() ? std::string() : Scan.Entries.back().Path);
  ShowScan();
  CloseIfPending();
}

void TMainWnd::SaveScanTo(const std::string& FileName) {
  if (commandRunning_ || Scan.Entries.empty()) return;
  try {
    const TBusyGuard Busy = MarkBusy();
    qm::SaveWindowScan(FileName, Scan);
  } catch (const qm::EScanFileError& Error) {
    ShowErrorBox(wnd_, Error.what());
  }
}

void TMainWnd::DropFiles(HDROP Drop) {
  // Exactly one path, as in a drop on the Linux window; several at once open nothing.
  std::string Path;
  if (DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0) == 1) {
    std::wstring Name(DragQueryFileW(Drop, 0, nullptr, 0), L'\0');
    DragQueryFileW(Drop, 0, Name.data(), static_cast<UINT>(Name.size() + 1));
    Path = Narrow(Name);
  }
  // Released first: the shell's copy of the names is not kept through a scan.
  DragFinish(Drop);
  if (!Path.empty()) OpenFromArgument(Path);
}

void TMainWnd::OpenFromArgument(const std::string& Path) {
  if (commandRunning_) return;
  if (qm::TargetOfPath(Path) == qm::TPathTarget::SavedScan) {
    OpenSavedScan(Path);
    return;
  }
  ShowPage(Control("PageControl1"), 0);
  SetControlText("DirectoryCB", Wide(Path));
  RunStartCommand();
}

// ---- Messages ----

namespace {

// Whether the control that gets a Tab key takes it as input; a read-only text box does not,
// although a multi-line one asks for all keys.
bool WantsTab(MSG& Msg) {
  const auto Code =
      SendMessageW(Msg.hwnd, WM_GETDLGCODE, Msg.wParam, reinterpret_cast<LPARAM>(&Msg));
  if (Code & DLGC_WANTTAB) return true;
  return (Code & DLGC_WANTALLKEYS) && !(GetWindowLongPtrW(Msg.hwnd, GWL_STYLE) & ES_READONLY);
}

}  // namespace

void TMainWnd::DispatchAppMessage(MSG& Msg) {
  HWND Top = Msg.hwnd ? GetAncestor(Msg.hwnd, GA_ROOT) : nullptr;
  auto* Self = Top ? static_cast<TMainWnd*>(GetPropW(Top, kMainProp)) : nullptr;
  if (Self && Msg.message == WM_KEYDOWN && Msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_MENU) >= 0 && !WantsTab(Msg)) {
    Self->FocusControl(Self->NextTabStop(GetFocus(), GetKeyState(VK_SHIFT) < 0));
    return;
  }
  if (Self && IsDialogMessageW(Top, &Msg)) return;
  TranslateMessage(&Msg);
  DispatchMessageW(&Msg);
}

void TMainWnd::ProcessMessages() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    if (Msg.message == WM_QUIT) {
      // For the loop that runs the program, once the command has returned.
      PostQuitMessage(static_cast<int>(Msg.wParam));
      return;
    }
    DispatchAppMessage(Msg);
  }
}

LRESULT CALLBACK TMainWnd::WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) {
    auto* Self = static_cast<TMainWnd*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
    Self->wnd_ = Wnd;
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
    SetPropW(Wnd, kMainProp, reinterpret_cast<HANDLE>(Self));
  }
  auto* Self = reinterpret_cast<TMainWnd*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
  if (!Self) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  if (Msg == WM_NCDESTROY) {
    RemovePropW(Wnd, kMainProp);
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
    Self->wnd_ = nullptr;
    return DefWindowProcW(Wnd, Msg, WParam, LParam);
  }
  LRESULT Result = 0;
  RunGuarded(Wnd, [&] { Result = Self->Handle(Msg, WParam, LParam); });
  return Result;
}

LRESULT TMainWnd::Handle(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_SIZE:
      Arrange();
      return 0;
    case WM_SETFOCUS:
      // The control that had the focus gets it back; the first time, the page tabs.
      FocusControl(lastFocus_ && IsWindowVisible(lastFocus_) && IsWindowEnabled(lastFocus_)
                       ? lastFocus_
                       : NextTabStop(nullptr, false));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(WParam) == WA_INACTIVE) lastFocus_ = LayoutControlOf(GetFocus());
      break;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(WParam);
      CreateFonts();
      ApplyFonts();
      const auto* Suggested = reinterpret_cast<const RECT*>(LParam);
      SetWindowPos(wnd_, nullptr, Suggested->left, Suggested->top,
                   Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      Arrange();
      return 0;
    }
    case WM_SETCURSOR:
      if (commandRunning_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case DM_GETDEFID:
      return DefaultButtonId();
    case WM_COMMAND:
      Command(LOWORD(WParam), HIWORD(WParam), reinterpret_cast<HWND>(LParam));
      return 0;
    case WM_NOTIFY:
      return Notify(*reinterpret_cast<const NMHDR*>(LParam));
    case WM_DRAWITEM:
      DrawColorPanel(*reinterpret_cast<const DRAWITEMSTRUCT*>(LParam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // The help texts are read on white; everything else in the page's colour.
      const auto From = reinterpret_cast<HWND>(LParam);
      const bool Help = From == Control("Memo1") || From == Control("Memo2");
      const int Colour = Help ? COLOR_WINDOW : COLOR_BTNFACE;
      SetBkColor(reinterpret_cast<HDC>(WParam), GetSysColor(Colour));
      SetTextColor(reinterpret_cast<HDC>(WParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(Colour));
    }
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<HDROP>(WParam));
      return 0;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(WParam) == Control("ListView")) {
        ListContextMenu(LParam);
        return 0;
      }
      break;
    case WM_CLOSE:
      // A close asked for while a command runs waits until it has returned: the window and
      // its scanner are still in use.
      if (commandRunning_) {
        closePending_ = true;
        return 0;
      }
      DestroyWindow(wnd_);
      return 0;
    case WM_DESTROY:
      SearchedDrive.reset();
      if (QuitOnDestroy) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(wnd_, Msg, WParam, LParam);
}

void TMainWnd::Command(WORD Id, WORD Code, HWND From) {
  if (ListSpin.Command(MAKEWPARAM(Id, Code)) || TreeSpin.Command(MAKEWPARAM(Id, Code))) return;
  if (Id == IDOK && From == nullptr) {
    // Enter where no button is the default: in the list it opens the selected entry.
    if (GetFocus() == Control("ListView")) ListViewDblClick();
    return;
  }
  if (From == Control("DirectoryCB")) {
    if (Code == CBN_SETFOCUS) DirectoryCBEnter();
    if (Code == CBN_KILLFOCUS) DirectoryCBExit();
    return;
  }
  if (Code != BN_CLICKED) return;
  if (From == Control("StartBtn")) {
    RunStartCommand();
  } else if (From == Control("CancelScanBtn")) {
    CancelScanBtnClick();
  } else if (From == Control("OpenScanBtn")) {
    OpenScanBtnClick();
  } else if (From == Control("SaveScanBtn")) {
    SaveScanBtnClick();
  } else if (From == Control("DupecheckCB")) {
    FillList();
  } else {
    for (int I = 0; I < 5; ++I)
      if (From == Control(kColorPanels[I])) BackgroundBtnClick(I);
  }
}

LRESULT TMainWnd::Notify(const NMHDR& Header) {
  LRESULT Result = 0;
  if (ListSpin.Notify(Header, Result) || TreeSpin.Notify(Header, Result)) return Result;
  if (Header.hwndFrom == Control("PageControl1") || Header.hwndFrom == Control("PageControl2")) {
    if (Header.code == TCN_SELCHANGE)
      ShowPage(Header.hwndFrom,
               static_cast<int>(SendMessageW(Header.hwndFrom, TCM_GETCURSEL, 0, 0)));
    return 0;
  }
  if (Header.hwndFrom != Control("ListView")) return 0;
  switch (Header.code) {
    case LVN_GETDISPINFOW: {
      auto& Info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(Header));
      if (!(Info.item.mask & LVIF_TEXT) || Info.item.iItem < 0 || Info.item.iItem >= ListRows())
        return 0;
      const auto Row = static_cast<size_t>(Info.item.iItem);
      dispText_ = Wide(Info.item.iSubItem == 0   ? listRows_.PathAt(Row)
                       : Info.item.iSubItem == 2 ? listRows_.NoteText(Row)
                                                 : listRows_.SizeText(Row));
      Info.item.pszText = dispText_.data();
      return 0;
    }
    case NM_DBLCLK:
      ListViewDblClick();
      return 0;
    case LVN_KEYDOWN:
      ListKey(reinterpret_cast<const NMLVKEYDOWN&>(Header).wVKey);
      return 0;
    default:
      return 0;
  }
}
