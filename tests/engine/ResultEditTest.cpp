// Result edits on real temporary trees. The oracle of every edit: afterwards the result is what
// a new scan of the changed tree gives (entries, sizes, order with its ties, counters, skipped
// directories).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>

#include "FakeLister.h"
#include "Mounted.h"
#include "NoPermissionOverride.h"
#include "Platform.h"
#include "ResultEdit.h"
#include "ResultHelpers.h"
#include "ScanHelpers.h"
#include "TempTree.h"

using testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

const TFsInfoRec kExt4 = Volume(4096, "ext4");
const TFsInfoRec kNtfs = Volume(4096, "NTFS");

// Removes a file, a link or a directory with all it holds, never following a link.
void RemoveOnDisk(const std::string& Path) {
  std::error_code Ec;
  fs::remove_all(fs::path(Path), Ec);
  if (Ec) throw std::runtime_error("remove " + Path + ": " + Ec.message());
}

// A tree with what an edit must get right: ties, odd names, a deep chain, a link to a directory
// outside, an empty directory, a skipped directory when not running as root.
struct SampleTree {
  TempTree T;
  TempTree Outside;
  SampleTree() {
    T.File("a.txt", 100);
    T.File("b.txt", 200);  // the same size as a.txt once rounded to clusters
    T.Dir("empty");
    T.Dir("deep");
    T.File("deep/top", 5000);
    T.Chain("deep", "d", 12);
    T.File("new\nline", 7);
    T.Dir("bad\xff\xfe");
    T.File("bad\xff\xfe/inner", 4096);
    Outside.Dir("far");
    Outside.File("far/huge", 50'000'000);
    T.Symlink(Outside.Root() + "far", "link");
    T.Dir("sub");
    T.File("sub/big", 20'000'000);
    T.File("sub/x", 4097);
    T.Dir("sub/inner");
    T.File("sub/inner/y", 1);
  }
};

struct RemoveCase {
  const char* Name;
  const char* Rel;  // relative to the root; directories end with '/'
};

