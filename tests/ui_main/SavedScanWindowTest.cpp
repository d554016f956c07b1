// Saved scans in the window, driven as a person would: the Open scan and Save scan buttons with
// the file picker answered, a directory or a scan file dropped on the window or given on the
// command line, a damaged file refused without losing what the window showed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EntryOpener.h"
#include "ErrorBox.h"
#include "PathText.h"
#include "Platform.h"
#include "SavedScan.h"
#include "ScanCommand.h"
#include "ScanFile.h"
#include "ScanFixture.h"
#include "ScanHelpers.h"
#include "ScanReport.h"
#include "TreeFrU.h"

namespace {

// What the window shows of a result.
struct TShown {
  QString Summary;
  QString Caption;
  std::vector<std::pair<QString, QString>> Rows;
  std::vector<std::string> Diagram;
  bool operator==(const TShown&) const = default;
};

void WriteAll(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

}  // namespace

class SavedScanWindowTest : public FileDialogTest {
 protected:
  TShown Shown() const {
    TShown S{Window->FsInfoMemoText(), Window->windowTitle(), ListRows(), {}};
    for (const TTreeItem& I : Window->TreeFr->TreeItems) S.Diagram.push_back(I.Path);
    return S;
  }
  // Offers Data to the window as a drag would, and drops it when the window takes it. Returns
  // whether the window took it.
  bool Drop(std::unique_ptr<QMimeData> Data) {
    const QPoint At(300, 300);
    QDragEnterEvent Enter(At, Qt::CopyAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &Enter);
    if (!Enter.isAccepted()) return false;
    QDropEvent DropEv(QPointF(At), Qt::CopyAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &DropEv);
    // The drop is acted on once it has been answered.
    QApplication::processEvents();
    return DropEv.isAccepted();
  }
  static std::unique_ptr<QMimeData> UrlsOf(const QList<QUrl>& Urls) {
    auto Data = std::make_unique<QMimeData>();
    Data->setUrls(Urls);
    return Data;
  }
  // The summary a saved scan of File shows, from what the file says.
  static QString SavedSummary(const std::string& File) {
    const qm::TSavedScan Saved = qm::ReadScanFile(File);
    return QString::fromStdString(
        qm::SavedScanSummaryText(qm::OriginOf(File, Saved), Saved.Result));
  }
};

TEST_F(SavedScanWindowTest, ButtonsSitBesideStartAndSaveWaitsForAResult) {
  TMainF& F = Open();
  auto* OpenBtn = F.findChild<QPushButton*>(QStringLiteral("OpenScanBtn"));
  auto* SaveBtn = F.findChild<QPushButton*>(QStringLiteral("SaveScanBtn"));
  ASSERT_TRUE(OpenBtn && SaveBtn);
  EXPECT_EQ(OpenBtn->text(), QStringLiteral("Open scan..."));
  EXPECT_EQ(SaveBtn->text(), QStringLiteral("Save scan..."));
  EXPECT_EQ(OpenBtn->parentWidget(), F.SearchTS);
  EXPECT_EQ(SaveBtn->parentWidget(), F.SearchTS);
  // On the Start button's line, to its right, clear of the box, the summary and each other.
  for (QPushButton* B : {OpenBtn, SaveBtn}) {
    SCOPED_TRACE(B->objectName().toStdString());
    EXPECT_EQ(B->geometry().top(), F.StartBtn->geometry().top());
    EXPECT_EQ(B->height(), F.StartBtn->height());
    EXPECT_GT(B->x(), F.StartBtn->geometry().right());
    EXPECT_GE(B->width(), B->fontMetrics().horizontalAdvance(B->text()));
    for (QWidget* Other :
         std::initializer_list<QWidget*>{F.DirectoryCB, F.GroupBox1, F.DirErrorsGB, F.Label1})
      EXPECT_FALSE(B->geometry().intersects(Other->geometry()))
          << Other->objectName().toStdString();
  }
  EXPECT_FALSE(OpenBtn->geometry().intersects(SaveBtn->geometry()));
  // Tab goes from Start to Open scan to Save scan (once Save can be used).
  EXPECT_EQ(F.StartBtn->nextInFocusChain(), OpenBtn);
  EXPECT_EQ(OpenBtn->nextInFocusChain(), SaveBtn);

  EXPECT_TRUE(OpenBtn->isEnabled());
  EXPECT_FALSE(SaveBtn->isEnabled()) << "nothing to save yet";
  QTest::mouseClick(SaveBtn, Qt::LeftButton);
  EXPECT_TRUE(Asked.empty());
  MakeSampleTree();
  ScanTree();
  EXPECT_TRUE(SaveBtn->isEnabled());
  // A path that is not a directory leaves the result, and the button, as they were.
  TypeAndEnter(TreePath() + QStringLiteral("/big.iso"));
  EXPECT_TRUE(SaveBtn->isEnabled());
}

// Saved after a scan, read back equal; opened after another scan, shown as that scan was.
TEST_F(SavedScanWindowTest, SavedScanReadsBackAndOpensAsTheScanShowedIt) {
  MakeSampleTree();
  TMainF& F = Open();
  ScanTree();
  const qm::TScanResult Scanned = F.Session.Files;
  const TShown AfterScan = Shown();
  ASSERT_FALSE(AfterScan.Rows.empty());

  for (const char* Name : {"scan.json", "scan.json.gz", "scan.json.zst"}) {
    SCOPED_TRACE(Name);
    const std::string File = FilePath(Name);
    ClickWithAnswer(F.SaveScanBtn, File);
    ASSERT_EQ(Asked.back(), TFileDialogKind::Save);
    EXPECT_EQ(AskedFilters, (QStringList{QStringLiteral("Scan files (*.json *.json.gz *.json.zst)"),
                                         QStringLiteral("All files (*)")}));
    const qm::TSavedScan Saved = qm::ReadScanFile(File);
    ExpectSameResult(Saved.Result, Scanned);
    EXPECT_EQ(Saved.ProgVer, QM_VERSION);
    EXPECT_EQ(Saved.Host, qm::HostName());
    EXPECT_NE(Saved.Timestamp, 0);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(F.Session.SavedOrigin(), std::nullopt);
  }
  ClickWithAnswer(F.SaveScanBtn, "");  // cancelled: nothing written
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Files.path().toStdString()),
                          std::filesystem::directory_iterator()),
            3);

  // Something else on show, then the saved scan.
  TypeAndEnter(TreePath() + QStringLiteral("/docs"));
  ASSERT_NE(Shown(), AfterScan);
  const std::string File = FilePath("scan.json.zst");
  ClickWithAnswer(F.OpenScanBtn, File);
  ASSERT_EQ(Asked.back(), TFileDialogKind::Open);
  EXPECT_TRUE(Boxes.empty());
  ExpectSameResult(F.Session.Files, Scanned);
  const TShown Opened = Shown();
  EXPECT_EQ(Opened.Caption,
            QStringLiteral("Quarrymap 2 - ") + TreePath() + QStringLiteral("/ (saved)"));
  EXPECT_EQ(Opened.Rows, AfterScan.Rows);
  EXPECT_EQ(Opened.Diagram, AfterScan.Diagram);
  const qm::TSavedScan Saved = qm::ReadScanFile(File);
  const QString Summary =
      QString::fromStdString(
          "Saved scan: " + File + "\r\nMade by: quarrymap2 " QM_VERSION "\r\nMade on: " +
          qm::LocalTimeText(Saved.Timestamp) + "\r\n" + qm::FsSummaryText(Scanned.FsInfo)) +
      AfterScan.Summary.mid(AfterScan.Summary.indexOf(QStringLiteral("\r\nFiles: ")));
  EXPECT_EQ(Opened.Summary, Summary);
  EXPECT_EQ(F.FsInfoMemo->toPlainText(), QString(Summary).replace(QStringLiteral("\r\n"), "\n"));
  EXPECT_TRUE(F.SaveScanBtn->isEnabled());

  // A scan afterwards is a scan again.
  ScanTree();
  EXPECT_EQ(Shown(), AfterScan);
  EXPECT_EQ(F.Session.SavedOrigin(), std::nullopt);
}

