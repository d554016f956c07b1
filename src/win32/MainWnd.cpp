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
#include "WindowTable.h"
#include "win/DesktopWin.h"

namespace {

constexpr const wchar_t* kMainClass = L"Quarrymap2Main";
constexpr const wchar_t* kMainProp = L"QmMainWnd";
constexpr const char* kColorPanels[] = {"BackgroundBtn", "Color1Btn", "Color2Btn", "Color3Btn",
                                        "Color4Btn"};
constexpr int kFirstId = 1000;

RECT R(int Left, int Top, int Width, int Height) {
  return RECT{Left, Top, Width, Height};  // left, top, width, height at 96 DPI
}

// The window class and styles of each kind of control of the window's table. Pages, groups and
// panels are the program's own panel (a group's frame is drawn by a group box inside it); the
// diagram and the number boxes make their own windows.
struct TKindStyle {
  qm::TControlKind Kind;
  const wchar_t* Class;
  DWORD Style;
  DWORD ExStyle;
};
constexpr DWORD kTabStop = WS_VISIBLE | WS_TABSTOP;
constexpr TKindStyle kKindStyles[] = {
    {qm::TControlKind::Tabs, WC_TABCONTROLW, kTabStop | WS_CLIPCHILDREN, 0},
    {qm::TControlKind::Page, kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT},  // ShowPage shows
    {qm::TControlKind::Label, L"STATIC", WS_VISIBLE | SS_NOPREFIX, 0},
    {qm::TControlKind::Combo, WC_COMBOBOXW, kTabStop | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
     0},
    {qm::TControlKind::Button, L"BUTTON", kTabStop | BS_PUSHBUTTON, 0},
    {qm::TControlKind::Group, kPanelClass, WS_VISIBLE, WS_EX_CONTROLPARENT},
    {qm::TControlKind::Memo, L"EDIT", kTabStop | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0},
    {qm::TControlKind::Gauge, kGaugeClass, WS_VISIBLE | WS_BORDER, 0},
    {qm::TControlKind::Panel, kPanelClass, WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT},
    {qm::TControlKind::Check, L"BUTTON", kTabStop | BS_AUTOCHECKBOX, 0},
    {qm::TControlKind::List, WC_LISTVIEWW,
     kTabStop | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
     WS_EX_CLIENTEDGE},
    {qm::TControlKind::Colour, L"BUTTON", WS_VISIBLE | BS_OWNERDRAW, 0},  // not a tab stop
};

const TKindStyle& StyleOf(qm::TControlKind Kind) {
  for (const TKindStyle& Entry : kKindStyles)
    if (Entry.Kind == Kind) return Entry;
  return kKindStyles[0];
}

// What single controls add to their kind's styles.
constexpr std::pair<std::string_view, DWORD> kExtraStyles[] = {
    {"CurrentDirL", SS_PATHELLIPSIS},  // a long path loses its middle, not its end
    {"DirErrorsMemo", WS_VSCROLL},
    {"Memo2", WS_VSCROLL},
    {"Memo1", WS_VSCROLL},
};

DWORD ExtraStyleOf(std::string_view Name) {
  for (const auto& [Control, Style] : kExtraStyles)
    if (Control == Name) return Style;
  return 0;
}

const qm::TControlRow* RowNamed(std::string_view Name) {
  for (const qm::TControlRow& Row : qm::kControls)
    if (Name == Row.Name) return &Row;
  return nullptr;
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
  CreateWindowExW(WS_EX_CONTROLPARENT, kMainClass, L"Quarrymap 2",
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
  HWND Group = Add(Name, ParentName, kPanelClass, Caption, StyleOf(qm::TControlKind::Group).Style,
                   StyleOf(qm::TControlKind::Group).ExStyle, Place96);
  const std::string Frame = std::string(Name) + ".Frame";
  Add(Frame.c_str(), Name, L"BUTTON", Caption, WS_VISIBLE | BS_GROUPBOX, 0,
      R(0, 0, Place96.right, Place96.bottom));
  return Group;
}

// Every control of the window's table, in its order (the tab order), with its kind's class and
// styles.
void TMainWnd::CreateControls() {
  for (const qm::TControlRow& Row : qm::kControls) {
    const RECT Place96 = R(std::max(Row.Left, 0), std::max(Row.Top, 0), std::max(Row.Width, 0),
                           std::max(Row.Height, 0));
    const std::wstring Text = Row.Text ? Wide(Row.Text) : std::wstring();
    switch (Row.Kind) {
      case qm::TControlKind::Diagram:
        CreateDiagram(Row.Name, Row.Parent);
        continue;
      case qm::TControlKind::Spin:
        AddSpin(Row.Name, Row.Parent);
        continue;
      case qm::TControlKind::Group:
        AddGroup(Row.Name, Row.Parent, Text.c_str(), Place96);
        continue;
      default:
        break;
    }
    const TKindStyle& Kind = StyleOf(Row.Kind);
    // Pages lie over their page control, beside it in the same parent, one tab each.
    const char* Parent = Row.Parent;
    if (Row.Kind == qm::TControlKind::Page) {
      HWND Pages = Control(Row.Parent);
      TCITEMW Item{};
      Item.mask = TCIF_TEXT;
      Item.pszText = const_cast<wchar_t*>(Text.c_str());
      SendMessageW(Pages, TCM_INSERTITEMW, static_cast<WPARAM>(TabCtrl_GetItemCount(Pages)),
                   reinterpret_cast<LPARAM>(&Item));
      Parent = RowNamed(Row.Parent)->Parent;
    }
    HWND Wnd = Add(Row.Name, Parent, Kind.Class, Row.Text ? Text.c_str() : nullptr,
                   Kind.Style | ExtraStyleOf(Row.Name), Kind.ExStyle, Place96);
    if (Row.Kind == qm::TControlKind::Combo) SendMessageW(Wnd, CB_SETMINVISIBLE, 8, 0);
    if (Row.Kind == qm::TControlKind::List) AddListColumns(Wnd);
  }
  // As the window opens: nothing to save, no scan running, no skipped directories.
  EnableWindow(Control("SaveScanBtn"), FALSE);
  ShowWindow(Control("SearchGB"), SW_HIDE);
  ShowWindow(Control("DirErrorsGB"), SW_HIDE);
  SetControlText("Memo2", WithCrLf(Wide(qm::EnglishHelpText())));
  SetControlText("Memo1", WithCrLf(Wide(qm::SwedishHelpText())));
  // The pages lie on their page control: drawn above it, though it comes first in tab order.
  // So do the controls of a group on its frame.
  for (const qm::TControlRow& Row : qm::kControls) {
    HWND Below = nullptr;
    if (Row.Kind == qm::TControlKind::Tabs) {
      Below = Control(Row.Name);
      ShowPage(Below, 0);
    }
    if (Row.Kind == qm::TControlKind::Group) Below = Control(std::string(Row.Name) + ".Frame");
    if (Below)
      SetWindowPos(Below, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// The list's columns from the window's table.
void TMainWnd::AddListColumns(HWND List) {
  ListView_SetExtendedListViewStyle(List, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  for (size_t I = 0; I < std::size(qm::kListColumns); ++I) {
    std::wstring Title = Wide(qm::kListColumns[I].Title);
    LVCOLUMNW Column{};
    Column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    Column.pszText = Title.data();
    Column.cx = S(qm::kListColumns[I].Width);
    Column.iSubItem = static_cast<int>(I);
    SendMessageW(List, LVM_INSERTCOLUMNW, I, reinterpret_cast<LPARAM>(&Column));
  }
}

TSpinEdit& TMainWnd::SpinNamed(std::string_view Name) {
  return Name == "ListSpin" ? ListSpin : TreeSpin;
}

// A number box: its edit field under the row's name, its arrows beside it.
void TMainWnd::AddSpin(const char* Name, const char* ParentName) {
  TSpinEdit& Spin = SpinNamed(Name);
  Spin.Create(Control(ParentName), kFirstId + static_cast<int>(names_.size()));
  const std::string Box = Name;
  for (const auto& [Suffix, Wnd] : {std::pair{"", Spin.Edit()}, {".Arrows", Spin.Arrows()}}) {
    controls_.emplace(Box + Suffix, Wnd);
    names_.push_back(Box + Suffix);
  }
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
  for (size_t I = 0; I < std::size(qm::kListColumns); ++I)
    SendMessageW(List, LVM_SETCOLUMNWIDTH, I, S(qm::kListColumns[I].Width));
  for (const qm::TControlRow& Row : qm::kControls)
    if (Row.Kind == qm::TControlKind::Label) FitLabel(Row.Name);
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
  // Every control at its place in the table; below, what follows the window's size.
  for (const qm::TControlRow& Row : qm::kControls) {
    if (Row.Left < 0) continue;  // a page: its page control's area
    const int Left = S(Row.Left);
    const int Top = S(Row.Top);
    const int Width = S(Row.Width);
    const int Height = S(Row.Height);
    switch (Row.Kind) {
      case qm::TControlKind::Label:
        Place(Row.Name, Left, Top, 0, 0);
        FitLabel(Row.Name);
        break;
      case qm::TControlKind::Combo:
        // With room for the drop-down list below the box.
        Place(Row.Name, Left, Top, Width, Height + S(8) * S(16));
        break;
      case qm::TControlKind::Group:
        Place(Row.Name, Left, Top, Width, Height);
        Place((std::string(Row.Name) + ".Frame").c_str(), 0, 0, Width, Height);
        break;
      case qm::TControlKind::Spin:
        SpinNamed(Row.Name).Place(Left, Top, Width, Height);
        break;
      default:
        Place(Row.Name, Left, Top, Width, Height);
        break;
    }
  }

  RECT Client;
  GetClientRect(wnd_, &Client);
  Place("PageControl1", 0, 0, Client.right, Client.bottom);
  RECT Pages{0, 0, Client.right, Client.bottom};
  PageArea(Control("PageControl1"), Pages);
  const int W = Pages.right - Pages.left;
  const int H = Pages.bottom - Pages.top;
  PlacePages("PageControl1", Pages);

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
  Place("ListView", qm::ListViewBounds(PageW, PageH));

  // Treeview page.
  Place("TreeFr", 0, 0, W, H);

  // Help/About page.
  Place("PageControl2", 0, 0, W, H);
  RECT Help{0, 0, W, H};
  PageArea(Control("PageControl2"), Help);
  PlacePages("PageControl2", Help);
  Place("Memo2", 0, 0, Help.right - Help.left, Help.bottom - Help.top);
  Place("Memo1", 0, 0, Help.right - Help.left, Help.bottom - Help.top);
}

// The pages of the page control Tabs in Area, in their holder's pixels.
void TMainWnd::PlacePages(std::string_view Tabs, const RECT& Area) {
  for (const qm::TControlRow& Row : qm::kControls)
    if (Row.Kind == qm::TControlKind::Page && Tabs == Row.Parent)
      Place(Row.Name, Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top);
}

void TMainWnd::ShowPage(HWND Pages, int Index) {
  SendMessageW(Pages, TCM_SETCURSEL, static_cast<WPARAM>(Index), 0);
  int Page = 0;
  for (const qm::TControlRow& Row : qm::kControls)
    if (Row.Kind == qm::TControlKind::Page && Control(Row.Parent) == Pages)
      ShowWindow(Control(Row.Name), Page++ == Index ? SW_SHOW : SW_HIDE);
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

void TMainWnd::CreateDiagram(const char* Name, const char* ParentName) {
  const int Id = kFirstId + static_cast<int>(names_.size());
  qm::win32::TDiagramHost Host;
  Host.Open = [this](const std::string& Path) { RunGuarded(wnd_, [&] { OpenEntryAction(Path); }); };
  Host.Menu = [this](const std::string& Path, POINT At) {
    RunGuarded(wnd_, [&] { ShowEntryMenu(Path, At); });
  };
  // Empty at first: Arrange gives it its size, which lays out its view and buttons.
  treeFr_ =
      qm::win32::CreateDiagramWindow(Control(ParentName), Id, RECT{0, 0, 0, 0}, std::move(Host));
  controls_.emplace(Name, treeFr_);
  names_.emplace_back(Name);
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
  DrawTextW(Item.hDC, WindowText(Item.hwndItem).c_str(), -1, &Rect,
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
  std::vector<std::pair<int, bool>> Items;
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
  const int Chosen = TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, ScreenPos.x, ScreenPos.y,
                                    0, wnd_, nullptr);
  DestroyMenu(Menu);
  for (const qm::TEntryMenuRow& Row : qm::kEntryMenuRows)
    if (Chosen == MenuIdOf(Row.Command)) qm::RunEntryCommand(*this, Row.Command, Path);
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
      if (Info.item.iSubItem < 0 ||
          static_cast<size_t>(Info.item.iSubItem) >= std::size(qm::kListColumns))
        return 0;
      dispText_ = Wide(listRows_.CellText(static_cast<size_t>(Info.item.iItem),
                                          static_cast<size_t>(Info.item.iSubItem)));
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
