// The Types and Ages pages of the Qt window, driven as a person would: the tables show the
// shared case's rows, a row chosen by click or key narrows the List page and marks the diagram,
// and "Show all" brings everything back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KindCases.h"
#include "ListModel.h"
#include "PathText.h"
#include "ScanFixture.h"
#include "TreeFrU.h"

// Drives the Types and Ages pages and compares what they show with rows known beforehand. Two
// tests put a ready-made result and a fixed clock into the session; the third scans a tree on disk
// and takes its expected rows from the command line program's output. The helpers reduce table
// rows and list names to plain strings, so whole vectors are compared, order included. A chosen
// row, the filter text, the list and the diagram's marks change together, which is why the middle
// test checks them side by side. The helpers that use Window are called only once the window is
// open.
class KindWindowTest : public ScanTest {
 protected:
  TMainF& OpenWithCase() {
    qm::test::UseUtc();
    TMainF& F = Open();
    // Clock and entries are in place before ShowFiles brings them to the pages. The expected texts
    // name fixed dates, so the present time has to be fixed as well.
    F.Session.Clock = [] { return qm::test::kKindCaseNow; };
    F.Session.Files = qm::test::KindCaseResult();
    F.Session.ShowFiles();
    return F;
  }
  void ShowPage(QWidget* Page) {
    QTabBar* Tabs = Window->PageControl1->tabBar();
    // Clicks the middle of the tab, so the page changes the way it does for a person. Page must be
    // a page of PageControl1, since indexOf gives -1 for anything else.
    QTest::mouseClick(Tabs, Qt::LeftButton, {},
                      Tabs->tabRect(Window->PageControl1->indexOf(Page)).center());
  }
  QTreeWidget* Table(const char* Name) const {
    // Searches the whole window by object name and gives null when no table has that name.
    return Window->findChild<QTreeWidget*>(QString::fromLatin1(Name));
  }
  static std::vector<qm::test::TKindCaseRow> RowsOf(const QTreeWidget* T) {
    std::vector<qm::test::TKindCaseRow> Rows;
    for (int R = 0; R < T->topLevelItemCount(); ++R) {
      qm::test::TKindCaseRow Cells;
      // The cells are taken in column order, name first, which is how the expected rows hold them.
      for (int C = 0; C < 4; ++C) Cells.push_back(BytesFromText(T->topLevelItem(R)->text(C)));
      Rows.push_back(Cells);
    }
    return Rows;
  }
  std::vector<std::string> ListNames() const {
    std::vector<std::string> Names;
    for (const auto& [Name, Size] : ListRows()) Names.push_back(BytesFromText(Name));
    return Names;
  }
};

TEST_F(KindWindowTest, TheTablesShowTheRowsOfTheCase) {
  TMainF& F = OpenWithCase();
  for (const qm::TKindTableRow& Row : qm::kKindTables) {
    SCOPED_TRACE(Row.Control);
    QTreeWidget* T = Table(Row.Control);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->headerItem()->text(0), QString::fromUtf8(Row.Title));
    EXPECT_EQ(T->headerItem()->text(1), QStringLiteral("Size"));
    EXPECT_EQ(RowsOf(T), qm::test::KindCaseRows(Row.Table));
    EXPECT_EQ(T->currentItem(), nullptr);
  }
  EXPECT_EQ(BytesFromText(F.TypesNoteL->text()), F.Session.KindPages().TypesNote());
  EXPECT_EQ(BytesFromText(F.AgesNoteL->text()), F.Session.KindPages().AgesNote());
  EXPECT_EQ(F.OwnersNoteL->text(), QStringLiteral("Owners"));
  EXPECT_FALSE(F.ClearFilterBtn->isVisible());
  EXPECT_EQ(F.FilterL->text(), QString());
  const QAbstractItemModel* List = F.ListView->model();
  EXPECT_EQ(List->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Modified"));
  for (int R = 0; R < List->rowCount(); ++R) {
    const std::string Name = BytesFromText(List->index(R, 0).data().toString());
    // Two checks in one: the Modified cell must be empty for /k/README and filled for every other
    // row.
    EXPECT_EQ(List->index(R, 2).data().toString().isEmpty(), Name == "/k/README") << Name;
  }
  EXPECT_EQ(List->index(0, 2).data().toString(), QStringLiteral("2026-11-03 00:00")) << "/k/";
}

