// The Types and Ages pages of the Win32 window on the shared case (tests/support/KindCases.h): the
// tables' rows as a reader gets them, their bars as painted, a row chosen with the mouse or the
// keys filtering the List page and marking the diagram, and Show all undoing it.
#include "WindowFixture.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ControlText.h"
#include "DiagramWnd.h"
#include "KindCases.h"
#include "KindPages.h"
#include "WindowTable.h"

namespace {

constexpr int kBarColumn = static_cast<int>(std::size(qm::kKindColumns)) - 1;

// Every row of a table but its bar, as the case writes them.
std::vector<qm::test::TKindCaseRow> TableRows(HWND Table) {
  std::vector<qm::test::TKindCaseRow> Rows;
  const int Count = ListView_GetItemCount(Table);
  for (int Row = 0; Row < Count; ++Row) {
    qm::test::TKindCaseRow Cells;
    for (int Column = 0; Column < kBarColumn; ++Column)
      Cells.push_back(Narrow(CellText(Table, Row, Column)));
    Rows.push_back(Cells);
  }
  return Rows;
}

int SelectedRow(HWND List) {
  return ListView_GetNextItem(List, -1, LVNI_SELECTED);
}

RECT RowRect(HWND List, int Row) {
  RECT R{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(List, LVM_GETITEMRECT, static_cast<WPARAM>(Row), reinterpret_cast<LPARAM>(&R));
  return R;
}

LPARAM RowPoint(HWND List, int Row) {
  const RECT R = RowRect(List, Row);
  return MAKELPARAM(R.left + 20, (R.top + R.bottom) / 2);
}

int ColumnFormat(HWND List, int Column) {
  LVCOLUMNW Col{};
  Col.mask = LVCF_FMT;
  SendMessageW(List, LVM_GETCOLUMNW, static_cast<WPARAM>(Column), reinterpret_cast<LPARAM>(&Col));
  return Col.fmt & LVCFMT_JUSTIFYMASK;
}

}  // namespace

class KindPagesWinTest : public Win32WindowTest {
 protected:
  // The window showing the shared case, its ages counted back from the case's moment.
  TMainWnd& OpenOnTheCase() {
    qm::test::UseUtc();
    TMainWnd& F = Open();
    F.Session.Clock = [] { return qm::test::kKindCaseNow; };
    F.Session.Files = qm::test::KindCaseResult();
    F.Session.ShowFiles();
    Pump();
    return F;
  }
  void ShowPage(int Index) {
    SendMessageW(C("PageControl1"), TCM_SETCURFOCUS, static_cast<WPARAM>(Index), 0);
    Pump();
  }
  // A click on a row of a table, or a double click.
  static void ClickRow(HWND Table, int Row, bool Double = false) {
    const LPARAM At = RowPoint(Table, Row);
    PostMessageW(Table, WM_LBUTTONDOWN, MK_LBUTTON, At);
    PostMessageW(Table, WM_LBUTTONUP, 0, At);
    if (Double) {
      PostMessageW(Table, WM_LBUTTONDBLCLK, MK_LBUTTON, At);
      PostMessageW(Table, WM_LBUTTONUP, 0, At);
    }
    Pump();
  }
  // The names of the List page's rows.
  std::vector<std::string> ListNames() const {
    std::vector<std::string> Names;
    for (const auto& [Name, Size] : ListRows()) Names.push_back(Narrow(Name));
    return Names;
  }
  // The row each table shows as chosen, -1 for none, in the order of kKindTables.
  std::vector<int> Chosen() const {
    std::vector<int> Rows;
    for (const qm::TKindTableRow& Row : qm::kKindTables)
      Rows.push_back(SelectedRow(C(Row.Control)));
    return Rows;
  }
  // The diagram's marks: for each of its blocks, its path and mark.
  std::vector<std::pair<std::string, std::optional<TColor>>> Marks() const {
    HWND Diagram = C("TreeFr");
    const std::vector<TTreeItem>& Items = qm::win32::DiagramModel(Diagram).Items;
    const std::vector<std::optional<TColor>>& Marks = qm::win32::DiagramMarks(Diagram);
    std::vector<std::pair<std::string, std::optional<TColor>>> Blocks;
    for (size_t K = 0; K < Items.size(); ++K)
      Blocks.emplace_back(Items[K].Path, K < Marks.size() ? Marks[K] : std::nullopt);
    return Blocks;
  }
  // The blocks of the diagram, marked with Color where their path is one of Marked.
  std::vector<std::pair<std::string, std::optional<TColor>>> MarksOf(
      const std::vector<std::string>& Marked, TColor Color) const {
    std::vector<std::pair<std::string, std::optional<TColor>>> Blocks = Marks();
    for (auto& [Path, Mark] : Blocks)
      Mark = std::find(Marked.begin(), Marked.end(), Path) != Marked.end()
                 ? std::optional<TColor>(Color)
                 : std::nullopt;
    return Blocks;
  }
};

TEST_F(KindPagesWinTest, TablesShowTheSessionsRowsWithTheirColumnsAndNotes) {
  TMainWnd& F = OpenOnTheCase();
  for (const qm::TKindTableRow& Row : qm::kKindTables) {
    SCOPED_TRACE(Row.Control);
    HWND Table = C(Row.Control);
    EXPECT_EQ(TableRows(Table), qm::test::KindCaseRows(Row.Table));
    EXPECT_EQ(SelectedRow(Table), -1) << "no row chosen yet";
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(Table) & LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(GetWindowLongPtrW(Table, GWL_STYLE) & LVS_SINGLESEL);
    HWND Header = ListView_GetHeader(Table);
    ASSERT_EQ(Header_GetItemCount(Header), static_cast<int>(std::size(qm::kKindColumns)));
    for (int K = 0; K < Header_GetItemCount(Header); ++K) {
      const qm::TKindColumn& Want = qm::kKindColumns[static_cast<size_t>(K)];
      EXPECT_EQ(ColumnTitle(Table, K), W(Want.Title ? Want.Title : Row.Title)) << K;
      const bool Number = Want.Cell == qm::TKindCell::Size || Want.Cell == qm::TKindCell::Files ||
                          Want.Cell == qm::TKindCell::Share;
      EXPECT_EQ(ColumnFormat(Table, K), Number ? LVCFMT_RIGHT : LVCFMT_LEFT) << K;
      if (Want.Width > 0) {
        EXPECT_EQ(ListView_GetColumnWidth(Table, K), Want.Width) << K;
      }
    }
  }
  const qm::TKindPages& Pages = F.Session.KindPages();
  for (const auto& [Label, Note] : {std::pair{"TypesNoteL", &Pages.TypesNote()},
                                    {"AgesNoteL", &Pages.AgesNote()},
                                    {"OwnersNoteL", &Pages.OwnersNote()}}) {
    SCOPED_TRACE(Label);
    EXPECT_FALSE(Note->empty());
    EXPECT_EQ(Text(C(Label)), W(*Note));
    RECT R;
    GetWindowRect(C(Label), &R);
    EXPECT_GE(R.right - R.left, TextExtent(C(Label)).cx) << "not cut off";
  }
  EXPECT_EQ(Text(C("FilterL")), L"");
  EXPECT_FALSE(GetWindowLongPtrW(C("ClearFilterBtn"), GWL_STYLE) & WS_VISIBLE);

  // The List page's Modified column: the local time of a file whose time is known.
  HWND List = C("ListView");
  EXPECT_EQ(ColumnTitle(List, 2), L"Modified");
  const std::vector<std::string> Names = ListNames();
  for (size_t K = 0; K < Names.size(); ++K) {
    const std::wstring Modified = CellText(List, static_cast<int>(K), 2);
    if (Names[K] == "/k/README") {
      EXPECT_EQ(Modified, L"") << "not known";
    } else if (Names[K] == "/k/notes.txt") {
      EXPECT_EQ(Modified, L"2025-12-31 23:00") << "local time, here UTC";
    }
  }
}

// The bar of each row: its share of the largest row's, in the row's colour, after the columns
// of text.
TEST_F(KindPagesWinTest, BarsArePaintedInTheRowsColourAsLongAsTheirShare) {
  TMainWnd& F = OpenOnTheCase();
  ShowPage(3);
  HWND Table = C("CategoriesLV");
  ASSERT_TRUE(IsWindowVisible(Table));
  const std::vector<qm::TKindRow>& Rows = F.Session.KindPages().Rows(qm::TKindTable::Categories);
  ASSERT_GE(Rows.size(), 6u);
  ASSERT_EQ(Rows[0].Bar, 1.0);   // Video
  ASSERT_EQ(Rows[1].Bar, 0.25);  // Programs and libraries
  ASSERT_EQ(Rows[5].Bar, 0.0);   // Archives
  InvalidateRect(Table, nullptr, TRUE);
  UpdateWindow(Table);
  RECT Cell{LVIR_BOUNDS, kBarColumn, 0, 0};
  SendMessageW(Table, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&Cell));
  ASSERT_GT(Cell.right - Cell.left, 100) << "the bars take what is left of the width";
  const auto At = [&](int Row, double Share) {
    const RECT R = RowRect(Table, Row);
    HDC Dc = GetDC(Table);
    const COLORREF Pixel =
        GetPixel(Dc, Cell.left + 2 + static_cast<int>(Share * (Cell.right - Cell.left - 6)),
                 (R.top + R.bottom) / 2);
    ReleaseDC(Table, Dc);
    return static_cast<TColor>(Pixel);
  };
  EXPECT_EQ(At(0, 0.05), Rows[0].Color);
  EXPECT_EQ(At(0, 0.95), Rows[0].Color);
  EXPECT_EQ(At(1, 0.2), Rows[1].Color);
  EXPECT_NE(At(1, 0.5), Rows[1].Color);
  EXPECT_NE(At(5, 0.05), Rows[5].Color) << "no bar for no space";
  EXPECT_EQ(At(1, 0.5), At(5, 0.05)) << "the table's own background";
}

