// Comparison in the Win32 window, driven by messages: Compare... with its menu and the file
// picker answered, "Show changes", a gone entry's menu. The list shows the lines the command
// line prints for the same two saved scans.
#include "WindowFixture.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ComparisonCases.h"
#include "ControlText.h"
#include "Dialogs.h"
#include "HistoryChartWnd.h"
#include "ScanFile.h"
#include "ScanHistory.h"
#include "WindowTable.h"
#include "win/WinTempTree.h"

// Adds a scratch tree to the window fixture and turns both sides of a check into the same form:
// Rows and Titles read the live list, RowsOf and TitlesOf build what is expected, all as wide
// strings that compare directly.
class CompareWinTest : public Win32WindowTest {
 protected:
  WinTempTree Tree;

  // Makes the tree's "top" hold exactly Files; returns it as the window shows it.
  template <size_t N>
  std::string Shape(const qm::test::TTreeFile (&Files)[N]) {
    // Clearing "top" first makes files absent from the new shape really gone, which the
    // comparisons rely on. Saved scans lie beside "top" and survive. Names in Files have to start
    // with "top/", or the next call would leave them behind.
    std::filesystem::remove_all(W(Tree.Root() + "top"));
    for (const qm::test::TTreeFile& F : Files) {
      std::string Rel = F.Rel;
      std::replace(Rel.begin(), Rel.end(), '/', '\\');
      // Tree.File creates no directories, so the parents come first.
      std::filesystem::create_directories(
          std::filesystem::path(W(Tree.Root() + Rel)).parent_path());
      Tree.File(Rel, F.Length);
    }
    return Tree.Root() + "top\\";
  }
  // Every row of the list, its cells joined by tabs.
  std::vector<std::wstring> Rows() const {
    HWND List = Window().Control("ListView");
    // Counted anew on each call, since the list changes its columns between plain and compared
    // results.
    const int Columns = Header_GetItemCount(ListView_GetHeader(List));
    std::vector<std::wstring> Out;
    for (int Row = 0; Row < ListView_GetItemCount(List); ++Row) {
      std::wstring Line;
      for (int Column = 0; Column < Columns; ++Column) {
        wchar_t Buffer[1024] = {};
        // At most 1023 characters of a cell are read, the last place being for the terminator.
        ListView_GetItemText(List, Row, Column, Buffer, 1024);
        Line += (Column ? L"\t" : L"") + std::wstring(Buffer);
      }
      Out.push_back(Line);
    }
    return Out;
  }
  // The list's column titles.
  std::vector<std::wstring> Titles() const {
    HWND List = Window().Control("ListView");
    std::vector<std::wstring> Out;
    for (int Column = 0; Column < Header_GetItemCount(ListView_GetHeader(List)); ++Column)
      Out.push_back(ColumnTitle(List, Column));
    return Out;
  }
  template <size_t N>
  static std::vector<std::wstring> TitlesOf(const qm::TListColumn (&Columns)[N]) {
    std::vector<std::wstring> Out;
    for (const qm::TListColumn& C : Columns) Out.push_back(W(C.Title));
    return Out;
  }
  static std::vector<std::wstring> RowsOf(const std::vector<std::string>& Lines) {
    std::vector<std::wstring> Out;
    for (const std::string& L : Lines) {
      // The four cells are joined as in Rows, giving one string with three tabs; a list with
      // another number of columns could not match.
      const std::array<std::string, 4> R = qm::test::RowOfCompareLine(L);
      Out.push_back(W(R[0] + "\t" + R[1] + "\t" + R[2] + "\t" + R[3]));
    }
    return Out;
  }
  // Hides the base's accessor, which is not const, so that Rows and Titles can be const.
  TMainWnd& Window() const { return const_cast<CompareWinTest*>(this)->Win32WindowTest::Window(); }
};

