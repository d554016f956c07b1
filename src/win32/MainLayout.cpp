// The main window's layout: its controls created from the window's table with each kind's class
// and styles, placed in the window's DPI (the anchored ones by front/PageLayout.h), the fonts,
// the labels sized to their text, and the pages of the page controls.
#include "MainWnd.h"

#include "Win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ControlText.h"
#include "Controls.h"
#include "Dialogs.h"
#include "HelpTexts.h"
#include "HistoryChartWnd.h"
#include "PageLayout.h"
#include "WindowTable.h"

namespace {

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
    {qm::TControlKind::Table, WC_LISTVIEWW,
     kTabStop | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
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

}  // namespace

int TMainWnd::S(int Pixels96) const {
  return MulDiv(Pixels96, static_cast<int>(Dpi_), 96);
}

HWND TMainWnd::Add(const char* Name, const char* ParentName, const wchar_t* Class,
                   const wchar_t* Text, DWORD Style, DWORD ExStyle, RECT Place96) {
  HWND Parent = ParentName ? Control(ParentName) : Wnd_;
  const int Id = kFirstId + static_cast<int>(Names_.size());
  HWND Wnd = CreateWindowExW(ExStyle, Class, Text, WS_CHILD | WS_CLIPSIBLINGS | Style,
                             S(Place96.left), S(Place96.top), S(Place96.right), S(Place96.bottom),
                             Parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                             GetModuleHandleW(nullptr), nullptr);
  Controls_.emplace(Name, Wnd);
  Names_.emplace_back(Name);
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
      case qm::TControlKind::Chart:
        CreateHistoryChart(Row.Name, Row.Parent);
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
    if (Row.Kind == qm::TControlKind::Table) AddKindColumns(Wnd, Row.Name);
  }
  // As the window opens: nothing to save, no scan running, no skipped directories.
  EnableWindow(Control("SaveScanBtn"), FALSE);
  EnableWindow(Control("CompareBtn"), FALSE);
  EnableWindow(Control("ShowChangesCB"), FALSE);
  ShowWindow(Control("SearchGB"), SW_HIDE);
  ShowWindow(Control("DirErrorsGB"), SW_HIDE);
  ShowWindow(Control("ClearFilterBtn"), SW_HIDE);  // shown while a row of Types or Ages is chosen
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
  SetListColumns(List);
}

void TMainWnd::SetListColumns(HWND List) {
  const std::span<const qm::TListColumn> Columns = ListRows_.Columns();
  for (size_t I = 0; I < ListColumns_.size(); ++I) SendMessageW(List, LVM_DELETECOLUMN, 0, 0);
  for (size_t I = 0; I < Columns.size(); ++I) {
    std::wstring Title = Wide(Columns[I].Title);
    LVCOLUMNW Column{};
    Column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    Column.pszText = Title.data();
    Column.cx = S(Columns[I].Width);
    Column.iSubItem = static_cast<int>(I);
    SendMessageW(List, LVM_INSERTCOLUMNW, I, reinterpret_cast<LPARAM>(&Column));
  }
  ListColumns_ = Columns;
}

TSpinEdit& TMainWnd::SpinNamed(std::string_view Name) {
  return Name == "ListSpin" ? ListSpin : TreeSpin;
}

// A number box: its edit field under the row's name, its arrows beside it.
void TMainWnd::AddSpin(const char* Name, const char* ParentName) {
  TSpinEdit& Spin = SpinNamed(Name);
  Spin.Create(Control(ParentName), kFirstId + static_cast<int>(Names_.size()));
  const std::string Box = Name;
  for (const auto& [Suffix, Wnd] : {std::pair{"", Spin.Edit()}, {".Arrows", Spin.Arrows()}}) {
    Controls_.emplace(Box + Suffix, Wnd);
    Names_.push_back(Box + Suffix);
  }
}