void PrintTo(const RemoveCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class RemoveEntryTest
    : public testing::TestWithParam<std::tuple<RemoveCase, const char* /*file system*/>> {};

TEST_P(RemoveEntryTest, LeavesWhatANewScanGives) {
  const auto& [C, FileSystem] = GetParam();
  const TFsInfoRec Info = Volume(4096, FileSystem);
  SampleTree S;
  const std::string Root = S.T.Root();
  // Long ago, so that the removal moves the time of the directory that held the entry.
  S.T.SetAllMTimes(1'000'000'000);
  qm::TScanResult R = ScanResultOf(Root, Info);
  const std::string Path = Root + C.Rel;

  RemoveOnDisk(Path);
  qm::RemoveEntry(R, Path);
  ExpectLikeNewScan(R, Root, Info);
  EXPECT_TRUE(fs::exists(S.Outside.Root() + "far/huge"));  // the link's target is not the entry
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoveEntryTest,
    testing::Combine(testing::Values(RemoveCase{"File", "a.txt"},
                                     RemoveCase{"FileWithEqualSibling", "b.txt"},
                                     RemoveCase{"EmptyDirectory", "empty/"},
                                     RemoveCase{"DeepDirectory", "deep/d/d/d/"},
                                     RemoveCase{"DirectoryAboveADeepChain", "deep/"},
                                     RemoveCase{"LargestFile", "sub/big"},
                                     RemoveCase{"LastBeforeTheRoot", "sub/"},
                                     RemoveCase{"NameWithNewline", "new\nline"},
                                     RemoveCase{"InvalidUtf8Directory", "bad\xff\xfe/"},
                                     RemoveCase{"LinkToDirectoryOutside", "link"}),
                     testing::Values("ext4", "NTFS")));

TEST(ResultEditTest, LastBeforeTheRootIsTheCaseTheTableMeans) {
  SampleTree S;
  const qm::TScanResult R = ScanResultOf(S.T.Root(), kExt4);
  ASSERT_GE(R.Entries.size(), 2u);
  EXPECT_EQ(R.Entries.Path(R.Entries.size() - 2), S.T.Root() + "sub/");
}

TEST(ResultEditTest, ScanForEditsOrdersAsTheScannerDoes) {
  SampleTree S;
  for (const TFsInfoRec& Info : {kExt4, kNtfs}) {
    TSearchedDrive Drive;
    const TAllfilesArr Plain = Drive.Search(S.T.Root(), 200, {}, Info);
    const qm::TScanResult R = ScanResultOf(S.T.Root(), Info);
    EXPECT_EQ(R.Entries, Plain);
    EXPECT_EQ(R.FileCount, Drive.FileCount);
    EXPECT_EQ(R.DirCount, Drive.DirCount);
    EXPECT_EQ(R.TotalSize, Drive.TotalSize);
    EXPECT_EQ(R.Errors, Drive.Errors);
  }
}

TEST(ResultEditTest, BadPathsFailAndLeaveTheResult) {
  SampleTree S;
  const std::string Root = S.T.Root();
  qm::TScanResult R = ScanResultOf(Root, kExt4);
  const qm::TScanResult Before = R;
  TSearchedDrive Drive;
  EXPECT_THROW(qm::RemoveEntry(R, Root + "nothing"), EQmError);
  EXPECT_THROW(qm::RemoveEntry(R, Root + "sub"), EQmError);  // a directory needs its separator
  EXPECT_THROW(qm::RemoveEntry(R, Root), EQmError);
  EXPECT_THROW(qm::RemoveEntry(R, "/elsewhere/a.txt"), EQmError);
  EXPECT_THROW(qm::RescanSubtree(R, Root + "a.txt", Drive), EQmError);
  EXPECT_THROW(qm::RescanSubtree(R, Root + "gone/", Drive), EQmError);
  ExpectSameResult(R, Before);
}

TEST(ResultEditTest, CancelledRescanLeavesTheResult) {
  SampleTree S;
  const std::string Root = S.T.Root();
  qm::TScanResult R = ScanResultOf(Root, kExt4);
  const qm::TScanResult Before = R;
  S.T.File("sub/new", 9000);
  TSearchedDrive Drive;
  EXPECT_FALSE(
      qm::RescanSubtree(R, Root + "sub/", Drive, 200, [](TSearchedDrive& D) { D.Cancel(); }));
  ExpectSameResult(R, Before);
}

struct RescanCase {
  const char* Name;
  const char* Dir;  // rescanned, relative to the root
  void (*Change)(const TempTree& T);
};

void PrintTo(const RescanCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class RescanTest : public testing::TestWithParam<RescanCase> {};

TEST_P(RescanTest, LeavesWhatANewScanGives) {
  const RescanCase& C = GetParam();
  SampleTree S;
  const std::string Root = S.T.Root();
  for (const TFsInfoRec& Info : {kExt4, kNtfs}) {
    SCOPED_TRACE(Info.FileSystem);
    qm::TScanResult R = ScanResultOf(Root, Info);
    if (&Info == &kExt4) C.Change(S.T);  // the second run rescans an unchanged tree
    TSearchedDrive Drive;
    ASSERT_TRUE(qm::RescanSubtree(R, Root + C.Dir, Drive));
    ExpectLikeNewScan(R, Root, Info);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RescanTest,
    testing::Values(RescanCase{"FilesAdded", "sub/",
                               [](const TempTree& T) {
                                 T.File("sub/n1", 4000);
                                 T.File("sub/n2", 100'000'000);
                               }},
                    RescanCase{"FileRemoved", "sub/",
                               [](const TempTree& T) { RemoveOnDisk(T.Root() + "sub/x"); }},
                    RescanCase{"EverythingRemoved", "sub/",
                               [](const TempTree& T) {
                                 RemoveOnDisk(T.Root() + "sub/big");
                                 RemoveOnDisk(T.Root() + "sub/x");
                                 RemoveOnDisk(T.Root() + "sub/inner");
                               }},
                    RescanCase{"DirectoryAddedDeepDown", "deep/d/d/",
                               [](const TempTree& T) {
                                 T.Dir("deep/d/d/more");
                                 T.File("deep/d/d/more/m", 123456);
                               }},
                    RescanCase{"GrownToBeEqualToASibling", "bad\xff\xfe/",
                               [](const TempTree& T) { T.File("bad\xff\xfe/inner", 100); }},
                    RescanCase{"TheScannedDirectoryItself", "",
                               [](const TempTree& T) { T.File("c.txt", 1); }},
                    RescanCase{"EmptyDirectoryFilled", "empty/",
                               [](const TempTree& T) { T.File("empty/e", 4096); }}));

// Skipped directories made by permissions, which stop root only without its override.
TEST(ResultEditTest, SkippedDirectoriesFollowTheEdits) {
  const NoPermissionOverride AsAUser;
  if (!AsAUser.Active()) GTEST_SKIP() << "root reads unreadable directories";
  SampleTree S;
  const std::string Root = S.T.Root();
  S.T.Dir("sub/locked");
  S.T.Dir("deep/locked");
  S.T.Dir("lockedtop");
  for (const char* Rel : {"sub/locked", "deep/locked", "lockedtop"}) chmod((Root + Rel).c_str(), 0);
  qm::TScanResult R = ScanResultOf(Root, kExt4);
  ASSERT_EQ(R.Errors.size(), 3u);
  TSearchedDrive Drive;

  // A rescan below which a skipped directory stays, one that now opens, one newly locked.
  ASSERT_TRUE(qm::RescanSubtree(R, Root + "sub/", Drive));
  ExpectLikeNewScan(R, Root, kExt4);
  chmod((Root + "deep/locked").c_str(), 0755);
  S.T.File("deep/locked/l", 10);
  ASSERT_TRUE(qm::RescanSubtree(R, Root + "deep/", Drive));
  ExpectLikeNewScan(R, Root, kExt4);
  chmod((Root + "empty").c_str(), 0);
  ASSERT_TRUE(qm::RescanSubtree(R, Root + "empty/", Drive));
  ExpectLikeNewScan(R, Root, kExt4);

  // Removals take the records below with them.
  chmod((Root + "sub/locked").c_str(), 0755);
  RemoveOnDisk(Root + "sub/");
  qm::RemoveEntry(R, Root + "sub/");
  ExpectLikeNewScan(R, Root, kExt4);
  chmod((Root + "empty").c_str(), 0755);
  RemoveOnDisk(Root + "empty/");
  qm::RemoveEntry(R, Root + "empty/");
  ExpectLikeNewScan(R, Root, kExt4);
  chmod((Root + "lockedtop").c_str(), 0755);
}

// Skipped directories whatever the user running the tests, through a scripted lister: records
// below an edit go, a rescan's records take their place in the order a walk meets them.
TEST(ResultEditTest, SkippedDirectoriesFollowTheEditsOfAScriptedTree) {
  const auto Lister = std::make_shared<FakeLister>();
  const auto F = [](const char* Name, int64_t Length) { return FakeEntry{Name, false, Length}; };
  const auto D = [](const char* Name) { return FakeEntry{Name, true, 0}; };
  Lister->Dirs["/r/"] = FakeDir{{D("p"), F("a", 10), D("q"), D("s"), D("z")}};
  Lister->Dirs["/r/p/"] = FakeDir{{}, EACCES, true};
  Lister->Dirs["/r/q/"] = FakeDir{{F("q1", 5000), F("q2", 1)}, EIO};  // fails half-way
  Lister->Dirs["/r/s/"] = FakeDir{{D("t"), F("s1", 4096)}};
  Lister->Dirs["/r/s/t/"] = FakeDir{{F("t1", 1)}};
  Lister->Dirs["/r/z/"] = FakeDir{{}, EACCES, true};
  qm::TScanResult R = ScanResultOf("/r/", kExt4, Lister);
  ASSERT_EQ(R.Errors.size(), 3u);
  TSearchedDrive Drive;
  Drive.Lister = Lister;

  // New records where there were none, between the others.
  Lister->Dirs["/r/s/t/"] = FakeDir{{F("t1", 1)}, EIO};
  Lister->Dirs["/r/s/u/"] = FakeDir{{}, EACCES, true};
  Lister->Dirs["/r/s/"].Entries.push_back(D("u"));
  ASSERT_TRUE(qm::RescanSubtree(R, "/r/s/", Drive));
  ExpectLikeNewScan(R, "/r/", kExt4, Lister);
  // A record that goes, one that stays.
  Lister->Dirs["/r/q/"].EndCode = qm::kNoMoreFiles;
  ASSERT_TRUE(qm::RescanSubtree(R, "/r/q/", Drive));
  ExpectLikeNewScan(R, "/r/", kExt4, Lister);
  ASSERT_TRUE(qm::RescanSubtree(R, "/r/p/", Drive));
  ExpectLikeNewScan(R, "/r/", kExt4, Lister);
  // Removals take the records below with them.
  Lister->Dirs.erase("/r/s/");
  Lister->Dirs["/r/"].Entries.erase(Lister->Dirs["/r/"].Entries.begin() + 3);
  qm::RemoveEntry(R, "/r/s/");
  ExpectLikeNewScan(R, "/r/", kExt4, Lister);
  Lister->Dirs["/r/"].Entries.erase(Lister->Dirs["/r/"].Entries.begin());
  qm::RemoveEntry(R, "/r/p/");
  ExpectLikeNewScan(R, "/r/", kExt4, Lister);
  EXPECT_THAT(R.Errors, ElementsAre(TAllfilesRec{"/r/z/", EACCES, 0}));
}

// A directory on another mount was recorded, not entered; a rescan of it must not enter it.
TEST(ResultEditTest, RescanOfAnotherMountKeepsItSkipped) {
  TempTree T;
  const std::string Mount = T.Dir("mnt");
  T.File("f", 10);
  const Mounted Fs("qm-test", Mount, "tmpfs", 0);
  if (!Fs.Ok()) GTEST_SKIP() << "mounting needs privileges this machine does not give";
  T.File("mnt/inside", 5);
  qm::TScanResult R = ScanResultOf(T.Root(), kExt4);
  ASSERT_THAT(R.Errors, ElementsAre(TAllfilesRec{Mount, EXDEV, 0}));
  TSearchedDrive Drive;
  ASSERT_TRUE(qm::RescanSubtree(R, Mount, Drive));
  ExpectLikeNewScan(R, T.Root(), kExt4);
}

// Sparse files whose lengths add up beyond 64 bits: the directories above an edit are summed
// again instead of being lowered from the largest value.
TEST(ResultEditTest, SaturatedDirectoriesAreSummedAgain) {
  const std::unique_ptr<TempTree> T = TempTree::ForHugeFiles();
  if (!T) GTEST_SKIP() << "no tmpfs at /dev/shm for files of any length";
  constexpr int64_t Huge = int64_t{1} << 62;
  const std::string Root = T->Root();
  T->Dir("a");
  T->Dir("a/b");
  T->File("a/b/f1", Huge);
  T->File("a/b/f2", Huge);
  T->File("a/b/s", 10);
  T->File("a/f3", Huge);
  T->File("f4", Huge);
  T->File("s", 5000);
  qm::TScanResult R = ScanResultOf(Root, kExt4);
  ASSERT_EQ(R.TotalSize, std::numeric_limits<int64_t>::max());
  TSearchedDrive Drive;
  for (const char* Rel : {"a/b/s", "f4", "a/b/f1", "a/b/", "a/f3"}) {
    SCOPED_TRACE(Rel);
    RemoveOnDisk(Root + Rel);
    qm::RemoveEntry(R, Root + Rel);
    ExpectLikeNewScan(R, Root, kExt4);
  }
  T->File("a/g", Huge);
  T->File("a/h", Huge);
  ASSERT_TRUE(qm::RescanSubtree(R, Root + "a/", Drive));
  ExpectLikeNewScan(R, Root, kExt4);
  EXPECT_EQ(R.TotalSize, std::numeric_limits<int64_t>::max());
}

// A directory scanned again and again brings new names each time: the names of the entries it
// replaced are let go, so that a long session of rescans does not grow the result without end.
TEST(ResultEditTest, RepeatedRescansDoNotGrowTheNames) {
  auto Lister = std::make_shared<FakeLister>();
  FakeDir Many;
  for (int K = 0; K < 40; ++K)
    Many.Entries.push_back(FakeEntry{std::string(4000, 'a') + std::to_string(K), false, K});
  Lister->Dirs["/r/"] = FakeDir{{FakeEntry{"many", true, 0}, FakeEntry{"f", false, 1}}};
  Lister->Dirs["/r/many/"] = Many;
  TSearchedDrive Drive;
  Drive.Lister = Lister;
  qm::TScanResult R = ScanResultOf("/r/", kExt4, Lister);
  const size_t Start = R.Entries.BytesHeld();
  for (int Round = 0; Round < 60; ++Round) ASSERT_TRUE(qm::RescanSubtree(R, "/r/many/", Drive));
  // 60 rounds of 160 KB of names: 9.6 MB if nothing were let go.
  EXPECT_LT(R.Entries.BytesHeld(), Start + 3 * qm::TNameArena::kNameBlockBytes);
  ExpectSameResult(R, ScanResultOf("/r/", kExt4, Lister));
}

// Many removals and rescans on generated trees full of ties, each checked against a new scan.
TEST(ResultEditTest, RandomEditsMatchNewScans) {
  std::mt19937 Rng(20261217);
  const int64_t Lengths[] = {0, 1, 100, 4096, 4097, 8000, 12288, 70000};
  const auto Pick = [&Rng](size_t N) {
    return std::uniform_int_distribution<size_t>(0, N - 1)(Rng);
  };
  for (int Round = 0; Round < 3; ++Round) {
    TempTree T;
    const std::string Root = T.Root();
    std::vector<std::string> Dirs{""};
    int Made = 0;
    const auto Grow = [&](const std::string Under, int Count) {
      for (int K = 0; K < Count; ++K) {
        const std::string Name = Under + "n" + std::to_string(Made++);
        if (Pick(4) == 0) {
          T.Dir(Name);
          Dirs.push_back(Name + "/");
        } else {
          T.File(Name, Lengths[Pick(std::size(Lengths))]);
        }
      }
    };
    for (int K = 0; K < 40; ++K) Grow(Dirs[Pick(Dirs.size())], 5);
    T.SetAllMTimes(1'000'000'000);  // every change below then moves a time
    const TFsInfoRec& Info = Round == 1 ? kNtfs : kExt4;
    qm::TScanResult R = ScanResultOf(Root, Info);
    TSearchedDrive Drive;
    for (int Step = 0; Step < 40; ++Step) {
      SCOPED_TRACE("round " + std::to_string(Round) + " step " + std::to_string(Step));
      if (Pick(2) == 0 && R.Entries.size() > 1) {
        const std::string Path = R.Entries.Path(Pick(R.Entries.size() - 1));
        RemoveOnDisk(Path);
        qm::RemoveEntry(R, Path);
      } else {
        std::vector<std::string> Present;
        for (const TAllfilesRec& E : R.Entries.ToArray())
          if (qm::EndsWithPathDelim(E.Path)) Present.push_back(E.Path);
        const std::string Dir = Present[Pick(Present.size())];
        Grow(Dir.substr(Root.size()), static_cast<int>(Pick(4)));
        for (const TAllfilesRec& E : R.Entries.ToArray())
          if (E.Path.starts_with(Dir) && E.Path != Dir && Pick(5) == 0) RemoveOnDisk(E.Path);
        ASSERT_TRUE(qm::RescanSubtree(R, Dir, Drive));
      }
      ExpectLikeNewScan(R, Root, Info);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
