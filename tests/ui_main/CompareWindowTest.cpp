// Comparison in the Qt window, driven as a person would: Compare... and its menu with the file
// picker answered, two files dropped together, "Show changes". What the list and the diagram
// show equals what quarrymap2-scan --compare prints for the same two saved scans.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ComparisonCases.h"
#include "ListModel.h"
#include "PaintBox.h"
#include "PathText.h"
#include "SavedScan.h"
#include "ScanFile.h"
#include "ScanFixture.h"
#include "TreeFrU.h"

namespace {

// The change lines of `quarrymap2-scan --compare OLD NEW --list 1000`.
std::vector<std::string> CommandLineChanges(const std::string& Old, const std::string& New) {
  const std::string Command =
      std::string("'") + QM_SCAN_EXE + "' --compare '" + Old + "' '" + New + "' --list 1000";
  std::unique_ptr<FILE, int (*)(FILE*)> Pipe(popen(Command.c_str(), "r"), pclose);
  std::vector<std::string> Lines;
  if (!Pipe) return Lines;
  std::string Line;
  for (int C; (C = fgetc(Pipe.get())) != EOF;) {
    if (C != '\n') {
      Line += static_cast<char>(C);
      continue;
    }
    if (Line.empty()) break;  // the changes end with a blank line
    Lines.push_back(Line);
    Line.clear();
  }
  return Lines;
}

}  // namespace

class CompareWindowTest : public FileDialogTest {
 protected:
  // Makes the tree's "top" hold exactly Files.
  QString Top() const { return TreePath() + QStringLiteral("/top"); }
  // Saves the result shown as Name, by Save scan.
  std::string SaveAs(const std::string& Name) {
    ClickWithAnswer(Window->SaveScanBtn, FilePath(Name));
    return FilePath(Name);
  }
  // Compare..., then the menu's row Name, with the picker answering Older.
  void CompareVia(const char* Name, const std::string& Older) {
    Answer = QString::fromStdString(Older);
    QMenu* Menu = Window->CompareMenu;
    auto* Row = Menu->findChild<QAction*>(QString::fromLatin1(Name));
    ASSERT_NE(Row, nullptr);
    // The button's menu runs its own loop: the row is clicked once it is on screen.
    QTimer::singleShot(0, qApp, [Menu, Row] {
      ASSERT_TRUE(Menu->isVisible());
      QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Row).center());
    });
    QTest::mouseClick(Window->CompareBtn, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Every row of the list, cells joined by tabs, and the header's titles.
  std::vector<std::string> Rows() const {
    std::vector<std::string> Out;
    const QAbstractItemModel* M = Window->ListView->model();
    for (int R = 0; R < M->rowCount(); ++R) {
      std::string Line;
      for (int C = 0; C < M->columnCount(); ++C)
        Line += (C ? "\t" : "") + BytesFromText(M->index(R, C).data().toString());
      Out.push_back(Line);
    }
    return Out;
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> Out;
    const QAbstractItemModel* M = Window->ListView->model();
    for (int C = 0; C < M->columnCount(); ++C)
      Out.push_back(M->headerData(C, Qt::Horizontal).toString().toStdString());
    return Out;
  }
  static std::vector<std::string> RowsOf(const std::vector<std::string>& Lines) {
    std::vector<std::string> Out;
    for (const std::string& L : Lines) {
      const std::array<std::string, 4> R = qm::test::RowOfCompareLine(L);
      Out.push_back(R[0] + "\t" + R[1] + "\t" + R[2] + "\t" + R[3]);
    }
    return Out;
  }
  // The diagram's blocks that show a change, each as the change's label and path.
  std::vector<std::string> ChangedBlocks() const {
    std::vector<std::string> Out;
    const TTreeFr& Frame = *Window->TreeFr;
    for (size_t I = 0; I < Frame.Changes.size(); ++I)
      if (Frame.Changes[I].Kind != qm::TBlockChange::TKind::Same)
        Out.push_back(qm::BlockChangeLabel(Frame.Changes[I]) + "\t" + Frame.TreeItems[I].Path);
    std::sort(Out.begin(), Out.end());
    return Out;
  }
  // What the command line's lines say the diagram's blocks must show.
  std::vector<std::string> ChangedBlocksOf(const std::vector<std::string>& Lines) const {
    std::vector<std::string> Out;
    for (const std::string& L : Lines) {
      const std::array<std::string, 4> R = qm::test::RowOfCompareLine(L);
      if (R[3] == "gone") continue;
      for (const TTreeItem& I : Window->TreeFr->TreeItems)
        if (I.Path == R[0]) Out.push_back((R[3] == "new" ? "new" : R[2]) + "\t" + R[0]);
    }
    std::sort(Out.begin(), Out.end());
    return Out;
  }
};

