// The largest-entries list: the walk from the largest entry with the limit, the duplicate
// filter on crafted results, the columns, and opening the selected entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "EntryOpener.h"
#include "ListFilterCases.h"
#include "ListModel.h"
#include "ScanFixture.h"

namespace {

// Puts crafted results into the session, fills the list and reads the rows back through the model;
// the last two tests run a real scan instead. Tests that open entries replace the opener with a
// recorder, so a double-click leaves a path in Opened. New entries or a new limit show only at the
// next fill, by FillList or by a click on the duplicates box, so the tests set them first and fill
// afterwards.
class ListTest : public ScanTest {
 protected:
  void TearDown() override {
    // The recorder holds a pointer to this fixture, so it is taken out before the fixture goes
    // away.
    SetEntryOpener({});
    ScanTest::TearDown();
  }
  // Indexes into Files of the rows, checked against what each row shows.
  std::vector<size_t> ShownIndexes() const {
    std::vector<size_t> shown;
    const qm::TCompactResult& files = Window->Session.Files.Entries;
    const auto rows = ListRows();
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::string path = Window->ListModel->PathAt(static_cast<int>(r));
      size_t i = 0;
      while (i < files.size() && files.Path(i) != path) ++i;
      EXPECT_LT(i, files.size()) << "row " << r << " shows an entry of the result";
      // EXPECT_LT does not stop the test, so this keeps files[i] from being read past the end.
      if (i == files.size()) continue;
      EXPECT_EQ(rows[r].first, QFile::decodeName(QByteArray::fromStdString(path)));
      EXPECT_EQ(rows[r].second, QString::fromStdString(SizeToStr(files[i].Size)));
      shown.push_back(i);
    }
    return shown;
  }
  void SetChecked(bool Checked) {
    // A click toggles the box, so it is made only when the state differs. If the box is already
    // right, nothing is clicked and the list is not refilled.
    if (Window->DupecheckCB->isChecked() != Checked)
      QTest::mouseClick(Window->DupecheckCB, Qt::LeftButton, {}, QPoint(5, 8));
    ASSERT_EQ(Window->DupecheckCB->isChecked(), Checked);
  }
  QPoint RowPoint(int Row, int Column) const {
    const QModelIndex index = Window->ListModel->index(Row, Column);
    return Window->ListView->visualRect(index).center();
  }
  // Opens the window on the List page showing Files; openings are recorded.
  TMainF& ShowList(TAllfilesArr Files) {
    TMainF& f = Open();
    RecordOpens();
    f.Session.Files.Entries = qm::TCompactResult::FromArray(Files);
    f.FillList();
    f.PageControl1->setCurrentWidget(f.ListTS);
    // The page is in front and its events are handled before any click, so that the rows have
    // their real places when RowPoint asks for them.
    QApplication::processEvents();
    return f;
  }
  // A person's double-click: a click, then the double-click event.
  void DoubleClick(QPoint At) {
    // This first click selects the row, and the selected entry is what a double-click opens.
    QTest::mouseClick(Window->ListView->viewport(), Qt::LeftButton, {}, At);
    QTest::mouseDClick(Window->ListView->viewport(), Qt::LeftButton, {}, At);
  }
  std::vector<std::string> Opened;
  void RecordOpens() {
    SetEntryOpener([this](const std::string& Path) { Opened.push_back(Path); });
  }
};

}  // namespace

TEST_F(ListTest, FillWalksFromTheLargestWithTheLimitAndTheDuplicateFilter) {
  TMainF& f = Open();
  for (const TFilterCase& c : FilterCases()) {
    SCOPED_TRACE(c.What);
    f.Session.Files.Entries = qm::TCompactResult::FromArray(c.Files);
    f.ListSpin->SetValue(c.Limit);
    if (c.DuplicatesOnly) {
      // Unticking first makes the next call a real click. If the box were still ticked from the
      // case before, SetChecked(true) would do nothing and the old rows would stay.
      SetChecked(false);
      SetChecked(true);  // the click fills the list
    } else {
      SetChecked(false);
      // The box may have been off already, in which case no click has filled the list.
      f.FillList();
    }
    EXPECT_EQ(ShownIndexes(), c.Shown);
  }
}

TEST_F(ListTest, DefaultLimitListsTheThousandLargestAndTheLimitAppliesAtTheNextFill) {
  TMainF& f = Open();
  TAllfilesArr files;
  for (int i = 0; i < 5000; ++i)
    files.push_back({"/t/f" + std::to_string(i), int64_t{4096} * (i + 1), i});
  f.Session.Files.Entries = qm::TCompactResult::FromArray(files);
  f.FillList();
  const std::vector<size_t> shown = ShownIndexes();
  ASSERT_EQ(shown.size(), 1000u);
  // Sizes rise with the index, so the rows run backwards: row 0 is entry 4999 with 5000 * 4096 =
  // 20480000 bytes, and row 999 is entry 4000.
  for (size_t r = 0; r < shown.size(); ++r) EXPECT_EQ(shown[r], 4999 - r);

  f.ListSpin->SetValue(10);
  EXPECT_EQ(f.ListModel->rowCount(), 1000) << "a new limit does not refill";
  SetChecked(true);
  EXPECT_EQ(f.ListModel->rowCount(), 0) << "no two entries alike";
  SetChecked(false);
  // Unticking refills the list, and only now does the limit of 10 take hold.
  EXPECT_EQ(f.ListModel->rowCount(), 10);
}

