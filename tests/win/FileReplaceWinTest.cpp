// Saving on Windows, under Wine on the prefix's drive: a new file under the name asked for,
// never written through a link, the replaced file's attributes kept, and a failure that leaves
// everything as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform.h"
#include "ScanFile.h"
#include "ScanHelpers.h"
#include "WinTempTree.h"

namespace {

std::string Contents(const std::string& Path) {
  std::ifstream In(qm::FsPath(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void Put(const std::string& Path, const std::string& Text) {
  std::ofstream(qm::FsPath(Path), std::ios::binary) << Text;
}

DWORD Attributes(const std::string& Path) {
  return GetFileAttributesW(qm::win::WideFromUtf8(Path).c_str());
}

std::vector<std::string> NamesIn(const std::string& Dir) {
  std::vector<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(qm::FsPath(Dir)))
    Names.push_back(qm::win::Utf8FromWide(E.path().filename().wstring()));
  std::sort(Names.begin(), Names.end());
  return Names;
}

// A symbolic link of the Unix side, which Wine lists as a reparse point.
bool MakeLink(const std::string& Target, const std::string& Link) {
  const std::string UnixTarget = WineUnixPath(Target);
  return !UnixTarget.empty() &&
         RunUnixScript("ln -s \"$1\" \"$2\"", {UnixTarget, WineUnixPath(Link)});
}

const auto kNew = [](std::ostream& Out) { Out << "new"; };

// A link planted beside the file or in its place: the save writes only a new file under its
// name, and the file outside keeps every byte.
TEST(WinFileReplace, SaveWritesOnlyANewFileUnderItsName) {
  WinTempTree Scanned;
  Scanned.File("f", 10);
  const qm::TScanResult R = ScanResultOf(Scanned.Root(), Volume(4096, "NTFS"));
  WinTempTree Outside;
  const std::string Kept = Outside.Root() + "kept";
  Put(Kept, "someone else's file");
  for (const char* Planted : {"scan.json.part", "scan.json"}) {
    SCOPED_TRACE(Planted);
    WinTempTree T;
    const std::string Name = T.Root() + "scan.json";
    if (std::string(Planted) != "scan.json") Put(Name, "old");
    if (!MakeLink(Kept, T.Root() + Planted)) GTEST_SKIP() << "needs Wine to make links";
    const std::vector<std::string> Before = NamesIn(T.Root());
    qm::WriteScanFile(Name, R, "quarrymap2", "9.9", 1);
    EXPECT_EQ(Contents(Kept), "someone else's file");
    EXPECT_EQ(Attributes(Name) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    ExpectSameResult(qm::ReadScanFile(Name).Result, R);
    EXPECT_EQ(NamesIn(T.Root()), Before);
  }
}

TEST(WinFileReplace, KeepsTheReplacedFilesAttributes) {
  WinTempTree T;
  const std::string Name = T.Root() + "scan.json";
  Put(Name, "old");
  const DWORD Set = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  ASSERT_TRUE(SetFileAttributesW(qm::win::WideFromUtf8(Name).c_str(), Set));
  // Those the volume keeps (Wine's may drop the hidden one), read-only at least.
  const DWORD Old = Attributes(Name) & Set;
  ASSERT_NE(Old & FILE_ATTRIBUTE_READONLY, 0u);
  qm::ReplaceFileWith(Name, kNew);
  EXPECT_EQ(Contents(Name), "new");
  EXPECT_EQ(Attributes(Name) & Old, Old);
  EXPECT_EQ(NamesIn(T.Root()), std::vector<std::string>{"scan.json"});
  SetFileAttributesW(qm::win::WideFromUtf8(Name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WinFileReplace, FailuresNameWhatIsInTheWayAndLeaveEverything) {
  WinTempTree T;
  T.Dir("scan.json");
  const std::string Dir = T.Root() + "scan.json";
  EXPECT_EQ(qm::ReplaceFileProblem(Dir), Dir + " is a directory");
  try {
    qm::ReplaceFileWith(Dir, kNew);
    ADD_FAILURE() << "written over a directory";
  } catch (const qm::FileReplaceError& E) {
    EXPECT_EQ(std::string(E.what()), Dir + " is a directory");
  }
  const std::string Name = T.Root() + "old.json";
  Put(Name, "old");
  EXPECT_THROW(qm::ReplaceFileWith(Name,
                                   [](std::ostream& Out) {
                                     Out << std::string(200000, 'x');
                                     throw std::runtime_error("the writer gave up");
                                   }),
               std::runtime_error);
  EXPECT_EQ(Contents(Name), "old");
  EXPECT_EQ(NamesIn(T.Root()), (std::vector<std::string>{"old.json", "scan.json"}));
}

}  // namespace