TEST_F(KindPagesWinTest, AChosenRowFiltersTheListAndMarksTheDiagramUntilShowAll) {
  TMainWnd& F = OpenOnTheCase();
  const std::vector<std::string> All = ListNames();
  ASSERT_EQ(All.size(), F.Session.Files.Entries.size());
  ASSERT_FALSE(Marks().empty());
  EXPECT_EQ(Marks(), MarksOf({}, 0)) << "nothing marked";

  // A click on .mp4 in the types: only its files, and its blocks in the colour of videos.
  ShowPage(3);
  ClickRow(C("TypesLV"), 0);
  EXPECT_EQ(Text(C("FilterL")), L"Only files of type .mp4");
  EXPECT_EQ(Chosen(), (std::vector<int>{-1, 0, -1, -1, -1}));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"/k/media/movie.MP4", "/k/media/clip.mp4"}));
  EXPECT_EQ(Marks(), MarksOf({"/k/media/movie.MP4", "/k/media/clip.mp4"},
                             qm::CategoryColor(qm::TFileCategory::Video)));
  // Enter on it goes to the List page, where the line names the choice beside Show all.
  Key(C("TypesLV"), VK_RETURN);
  EXPECT_EQ(SendMessageW(C("PageControl1"), TCM_GETCURSEL, 0, 0), 1);
  ASSERT_TRUE(IsWindowVisible(C("ListTS")));
  EXPECT_TRUE(IsWindowVisible(C("FilterL")));
  EXPECT_TRUE(IsWindowVisible(C("ClearFilterBtn")));
  RECT Line, Button;
  GetWindowRect(C("FilterL"), &Line);
  GetWindowRect(C("ClearFilterBtn"), &Button);
  EXPECT_GE(Line.right - Line.left, TextExtent(C("FilterL")).cx) << "not cut off";
  EXPECT_LT(Line.right, Button.left);

  // The keys in the years: Home chooses 2026, Down 2025; the types show no row then.
  ShowPage(4);
  FocusOn(C("YearsLV"));
  Key(C("YearsLV"), VK_HOME);
  EXPECT_EQ(Text(C("FilterL")), L"Only files modified in 2026");
  Key(C("YearsLV"), VK_DOWN);
  EXPECT_EQ(Text(C("FilterL")), L"Only files modified in 2025");
  EXPECT_EQ(Chosen(), (std::vector<int>{-1, -1, -1, 1, -1}));
  EXPECT_EQ(ListNames(), std::vector<std::string>{"/k/notes.txt"});
  EXPECT_EQ(Marks(), MarksOf({"/k/notes.txt"}, qm::kTimeColor));

  // A double click on a month: its files, on the List page.
  ClickRow(C("MonthsLV"), 1, true);
  EXPECT_EQ(Text(C("FilterL")), L"Only files modified in 2026-11");
  EXPECT_EQ(SendMessageW(C("PageControl1"), TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(ListNames(), std::vector<std::string>{"/k/media/movie.MP4"});
  EXPECT_EQ(Chosen(), (std::vector<int>{-1, -1, 1, -1, -1}));

  // Show all: the whole list again, no line, no button, no row chosen, nothing marked.
  Click(C("ClearFilterBtn"));
  EXPECT_EQ(ListNames(), All);
  EXPECT_EQ(Text(C("FilterL")), L"");
  EXPECT_FALSE(IsWindowVisible(C("ClearFilterBtn")));
  EXPECT_EQ(Chosen(), (std::vector<int>{-1, -1, -1, -1, -1}));
  EXPECT_EQ(Marks(), MarksOf({}, 0));
  EXPECT_TRUE(ErrorBoxes.empty());
}
