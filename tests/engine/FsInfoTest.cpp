// The volume probe and the drive list, on this machine's own volumes.
#include "Platform.h"
#include "ScanHelpers.h"
#include "TempTree.h"

namespace {

TEST(FsInfoTest, NtfsRuleIsACaseSensitiveSubstring) {
  EXPECT_TRUE(IsNtfs("NTFS"));
  EXPECT_TRUE(IsNtfs("fuseNTFS3"));
  EXPECT_FALSE(IsNtfs("ntfs"));
  EXPECT_FALSE(IsNtfs("ntfs3"));
  EXPECT_FALSE(IsNtfs("ext4"));
  EXPECT_FALSE(IsNtfs(""));
}

TEST(FsInfoTest, ProbesTheVolumeOfADirectory) {
  TempTree T;
  TFsInfoRec Info;
  GetFsInfo(T.Root(), Info);
  EXPECT_FALSE(Info.FileSystem.empty());
  EXPECT_GE(Info.ClusterSize, 512);
  // On NTFS an entry costs 1024 bytes whatever the cluster size; elsewhere it costs one whole
  // cluster, so 4096 with 4 KiB clusters.
  EXPECT_EQ(Info.EntryOverhead, IsNtfs(Info.FileSystem) ? 1024 : Info.ClusterSize);
  EXPECT_GT(Info.TotalBytes, 0);
  EXPECT_GE(Info.FreeBytes, 0);
  EXPECT_LE(Info.FreeBytes, Info.TotalBytes);
}

TEST(FsInfoTest, FailureCarriesTheSystemTextAndTheCallName) {
  TempTree T;
  TFsInfoRec Info;
  try {
    GetFsInfo(T.Root() + "missing/", Info);
    FAIL() << "no error";
  } catch (const std::runtime_error& E) {
    EXPECT_EQ(std::string(E.what()), qm::OsErrorText(2) + " (GetDiskFreeSpaceEx)");
    // A result of 0 from rfind with start 0 means the text begins with this line, line break
    // included.
    EXPECT_EQ(std::string(E.what()).rfind("System Error.  Code: 2.\r\n", 0), 0u);
  }
}

TEST(DriveListTest, AppendsTheRootsAfterWhatTheListHeld) {
  std::vector<std::string> List{"kept"};
  GetDriveList(List);
  // The list starts with an entry of its own, so a GetDriveList that cleared it first would fail
  // here.
  std::vector<std::string> Expected{"kept"};
  for (const std::string& Root : qm::DriveRoots()) Expected.push_back(Root);
  EXPECT_EQ(List, Expected);
  // Stops the test on a short list, since List[1] below would read past its end.
  ASSERT_GE(List.size(), 2u);
  EXPECT_EQ(List[1], "/");
}

}  // namespace