// Another program's export: no volume lines, its skipped directories listed as the file says.
TEST_F(SavedScanWindowTest, AnotherProgramsExportShowsWithoutVolumeLines) {
  TMainF& F = Open();
  const std::string File = FilePath("gdu.json");
  WriteAll(File,
           "[1,2,{\"progname\":\"gdu\",\"progver\":\"v5.25.0\",\"timestamp\":1700000000},\n"
           "[{\"name\":\"/srv\"},\n"
           "[{\"name\":\"locked\",\"read_error\":true}],\n"
           "{\"name\":\"f\",\"asize\":5,\"dsize\":4096}]]\n");
  ClickWithAnswer(F.OpenScanBtn, File);
  ASSERT_TRUE(Boxes.empty());
  EXPECT_EQ(F.windowTitle(), QStringLiteral("Quarrymap 2 - /srv/ (saved)"));
  EXPECT_EQ(F.FsInfoMemoText(), SavedSummary(File));
  EXPECT_TRUE(F.FsInfoMemoText().startsWith(QString::fromStdString(
      "Saved scan: " + File +
      "\r\nMade by: gdu v5.25.0\r\nMade on: " + qm::LocalTimeText(1700000000) + "\r\n\r\nFiles: ")))
      << F.FsInfoMemoText().toStdString();
  EXPECT_FALSE(F.FsInfoMemoText().contains(QStringLiteral("File system:")));
  EXPECT_TRUE(F.DirErrorsGB->isVisible());
  EXPECT_EQ(F.DirErrorsMemo->toPlainText(),
            QString::fromStdString(qm::SkippedDirLine("/srv/locked/", qm::kUnreadWhenSavedCode)));
}

