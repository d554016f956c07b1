/*
 * Builds temporary file trees and drives the main window over them with simulated mouse and key
 * events. A test shapes the tree, optionally installs a probe recorder or a wrapping lister, then
 * types a path and reads the list rows back. The wrapping lister hands each scan a session that
 * consults the lister's paths on every open and otherwise passes on to the default lister. File
 * pickers are answered through a hook that lives from set-up to tear-down.
 */
#include "ScanFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

namespace {

class TFailingListing : public qm::DirListing {
 public:
  explicit TFailingListing(int32_t Code) : code_(Code) {}
  // Returns the same code on every call and leaves Entry untouched.
  int32_t Next(qm::DirEntry& /*Entry*/) override { return code_; }

 private:
  int32_t code_;
};

class TWrappingSession : public qm::DirScanSession {
 public:
  TWrappingSession(std::unique_ptr<qm::DirScanSession> Inner, const TWrappingLister& Lister)
      : inner_(std::move(Inner)), lister_(Lister) {}

  std::unique_ptr<qm::DirListing> Open(const std::string& DirPath) override {
    // Paths match by exact string, so a differently spelled path, say by a trailing slash, goes to
    // the inner session.
    if (DirPath == lister_.ThrowPath) throw EQmError("Listing broke down");
    if (DirPath == lister_.FailPath) return std::make_unique<TFailingListing>(lister_.FailCode);
    return inner_->Open(DirPath);
  }

 private:
  std::unique_ptr<qm::DirScanSession> inner_;
  // Held by reference: the lister must outlive the session, and paths changed during a scan affect
  // later opens.
  const TWrappingLister& lister_;
};

}  // namespace

std::unique_ptr<qm::DirScanSession> TWrappingLister::BeginScan(const std::string& RootPath) {
  return std::make_unique<TWrappingSession>(qm::DefaultDirLister()->BeginScan(RootPath), *this);
}

void ScanTest::SetUp() {
  MainWindowTest::SetUp();
  ASSERT_TRUE(Tree.isValid());
}

void ScanTest::MakeDir(const std::string& Rel) const {
  // Creates one level only, so the parent must exist: "docs" comes before "docs/old".
  std::filesystem::create_directory(Root() + Rel);
}

void ScanTest::MakeFile(const std::string& Rel, int64_t Length) const {
  const std::string path = Root() + Rel;
  { std::ofstream create(path, std::ios::binary); }
  // Needs an existing, closed file, hence the block around the stream above.
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(Length));
}

void ScanTest::MakeSampleTree() const {
  MakeDir("docs");
  MakeDir("docs/old");
  MakeDir("empty");
  MakeFile("docs/report.pdf", 3'000'000);
  MakeFile("docs/old/notes.txt", 5000);
  MakeFile("big.iso", 50'000'000);
}

void ScanTest::ShapeTop(std::span<const qm::test::TTreeFile> Files) const {
  // With no Files, "top" is left absent rather than empty.
  std::filesystem::remove_all(Root() + "top");
  for (const qm::test::TTreeFile& F : Files) {
    std::filesystem::create_directories(std::filesystem::path(Root() + F.Rel).parent_path());
    MakeFile(F.Rel, F.Length);
  }
}

void ScanTest::TypeAndEnter(const QString& Text, std::function<void()> DuringScan) {
  QLineEdit* edit = Window->DirectoryCB->lineEdit();
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, edit->height() / 2));
  // Keys go where the keyboard sends them: to the focus widget, the box.
  QWidget* box = QApplication::focusWidget();
  ASSERT_EQ(box, Window->DirectoryCB);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  QTest::keyClicks(box, Text);
  // Queued before Enter, because a scan started by the key runs inside that keyClick.
  if (DuringScan) QTimer::singleShot(0, qApp, std::move(DuringScan));
  QTest::keyClick(box, Qt::Key_Return);
}

void ScanTest::RecordProbe() {
  Window->Session.FsProbe = [this](const std::string& Path, TFsInfoRec& Info) {
    ProbedPaths.push_back(Path);
    // If this throws, the path is already recorded but Probed keeps its earlier value.
    GetFsInfo(Path, Info);
    Probed = Info;
  };
}

std::shared_ptr<TWrappingLister> ScanTest::WrapLister() {
  auto lister = std::make_shared<TWrappingLister>();
  Window->Session.SearchedDrive->Lister = lister;
  return lister;
}

std::vector<std::pair<QString, QString>> ScanTest::ListRows() const {
  std::vector<std::pair<QString, QString>> rows;
  const QAbstractItemModel* model = Window->ListView->model();
  for (int r = 0; r < model->rowCount(); ++r)
    rows.emplace_back(model->index(r, 0).data().toString(), model->index(r, 1).data().toString());
  return rows;
}

QString ScanTest::VolumeLines(const TFsInfoRec& Info) {
  // One arg call fills all four places in a single pass, so a "%1" inside a value is not replaced.
  return QStringLiteral(
             "\r\nFile system: %1\r\nDisk size: %2\r\nFree space: %3\r\nCluster size: %4\r\n")
      .arg(QString::fromStdString(Info.FileSystem),
           QString::fromStdString(SizeToStr(Info.TotalBytes)),
           QString::fromStdString(SizeToStr(Info.FreeBytes)),
           QString::fromStdString(SizeToStr(Info.ClusterSize)));
}

void FileDialogTest::SetUp() {
  ScanTest::SetUp();
  ASSERT_TRUE(Files.isValid());
  SetFileDialogHook([this](TFileDialogKind Kind, const QStringList& Filters) {
    Asked.push_back(Kind);
    AskedFilters = Filters;
    return Answer;
  });
}

void FileDialogTest::TearDown() {
  // The hook captures this fixture, so it is cleared before the fixture goes away.
  SetFileDialogHook({});
  ScanTest::TearDown();
}

void FileDialogTest::ClickWithAnswer(QPushButton* Button, const std::string& FileName) {
  // Set before the click, since the hook returns Answer while the click is handled.
  Answer = QString::fromStdString(FileName);
  QTest::mouseClick(Button, Qt::LeftButton);
}
