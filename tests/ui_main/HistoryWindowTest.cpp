// The history in the Qt window, driven as a person would: "Keep a history of scans" ticked, scans
// saved into a temporary state folder, the History page's chart with its points clicked to
// compare two scans, and a saved scan that cannot be read marked on the chart without stopping it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ComparisonCases.h"
#include "HistoryFr.h"
#include "ListModel.h"
#include "PathText.h"
#include "ScanFile.h"
#include "ScanFixture.h"
#include "ScanHelpers.h"
#include "ScanHistory.h"
#include "ScopedEnv.h"

class HistoryWindowTest : public ScanTest {
 protected:
  std::string Top() const { return Root() + "top/"; }
  void ShowPage(QWidget* Page) {
    QTabBar* Tabs = Window->PageControl1->tabBar();
    const int Index = Window->PageControl1->indexOf(Page);
    QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Index).center());
  }
  const qm::THistoryChart& Chart() const { return *Window->HistoryFr->Chart(); }
  void ClickPoint(size_t Index) {
    const qm::THistoryPoint& P = Chart().Points()[Index];
    QTest::mouseClick(Window->HistoryFr, Qt::LeftButton, {}, QPoint(P.X, P.Y));
  }

  QTemporaryDir State;
  ScopedEnv StateHome{"XDG_STATE_HOME", State.path().toStdString()};
};

TEST_F(HistoryWindowTest, ScansKeptInTheHistoryAreChartedAndComparedByClicks) {
  ShapeTop(qm::test::kTreeBefore);
  TMainF& F = Open();
  ShowPage(F.SettingsTS);
  QTest::mouseClick(F.KeepHistoryCB, Qt::LeftButton);
  ASSERT_TRUE(F.KeepHistoryCB->isChecked());
  EXPECT_NE(RegistryText().find("\"KeepHistory\"=dword:00000001"), std::string::npos);

  ShowPage(F.SearchTS);
  TypeAndEnter(QString::fromStdString(Top()));
  ShapeTop(qm::test::kTreeAfter);
  TypeAndEnter(QString::fromStdString(Top()));
  EXPECT_TRUE(Boxes.empty());
  const std::vector<qm::THistoryScan> Kept = qm::ListHistory(qm::HistoryRoot(), Top());
  ASSERT_EQ(Kept.size(), 2u);
  for (const qm::THistoryScan& S : Kept) EXPECT_EQ(S.Error, "") << S.FileName;
  ExpectSameResult(qm::ReadScanFile(Kept[1].FileName).Result, F.Session.Files);

  ShowPage(F.HistoryTS);
  ASSERT_TRUE(F.HistoryFr->Chart());
  ASSERT_EQ(Chart().Points().size(), 2u);
  EXPECT_EQ(BytesFromText(F.HistoryTitleL->text()), "Used space of " + Top() + " over time");
  EXPECT_EQ(F.HistoryHintL->text(), QStringLiteral("Click two points to compare them"));
  ClickPoint(1);
  ClickPoint(0);
  EXPECT_TRUE(Boxes.empty());
  ASSERT_NE(F.Session.Comparison(), nullptr);
  EXPECT_EQ(F.Session.Comparison()->Side().Name, Kept[0].FileName);
  EXPECT_EQ(F.Session.SavedOrigin()->FileName, Kept[1].FileName);
  const std::vector<std::string> Lines =
      qm::test::CompareLines(qm::CompareScans(qm::ReadScanFile(Kept[0].FileName).Result,
                                              qm::ReadScanFile(Kept[1].FileName).Result),
                             1000);
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(F.ListModel->rowCount(), static_cast<int>(Lines.size()));
}

// A file of the history that cannot be read is marked on the chart when it is clicked, named in
// the error box, and stays marked; the rest of the page goes on working.
TEST_F(HistoryWindowTest, AScanThatCannotBeReadIsMarkedAndThePageGoesOn) {
  ShapeTop(qm::test::kTreeBefore);
  TMainF& F = Open();
  TypeAndEnter(QString::fromStdString(Top()));
  const std::string Good =
      qm::SaveToHistory(qm::HistoryRoot(), F.Session.Files, 1700000000, "quarrymap2", QM_VERSION);
  const std::string Folder = qm::HistoryFolder(qm::HistoryRoot(), Top());
  const std::string Bad =
      Folder + qm::HistoryFileName(1700100000, 4096, 1, qm::TScanFileCompression::None);
  std::ofstream(Bad) << "[1,0,{\"progname\":";  // cut short
  ShowPage(F.HistoryTS);
  ASSERT_EQ(Chart().Points().size(), 2u);
  ClickPoint(0);
  ClickPoint(1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Boxes[0].Text.contains(QString::fromStdString(Bad))) << Boxes[0].Text.toStdString();
  EXPECT_EQ(F.Session.Comparison(), nullptr);
  EXPECT_EQ(Chart().Points()[1].Mark, qm::THistoryMark::Unreadable);
  EXPECT_EQ(Chart().Points()[0].Mark, qm::THistoryMark::Scan);
  ShowPage(F.SearchTS);
  ShowPage(F.HistoryTS);
  EXPECT_EQ(Chart().Points()[1].Mark, qm::THistoryMark::Unreadable) << "still marked";
  EXPECT_EQ(Chart().LinePoints(), std::vector<size_t>{0});
  EXPECT_EQ(F.Session.Files.Entries.RootPath(), Top()) << "the scan shown stays";
}
