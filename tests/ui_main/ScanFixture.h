// Scans driven through the window as a person would: a real temporary tree, its path typed
// into the directory box, Enter. A wrapping lister lets one directory fail or the walk raise,
// which a real tree cannot do on demand while the tests run as root.
#pragma once

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ComparisonCases.h"
#include "DoSearchU.h"
#include "MainWindowFixture.h"
#include "Platform.h"

// The platform's listings, except that FailPath cannot be listed (the code is FailCode) and
// opening ThrowPath raises.
class TWrappingLister : public qm::DirLister {
 public:
  std::string FailPath;
  int32_t FailCode = 13;
  std::string ThrowPath;

  std::unique_ptr<qm::DirScanSession> BeginScan(const std::string& RootPath) override;
};

class ScanTest : public MainWindowTest {
 protected:
  void SetUp() override;

  // The tree's root without its trailing '/', as a person would type it.
  QString TreePath() const { return Tree.path(); }
  std::string Root() const { return Tree.path().toStdString() + "/"; }
  void MakeDir(const std::string& Rel) const;
  void MakeFile(const std::string& Rel, int64_t Length) const;  // sparse
  // The tree used by most tests: 3 files in 3 directories below the root.
  void MakeSampleTree() const;
  // Makes the tree's "top" hold exactly Files, one of the states comparisons are tested on.
  void ShapeTop(std::span<const qm::test::TTreeFile> Files) const;

  // Replaces the box's text by Text (keys, as typed) and presses Enter in it. DuringScan, when
  // given, runs from the first round of message processing after Enter: during a scan, that
  // is the scanner's first progress call.
  void TypeAndEnter(const QString& Text, std::function<void()> DuringScan = {});
  // The same with the tree's path.
  void ScanTree(std::function<void()> DuringScan = {}) {
    TypeAndEnter(TreePath(), std::move(DuringScan));
  }

  // Lets the window's probe be the real one and remembers what it reported.
  void RecordProbe();
  // Installs a lister wrapping the platform's into the window's scanner.
  std::shared_ptr<TWrappingLister> WrapLister();

  // The list's rows: the name column's text and the size column's text.
  std::vector<std::pair<QString, QString>> ListRows() const;
  // The summary's volume lines for Info, as the command writes them.
  static QString VolumeLines(const TFsInfoRec& Info);

  QTemporaryDir Tree;
  TFsInfoRec Probed;  // what the last recorded probe reported
  std::vector<std::string> ProbedPaths;
};

// A scan test whose file pickers (Open scan, Save scan, Compare...) answer Answer, in a folder
// of saved scans of its own.
class FileDialogTest : public ScanTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string FilePath(const std::string& Name) const {
    return Files.path().toStdString() + "/" + Name;
  }
  // Clicks the button with the picker answering FileName.
  void ClickWithAnswer(QPushButton* Button, const std::string& FileName);

  QTemporaryDir Files;
  QString Answer;
  std::vector<TFileDialogKind> Asked;
  QStringList AskedFilters;
};