void TMainWnd::CreateFonts() {
  if (Font_) DeleteObject(Font_);
  if (HelpFont_) DeleteObject(HelpFont_);
  // The system's dialog font in the size the layout was made for (11 pixels at 96 DPI): the
  // layout's own font is no longer shipped with Windows.
  NONCLIENTMETRICSW Metrics{};
  Metrics.cbSize = sizeof(Metrics);
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0, Dpi_);
  LOGFONTW Font = Metrics.lfMessageFont;
  Font.lfHeight = -S(11);
  Font.lfWidth = 0;
  Font_ = CreateFontIndirectW(&Font);
  LOGFONTW Help{};
  Help.lfHeight = -S(16);
  Help.lfCharSet = ANSI_CHARSET;
  Help.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  Help.lfQuality = DEFAULT_QUALITY;
  wcscpy_s(Help.lfFaceName, L"Courier New");
  HelpFont_ = CreateFontIndirectW(&Help);
}

void TMainWnd::ApplyFonts() {
  for (const auto& [Name, Wnd] : Controls_) {
    const bool Help = Name == "Memo1" || Name == "Memo2";
    SendMessageW(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(Help ? HelpFont_ : Font_), TRUE);
  }
  // The selection field keeps the layout's height whatever the font.
  SendMessageW(Control("DirectoryCB"), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), S(21) - 6);
  HWND List = Control("ListView");
  const std::span<const qm::TListColumn> Columns = ListRows_.Columns();
  for (size_t I = 0; I < Columns.size(); ++I)
    SendMessageW(List, LVM_SETCOLUMNWIDTH, I, S(Columns[I].Width));
  for (const qm::TControlRow& Row : qm::kControls)
    if (Row.Kind == qm::TControlKind::Label) FitLabel(Row.Name);
}

void TMainWnd::FitLabel(const char* Name, int MaxWidth) {
  HWND Label = Control(Name);
  const std::wstring Text = WindowText(Label);
  HDC Dc = GetDC(Label);
  HGDIOBJ Old = SelectObject(Dc, Font_);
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
  return MulDiv(Pixels, 96, static_cast<int>(Dpi_));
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
  GetClientRect(Wnd_, &Client);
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

  FitFilterLabel();

  // Treeview page.
  Place("TreeFr", 0, 0, W, H);

  // Types and Ages pages.
  for (const qm::TKindTableRow& Row : qm::kKindTables) {
    Place(Row.Control, qm::KindTableBounds(Row.Table, PageW, PageH));
    FitKindColumns(Control(Row.Control));
  }
  Place("OwnersNoteL", S(RowNamed("OwnersNoteL")->Left), S(qm::OwnersNoteTop(PageH)), 0, 0);
  FitLabel("OwnersNoteL");

  // History page.
  Place("HistoryFr", qm::HistoryChartBounds(PageW, PageH));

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

void TMainWnd::ShowPageNamed(std::string_view Page) {
  int Index = 0;
  for (const qm::TControlRow& Row : qm::kControls) {
    if (Row.Kind != qm::TControlKind::Page || std::string_view(Row.Parent) != "PageControl1")
      continue;
    if (Page == Row.Name) ShowPage(Control("PageControl1"), Index);
    ++Index;
  }
}

void TMainWnd::ShowPage(HWND Pages, int Index) {
  SendMessageW(Pages, TCM_SETCURSEL, static_cast<WPARAM>(Index), 0);
  int Page = 0;
  for (const qm::TControlRow& Row : qm::kControls) {
    if (Row.Kind != qm::TControlKind::Page || Control(Row.Parent) != Pages) continue;
    const bool Shown = Page++ == Index;
    ShowWindow(Control(Row.Name), Shown ? SW_SHOW : SW_HIDE);
    // Read when the page is shown: the history may have grown since it was last drawn.
    if (Shown && std::string_view(Row.Name) == "HistoryTS")
      RunGuarded(Wnd_, [this] { qm::win32::ReloadHistoryChart(HistoryFr_); });
  }
}
