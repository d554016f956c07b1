// The Types and Ages pages of the main window: their tables as report list views filled from the
// session's model (front/KindPages.h), the bars painted by custom draw, a chosen row handed to the
// session, and the List page's line of that row with its Show all.
#include "MainWnd.h"

#include "Win32.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ControlText.h"
#include "KindPages.h"
#include "WindowTable.h"

namespace {

constexpr int kBarColumn = static_cast<int>(std::size(qm::kKindColumns)) - 1;

// The window fills or selects the tables' rows itself while it lives: no choice of a person.
class TQuietTables {
 public:
  explicit TQuietTables(bool& Quiet) : Quiet_(Quiet), Was_(Quiet) { Quiet_ = true; }
  ~TQuietTables() { Quiet_ = Was_; }
  TQuietTables(const TQuietTables&) = delete;
  TQuietTables& operator=(const TQuietTables&) = delete;

 private:
  bool& Quiet_;
  bool Was_;
};

}  // namespace

std::optional<qm::TKindTable> TMainWnd::KindTableOf(HWND Wnd) const {
  for (const qm::TKindTableRow& Row : qm::kKindTables)
    if (Wnd != nullptr && Control(Row.Control) == Wnd) return Row.Table;
  return std::nullopt;
}

// The columns of a table from the window's table, its first one titled by the table's row.
void TMainWnd::AddKindColumns(HWND Table, std::string_view Name) {
  ListView_SetExtendedListViewStyle(Table, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  const char* FirstTitle = "";
  for (const qm::TKindTableRow& Row : qm::kKindTables)
    if (Name == Row.Control) FirstTitle = Row.Title;
  for (size_t I = 0; I < std::size(qm::kKindColumns); ++I) {
    const qm::TKindColumn& C = qm::kKindColumns[I];
    std::wstring Title = Wide(C.Title ? C.Title : FirstTitle);
    LVCOLUMNW Column{};
    Column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
    Column.fmt =
        C.Cell == qm::TKindCell::Label || C.Cell == qm::TKindCell::Bar ? LVCFMT_LEFT : LVCFMT_RIGHT;
    Column.pszText = Title.data();
    Column.cx = S(C.Width);
    Column.iSubItem = static_cast<int>(I);
    SendMessageW(Table, LVM_INSERTCOLUMNW, I, reinterpret_cast<LPARAM>(&Column));
  }
}

// The columns' widths in the window's DPI, the bar's what is left of the table's width.
void TMainWnd::FitKindColumns(HWND Table) {
  RECT Client;
  GetClientRect(Table, &Client);
  int Left = Client.right;
  for (int I = 0; I < kBarColumn; ++I) {
    const int Width = S(qm::kKindColumns[static_cast<size_t>(I)].Width);
    if (ListView_GetColumnWidth(Table, I) != Width) ListView_SetColumnWidth(Table, I, Width);
    Left -= Width;
  }
  // Set again only when it changes: each setting repaints the table.
  if (ListView_GetColumnWidth(Table, kBarColumn) != std::max(Left, 0))
    ListView_SetColumnWidth(Table, kBarColumn, std::max(Left, 0));
}

void TMainWnd::FillKindPages() {
  const qm::TKindPages& Pages = Session.KindPages();
  const TQuietTables Quiet(KindTablesQuiet_);
  for (const qm::TKindTableRow& Row : qm::kKindTables) {
    HWND Table = Control(Row.Control);
    SendMessageW(Table, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(Table);
    const std::vector<qm::TKindRow>& Rows = Pages.Rows(Row.Table);
    for (size_t R = 0; R < Rows.size(); ++R) {
      for (int K = 0; K < kBarColumn; ++K) {
        std::wstring Text = Wide(qm::KindCellText(Rows[R], qm::kKindColumns[K].Cell));
        LVITEMW Item{};
        Item.mask = LVIF_TEXT;
        Item.iItem = static_cast<int>(R);
        Item.iSubItem = K;
        Item.pszText = Text.data();
        SendMessageW(Table, K == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, R,
                     reinterpret_cast<LPARAM>(&Item));
      }
    }
    SendMessageW(Table, WM_SETREDRAW, TRUE, 0);
    // Rows enough for a scroll bar leave less room for the bars.
    FitKindColumns(Table);
    InvalidateRect(Table, nullptr, TRUE);
  }
  ShowKindRows();
  const std::pair<const char*, const std::string*> Notes[] = {{"TypesNoteL", &Pages.TypesNote()},
                                                              {"AgesNoteL", &Pages.AgesNote()},
                                                              {"OwnersNoteL", &Pages.OwnersNote()}};
  for (const auto& [Label, Text] : Notes) {
    SetControlText(Label, Wide(*Text));
    FitLabel(Label);
  }
}

void TMainWnd::ShowFilter(const std::string& Text) {
  SetControlText("FilterL", Wide(Text));
  FitFilterLabel();
  ShowWindow(Control("ClearFilterBtn"), Text.empty() ? SW_HIDE : SW_SHOW);
  ShowKindRows();
}

// The line of the chosen row, as wide as its text but short of Show all.
void TMainWnd::FitFilterLabel() {
  RECT Label, Button;
  GetWindowRect(Control("FilterL"), &Label);
  GetWindowRect(Control("ClearFilterBtn"), &Button);
  FitLabel("FilterL", std::max<int>(Button.left - Label.left - S(8), 1));
}

// Each table shows the session's chosen row as its current one, wherever it was chosen; the
// tables without it none.
void TMainWnd::ShowKindRows() {
  const TQuietTables Quiet(KindTablesQuiet_);
  const qm::TEntryFilter& Filter = Session.Filter();
  for (const qm::TKindTableRow& Row : qm::kKindTables) {
    HWND Table = Control(Row.Control);
    const std::optional<size_t> Current =
        Filter.IsAll() ? std::nullopt : Session.KindPages().RowOf(Row.Table, Filter);
    if (!Current) {
      ListView_SetItemState(Table, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
      continue;
    }
    const auto Item = static_cast<int>(*Current);
    ListView_SetItemState(Table, Item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(Table, Item, FALSE);
  }
}

// A table's notifications: a row chosen by a person, Enter or a double click, and the bars.
LRESULT TMainWnd::KindTableNotify(qm::TKindTable Table, const NMHDR& Header) {
  switch (Header.code) {
    case LVN_ITEMCHANGED: {
      const auto& Change = reinterpret_cast<const NMLISTVIEW&>(Header);
      const bool Selected = (Change.uChanged & LVIF_STATE) && (Change.uNewState & LVIS_SELECTED) &&
                            !(Change.uOldState & LVIS_SELECTED);
      if (Selected && !KindTablesQuiet_) Session.ChooseKindRow(Table, Change.iItem);
      return 0;
    }
    case NM_DBLCLK:
      // Goes to the list of the row's files; on no row, nothing.
      if (reinterpret_cast<const NMITEMACTIVATE&>(Header).iItem >= 0) ShowPageNamed("ListTS");
      return 0;
    case NM_CUSTOMDRAW:
      return DrawKindBar(
          Table, const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(Header)));
    default:
      return 0;
  }
}

// The bar column: the list view draws the cell's background (the selection's too), then the bar
// goes on it, Bar of its width less small margins, in the row's colour.
LRESULT TMainWnd::DrawKindBar(qm::TKindTable Table, NMLVCUSTOMDRAW& Draw) {
  switch (Draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      return Draw.iSubItem == kBarColumn ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
    case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM:
      break;
    default:
      return CDRF_DODEFAULT;
  }
  const std::vector<qm::TKindRow>& Rows = Session.KindPages().Rows(Table);
  const size_t Row = Draw.nmcd.dwItemSpec;
  if (Draw.iSubItem != kBarColumn || Row >= Rows.size()) return CDRF_DODEFAULT;
  RECT Cell{LVIR_BOUNDS, kBarColumn, 0, 0};
  SendMessageW(Draw.nmcd.hdr.hwndFrom, LVM_GETSUBITEMRECT, Row, reinterpret_cast<LPARAM>(&Cell));
  const RECT Room{Cell.left + S(2), Cell.top + S(3), Cell.right - S(4), Cell.bottom - S(3)};
  const auto Width = static_cast<int>(Rows[Row].Bar * (Room.right - Room.left) + 0.5);
  if (Width <= 0 || Room.bottom <= Room.top) return CDRF_DODEFAULT;
  const RECT Bar{Room.left, Room.top, Room.left + Width, Room.bottom};
  SetDCBrushColor(Draw.nmcd.hdc, Rows[Row].Color);
  FillRect(Draw.nmcd.hdc, &Bar, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  return CDRF_DODEFAULT;
}