TEST_F(CompareWinTest, CompareShowsWhatTheCommandLinePrintsAndGoneRowsOfferOnlyTheirPath) {
  const std::string Root = Shape(qm::test::kTreeBefore);
  TMainWnd& F = Open();
  EXPECT_FALSE(IsWindowEnabled(C("CompareBtn")));
  Scan(Root);
  std::string Answer = Tree.Root() + "before.json.gz";
  // The hook holds Answer by reference, so assigning Answer later changes the file picked by the
  // next save.
  SetFileDialogHook([&](TFileDialogKind) { return Answer; });
  Click(C("SaveScanBtn"));
  const std::string Before = Answer;
  Shape(qm::test::kTreeAfter);
  Scan(Root);
  Answer = Tree.Root() + "after.json";
  Click(C("SaveScanBtn"));
  // The plain rows of the second scan, kept as the measure for clearing "Show changes" and for the
  // new scan at the end.
  const std::vector<std::wstring> Plain = Rows();
  ASSERT_TRUE(IsWindowEnabled(C("CompareBtn")));

  std::vector<TFileDialogKind> Asked;
  SetFileDialogHook([&](TFileDialogKind Kind) {
    Asked.push_back(Kind);
    return Before;
  });
  F.ChooseCompareSource = [] { return qm::TCompareSource::SavedScan; };
  Click(C("CompareBtn"));
  ASSERT_EQ(Asked, std::vector<TFileDialogKind>{TFileDialogKind::CompareScan});
  EXPECT_TRUE(ErrorBoxes.empty());
  EXPECT_EQ(Button_GetCheck(C("ShowChangesCB")), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(C("DupecheckCB")));

  // The expected lines are worked out from the two saved files, not taken from the window, so the
  // list is checked against a separate call of CompareScans.
  const qm::TSavedScan Old = qm::ReadScanFile(Before);
  const std::vector<std::string> Lines = qm::test::CompareLines(
      qm::CompareScans(Old.Result, qm::ReadScanFile(Tree.Root() + "after.json").Result), 1000);
  // Keeps the row check from passing on an empty or nearly empty comparison.
  ASSERT_GE(Lines.size(), 6u);
  EXPECT_EQ(Titles(), TitlesOf(qm::kChangeListColumns));
  EXPECT_EQ(Rows(), RowsOf(Lines));
  const std::wstring Caption = Text(F.Handle());
  EXPECT_EQ(Caption, W("Quarrymap 2 - " + Root + " (compared with " +
                       qm::LocalTimeText(Old.Timestamp).substr(0, 10) + ")"));
  EXPECT_NE(Text(C("FsInfoMemo")).find(W("\r\nCompared with: " + Before + ", made on ")),
            std::wstring::npos);

  // A gone entry: only its path may be copied.
  const std::string Gone = Root + "d\\gone.bin";
  // Enabled must be true for kCopyPathItem and false for the other items returned.
  for (const auto& [Id, Enabled] : F.EntryMenuItems(Gone))
    EXPECT_EQ(Enabled, Id == TMainWnd::kCopyPathItem) << Id;

  // "Show changes" cleared and checked again.
  Click(C("ShowChangesCB"));
  EXPECT_EQ(Button_GetCheck(C("ShowChangesCB")), BST_UNCHECKED);
  EXPECT_EQ(Titles(), TitlesOf(qm::kListColumns));
  EXPECT_EQ(Rows(), Plain);
  Click(C("ShowChangesCB"));
  EXPECT_EQ(Titles(), TitlesOf(qm::kChangeListColumns));
  EXPECT_EQ(Rows(), RowsOf(Lines));

  // A new scan: a plain result.
  Scan(Root);
  EXPECT_FALSE(IsWindowEnabled(C("ShowChangesCB")));
  EXPECT_EQ(Rows(), Plain);
}

// With "Keep a history of scans" ticked, each scan lands in the history; the History page charts
// them and two clicks compare them.
TEST_F(CompareWinTest, ScansKeptInTheHistoryAreChartedAndComparedByClicks) {
  const std::string Root = Shape(qm::test::kTreeBefore);
  TMainWnd& F = Open();
  // TCM_SETCURFOCUS makes the tab control notify its parent of the change, as a click on the tab
  // does; TCM_SETCURSEL would select the tab without that notice.
  SendMessageW(C("PageControl1"), TCM_SETCURFOCUS, 6, 0);
  Pump();
  // Ticked before the first scan, as both scans have to be kept.
  Click(C("KeepHistoryCB"));
  ASSERT_EQ(Stored("KeepHistory"), std::optional<DWORD>(1));
  Scan(Root);
  Shape(qm::test::kTreeAfter);
  Scan(Root);
  EXPECT_TRUE(ErrorBoxes.empty());
  const std::vector<qm::THistoryScan> Kept = qm::ListHistory(qm::HistoryRoot(), Root);
  ASSERT_EQ(Kept.size(), 2u);

  SendMessageW(C("PageControl1"), TCM_SETCURFOCUS, 5, 0);
  Pump();
  ASSERT_TRUE(IsWindowVisible(C("HistoryFr")));
  const qm::THistoryChart* Chart = qm::win32::HistoryChartOf(C("HistoryFr"));
  ASSERT_NE(Chart, nullptr);
  ASSERT_EQ(Chart->Points().size(), 2u);
  EXPECT_EQ(Text(C("HistoryTitleL")), W("Used space of " + Root + " over time"));
  for (const size_t Index : {size_t{0}, size_t{1}}) {
    // The chart is fetched again for the second click, not held across the first, whose handling
    // may rebuild it. The click lands on the point's own coordinates.
    const qm::THistoryPoint& P = qm::win32::HistoryChartOf(C("HistoryFr"))->Points()[Index];
    SendMessageW(C("HistoryFr"), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.X, P.Y));
    Pump();
  }
  EXPECT_TRUE(ErrorBoxes.empty());
  ASSERT_NE(F.Session.Comparison(), nullptr);
  // The first kept scan is the side compared against, so the expected rows run from Kept[0] to
  // Kept[1].
  EXPECT_EQ(F.Session.Comparison()->Side().Name, Kept[0].FileName);
  EXPECT_EQ(Rows(), RowsOf(qm::test::CompareLines(
                        qm::CompareScans(qm::ReadScanFile(Kept[0].FileName).Result,
                                         qm::ReadScanFile(Kept[1].FileName).Result),
                        1000)));
  // The history is reached through HistoryRoot(), not through Tree, so it is removed here
  // explicitly.
  std::filesystem::remove_all(W(qm::HistoryFolder(qm::HistoryRoot(), Root)));
}