// A file that cannot be read is named with its line and column; the window keeps the scan it
// showed, and still takes it for one (Save, caption, menu).
TEST_F(SavedScanWindowTest, BadFilesAreNamedAndTheWindowKeepsWhatItShowed) {
  MakeSampleTree();
  TMainF& F = Open();
  ScanTree();
  const TShown Before = Shown();
  const qm::TScanResult Scanned = F.Session.Files;
  struct TCase {
    const char* Name;
    std::string Content;  // nothing written when empty
    std::string Where;    // what the error text starts with after the file name
  };
  const TCase Cases[] = {
      {"cut.json", "[1,2,{\"progname\":\"x\"},\n[{\"name\":\"/r\"},\n{\"name\":5}]]", ":3:"},
      {"garbage.json", "\x89PNG\r\n", ":1:1: "},
      {"major2.json", "[2,0,{},\n[{\"name\":\"/r\"}]]", ":1:"},
      {"missing.json", "", ": "},
      // No writer will come: refused at once instead of waiting for one with the window frozen.
      {"fifo.json", "", ": cannot be opened: it is not a regular file"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = FilePath(C.Name);
    if (!C.Content.empty()) WriteAll(File, C.Content);
    if (std::string_view(C.Name) == "fifo.json") {
      ASSERT_EQ(mkfifo(File.c_str(), 0600), 0);
    }
    std::string Expected;
    try {
      qm::ReadScanFile(File);
    } catch (const qm::EScanFileError& E) {
      Expected = E.what();
    }
    ASSERT_TRUE(Expected.starts_with(File + C.Where)) << Expected;
    Boxes.clear();
    ClickWithAnswer(F.OpenScanBtn, File);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, ErrorBoxText(Expected));
    EXPECT_EQ(Shown(), Before);
    ExpectSameResult(F.Session.Files, Scanned);
    EXPECT_EQ(F.Session.SavedOrigin(), std::nullopt);
    EXPECT_TRUE(F.SaveScanBtn->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(F.Session.Busy());
  }
  // A file that cannot be written is named the same way, and nothing changes.
  Boxes.clear();
  ClickWithAnswer(F.SaveScanBtn, FilePath("no/such/dir/scan.json"));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Boxes[0].Text.contains(QString::fromStdString(FilePath("no/such/dir/scan.json"))))
      << Boxes[0].Text.toStdString();
  EXPECT_EQ(Shown(), Before);
}

