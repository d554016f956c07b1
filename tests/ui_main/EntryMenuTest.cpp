// The entry actions in the window, driven as a person would: the right button, the Menu key and
// the list's keys, the confirmation answered with Enter or a click. A real tree and a real trash
// in a temporary data directory; after each change the window shows what a new scan shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EntryActions.h"
#include "EntryOpener.h"
#include "ListModel.h"
#include "PaintBox.h"
#include "PathText.h"
#include "Platform.h"
#include "ResultHelpers.h"
#include "ScanFile.h"
#include "ScanFixture.h"
#include "ScopedEnv.h"
#include "TreeFrU.h"
#include "TreeModel.h"
#include "TreeSnapshot.h"
#include "WindowTable.h"

namespace {

namespace fs = std::filesystem;

// The file manager's FileManager1 service, as far as showing items goes.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  QStringList Shown;

 public slots:
  void ShowItems(const QStringList& Uris, const QString& /*StartupId*/) { Shown += Uris; }
};

class EntryMenuTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    ASSERT_TRUE(Data.isValid());
    SetEntryOpener([this](const std::string& Path) { Opened.push_back(Path); });
  }
  void TearDown() override {
    SetEntryOpener({});
    ScanTest::TearDown();
  }

  // Scans the tree through the window and shows the List page.
  TMainF& ScanAndList() {
    TMainF& F = Open();
    ScanTree();
    F.PageControl1->setCurrentWidget(F.ListTS);
    return F;
  }

  int RowOf(const std::string& Path) const {
    for (int R = 0; R < Window->ListModel->rowCount(); ++R)
      if (Window->ListModel->PathAt(R) == Path) return R;
    ADD_FAILURE() << Path << " is not in the list";
    return -1;
  }

  // A right-button click on the row, through the window as the system delivers it.
  void RightClickRow(int Row) {
    QTreeView* View = Window->ListView;
    const QPoint At = View->visualRect(Window->ListModel->index(Row, 0)).center();
    QTest::mouseClick(Window->windowHandle(), Qt::RightButton, {},
                      View->viewport()->mapTo(Window.get(), At));
  }

  void RightClickBlock(const std::string& Path) {
    TTreeFr* Frame = Window->TreeFr;
    const auto It = std::find_if(Frame->TreeItems.begin(), Frame->TreeItems.end(),
                                 [&](const TTreeItem& I) { return I.Path == Path; });
    ASSERT_NE(It, Frame->TreeItems.end()) << Path;
    TRect R;
    Frame->GetItemRect(static_cast<int32_t>(It - Frame->TreeItems.begin()), R);
    const QPoint At((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    QTest::mouseMove(Frame->PaintBox, At);
    QTest::mouseClick(Window->windowHandle(), Qt::RightButton, {},
                      Frame->PaintBox->mapTo(Window.get(), At));
  }

  // The menu's items as (text, enabled), separators left out.
  std::vector<std::pair<QString, bool>> MenuItems() const {
    std::vector<std::pair<QString, bool>> Items;
    for (QAction* A : Window->EntryMenu->actions())
      if (!A->isSeparator()) Items.emplace_back(A->text(), A->isEnabled());
    return Items;
  }

  void Choose(QAction* Action) {
    QMenu* Menu = Window->EntryMenu;
    ASSERT_TRUE(Menu->isVisible());
    QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Action).center());
  }

  // Answers the confirmation that the next step brings up: Answer gets the box, text and all.
  void WhenAsked(std::function<void(QMessageBox&)> Answer) {
    Asked = false;
    QTimer::singleShot(0, qApp, [this, Answer = std::move(Answer)] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!Box) return;
      Asked = true;
      Answer(*Box);
    });
  }
  static void PressEnter(QMessageBox& Box) { QTest::keyClick(&Box, Qt::Key_Return); }
  static void ClickConfirm(QMessageBox& Box) {
    QTest::mouseClick(Box.findChild<QPushButton*>(QStringLiteral("ConfirmBtn")), Qt::LeftButton);
  }

  // The window shows what a new scan of the tree shows: the result, the summary's counts, the
  // list and the diagram.
  void ExpectShowsTheTree() {
    const qm::TScanResult Fresh = ScanResultOf(Root(), Window->Session.Files.FsInfo);
    ExpectSameResult(Window->Session.Files, Fresh);
    EXPECT_TRUE(Window->FsInfoMemoText().endsWith(QString::fromStdString(
        "\r\nFiles: " + std::to_string(Fresh.FileCount) + "\r\nDirectories: " +
        std::to_string(Fresh.DirCount) + "\r\nUsed: " + SizeToStr(Fresh.TotalSize) + "\r\n")))
        << Window->FsInfoMemoText().toStdString();
    EXPECT_EQ(Window->ListModel->rowCount(), static_cast<int>(Fresh.Entries.size()));
    for (int R = 0; R < Window->ListModel->rowCount(); ++R)
      EXPECT_EQ(Window->ListModel->PathAt(R), Fresh.Entries.Path(Fresh.Entries.size() - 1 - R));
    std::vector<std::string> Blocks;
    for (const TTreeItem& I : Window->TreeFr->TreeItems) Blocks.push_back(I.Path);
    EXPECT_EQ(Blocks.size(), Fresh.Entries.size());
    for (const TAllfilesRec& E : Fresh.Entries.ToArray())
      EXPECT_NE(std::find(Blocks.begin(), Blocks.end(), E.Path), Blocks.end()) << E.Path;
  }

  QTemporaryDir Data;
  ScopedEnv DataHome{"XDG_DATA_HOME", Data.path().toStdString()};
  std::vector<std::string> Opened;
  bool Asked = false;
};

