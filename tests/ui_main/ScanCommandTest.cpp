// The scan command end to end: a typed path, Enter, the summary, the skipped directories, the
// list, the diagram, the caption and the gauge; refusals, cancel, failures and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Gauge.h"
#include "PaintBox.h"
#include "Platform.h"
#include "ScanFixture.h"
#include "TempTree.h"
#include "TreeFrU.h"

namespace {

const QString kRefusal = QStringLiteral("\r\nIncorrect drive or directory, or no disk in drive");

// Rounds up to whole clusters: 5000 with clusters of 4096 gives 9095 / 4096 = 2, so 8192. A length
// of 0 stays 0; Cluster must be positive.
int64_t RoundUp(int64_t Length, int64_t Cluster) {
  return (Length + Cluster - 1) / Cluster * Cluster;
}

// Turns the summary's line breaks into those toPlainText() returns. The argument is a copy, so the
// caller's text keeps its \r\n.
QString Shown(QString CrLf) {
  return CrLf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString Q(const std::string& S) {
  return QString::fromStdString(S);
}

// What the window shows of a result, to compare before and after a failed command.
struct TShownState {
  QString Summary;
  QString Caption;
  std::vector<std::string> Files;
  // Used space of the whole volume (total less free), not the size of the scanned tree.
  int64_t UsedBytes;
  std::vector<std::pair<QString, QString>> Rows;
  std::vector<std::string> Diagram;
  // Compares every field, and the vectors element by element, so a changed order counts as a
  // difference.
  bool operator==(const TShownState&) const = default;
};

}  // namespace

class ScanCommandTest : public ScanTest {
 protected:
  // Copies everything out of the window, so a snapshot stays valid while later commands replace
  // the result. The initializers follow the field order of TShownState; the two empty ones are
  // filled by the loops.
  TShownState State() const {
    TShownState s{Window->FsInfoMemoText(),
                  Window->windowTitle(),
                  {},
                  Window->Session.UsedBytes,
                  ListRows(),
                  {}};
    for (const TAllfilesRec& e : Window->Session.Files.Entries.ToArray()) s.Files.push_back(e.Path);
    for (const TTreeItem& t : Window->TreeFr->TreeItems) s.Diagram.push_back(t.Path);
    return s;
  }
  // The state every way out of the command leaves behind.
  void ExpectCleanedUp() const {
    // Null only when every override cursor that was set has been restored, since Qt keeps them on
    // a stack.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // isHidden() asks about the group itself. isVisible() would also be false merely because the
    // window is closed, as it is at the end of the closing test.
    EXPECT_TRUE(Window->SearchGB->isHidden());
    EXPECT_FALSE(Window->Session.Busy());
  }
};

TEST_F(ScanCommandTest, TypedPathAndEnterPublishSummaryListDiagramAndCaption) {
  MakeSampleTree();
  TMainF& f = Open();
  // Has to come before the scan: the expected sizes below are worked out from the volume data it
  // leaves in Probed.
  RecordProbe();
  ScanTree();

  ASSERT_EQ(ProbedPaths, std::vector<std::string>{Root()});
  const int64_t c = Probed.ClusterSize;
  const int64_t o = Probed.EntryOverhead;
  // Files take whole clusters, and a directory takes the overhead plus all it contains. With c and
  // o both 4096: notes 8192, old 12288, report 3002368, docs 3018752, big 50003968, empty 4096,
  // root 53030912.
  const int64_t notes = RoundUp(5000, c), report = RoundUp(3'000'000, c);
  const int64_t big = RoundUp(50'000'000, c), old = o + notes, docs = o + old + report;
  const int64_t empty = o, root = o + docs + empty + big;

  // "Files" matches the seven entries less the root, so it takes in the three subdirectories;
  // "Directories" counts the root as well.
  const QString summary = VolumeLines(Probed) +
                          QStringLiteral("\r\nFiles: 6\r\nDirectories: 4\r\nUsed: ") +
                          Q(SizeToStr(root)) + QStringLiteral("\r\n");
  EXPECT_EQ(f.FsInfoMemoText(), summary);
  EXPECT_EQ(f.FsInfoMemo->toPlainText(), Shown(summary)) << "line breaks, no carriage returns";
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Quarrymap 2 - ") + TreePath() + QStringLiteral("/"));
  EXPECT_EQ(f.Session.UsedBytes, Probed.TotalBytes - Probed.FreeBytes);

  std::vector<std::pair<std::string, int64_t>> expected = {{Root(), root},
                                                           {Root() + "big.iso", big},
                                                           {Root() + "docs/", docs},
                                                           {Root() + "docs/report.pdf", report},
                                                           {Root() + "docs/old/", old},
                                                           {Root() + "docs/old/notes.txt", notes},
                                                           {Root() + "empty/", empty}};
  // Cluster size and overhead depend on the volume the tests run on, so the expected order is
  // computed instead of written down.
  std::sort(expected.begin(), expected.end(),
            [](const auto& A, const auto& B) { return A.second > B.second; });
  // Adjacent entries suffice because the list is sorted. An overhead of 0, for example, would make
  // docs/old/ as large as notes.txt and stop the test here.
  ASSERT_TRUE(std::adjacent_find(expected.begin(), expected.end(),
                                 [](const auto& A, const auto& B) {
                                   return A.second == B.second;
                                 }) == expected.end())
      << "equal sizes would leave the order to the sort's tie rule";
  std::vector<std::pair<QString, QString>> rows;
  for (const auto& [path, size] : expected) rows.emplace_back(Q(path), Q(SizeToStr(size)));
  EXPECT_EQ(ListRows(), rows);
  EXPECT_EQ(f.Session.Files.Entries.size(), 7u);

  ASSERT_EQ(f.TreeFr->TreeItems.size(), 7u);
  EXPECT_EQ(f.TreeFr->TreeItems[0].Path, Root());
  EXPECT_EQ(f.TreeFr->TreeItems[0].Size, root);

  EXPECT_TRUE(f.DirErrorsGB->isHidden());
  // The text of the last stage stays in the label after the command ends.
  EXPECT_EQ(f.CurrentDirL->text(), QStringLiteral("Updating Treeview..."));
  ExpectCleanedUp();
  EXPECT_TRUE(Boxes.empty());
}

// Sparse files whose lengths add up beyond 64 bits, scanned through the window: the summary,
// the list and the diagram stop at the largest value together, and every entry gets its block
// within its parent's.
TEST_F(ScanCommandTest, SumsBeyondSixtyFourBitsStopAtTheLargestValueEverywhere) {
  const std::unique_ptr<TempTree> T = TempTree::ForHugeFiles();
  if (!T) GTEST_SKIP() << "no tmpfs at /dev/shm for files of any length";
  constexpr int64_t Max = std::numeric_limits<int64_t>::max();
  // Two files of about 2^62 bytes add up to 2^63 + 4096, just beyond the largest value 2^63 - 1.
  // Each alone still fits, so only the directory sums are capped.
  constexpr int64_t Huge = int64_t{1} << 62;
  T->Dir("a");
  T->Dir("a/b");
  T->File("a/b/f1", Huge);
  // The extra 4096 bytes put f2 ahead of f1, so their order does not hang on a tie.
  T->File("a/b/f2", Huge + 4096);
  T->File("s", 10);
  TMainF& f = Open();
  RecordProbe();
  TypeAndEnter(Q(T->Root()));

  EXPECT_TRUE(f.FsInfoMemoText().endsWith(QStringLiteral("\r\nUsed: ") + Q(SizeToStr(Max)) +
                                          QStringLiteral("\r\n")))
      << f.FsInfoMemoText().toStdString();
  const std::string& R = T->Root();
  // The three directories tie at Max and are expected parent first. The 10 bytes of s take one
  // whole cluster. The same table serves the list and the diagram.
  const std::vector<std::pair<std::string, int64_t>> Expected = {{R, Max},
                                                                 {R + "a/", Max},
                                                                 {R + "a/b/", Max},
                                                                 {R + "a/b/f2", Huge + 4096},
                                                                 {R + "a/b/f1", Huge},
                                                                 {R + "s", Probed.ClusterSize}};
  std::vector<std::pair<QString, QString>> Rows;
  for (const auto& [Path, Size] : Expected) Rows.emplace_back(Q(Path), Q(SizeToStr(Size)));
  EXPECT_EQ(ListRows(), Rows);

  const std::vector<TTreeItem>& Items = f.TreeFr->TreeItems;
  ASSERT_EQ(Items.size(), Expected.size());
  for (size_t I = 0; I < Items.size(); ++I) {
    EXPECT_EQ(Items[I].Path, Expected[I].first);
    EXPECT_EQ(Items[I].Size, Expected[I].second);
    TRect Rect{}, Parent{};
    f.TreeFr->GetItemRect(static_cast<int32_t>(I), Rect);
    // The root has no parent to lie within; it must span the full width of the paint box.
    if (I == 0) {
      EXPECT_EQ(Rect.Left, 0);
      EXPECT_EQ(Rect.Right, f.TreeFr->PaintBox->width());
      continue;
    }
    // Stops before a negative index can be passed to GetItemRect.
    ASSERT_GE(Items[I].Parent, 0) << Items[I].Path;
    f.TreeFr->GetItemRect(Items[I].Parent, Parent);
    EXPECT_GE(Rect.Left, Parent.Left) << Items[I].Path;
    EXPECT_LE(Rect.Right, Parent.Right) << Items[I].Path;
    // Only the huge entries must have a width. One cluster out of 2^63 bytes is far less than a
    // pixel, so the block of s may be empty.
    if (Items[I].Size >= Huge) {
      EXPECT_GT(Rect.Right - Rect.Left, 0) << Items[I].Path;
    }
  }
}

// The text is taken as typed and gets one trailing '/'; only an existing directory passes. A
// probe that stops the command shows which path passed.
TEST_F(ScanCommandTest, BoxTextIsValidatedAsTypedWithOneTrailingSlash) {
  MakeSampleTree();
  TMainF& f = Open();
  // Recording the path and then throwing ends the command right after validation, so the case "/"
  // does not scan the whole file system.
  f.Session.FsProbe = [this](const std::string& Path, TFsInfoRec&) {
    ProbedPaths.push_back(Path);
    throw EQmError("Stopped before the scan");
  };
  struct TCase {
    QString Typed;
    std::string Passed;  // empty: refused
  };
  // An empty box must be refused rather than become "/" through the added slash, while a typed "/"
  // must not become "//". The ".." stays in the path as typed, and the leading space is not
  // trimmed, so that path names no existing directory.
  const TCase cases[] = {
      {QString(), {}},
      {TreePath(), Root()},
      {TreePath() + QStringLiteral("/"), Root()},
      {TreePath() + QStringLiteral("/docs/../docs"), Root() + "docs/../docs/"},
      {TreePath() + QStringLiteral("/big.iso"), {}},
      {TreePath() + QStringLiteral("/missing"), {}},
      {QStringLiteral(" ") + TreePath(), {}},
      {QStringLiteral("/"), "/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed.toStdString());
    // One window serves all the cases, so whatever an earlier one left behind is cleared;
    // otherwise an old refusal could pass for a new one.
    ProbedPaths.clear();
    Boxes.clear();
    f.FsInfoMemo->clear();
    TypeAndEnter(c.Typed);
    if (c.Passed.empty()) {
      // A refusal comes before the probe and is told in the summary, not in an error box.
      EXPECT_TRUE(ProbedPaths.empty());
      EXPECT_EQ(f.FsInfoMemoText(), kRefusal);
      EXPECT_EQ(f.FsInfoMemo->toPlainText(), Shown(kRefusal));
      EXPECT_TRUE(Boxes.empty());
    } else {
      EXPECT_EQ(ProbedPaths, std::vector<std::string>{c.Passed});
      ASSERT_EQ(Boxes.size(), 1u);
      // The full stop is added on the way to the box; the thrown text has none.
      EXPECT_EQ(Boxes[0].Text, QStringLiteral("Stopped before the scan."));
    }
    ExpectCleanedUp();
  }
}

TEST_F(ScanCommandTest, SkippedDirectoriesAreListedAndARefusalLeavesThemShown) {
  MakeSampleTree();
  TMainF& f = Open();
  RecordProbe();
  auto lister = WrapLister();
  lister->FailPath = Root() + "docs/old/";
  lister->FailCode = 13;
  ScanTree();

  const QString line = Q(Root() + "docs/old/ - " + qm::SysErrorMessage(13) + " (error 13)");
  EXPECT_FALSE(f.DirErrorsGB->isHidden());
  EXPECT_EQ(f.DirErrorsMemo->toPlainText(), line);
  // Only notes.txt is lost. The directory that could not be listed is still an entry itself, so
  // Files drops from 6 to 5 and Directories stays 4.
  EXPECT_TRUE(f.FsInfoMemoText().contains(QStringLiteral("\r\nFiles: 5\r\nDirectories: 4\r\n")))
      << f.FsInfoMemoText().toStdString();
  const auto rows = ListRows();
  const QString caption = f.windowTitle();

  // Validation fails before the command touches the earlier result, so only the summary text
  // changes.
  TypeAndEnter(TreePath() + QStringLiteral("/missing"));
  EXPECT_EQ(f.FsInfoMemoText(), kRefusal);
  EXPECT_FALSE(f.DirErrorsGB->isHidden()) << "the old box stays";
  EXPECT_EQ(f.DirErrorsMemo->toPlainText(), line);
  EXPECT_EQ(f.windowTitle(), caption);
  EXPECT_EQ(ListRows(), rows);

  // The next scan that gets past the validation hides the box until its own end.
  lister->FailPath.clear();
  ScanTree();
  EXPECT_TRUE(f.DirErrorsGB->isHidden());
  EXPECT_TRUE(f.DirErrorsMemo->toPlainText().isEmpty());
}

TEST_F(ScanCommandTest, CancelFromTheProgressCallReportsAnAbortAndEmptiesListAndDiagram) {
  MakeSampleTree();
  TMainF& f = Open();
  RecordProbe();
  ScanTree();
  ASSERT_EQ(ListRows().size(), 7u);
  MakeDir("docs/new");  // the second scan would otherwise find the same tree

  bool visibleDuringScan = false;
  ScanTree([&] {
    visibleDuringScan = f.SearchGB->isVisible() && f.CancelScanBtn->isVisible();
    // Clicks while the scan is still running, from inside its progress call. Flags set here are
    // checked after the command has returned.
    QTest::mouseClick(f.CancelScanBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(visibleDuringScan);
  // The probe had finished before the cancel, so the volume lines stand and the abort text takes
  // the place of the counts.
  EXPECT_EQ(f.FsInfoMemoText(),
            VolumeLines(Probed) + QStringLiteral("\r\nScan aborted or empty drive"));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Quarrymap 2 - ") + TreePath() + QStringLiteral("/"));
  // A cancel drops the seven entries of the first scan, whereas a failed probe or scan keeps them.
  EXPECT_TRUE(f.Session.Files.Entries.empty());
  EXPECT_TRUE(ListRows().empty());
  EXPECT_TRUE(f.TreeFr->TreeItems.empty());
  EXPECT_TRUE(f.DirErrorsGB->isHidden());
  ExpectCleanedUp();
}

TEST_F(ScanCommandTest, CancelAfterTheScanHasEndedChangesNothingAndTheNextScanRuns) {
  MakeSampleTree();
  TMainF& f = Open();
  // With interval 0 the timer fires whenever the command lets events through. It waits for the
  // label of the list update, when the scan itself is over but the command has not yet returned.
  QTimer poll;
  poll.setInterval(0);
  bool clicked = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (f.CurrentDirL->text() != QStringLiteral("Updating List...")) return;
    QTest::mouseClick(f.CancelScanBtn, Qt::LeftButton);
    clicked = true;
    // One click is enough; a timer left running would also cancel nothing but cloud the second
    // scan.
    poll.stop();
  });
  poll.start();
  ScanTree();
  poll.stop();
  // Without this the test could pass even though the label was never seen and nothing was clicked.
  ASSERT_TRUE(clicked);
  EXPECT_EQ(ListRows().size(), 7u);
  EXPECT_EQ(f.TreeFr->TreeItems.size(), 7u);
  EXPECT_FALSE(f.FsInfoMemoText().contains(QStringLiteral("aborted")));

  // A cancel request left over from the late click would abort this scan.
  ScanTree();
  EXPECT_EQ(ListRows().size(), 7u);
  EXPECT_FALSE(f.FsInfoMemoText().contains(QStringLiteral("aborted")));
}

TEST_F(ScanCommandTest, ProbeFailureShowsTheErrorAndKeepsThePreviousState) {
  MakeSampleTree();
  TMainF& f = Open();
  auto lister = WrapLister();
  // Gives the first scan a skipped directory, so that the error group is showing and can be seen
  // to disappear when the next command starts.
  lister->FailPath = Root() + "empty/";
  ScanTree();
  ASSERT_FALSE(f.DirErrorsGB->isHidden());
  const TShownState before = State();

  bool busyDuringProbe = false;
  bool groupsDuringProbe = false;
  // Looks at the window in the middle of the command, with the wait cursor set, the progress group
  // shown and the old error group hidden, and then fails as a system call would.
  f.Session.FsProbe = [&](const std::string&, TFsInfoRec&) {
    busyDuringProbe =
        QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    groupsDuringProbe = f.SearchGB->isVisible() && f.DirErrorsGB->isHidden();
    throw qm::OsError(5, " (GetDiskFreeSpaceEx)");
  };
  // Another directory than before, so any part of the new command that leaked into the caption or
  // the list would differ from the snapshot.
  TypeAndEnter(TreePath() + QStringLiteral("/docs"));

  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Title, QStringLiteral("Quarrymap2"));
  EXPECT_EQ(Boxes[0].Text, Q(qm::OsErrorText(5) + " (GetDiskFreeSpaceEx)")) << "ends with ')'";
  EXPECT_TRUE(busyDuringProbe);
  EXPECT_TRUE(groupsDuringProbe);
  EXPECT_EQ(State(), before);
  EXPECT_EQ(f.FsInfoMemo->toPlainText(), Shown(before.Summary));
  // The error group is not part of TShownState: it was hidden when the command started and does
  // not come back after the failure.
  EXPECT_TRUE(f.DirErrorsGB->isHidden());
  ExpectCleanedUp();

  // The window stays usable.
  RecordProbe();
  ScanTree();
  // The lister still fails on empty/, but that directory is listed as an entry all the same, so
  // there are seven rows.
  EXPECT_EQ(ListRows().size(), 7u);
}

TEST_F(ScanCommandTest, ScanFailureShowsTheVolumeLinesAndKeepsThePreviousResult) {
  MakeSampleTree();
  TMainF& f = Open();
  RecordProbe();
  ScanTree();
  const TShownState before = State();

  // The same volume, reported with less free space, so that the new UsedBytes shows.
  f.Session.FsProbe = [this](const std::string& Path, TFsInfoRec& Info) {
    GetFsInfo(Path, Info);
    // With 100 in total and 40 free, used space goes from 60 to 80.
    Info.FreeBytes /= 2;
    Probed = Info;
  };
  // The path lies inside docs, so the scan started next does reach it, after the probe has
  // succeeded.
  WrapLister()->ThrowPath = Root() + "docs/old/";
  TypeAndEnter(TreePath() + QStringLiteral("/docs"));

  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, QStringLiteral("Listing broke down."));
  EXPECT_EQ(f.FsInfoMemoText(), VolumeLines(Probed));
  EXPECT_EQ(f.Session.UsedBytes, Probed.TotalBytes - Probed.FreeBytes);
  // The successful probe had already replaced the summary and UsedBytes, both checked above.
  // Putting the old values back lets one comparison cover all the other fields.
  TShownState after = State();
  after.Summary = before.Summary;
  after.UsedBytes = before.UsedBytes;
  EXPECT_EQ(after, before) << "caption, result, list and diagram of the previous scan";
  ExpectCleanedUp();
}

TEST_F(ScanCommandTest, ClosingDuringAScanEndsTheWindowOnlyAfterTheResultsArePublished) {
  MakeSampleTree();
  TMainF& f = Open();
  bool closedAtOnce = true;
  bool visibleAfterClose = false;
  ScanTree([&] {
    // close() returns false when the window turns the request down; it is remembered and carried
    // out later.
    closedAtOnce = f.close();
    visibleAfterClose = f.isVisible();
  });
  EXPECT_FALSE(closedAtOnce);
  EXPECT_TRUE(visibleAfterClose) << "the window stays open and working during the scan";
  // The close request does not cancel the scan. The widgets can still be read because the fixture
  // owns the window, and closing only hides it.
  EXPECT_EQ(ListRows().size(), 7u);
  EXPECT_EQ(f.TreeFr->TreeItems.size(), 7u);
  EXPECT_TRUE(f.FsInfoMemoText().contains(QStringLiteral("\r\nFiles: 6\r\n")));
  EXPECT_FALSE(f.isVisible()) << "closed once the command has returned";
  ExpectCleanedUp();
}

TEST_F(ScanCommandTest, AnotherStartWhileTheCommandRunsIsIgnored) {
  MakeSampleTree();
  TMainF& f = Open();
  RecordProbe();
  bool enabled = false;
  ScanTree([&] {
    enabled = f.StartBtn->isEnabled() && f.DirectoryCB->isEnabled();
    // Return in the box starts a scan through the default button, so without this the key press
    // would prove nothing. A failed assertion here leaves only the lambda.
    ASSERT_TRUE(f.StartBtn->isDefault());
    QTest::keyClick(f.DirectoryCB, Qt::Key_Return);
    QTest::mouseClick(f.StartBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(enabled) << "nothing is disabled";
  // A second command would have probed the volume again, so a single probe shows that both
  // attempts were ignored and not queued for later.
  EXPECT_EQ(ProbedPaths.size(), 1u);
  EXPECT_EQ(ListRows().size(), 7u);
  EXPECT_TRUE(Boxes.empty());
  ExpectCleanedUp();
}