// A large saved scan is read as a scan runs: the progress group with Cancel shows, the label
// names the file and the gauge moves with the share read. Cancel stops the read: the window keeps
// the result it showed, with no error box; read again to its end, the file opens.
TEST_F(SavedScanWindowTest, ReadingShowsProgressAndCancelKeepsWhatTheWindowShowed) {
  MakeSampleTree();
  TMainF& F = Open();
  ScanTree();
  const TShown Before = Shown();
  const qm::TScanResult Scanned = F.Session.Files;
  const bool SkippedShown = F.DirErrorsGB->isVisible();
  constexpr int kFiles = 100000;  // several chunks of the file
  std::string Text = R"([1,0,{},[{"name":"/big","asize":0,"dsize":0})";
  for (int K = 0; K < kFiles; ++K)
    Text += R"(,{"name":"f)" + std::to_string(K) + R"(","dsize":)" + std::to_string(K + 1) + "}";
  Text += "]]";
  const std::string File = FilePath("big.json");
  qm::WriteScanFile(File, qm::ReadScanBytes(Text, "made.json").Result, "quarrymap2", "1.0", 1);
  // A clock past the progress interval at every look: a progress call after every chunk.
  uint32_t Now = 0;
  F.Session.SearchedDrive->TickCount = [&Now] { return Now += 1000; };

  // Looks at the window at every round of events during the read; Cancel once the gauge moved.
  std::vector<int> Gauges;
  QString Label;
  bool GroupShown = true;
  bool CancelAsked = true;
  QTimer Watch;
  Watch.setInterval(0);
  QObject::connect(&Watch, &QTimer::timeout, [&] {
    if (!F.Session.Busy()) return;
    GroupShown = GroupShown && F.SearchGB->isVisible() && F.CancelScanBtn->isVisible();
    Gauges.push_back(F.SearchGauge->value());
    Label = F.CurrentDirL->text();
    if (CancelAsked && F.SearchGauge->value() > 0) {
      QTest::mouseClick(F.CancelScanBtn, Qt::LeftButton);
      Watch.stop();
    }
  });
  Watch.start();
  Boxes.clear();
  ClickWithAnswer(F.OpenScanBtn, File);
  Watch.stop();
  ASSERT_GE(Gauges.size(), 2u);
  EXPECT_EQ(Gauges.front(), 0);
  EXPECT_GT(Gauges.back(), 0);
  EXPECT_LT(Gauges.back(), qm::kGaugeMax);
  EXPECT_TRUE(GroupShown);
  EXPECT_EQ(Label, QString::fromStdString("Reading " + File));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Shown(), Before);
  ExpectSameResult(F.Session.Files, Scanned);
  EXPECT_EQ(F.Session.SavedOrigin(), std::nullopt);
  EXPECT_EQ(F.DirErrorsGB->isVisible(), SkippedShown);
  EXPECT_FALSE(F.SearchGB->isVisible());
  EXPECT_FALSE(F.Session.Busy());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Not cancelled: the whole file opens.
  CancelAsked = false;
  Gauges.clear();
  Watch.start();
  ClickWithAnswer(F.OpenScanBtn, File);
  Watch.stop();
  EXPECT_GE(Gauges.size(), 3u);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(F.Session.Files.Entries.size(), static_cast<size_t>(kFiles) + 1);
  EXPECT_NE(F.Session.SavedOrigin(), std::nullopt);
  EXPECT_FALSE(F.Session.Busy());
}