TEST_F(CompareWindowTest, CompareShowsWhatTheCommandLinePrints) {
  ShapeTop(qm::test::kTreeBefore);
  TMainF& F = Open();
  EXPECT_FALSE(F.CompareBtn->isEnabled()) << "nothing to compare yet";
  EXPECT_FALSE(F.ShowChangesCB->isEnabled());
  TypeAndEnter(Top());
  const std::string Before = SaveAs("before.json.zst");
  ShapeTop(qm::test::kTreeAfter);
  TypeAndEnter(Top());
  const std::string After = SaveAs("after.json");
  const std::vector<std::string> Plain = Rows();
  const std::vector<std::string> PlainTitles = Titles();
  ASSERT_TRUE(F.CompareBtn->isEnabled());

  CompareVia("CompareScanAct", Before);
  ASSERT_EQ(Asked.back(), TFileDialogKind::CompareScan);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(F.ShowChangesCB->isEnabled());
  EXPECT_TRUE(F.ShowChangesCB->isChecked());
  EXPECT_FALSE(F.DupecheckCB->isEnabled());

  const std::vector<std::string> Lines = CommandLineChanges(Before, After);
  ASSERT_GE(Lines.size(), 6u);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Name", "Size", "Change", "Status"}));
  EXPECT_EQ(Rows(), RowsOf(Lines));
  EXPECT_EQ(ChangedBlocks(), ChangedBlocksOf(Lines));
  EXPECT_FALSE(ChangedBlocks().empty());

  const qm::TSavedScan Saved = qm::ReadScanFile(Before);
  const std::string Date = qm::LocalTimeText(Saved.Timestamp);
  EXPECT_TRUE(F.windowTitle().endsWith(
      QString::fromStdString(" (compared with " + Date.substr(0, 10) + ")")))
      << F.windowTitle().toStdString();
  EXPECT_TRUE(F.FsInfoMemoText().contains(
      QString::fromStdString("\r\nCompared with: " + Before + ", made on " + Date + "\r\n")));

  // Hovering a grown block names its change since the older scan's date.
  const std::string Grown = Root() + "top/a/one.bin";
  TTreeFr& Frame = *F.TreeFr;
  const auto It = std::find_if(Frame.TreeItems.begin(), Frame.TreeItems.end(),
                               [&](const TTreeItem& I) { return I.Path == Grown; });
  ASSERT_NE(It, Frame.TreeItems.end());
  TRect R;
  Frame.GetItemRect(static_cast<int32_t>(It - Frame.TreeItems.begin()), R);
  F.PageControl1->setCurrentWidget(F.TreeTS);
  QTest::mouseMove(static_cast<QWidget*>(Frame.PaintBox),
                   QPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
  EXPECT_TRUE(
      Frame.SizeLabel->text().contains(QString::fromStdString(" since " + Date.substr(0, 10))))
      << Frame.SizeLabel->text().toStdString();

  // "Show changes" cleared: the plain list and diagram; checked again: the changes.
  F.PageControl1->setCurrentWidget(F.ListTS);
  QTest::mouseClick(F.ShowChangesCB, Qt::LeftButton);
  EXPECT_FALSE(F.ShowChangesCB->isChecked());
  EXPECT_EQ(Rows(), Plain);
  EXPECT_EQ(Titles(), PlainTitles);
  EXPECT_TRUE(ChangedBlocks().empty());
  EXPECT_TRUE(F.DupecheckCB->isEnabled());
  QTest::mouseClick(F.ShowChangesCB, Qt::LeftButton);
  EXPECT_EQ(Rows(), RowsOf(Lines));

  // A scan afterwards shows a plain result.
  F.PageControl1->setCurrentWidget(F.SearchTS);
  F.DirectoryCB->setEditText(Top());
  QTest::mouseClick(F.StartBtn, Qt::LeftButton);
  EXPECT_FALSE(F.ShowChangesCB->isEnabled());
  EXPECT_EQ(Rows(), Plain);
  EXPECT_FALSE(F.windowTitle().contains(QStringLiteral("compared")));
}

// A gone entry's row offers nothing but its path; its keys change nothing on disk.
TEST_F(CompareWindowTest, AGoneRowIsNeverOfferedForAChange) {
  ShapeTop(qm::test::kTreeBefore);
  TMainF& F = Open();
  TypeAndEnter(Top());
  const std::string Before = SaveAs("before.json");
  ShapeTop(qm::test::kTreeAfter);
  TypeAndEnter(Top());
  CompareVia("CompareScanAct", Before);
  const std::string Gone = Root() + "top/d/gone.bin";
  int Row = -1;
  for (int R = 0; R < F.ListModel->rowCount(); ++R)
    if (F.ListModel->PathAt(R) == Gone) Row = R;
  ASSERT_GE(Row, 0);
  F.PageControl1->setCurrentWidget(F.ListTS);
  F.ListView->setFocus();
  F.ListView->setCurrentIndex(F.ListModel->index(Row, 0));
  for (const auto Mods : {Qt::NoModifier, Qt::ShiftModifier})
    QTest::keyClick(F.ListView, Qt::Key_Delete, Mods);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(Boxes.empty());

  QTest::keyClick(F.ListView, Qt::Key_Menu);
  ASSERT_TRUE(F.EntryMenu->isVisible());
  for (QAction* A : F.EntryMenu->actions()) {
    if (A->isSeparator()) continue;
    EXPECT_EQ(A->isEnabled(), A == F.CopyPathAct) << A->text().toStdString();
  }
  QTest::keyClick(F.EntryMenu, Qt::Key_Escape);
}

// Two saved scans dropped together: the newer shown, compared with the older, whatever the
// order they come in; a directory as the older side through Compare...'s other row.
TEST_F(CompareWindowTest, TwoDroppedScansAndADirectory) {
  ShapeTop(qm::test::kTreeBefore);
  TMainF& F = Open();
  TypeAndEnter(Top());
  const std::string Early = FilePath("early.json");
  qm::WriteScanFile(Early, F.Session.Files, "quarrymap2", QM_VERSION, 1700000000);
  std::filesystem::create_directories(Root() + "copy");
  std::filesystem::copy(Root() + "top", Root() + "copy/top",
                        std::filesystem::copy_options::recursive);
  ShapeTop(qm::test::kTreeAfter);
  TypeAndEnter(Top());
  const std::string Late = FilePath("late.json");
  qm::WriteScanFile(Late, F.Session.Files, "quarrymap2", QM_VERSION, 1800000000);
  const std::vector<std::string> Lines = CommandLineChanges(Early, Late);

  auto Data = std::make_unique<QMimeData>();
  Data->setUrls({QUrl::fromLocalFile(QString::fromStdString(Late)),
                 QUrl::fromLocalFile(QString::fromStdString(Early))});
  const QPoint At(300, 300);
  QDragEnterEvent Enter(At, Qt::CopyAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&F, &Enter);
  ASSERT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(At), Qt::CopyAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&F, &Drop);
  QApplication::processEvents();
  ASSERT_NE(F.Session.Comparison(), nullptr);
  EXPECT_EQ(F.Session.Comparison()->Side().Name, Early);
  EXPECT_EQ(Rows(), RowsOf(Lines));
  EXPECT_TRUE(F.windowTitle().endsWith(
      QStringLiteral(" (saved) (compared with ") +
      QString::fromStdString(qm::LocalTimeText(1700000000).substr(0, 10)) + QStringLiteral(")")));

  TypeAndEnter(Top());
  CompareVia("CompareDirAct", Root() + "copy/top");
  ASSERT_EQ(Asked.back(), TFileDialogKind::CompareDirectory);
  ASSERT_NE(F.Session.Comparison(), nullptr);
  EXPECT_EQ(F.Session.Comparison()->Side().Name, Root() + "copy/top/");
  // The copy's paths differ; below each scanned directory they match as in the saved scans.
  EXPECT_EQ(F.ListModel->rowCount(), static_cast<int>(Lines.size()));
}