const QString kAllItems[] = {QStringLiteral("Open"),
                             QStringLiteral("Show in folder"),
                             QStringLiteral("Copy path"),
                             QStringLiteral("Move to trash"),
                             QStringLiteral("Delete permanently\u2026"),
                             QStringLiteral("Rescan this directory")};

TEST_F(EntryMenuTest, MenusOfRowsAndBlocksOfferWhatTheEntryAllows) {
  MakeSampleTree();
  TMainF& F = ScanAndList();
  struct Case {
    std::string Rel;
    bool Changes, Rescan;
  };
  const Case Cases[] = {{"", false, true},  // the scanned directory itself
                        {"big.iso", true, false},
                        {"docs/", true, true},
                        {"empty/", true, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE("row " + C.Rel);
    RightClickRow(RowOf(Root() + C.Rel));
    ASSERT_TRUE(F.EntryMenu->isVisible());
    EXPECT_EQ(F.ListModel->PathAt(F.ListView->currentIndex().row()), Root() + C.Rel);
    const bool Enabled[] = {true, true, true, C.Changes, C.Changes, C.Rescan};
    std::vector<std::pair<QString, bool>> Expected;
    for (size_t I = 0; I < 6; ++I) Expected.emplace_back(kAllItems[I], Enabled[I]);
    EXPECT_EQ(MenuItems(), Expected);
    QTest::keyClick(F.EntryMenu, Qt::Key_Escape);
    EXPECT_FALSE(F.EntryMenu->isVisible());
  }

  // The Menu key and Shift+F10 open it for the current row.
  F.ListView->setCurrentIndex(F.ListModel->index(RowOf(Root() + "docs/report.pdf"), 0));
  for (const QKeyCombination Keys :
       {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
    QTest::keyClick(F.ListView, Keys.key(), Keys.keyboardModifiers());
    ASSERT_TRUE(F.EntryMenu->isVisible());
    EXPECT_FALSE(F.RescanAct->isEnabled());
    Choose(F.OpenAct);
  }
  EXPECT_EQ(Opened, std::vector<std::string>(2, Root() + "docs/report.pdf"));

  // The diagram: the block under the pointer.
  F.PageControl1->setCurrentWidget(F.TreeTS);
  RightClickBlock(Root() + "docs/");
  ASSERT_TRUE(F.EntryMenu->isVisible());
  EXPECT_TRUE(F.RescanAct->isEnabled());
  Choose(F.CopyPathAct);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(Root() + "docs/"));

  // A result the window did not scan itself cannot be changed from the menu.
  F.Session.Files.Entries.DropScanPos();
  F.PageControl1->setCurrentWidget(F.ListTS);
  RightClickRow(RowOf(Root() + "big.iso"));
  EXPECT_FALSE(F.TrashAct->isEnabled());
  EXPECT_FALSE(F.DeleteAct->isEnabled());
  QTest::keyClick(F.EntryMenu, Qt::Key_Escape);
  QTest::keyClick(F.ListView, Qt::Key_Delete);
  EXPECT_FALSE(Asked);
  EXPECT_TRUE(fs::exists(Root() + "big.iso"));
}

// The menu as it opens is the window's table of rows: each row's text, the keys it names and
// its object name, with the separators where the table puts them.
TEST_F(EntryMenuTest, TheMenusRowsAndSeparatorsAreTheTablesInOrder) {
  MakeSampleTree();
  TMainF& F = ScanAndList();
  RightClickRow(RowOf(Root() + "docs/"));
  ASSERT_TRUE(F.EntryMenu->isVisible());
  std::vector<std::string> Shown, Expected;
  for (QAction* A : F.EntryMenu->actions())
    Shown.push_back(A->isSeparator() ? "-"
                                     : (A->objectName() + QLatin1Char(' ') + A->text() +
                                        QLatin1Char('\t') + A->shortcut().toString())
                                           .toStdString());
  for (const qm::TEntryMenuRow& Row : qm::kEntryMenuRows) {
    if (Row.SeparatorBefore) Expected.push_back("-");
    Expected.push_back(std::string(Row.Name) + ' ' + Row.Text + '\t' + (Row.Keys ? Row.Keys : ""));
  }
  EXPECT_EQ(Shown, Expected);
  // The separators the table puts before the changing actions and before Rescan.
  ASSERT_EQ(Shown.size(), 8u);
  EXPECT_EQ(Shown[3], "-");
  EXPECT_EQ(Shown[6], "-");
  QTest::keyClick(F.EntryMenu, Qt::Key_Escape);
}

TEST_F(EntryMenuTest, DeleteKeyAsksThenTrashesAndTheViewKeepsItsPlace) {
  for (int I = 0; I < 80; ++I) MakeFile("f" + std::to_string(I), 4096 * (I + 1));
  TMainF& F = ScanAndList();
  F.resize(F.width(), 300);  // the list scrolls
  QScrollBar* Bar = F.ListView->verticalScrollBar();
  ASSERT_GT(Bar->maximum(), 0);
  Bar->setValue(Bar->maximum() / 2);
  const int Scroll = Bar->value();
  const int Row = F.ListView->indexAt(QPoint(5, 5)).row() + 2;  // a row in view
  const std::string Path = F.ListModel->PathAt(Row);
  const std::string Next = F.ListModel->PathAt(Row + 1);
  F.ListView->setCurrentIndex(F.ListModel->index(Row, 0));

  // Enter alone answers Cancel.
  QString Text;
  WhenAsked([&](QMessageBox& Box) {
    Text = Box.text();
    EXPECT_EQ(Box.windowTitle(), QStringLiteral("Quarrymap2"));
    EXPECT_EQ(Box.defaultButton(), Box.findChild<QPushButton*>(QStringLiteral("CancelBtn")));
    EXPECT_EQ(Box.findChild<QPushButton*>(QStringLiteral("ConfirmBtn"))->text(),
              QStringLiteral("Move to trash"));
    PressEnter(Box);
  });
  QTest::keyClick(F.ListView, Qt::Key_Delete);
  EXPECT_TRUE(Asked);
  EXPECT_EQ(Text, TextFromBytes(qm::TrashQuestion(qm::EntryFacts(F.Session.Files, Path), false)));
  EXPECT_TRUE(Text.startsWith(QStringLiteral("Move this file (")));
  EXPECT_TRUE(Text.endsWith(QString::fromStdString("\r\n\r\n" + Path)));
  EXPECT_TRUE(fs::exists(Path));

  WhenAsked(ClickConfirm);
  QTest::keyClick(F.ListView, Qt::Key_Delete);
  EXPECT_TRUE(Asked);
  EXPECT_FALSE(fs::exists(Path));
  EXPECT_TRUE(
      fs::exists(Data.path().toStdString() + "/Trash/files/" + fs::path(Path).filename().string()));
  EXPECT_TRUE(Boxes.empty());
  ExpectShowsTheTree();
  EXPECT_EQ(Bar->value(), Scroll);
  EXPECT_EQ(F.ListView->currentIndex().row(), Row);
  EXPECT_EQ(F.ListModel->PathAt(Row), Next);
}

TEST_F(EntryMenuTest, ShiftDeleteAsksThenDeletesADirectoryWithAllInIt) {
  MakeSampleTree();
  TMainF& F = ScanAndList();
  F.ListView->setCurrentIndex(F.ListModel->index(RowOf(Root() + "docs/"), 0));
  QString Text;
  WhenAsked([&](QMessageBox& Box) {
    Text = Box.text();
    EXPECT_EQ(Box.defaultButton(), Box.findChild<QPushButton*>(QStringLiteral("CancelBtn")));
    ClickConfirm(Box);
  });
  QTest::keyClick(F.ListView, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(Text.toStdString(), "Delete this directory (" +
                                    SizeToStr(4096 + 4096 + 3002368 + 8192) +
                                    ", 4 entries) permanently?\r\n\r\n" + Root() +
                                    "docs/\r\n\r\nThis cannot be undone.");
  EXPECT_FALSE(fs::exists(Root() + "docs"));
  EXPECT_FALSE(fs::exists(Data.path().toStdString() + "/Trash"));
  ExpectShowsTheTree();
}

// A name made to look like the end of the question, or too long for any screen, leaves the box
// on the screen with its buttons and the size it says first.
TEST_F(EntryMenuTest, ConfirmationStaysOnTheScreenWhateverTheName) {
  const std::string Lure =
      "cache (8 K, 1 entry) permanently?\r\n\r\nThis cannot be undone." + std::string(120, '\n');
  MakeDir(Lure);
  for (int I = 0; I < 300; ++I) MakeFile(Lure + "/f" + std::to_string(I), 10000);
  std::string Deep;
  for (char C = 'a'; C < 'a' + 16; ++C) {
    Deep += std::string(250, C) + "/";
    MakeDir(Deep);
  }
  MakeFile(Deep + "end", 5000);
  TMainF& F = ScanAndList();
  for (const std::string& Rel : {Lure + "/", Deep}) {
    SCOPED_TRACE(Rel.substr(0, 20));
    const qm::TEntryFacts Facts = qm::EntryFacts(F.Session.Files, Root() + Rel);
    const QString SizeLine =
        QString::fromStdString("Delete this directory (" + SizeToStr(Facts.Size) + ", " +
                               qm::GroupedCount(Facts.EntryCount) + " entries) permanently?");
    F.ListView->setCurrentIndex(F.ListModel->index(RowOf(Root() + Rel), 0));
    WhenAsked([&](QMessageBox& Box) {
      const QRect Screen = Box.screen()->availableGeometry();
      const QRect Frame = Box.frameGeometry();
      EXPECT_TRUE(Screen.contains(Frame))
          << Frame.x() << "," << Frame.y() << " " << Frame.width() << "x" << Frame.height();
      for (const char* Name : {"ConfirmBtn", "CancelBtn"}) {
        const auto* Button = Box.findChild<QPushButton*>(QString::fromLatin1(Name));
        ASSERT_NE(Button, nullptr);
        EXPECT_TRUE(Button->isVisible()) << Name;
        EXPECT_TRUE(Screen.contains(QRect(Button->mapToGlobal(QPoint(0, 0)), Button->size())))
            << Name;
      }
      EXPECT_EQ(Box.textFormat(), Qt::PlainText);
      EXPECT_TRUE(Box.text().startsWith(SizeLine + QStringLiteral("\r\n")))
          << Box.text().left(80).toStdString();
      QTest::keyClick(&Box, Qt::Key_Escape);
    });
    QTest::keyClick(F.ListView, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(Asked);
    EXPECT_TRUE(fs::exists(Root() + Rel));
  }
}

// The diagram's labels named the deleted block until the pointer moved: they follow the new
// result at once.
TEST_F(EntryMenuTest, HoverLabelsFollowTheDiagramAfterADelete) {
  MakeSampleTree();
  TMainF& F = ScanAndList();
  F.PageControl1->setCurrentWidget(F.TreeTS);
  const std::string Gone = Root() + "big.iso";
  RightClickBlock(Gone);
  ASSERT_EQ(F.TreeFr->InfoLabel->text(), TextFromBytes(Gone));
  WhenAsked(ClickConfirm);
  Choose(F.DeleteAct);
  ASSERT_TRUE(Asked);
  ASSERT_FALSE(fs::exists(Gone));
  ExpectShowsTheTree();
  // What the labels say is what the pointer, which has not moved, is over now.
  TTreeFr* Frame = F.TreeFr;
  const QPoint At = Frame->PaintBox->mapFromGlobal(QCursor::pos());
  EXPECT_NE(Frame->InfoLabel->text().toStdString(), Gone);
  const int32_t Index = qm::ItemAt(
      Frame->TreeItems, qm::TreeScale(Frame->PaintBox->width(), Frame->TreeWidth), At.x(), At.y());
  EXPECT_EQ(Frame->InfoLabel->text().toStdString(),
            Index < 0 ? std::string() : Frame->TreeItems[static_cast<size_t>(Index)].Path);
}

TEST_F(EntryMenuTest, CopyAndEnterTakeTheRowsPathAsItsBytes) {
  MakeDir("bad\xFF name");
  MakeFile("bad\xFF name/f", 100000);
  TMainF& F = ScanAndList();
  const std::string Dir = Root() + "bad\xFF name/";
  F.ListView->setCurrentIndex(F.ListModel->index(RowOf(Dir), 0));
  QTest::keyClick(F.ListView, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* Copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(Copied, nullptr);
  EXPECT_EQ(Copied->text(), TextFromBytes(Dir));
  EXPECT_EQ(Copied->data(QStringLiteral("text/uri-list")),
            QByteArray("file://") + QByteArray::fromStdString(Root()).toPercentEncoding("/") +
                "bad%FF%20name/\r\n");
  QTest::keyClick(F.ListView, Qt::Key_Return);
  EXPECT_EQ(Opened, std::vector<std::string>{Dir});
  fs::remove_all(Dir);  // a name the temporary directory's own clean-up cannot spell
}

TEST_F(EntryMenuTest, FailureShowsTheSystemsReasonAndWhatIsOnDisk) {
  MakeSampleTree();
  TMainF& F = ScanAndList();
  // Renamed since the scan.
  fs::rename(Root() + "docs/report.pdf", Root() + "docs/report-final.pdf");
  F.ListView->setCurrentIndex(F.ListModel->index(RowOf(Root() + "docs/report.pdf"), 0));
  WhenAsked(ClickConfirm);
  QTest::keyClick(F.ListView, Qt::Key_Delete, Qt::ShiftModifier);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text.toStdString(), "Could not delete " + Root() +
                                             "docs/report.pdf: No such file or directory "
                                             "(error 2)");
  ExpectShowsTheTree();
  EXPECT_GE(RowOf(Root() + "docs/report-final.pdf"), 0);
}

// What the disk holds no longer agrees with the scan: nothing goes, inside the tree or outside
// it, and the box says what changed. A replaced scanned directory is not looked into again.
TEST_F(EntryMenuTest, ChangesSinceTheScanAreRefusedAndSaidSo) {
  struct TCase {
    const char* Name;
    const char* Entry;
    bool RootReplaced;
    const char* Says;
  };
  const TCase Cases[] = {
      {"root replaced by a link", "docs/", true, " is no longer the one that was scanned"},
      {"file now a directory", "big.iso", false, "big.iso: it has changed since the scan."},
      {"directory with more entries", "docs/", false, "docs/: it has changed since the scan."},
  };
  TMainF& F = Open();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    QTemporaryDir Outside;
    const std::string Out = Outside.path().toStdString() + "/";
    fs::create_directory(Out + "docs");
    for (int I = 0; I < 8; ++I) std::ofstream(Out + "docs/" + std::to_string(I)) << "outside";
    for (const fs::directory_entry& E : fs::directory_iterator(Root())) fs::remove_all(E.path());
    MakeSampleTree();
    F.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F));
    ScanTree();
    F.PageControl1->setCurrentWidget(F.ListTS);
    const std::string Bare = Root().substr(0, Root().size() - 1);
    if (C.RootReplaced) {
      fs::rename(Bare, Bare + ".old");
      fs::create_directory_symlink(Out, Bare);
    } else if (std::string(C.Entry) == "big.iso") {
      fs::remove(Root() + "big.iso");
      MakeDir("big.iso");
      for (int I = 0; I < 54; ++I) MakeFile("big.iso/" + std::to_string(I), 1000);
    } else {
      MakeDir("docs/more");
      MakeFile("docs/more/f", 10);
    }
    const auto OutsideBefore = Snapshot(Out);
    Boxes.clear();
    F.ListView->setCurrentIndex(F.ListModel->index(RowOf(Root() + C.Entry), 0));
    WhenAsked(ClickConfirm);
    QTest::keyClick(F.ListView, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(Asked);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].Text.toStdString().find(C.Says), std::string::npos)
        << Boxes[0].Text.toStdString();
    EXPECT_EQ(Snapshot(Out), OutsideBefore);
    // What the scan saw stays, with what was added since (the tree's large sparse files are
    // left out of a byte-for-byte comparison).
    EXPECT_TRUE(fs::exists(C.RootReplaced ? Bare + ".old/docs/old/notes.txt" : Root() + C.Entry));
    EXPECT_TRUE(fs::exists(Root() + (C.RootReplaced ? "docs/7" : "docs/old/notes.txt")));
    if (C.RootReplaced) {
      EXPECT_GE(RowOf(Root() + C.Entry), 0) << "the view is left as it was";
      fs::remove(Bare);
      fs::rename(Bare + ".old", Bare);
    } else {
      ExpectShowsTheTree();
    }
  }
}