// A directory dropped is scanned as if typed; a scan file dropped is opened. Anything but one
// local file is refused at the door.
TEST_F(SavedScanWindowTest, DroppedDirectoryScansAndDroppedFileOpens) {
  MakeSampleTree();
  const std::string Odd = "odd\xff\xfe";  // a name in no encoding
  MakeDir(Odd);
  MakeFile(Odd + "/f", 7000);
  TMainF& F = Open();
  ScanTree();
  const TShown AfterScan = Shown();
  const std::string File = FilePath("dropped.json");
  qm::WriteScanFile(File, F.Session.Files, "quarrymap2", "1.0", 1);

  ASSERT_TRUE(Drop(UrlsOf({EntryUrl(Root() + Odd)})));
  EXPECT_EQ(F.Session.Files.Entries.RootPath(), Root() + Odd + "/");
  EXPECT_EQ(F.Session.Files.Entries.size(), 2u);
  EXPECT_EQ(F.Session.SavedOrigin(), std::nullopt);
  EXPECT_EQ(F.windowTitle(), QStringLiteral("Quarrymap 2 - ") + TextFromBytes(Root() + Odd + "/"));

  ASSERT_TRUE(Drop(UrlsOf({EntryUrl(File)})));
  ASSERT_TRUE(F.Session.SavedOrigin().has_value());
  EXPECT_EQ(F.Session.SavedOrigin()->FileName, File);
  EXPECT_EQ(Shown().Rows, AfterScan.Rows);
  EXPECT_EQ(Shown().Diagram, AfterScan.Diagram);

  ASSERT_TRUE(Drop(UrlsOf({EntryUrl(Root())})));
  EXPECT_EQ(Shown(), AfterScan);

  const TShown Before = Shown();
  auto Text = std::make_unique<QMimeData>();
  Text->setText(TreePath());
  EXPECT_FALSE(Drop(std::move(Text))) << "text, no URL";
  EXPECT_FALSE(Drop(UrlsOf({EntryUrl(File), EntryUrl(Root()), EntryUrl(File)})))
      << "three at once (two are compared)";
  EXPECT_FALSE(Drop(UrlsOf({QUrl(QStringLiteral("https://example.org/scan.json"))})));
  EXPECT_FALSE(Drop(UrlsOf({QUrl(QStringLiteral("file://elsewhere/srv/scan.json"))})));
  EXPECT_EQ(Shown(), Before);
  EXPECT_TRUE(Boxes.empty());
}

// The command line's path: what the program hands the window once it is on screen.
TEST_F(SavedScanWindowTest, ArgumentScansADirectoryAtOnceOrOpensAFile) {
  MakeSampleTree();
  TMainF& F = Open();
  F.PageControl1->setCurrentWidget(F.ListTS);
  F.Session.OpenFromArgument(TreePath().toStdString());
  EXPECT_EQ(F.PageControl1->currentWidget(), F.SearchTS);
  EXPECT_EQ(F.DirectoryCB->currentText(), TreePath()) << "as if typed";
  EXPECT_EQ(F.windowTitle(), QStringLiteral("Quarrymap 2 - ") + TreePath() + QStringLiteral("/"));
  const TShown Scanned = Shown();
  ASSERT_FALSE(Scanned.Rows.empty());

  const std::string File = FilePath("arg.json.gz");
  qm::WriteScanFile(File, F.Session.Files, "quarrymap2", "1.0", 1);
  TypeAndEnter(TreePath() + QStringLiteral("/docs"));
  F.Session.OpenFromArgument(File);
  EXPECT_EQ(F.FsInfoMemoText(), SavedSummary(File));
  EXPECT_EQ(Shown().Rows, Scanned.Rows);

  F.Session.OpenFromArgument(FilePath("nothing-here"));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Boxes[0].Text.startsWith(QString::fromStdString(FilePath("nothing-here") + ": ")));
  EXPECT_EQ(Shown().Rows, Scanned.Rows);

  const std::string Fifo = FilePath("fifo");
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  Boxes.clear();
  F.Session.OpenFromArgument(Fifo);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, ErrorBoxText(Fifo + ": cannot be opened: it is not a regular file"));
  EXPECT_EQ(Shown().Rows, Scanned.Rows);
}
