// The history of scans on Windows: the local application data folder, gzip where zstd is not
// built in, and a folder that is a link, or a link inside it, never written, listed or thinned
// through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform.h"
#include "ScanFile.h"
#include "ScanHelpers.h"
#include "ScanHistory.h"
#include "WinTempTree.h"

namespace {

constexpr int64_t kNow = 1797572529;  // 2026-12-18 05:42:09 UTC
constexpr int64_t kDay = 86400;

struct HistoryWin : ::testing::Test {
  WinTempTree Scanned;
  WinTempTree State;
  qm::TScanResult Result;
  std::string Root;

  HistoryWin() {
    Scanned.Dir("d");
    Scanned.File("d\\a", 5000);
    Result = ScanResultOf(Scanned.Root(), Volume(4096, "NTFS"));
    Root = State.Root() + "Quarrymap2\\history\\";
  }
  std::string Folder() const { return qm::HistoryFolder(Root, Scanned.Root()); }
  std::string Save(int64_t Time) { return qm::SaveToHistory(Root, Result, Time, "qm-test", "1.0"); }
};

TEST_F(HistoryWin, TheRootIsInTheLocalApplicationDataFolder) {
  const std::string AppData = qm::UserStateDirectory();
  ASSERT_FALSE(AppData.empty());
  EXPECT_EQ(AppData.back(), '\\');
  EXPECT_EQ(qm::HistoryRoot(), AppData + "Quarrymap2\\history\\");
  EXPECT_EQ(qm::HistoryFolderName("C:\\Users\\me\\"), qm::HistoryFolderName("C:\\Users\\me"));
  EXPECT_EQ(qm::HistoryFolderName("C:\\Users\\me").substr(0, 9), "Users_me-");
}

TEST_F(HistoryWin, ScansAreSavedReadBackListedAndThinned) {
  const std::string First = Save(kNow - 10 * kDay);
  EXPECT_EQ(First, Folder() + "20261208T054209Z-" + std::to_string(Result.Entries.back().Size) +
                       ".json.gz");
  ExpectSameResult(qm::ReadScanFile(First).Result, Result);
  const std::string SameWeek = Save(kNow - 10 * kDay + 60);
  // Never a saved scan of ours, whatever their names say: a link, a folder, an empty file.
  WinTempTree Elsewhere;
  Elsewhere.File("precious", 10);
  const std::string Link =
      qm::HistoryFileName(kNow - 300 * kDay, 1, 1, qm::TScanFileCompression::None);
  // To a folder: Wine lists a link to a file as the file (its removal is refused all the same,
  // RemoveWinTest).
  ASSERT_TRUE(MakeLink(Elsewhere.Root(), Folder() + Link, true));
  const std::string Dir =
      qm::HistoryFileName(kNow - 301 * kDay, 1, 1, qm::TScanFileCompression::None);
  ASSERT_TRUE(CreateDirectoryW(WinTempTree::W(Folder() + Dir).c_str(), nullptr));
  const std::string Empty =
      qm::HistoryFileName(kNow - 302 * kDay, 1, 1, qm::TScanFileCompression::None);
  State.File(Folder().substr(State.Root().size()) + Empty, 0);

  // To a file, older than the week's newest scan: Wine lists it as the file it leads to, and the
  // thinning that would drop it finds it a link and leaves it.
  const std::string FileLink =
      qm::HistoryFileName(kNow - 10 * kDay - 3600, 1, 1, qm::TScanFileCompression::None);
  ASSERT_TRUE(MakeLink(Elsewhere.Root() + "precious", Folder() + FileLink, false));

  const std::string Last = Save(kNow);
  std::vector<std::string> Listed;
  for (const qm::THistoryScan& S : qm::ListHistory(Root, Scanned.Root())) {
    const std::string Name = S.FileName.substr(Folder().size());
    if (Name != FileLink) Listed.push_back(Name + (S.Error.empty() ? "" : " ! " + S.Error));
  }
  EXPECT_NE(GetFileAttributesW(WinTempTree::W(Folder() + FileLink).c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Listed, (std::vector<std::string>{
                        Empty + " ! an empty file",
                        Dir + " ! a folder, not a saved scan",
                        Link + " ! a link, not a saved scan (never followed)",
                        SameWeek.substr(Folder().size()),
                        Last.substr(Folder().size()),
                    }))
      << "the older scan of the week is gone";
  EXPECT_TRUE(IsLink(Folder() + Link));
  EXPECT_EQ(GetFileAttributesW(WinTempTree::W(Elsewhere.Root() + "precious").c_str()) ==
                INVALID_FILE_ATTRIBUTES,
            false);
}

TEST_F(HistoryWin, AFolderThatIsALinkIsNeitherWrittenNorListedThrough) {
  WinTempTree Elsewhere;
  ASSERT_TRUE(CreateDirectoryW(WinTempTree::W(State.Root() + "Quarrymap2").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(WinTempTree::W(Root).c_str(), nullptr));
  ASSERT_TRUE(MakeLink(Elsewhere.Root(), Folder().substr(0, Folder().size() - 1), true));
  EXPECT_THROW(Save(kNow), EQmError);
  const std::vector<qm::THistoryScan> Scans = qm::ListHistory(Root, Scanned.Root());
  ASSERT_EQ(Scans.size(), 1u);
  EXPECT_NE(Scans[0].Error, "");
  WIN32_FIND_DATAW Data;
  const HANDLE Find = FindFirstFileW(WinTempTree::W(Elsewhere.Root() + "*").c_str(), &Data);
  int Names = 0;
  if (Find != INVALID_HANDLE_VALUE) {
    do ++Names;
    while (FindNextFileW(Find, &Data));
    FindClose(Find);
  }
  EXPECT_EQ(Names, 2) << "only . and ..: nothing written there";
}

}  // namespace