TEST_F(EntryMenuTest, RescanFromTheDiagramShowsWhatChanged) {
  MakeSampleTree();
  TMainF& F = ScanAndList();
  MakeFile("docs/new.bin", 7'000'000);
  fs::remove(Root() + "docs/old/notes.txt");
  F.PageControl1->setCurrentWidget(F.TreeTS);
  RightClickBlock(Root() + "docs/");
  Choose(F.RescanAct);
  EXPECT_FALSE(Asked);
  EXPECT_TRUE(Boxes.empty());
  ExpectShowsTheTree();
  EXPECT_FALSE(F.Session.Busy());
}

// Show in folder asks the session's file manager over D-Bus; without one, the folder opens.
TEST_F(EntryMenuTest, ShowInFolderAsksTheFileManagerElseOpensTheFolder) {
  QProcess Bus;
  Bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                            QStringLiteral("--print-address=1")});
  ASSERT_TRUE(Bus.waitForStarted()) << "dbus-daemon is not installed";
  ASSERT_TRUE(Bus.waitForReadyRead(10000));
  const QString Address = QString::fromLatin1(Bus.readLine()).trimmed();
  // Read by the session bus on its first use, which is below.
  const ScopedEnv Session("DBUS_SESSION_BUS_ADDRESS", Address.toStdString());
  MakeSampleTree();
  TMainF& F = ScanAndList();

  FakeFileManager Manager;
  {
    QDBusConnection Service = QDBusConnection::connectToBus(Address, QStringLiteral("manager"));
    ASSERT_TRUE(Service.isConnected());
    ASSERT_TRUE(Service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &Manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(Service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    RightClickRow(RowOf(Root() + "docs/"));
    Choose(F.ShowInFolderAct);
    QTRY_COMPARE(Manager.Shown.size(), 1);
    // The folder itself is the item shown, named without its trailing separator.
    EXPECT_EQ(Manager.Shown[0], QString::fromLatin1(EntryUrl(Root() + "docs").toEncoded()));
    EXPECT_TRUE(Opened.empty());
    Service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("manager"));

  RightClickRow(RowOf(Root() + "docs/report.pdf"));
  Choose(F.ShowInFolderAct);
  QTRY_COMPARE(Opened.size(), 1u);
  EXPECT_EQ(Opened[0], Root() + "docs/");
  Bus.terminate();
  Bus.waitForFinished();
}

// A saved scan lets the menu change files only when it was made on this machine and the tree it
// describes is still there; opening, showing and copying the path work on any.
TEST_F(EntryMenuTest, SavedScanChangesFilesOnlyWhereItWasMadeWhileItsTreeExists) {
  MakeSampleTree();
  TMainF& F = ScanAndList();
  const std::string Here = Data.path().toStdString() + "/here.json";
  qm::WriteScanFile(Here, F.Session.Files, "quarrymap2", "1.0", 1);
  // The same scan as another machine wrote it.
  std::string Text;
  {
    std::ifstream In(Here, std::ios::binary);
    Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  std::string HostField = "\"host\":";
  qm::AppendJsonString(HostField, qm::HostName());
  const size_t At = Text.find(HostField);
  ASSERT_NE(At, std::string::npos);
  Text.replace(At, HostField.size(), "\"host\":\"elsewhere.example\"");
  const std::string Foreign = Data.path().toStdString() + "/foreign.json";
  std::ofstream(Foreign, std::ios::binary) << Text;
  // Made here by its word, but without the scanned directory's identity to check it by.
  Text.replace(At, 26, HostField);
  const size_t IdAt = Text.find(",\"root_id\":");
  ASSERT_NE(IdAt, std::string::npos);
  Text.erase(IdAt, Text.find('"', IdAt + 12) + 1 - IdAt);
  const std::string Unchecked = Data.path().toStdString() + "/unchecked.json";
  std::ofstream(Unchecked, std::ios::binary) << Text;

  const auto ExpectMenu = [&](const std::string& Rel, bool Changes) {
    F.PageControl1->setCurrentWidget(F.ListTS);
    RightClickRow(RowOf(Root() + Rel));
    ASSERT_TRUE(F.EntryMenu->isVisible());
    const bool Enabled[] = {true, true, true, Changes, Changes, Changes};
    std::vector<std::pair<QString, bool>> Expected;
    for (size_t I = 0; I < 6; ++I) Expected.emplace_back(kAllItems[I], Enabled[I]);
    EXPECT_EQ(MenuItems(), Expected);
    QTest::keyClick(F.EntryMenu, Qt::Key_Escape);
  };
  struct TCase {
    const char* Name;
    const std::string& File;
    bool Changes;
  };
  for (const TCase& C : {TCase{"Here", Here, true}, TCase{"Foreign", Foreign, false},
                         TCase{"Unchecked", Unchecked, false}}) {
    SCOPED_TRACE(C.Name);
    F.Session.OpenFromArgument(C.File);
    ASSERT_TRUE(F.Session.SavedOrigin().has_value());
    ASSERT_TRUE(Boxes.empty());
    ExpectMenu("docs/", C.Changes);
  }

  // The keys of the list follow the menu: Delete asks nothing, Ctrl+C still copies.
  F.ListView->setCurrentIndex(F.ListModel->index(RowOf(Root() + "big.iso"), 0));
  WhenAsked(ClickConfirm);
  QTest::keyClick(F.ListView, Qt::Key_Delete);
  QApplication::processEvents();
  EXPECT_FALSE(Asked);
  EXPECT_TRUE(fs::exists(Root() + "big.iso"));
  QTest::keyClick(F.ListView, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), TextFromBytes(Root() + "big.iso"));

  // Made here, but the tree has gone since.
  fs::remove_all(Root() + "docs");
  F.Session.OpenFromArgument(Here);
  ExpectMenu("docs/", true);
  for (const fs::directory_entry& E : fs::directory_iterator(Root())) fs::remove_all(E.path());
  fs::remove(Root());
  F.Session.OpenFromArgument(Here);
  ExpectMenu("docs/", false);
}

}  // namespace

#include "EntryMenuTest.moc"