TEST_F(KindWindowTest, ARowChosenByClickOrKeyFiltersTheListUntilShowAll) {
  TMainF& F = OpenWithCase();
  ShowPage(F.TypesTS);
  QTreeWidget* Types = Table("TypesLV");
  // visualItemRect counts from the viewport, so the click has to go to the viewport and not to the
  // table around it.
  QTest::mouseClick(Types->viewport(), Qt::LeftButton, {},
                    Types->visualItemRect(Types->topLevelItem(0)).center());
  EXPECT_EQ(F.FilterL->text(), QStringLiteral("Only files of type .mp4"));
  // The Types page is in front, so plain isVisible would be false here; isVisibleTo asks whether
  // the button would show once the List page does.
  EXPECT_TRUE(F.ClearFilterBtn->isVisibleTo(F.ListTS));
  // Upper and lower case count as one type: movie.MP4 is listed under .mp4.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"/k/media/movie.MP4", "/k/media/clip.mp4"}));
  // Marked in the diagram: the two files, in the colour of their category.
  int Marked = 0;
  for (size_t K = 0; K < F.TreeFr->TreeItems.size(); ++K) {
    // Marks may be shorter than TreeItems; an item beyond its end counts as not marked.
    if (K < F.TreeFr->Marks.size() && F.TreeFr->Marks[K]) ++Marked;
  }
  EXPECT_EQ(Marked, 2);
  // Enter goes to the list of the row's files.
  QTest::keyClick(Types, Qt::Key_Return);
  EXPECT_EQ(F.PageControl1->currentWidget(), F.ListTS);

  // The keys choose a row of another table; the first table lets its row go.
  ShowPage(F.AgesTS);
  QTreeWidget* Years = Table("YearsLV");
  Years->setFocus();
  QTest::keyClick(Years, Qt::Key_Down);
  ASSERT_NE(Years->currentItem(), nullptr);
  EXPECT_EQ(F.FilterL->text(), QStringLiteral("Only files modified in 2026"));
  EXPECT_EQ(Types->currentItem(), nullptr);
  // The year replaces the type instead of narrowing it further: clip.mp4 is gone, while two files
  // that are not .mp4 have come in.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"/k/media/movie.MP4", "/k/libz.so.1.2.13",
                                                   "/k/media/song.mp3"}));
  // With "Show only possible duplicates" as well: none of them is one.
  ShowPage(F.ListTS);
  QTest::mouseClick(F.DupecheckCB, Qt::LeftButton);
  EXPECT_TRUE(ListNames().empty());
  // Unticked again, or the full count expected after "Show all" would not be reached.
  QTest::mouseClick(F.DupecheckCB, Qt::LeftButton);

  QTest::mouseClick(F.ClearFilterBtn, Qt::LeftButton);
  EXPECT_EQ(F.FilterL->text(), QString());
  EXPECT_FALSE(F.ClearFilterBtn->isVisibleTo(F.ListTS));
  EXPECT_EQ(Years->currentItem(), nullptr);
  EXPECT_EQ(ListNames().size(), F.Session.Files.Entries.size());
  for (const auto& Mark : F.TreeFr->Marks) EXPECT_FALSE(Mark);
  EXPECT_TRUE(Boxes.empty());
}

// The window's tables after a scan are the command line's for the same tree: the same rows in
// the same order, with the same texts.
TEST_F(KindWindowTest, TheTablesOfAScanAreTheCommandLinesTables) {
  namespace fs = std::filesystem;
  const std::string Top = Root() + "top/";
  fs::create_directories(Top + "src/old");
  const std::pair<const char*, size_t> Files[] = {
      {"a.txt", 10},          {"b.TXT", 9000}, {"src/main.cpp", 5000}, {"src/old/x.cpp", 100},
      {"src/old/y.o", 70000}, {"README", 300}, {"pic.png", 40000},
  };
  for (const auto& [Name, Bytes] : Files) std::ofstream(Top + Name) << std::string(Bytes, 'x');
  const auto YearsAgo = [](int Years) {
    // 366 days a year never fall short of a calendar year: 3 gives 1098 days, where three years
    // have 1095 or 1096.
    return fs::file_time_type::clock::now() - std::chrono::hours(24 * 366 * Years);
  };
  // Writing a file sets its time to now, so the times are moved back only after all files are
  // written, and before the scan reads them.
  fs::last_write_time(Top + "src/old/x.cpp", YearsAgo(3));
  fs::last_write_time(Top + "src/old/y.o", YearsAgo(5));
  fs::last_write_time(Top + "pic.png", YearsAgo(1));

  TMainF& F = Open();
  TypeAndEnter(QString::fromStdString(Top));
  ASSERT_TRUE(Boxes.empty());

  const std::string Command =
      std::string("'") + QM_SCAN_EXE + "' --types --ages --owners '" + Top + "'";
  // The pipe is closed by pclose on every way out, also when an ASSERT leaves the test early.
  std::unique_ptr<FILE, int (*)(FILE*)> Pipe(popen(Command.c_str(), "r"), pclose);
  ASSERT_TRUE(Pipe);
  std::string Out;
  // C is an int so that EOF stays distinct from a byte of value 255.
  for (int C; (C = fgetc(Pipe.get())) != EOF;) Out += static_cast<char>(C);
  const std::map<std::string, const char*> TableOf = {{"Category", "CategoriesLV"},
                                                      {"Type", "TypesLV"},
                                                      {"Month", "MonthsLV"},
                                                      {"Year", "YearsLV"},
                                                      {"Owner", "OwnersLV"}};
  std::map<std::string, std::vector<qm::test::TKindCaseRow>> Printed;
  std::istringstream In(Out);
  std::string Block;  // the control of the table being read
  for (std::string Line; std::getline(In, Line);) {
    std::vector<std::string> Cells;
    std::istringstream Fields(Line);
    for (std::string Cell; std::getline(Fields, Cell, '\t');) Cells.push_back(Cell);
    if (Cells.size() == 4 && Cells[0] == "Size") {
      // A heading has four cells, "Size" first and the table's own title last. A title not in the
      // map makes at() throw, which fails the test.
      Block = TableOf.at(Cells[3]);
    } else if (Cells.size() == 4 && !Block.empty()) {
      // The command prints the name last and the window shows it first, so cells 0, 1, 2, 3 are
      // stored as 3, 0, 1, 2.
      Printed[Block].push_back({Cells[3], Cells[0], Cells[1], Cells[2]});
    } else {
      // A line of another shape ends the table, so four-cell lines after it are not taken for its
      // rows.
      Block.clear();
    }
  }
  ASSERT_EQ(Printed.size(), 5u) << Out;
  for (const auto& [Name, Rows] : Printed) EXPECT_EQ(RowsOf(Table(Name.c_str())), Rows) << Name;
  // Files were given times 0, 1, 3 and 5 years back, so six rows mean that years without a file
  // are listed too.
  EXPECT_EQ(Printed["YearsLV"].size(), 6u) << "this year back to five years ago";
  (void)F;
}