TEST_F(ListTest, ColumnsKeepTheirWidthsAndNeitherSortNorEdit) {
  TMainF& f = ShowList({{"/t/b", 10, 10}, {"/t/a", 20, 20}, {"/t/", 30, 30}});
  EXPECT_EQ(f.ListView->header()->sectionSize(0), 500);
  EXPECT_EQ(f.ListView->header()->sectionSize(1), 80);

  QHeaderView* header = f.ListView->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionPosition(0) + 20, header->height() / 2));
  EXPECT_EQ(ShownIndexes(), (std::vector<size_t>{2, 1, 0})) << "a header click does not sort";

  DoubleClick(RowPoint(1, 0));
  // Double-click and F2 are both tried, as either could start an editor in an item view.
  QTest::keyClick(f.ListView, Qt::Key_F2);
  EXPECT_EQ(f.ListView->viewport()->findChild<QLineEdit*>(), nullptr) << "no editor opened";
  EXPECT_FALSE(f.ListModel->flags(f.ListModel->index(1, 0)) & Qt::ItemIsEditable);
  EXPECT_EQ(f.ListView->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(ListTest, DoubleClickOpensTheSelectedEntryByItsBytes) {
  // The byte E9 followed by a hyphen is not valid UTF-8, so this path comes back whole only if the
  // opener is given the entry's bytes and not the text on display.
  TMainF& f = ShowList({{"/t/plain", 10, 10}, {"/t/caf\xE9-latin1", 20, 20}, {"/t/", 30, 30}});

  DoubleClick(RowPoint(1, 1));
  EXPECT_EQ(Opened, std::vector<std::string>{"/t/caf\xE9-latin1"}) << "landed on the size";

  DoubleClick(RowPoint(2, 0));
  EXPECT_EQ(Opened.back(), "/t/plain");

  Opened.clear();
  f.ListView->clearSelection();
  // The handler is called directly, because a real double-click would select a row first.
  f.ListViewDblClick(f.ListView);
  EXPECT_TRUE(Opened.empty()) << "nothing selected, nothing opened";
  f.Session.Files.Entries = qm::TCompactResult();
  f.FillList();
  DoubleClick(QPoint(40, 40));
  EXPECT_TRUE(Opened.empty());
}

// While the command publishes a new result, the list still shows and opens the previous one.
TEST_F(ListTest, DuringTheCommandTheListWorksOnThePreviousResult) {
  MakeSampleTree();
  TMainF& f = Open();
  RecordOpens();
  f.Session.Files.Entries =
      qm::TCompactResult::FromArray({{"/old/small", 10, 10}, {"/old/", 20, 10}});
  f.FillList();
  f.PageControl1->setCurrentWidget(f.ListTS);
  QApplication::processEvents();
  // The larger /old/ is row 0, so row 1 is /old/small.
  QTest::mouseClick(f.ListView->viewport(), Qt::LeftButton, {}, RowPoint(1, 0));

  QTimer poll;
  // An interval of 0 fires whenever events are handled, so the checks run in the middle of the
  // scan, each time it lets the window respond.
  poll.setInterval(0);
  std::vector<QString> phases;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const QString phase = f.CurrentDirL->text();
    // Acts once for each change of the label's text, not at every tick.
    if (!phases.empty() && phases.back() == phase) return;
    phases.push_back(phase);
    // repaint draws at once, so the rows are read while the command is still at work.
    f.ListView->viewport()->repaint();
    DoubleClick(RowPoint(1, 0));
  });
  poll.start();
  ScanTree();
  poll.stop();

  // The lines below look at the last phase but one, so there must be two.
  ASSERT_GE(phases.size(), 2u);
  EXPECT_TRUE(phases.front().startsWith(QStringLiteral("Current directory: ")));
  EXPECT_EQ(phases[phases.size() - 2], QStringLiteral("Updating List..."));
  ASSERT_EQ(Opened.size(), phases.size());
  // The last phase is left out: it comes after "Updating List...", when the list may already show
  // the new result.
  for (size_t i = 0; i + 1 < phases.size(); ++i) EXPECT_EQ(Opened[i], "/old/small");
  EXPECT_EQ(ListRows().size(), 7u);
}

// A scan typed into the window of a tree with hard links: the list notes each link whose file's
// size another link carries, and no other row.
TEST_F(ListTest, HardLinksCountedElsewhereAreNoted) {
  MakeFile("a", 1'000'000);
  // One file now has three names; one of them carries the size and the other two are noted.
  for (const char* Name : {"a2", "a3"})
    ASSERT_EQ(link((Root() + "a").c_str(), (Root() + Name).c_str()), 0);
  MakeFile("plain", 0);  // an empty file is 0 too, and no link
  TMainF& f = Open();
  ScanTree();
  f.PageControl1->setCurrentWidget(f.ListTS);
  QApplication::processEvents();
  const QAbstractItemModel* model = f.ListView->model();
  int Noted = 0;
  for (int r = 0; r < model->rowCount(); ++r) {
    const QString Note = model->index(r, 3).data().toString();
    const QString Size = model->index(r, 1).data().toString();
    if (Note.isEmpty()) continue;
    ++Noted;
    EXPECT_EQ(Note, QStringLiteral("hard link, counted elsewhere"));
    EXPECT_EQ(Size, QString::fromStdString(SizeToStr(0)));
    // plain also shows size 0, so a note given for the size alone would be caught here.
    EXPECT_NE(model->index(r, 0).data().toString(), QString::fromStdString(Root() + "plain"));
  }
  EXPECT_EQ(Noted, 2);
  // The entries end with the largest, here the whole tree. Its data counts the linked file once:
  // 1000000 bytes, not 3000000.
  EXPECT_EQ(f.Session.Files.Entries.back().DataSize, 1'000'000);
}
