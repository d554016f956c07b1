// The engine on the Win32 layer, on real trees in the Wine prefix's drive (reported as NTFS).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DoSearchU.h"
#include "Platform.h"
#include "WinTempTree.h"

namespace {

// Rounds a length up to whole clusters: with 4096, 10 becomes 10 + 4096 - 10 = 4096, while 0 and
// exact multiples stay as they are.
int64_t RoundUp(int64_t L, int64_t Cluster) {
  return L % Cluster == 0 ? L : L + Cluster - L % Cluster;
}

// Returns the first record with exactly this path, or null. The pointer leads into Items, so it
// holds only while that array lives unchanged.
const TAllfilesRec* Find(const TAllfilesArr& Items, const std::string& Path) {
  const auto It = std::find_if(Items.begin(), Items.end(),
                               [&](const TAllfilesRec& R) { return R.Path == Path; });
  return It == Items.end() ? nullptr : &*It;
}

TEST(WinEngine, ProbeAppliesTheNtfsRule) {
  WinTempTree T;
  TFsInfoRec Info;
  GetFsInfo(T.Root(), Info);
  EXPECT_NE(Info.FileSystem.find("NTFS"), std::string::npos) << Info.FileSystem;
  EXPECT_EQ(Info.ClusterSize, qm::VolumeClusterSize(qm::VolumeRoot(T.Root())));
  EXPECT_EQ(Info.EntryOverhead, 1024);
  EXPECT_GT(Info.TotalBytes, 0);
  EXPECT_LE(Info.FreeBytes, Info.TotalBytes);
}

TEST(WinEngine, ProbeOfAMissingDriveNamesTheSpaceQuery) {
  TFsInfoRec Info;
  try {
    // The test relies on no drive Q: being present.
    GetFsInfo("Q:\\dir\\", Info);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& E) {
    const std::string Text = E.what();
    // rfind with position 0 can match only at the start, so this is a "starts with" check. The 21
    // characters compared at the end are the length of the call name with its blank and brackets.
    EXPECT_EQ(Text.rfind("System Error.  Code: ", 0), 0u) << Text;
    EXPECT_NE(Text.find(".\r\n"), std::string::npos) << Text;
    EXPECT_EQ(Text.substr(Text.size() - 21), " (GetDiskFreeSpaceEx)") << Text;
  }
}

TEST(WinEngine, ScansATreeWithNtfsSizes) {
  WinTempTree T;
  T.Dir("s");
  T.File("f", 10);
  // 5 GiB does not fit in 32 bits, so a length cut to its low half would show up in the sizes
  // below.
  T.File("big", 5 * (int64_t{1} << 30));
  T.File("hidden", 1);
  // Hidden and system files take space too, so the scan has to count this one like the others.
  ASSERT_TRUE(SetFileAttributesA((T.Root() + "hidden").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  TFsInfoRec Info;
  GetFsInfo(T.Root(), Info);
  const int64_t C = Info.ClusterSize;

  TSearchedDrive Drive;
  // Without the trailing backslash: the entry paths are the same.
  const std::string NoSlash = T.Root().substr(0, T.Root().size() - 1);
  const TAllfilesArr Items = Drive.Search(NoSlash, 200, nullptr, Info);

  ASSERT_EQ(Items.size(), 5u);
  EXPECT_EQ(Drive.FileCount, 4);
  EXPECT_EQ(Drive.DirCount, 2);
  EXPECT_TRUE(Drive.Errors.empty());
  // A file's Size is its length in whole clusters plus 1024 for its entry; with 4096-byte
  // clusters, f takes 4096 + 1024 = 5120.
  const int64_t F = RoundUp(10, C) + 1024;
  const int64_t Big = RoundUp(5 * (int64_t{1} << 30), C) + 1024;
  const int64_t Hidden = RoundUp(1, C) + 1024;
  // The two single 1024s are the entries of the root and of the empty s; a directory adds its
  // contents to its own entry.
  const int64_t Root = 1024 + 1024 + F + Big + Hidden;
  ASSERT_NE(Find(Items, T.Root() + "f"), nullptr);
  EXPECT_EQ(Find(Items, T.Root() + "f")->Size, F);
  EXPECT_EQ(Find(Items, T.Root() + "s\\")->Size, 1024);
  EXPECT_EQ(Find(Items, T.Root() + "big")->DataSize, 5 * (int64_t{1} << 30));
  EXPECT_EQ(Find(Items, T.Root() + "big")->Size, Big);
  EXPECT_EQ(Find(Items, T.Root() + "hidden")->Size, Hidden);
  EXPECT_EQ(Items.back().Path, T.Root());
  EXPECT_EQ(Items.back().Size, Root);
  // DataSize sums the plain file lengths, without cluster rounding or entry overhead.
  EXPECT_EQ(Items.back().DataSize, 10 + 5 * (int64_t{1} << 30) + 1);
  EXPECT_EQ(Drive.TotalSize, Root);
  EXPECT_TRUE(
      std::is_sorted(Items.begin(), Items.end(),
                     [](const TAllfilesRec& A, const TAllfilesRec& B) { return A.Size < B.Size; }));
}

// The script that runs these tests makes a directory unreadable inside a readable one.
TEST(WinEngine, DirectoryWithoutPermissionIsRecordedWithCode5) {
  const std::string Locked = LockedDir();
  if (Locked.empty()) GTEST_SKIP() << "QM_WIN_LOCKED_DIR not set";
  const std::string Parent = ParentDir(Locked);
  TFsInfoRec Info;
  GetFsInfo(Parent, Info);

  TSearchedDrive Drive;
  const TAllfilesArr Items = Drive.Search(Parent, 200, nullptr, Info);
  ASSERT_EQ(Drive.Errors.size(), 1u);
  EXPECT_EQ(Drive.Errors[0].Path, Locked);
  // In an error record the Size field carries the system's error code, not a size.
  EXPECT_EQ(Drive.Errors[0].Size, ERROR_ACCESS_DENIED);
  ASSERT_NE(Find(Items, Locked), nullptr);
  // A directory that cannot be listed still stays among the items, with just its own entry's
  // overhead, and still counts in DirCount beside its parent.
  EXPECT_EQ(Find(Items, Locked)->Size, Info.EntryOverhead);
  EXPECT_EQ(Drive.DirCount, 2);
}

TEST(WinEngine, DriveListAppendsTheDriveRoots) {
  // The entry already in the list shows that GetDriveList appends and does not clear what the
  // caller had.
  std::vector<std::string> List{"kept"};
  GetDriveList(List);
  ASSERT_GE(List.size(), 2u);
  EXPECT_EQ(List[0], "kept");
  const auto Roots = qm::DriveRoots();
  EXPECT_EQ(std::vector<std::string>(List.begin() + 1, List.end()), Roots);
}

}  // namespace
