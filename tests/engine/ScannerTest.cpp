// The scanner on real temporary trees with the platform's own lister.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <memory>

#include "FdLimit.h"
#include "Mounted.h"
#include "ScanHelpers.h"
#include "TempTree.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

// Scans real directories, made on disk for each test, and compares the entries, counters and
// recorded errors with values worked out by hand. The volume is described to the scanner by
// cluster size and file system name, so the expected sizes do not depend on the disk the tests run
// on. Entries come back by ascending size with the scanned directory last, and where sizes tie the
// tests sort the result or ignore its order. Tests that need mounts or a tmpfs skip themselves
// where these cannot be had.
TAllfilesRec Rec(const std::string& Path, int64_t Size, int64_t DataSize) {
  return TAllfilesRec{Path, Size, DataSize};
}

TEST(ScannerTest, WorkedExampleOnBothKindsOfVolume) {
  TempTree T;
  // Dir returns the full path with its final separator, so names are appended to it directly,
  // while File and Dir take paths relative to the tree.
  const std::string D = T.Dir("D");
  T.File("D/f", 10);
  T.Dir("D/s");

  TSearchedDrive Drive;
  // f and s tie; which comes first follows the order the file system lists them in.
  const TAllfilesArr R = Drive.Search(D, 200, {}, Volume(4096, "ext4"));
  ASSERT_EQ(R.size(), 3u);
  // On ext4 the file takes one cluster and each directory is charged one as well: 4096 + 4096 +
  // 4096 = 12288.
  EXPECT_THAT(
      R, UnorderedElementsAre(Rec(D + "f", 4096, 10), Rec(D + "s/", 4096, 0), Rec(D, 12288, 10)));
  EXPECT_EQ(R.back(), Rec(D, 12288, 10));
  // FileCount counts the entries found inside directories, subdirectories included, so it is f and
  // s here. DirCount counts the directories visited, which adds the scanned one.
  EXPECT_EQ(Drive.FileCount, 2);
  EXPECT_EQ(Drive.DirCount, 2);
  EXPECT_EQ(Drive.TotalSize, 12288);
  EXPECT_THAT(Drive.Errors, IsEmpty());

  // On NTFS an entry costs a 1024-byte record: the file is 4096 + 1024 = 5120 and the total 1024 +
  // 1024 + 5120 = 7168. No sizes tie, so the order is fixed. The same Drive is used again, which
  // shows that its totals start from zero.
  EXPECT_THAT(Drive.Search(D, 200, {}, Volume(4096, "NTFS")),
              ElementsAre(Rec(D + "s/", 1024, 0), Rec(D + "f", 5120, 10), Rec(D, 7168, 10)));
  EXPECT_EQ(Drive.TotalSize, 7168);
}

TEST(ScannerTest, EmptyDirectoryIsOneEntry) {
  TempTree T;
  TSearchedDrive Drive;
  EXPECT_THAT(Drive.Search(T.Root(), 200, {}, Volume(32768, "xfs")),
              ElementsAre(Rec(T.Root(), 32768, 0)));
  EXPECT_EQ(Drive.FileCount, 0);
  EXPECT_EQ(Drive.DirCount, 1);
  EXPECT_EQ(Drive.TotalSize, 32768);
}

TEST(ScannerTest, MissingDirectoryIsRecordedAndStillAnEntry) {
  TempTree T;
  const std::string Gone = T.Root() + "gone";
  TSearchedDrive Drive;
  EXPECT_THAT(Drive.Search(Gone, 200, {}, Volume(4096, "ext4")),
              ElementsAre(Rec(Gone + "/", 4096, 0)));
  // An error is kept in an ordinary record, with the path, the error code in the size field and 0
  // as the data size.
  EXPECT_THAT(Drive.Errors, ElementsAre(Rec(Gone + "/", ENOENT, 0)));
  EXPECT_EQ(Drive.DirCount, 1);
}

TEST(ScannerTest, PathWithOrWithoutTrailingSeparatorScansTheSame) {
  TempTree T;
  T.Dir("a");
  T.File("a/x", 5000);
  TSearchedDrive Drive;
  const TAllfilesArr With = Drive.Search(T.Root() + "a/", 200, {}, Volume(4096, "ext4"));
  const TAllfilesArr Without = Drive.Search(T.Root() + "a", 200, {}, Volume(4096, "ext4"));
  EXPECT_EQ(With, Without);
  // The separator is added when the caller leaves it out, so both spellings give equal paths.
  EXPECT_EQ(With.back().Path, T.Root() + "a/");
}

struct FileSizeCase {
  int64_t Length;
  int32_t ClusterSize;
  const char* FileSystem;
  // What the file alone should be charged, with the NTFS record where there is one; the
  // directory's own charge is added in the test.
  int64_t Size;
};

class FileSizeTest : public testing::TestWithParam<FileSizeCase> {};

TEST_P(FileSizeTest, LengthIsRoundedToClustersPlusTheNtfsRecord) {
  const FileSizeCase& C = GetParam();
  TempTree T;
  T.File("f", C.Length);
  TSearchedDrive Drive;
  const TFsInfoRec Info = Volume(C.ClusterSize, C.FileSystem);
  // The directory's own charge is taken from the volume's EntryOverhead, so one expectation serves
  // both kinds of file system.
  EXPECT_THAT(Drive.Search(T.Root(), 200, {}, Info),
              ElementsAre(Rec(T.Root() + "f", C.Size, C.Length),
                          Rec(T.Root(), C.Size + Info.EntryOverhead, C.Length)));
}

// Beyond the 32-bit range, to catch a length or size cut to 32 bits. The shift is done in 64 bits
// because 5 << 30 does not fit an int.
constexpr int64_t kFiveGiB = int64_t{5} << 30;

// With 4096-byte clusters, 4097 bytes need two: 8192, or 9216 with the record. "fuseNTFS3" is
// charged the record and "ntfs" is not, so the name is searched for NTFS in capitals. An empty
// file takes no cluster, which leaves 0 on ext4 and 1024 on NTFS.
INSTANTIATE_TEST_SUITE_P(
    Table, FileSizeTest,
    testing::Values(FileSizeCase{0, 4096, "ext4", 0}, FileSizeCase{0, 4096, "NTFS", 1024},
                    FileSizeCase{4096, 4096, "ext4", 4096}, FileSizeCase{4097, 4096, "ext4", 8192},
                    FileSizeCase{4097, 4096, "fuseNTFS3", 9216},
                    FileSizeCase{1, 32768, "ntfs", 32768},
                    FileSizeCase{kFiveGiB, 4096, "ext4", kFiveGiB},
                    FileSizeCase{kFiveGiB + 1, 32768, "ext4", kFiveGiB + 32768}));

TEST(ScannerTest, OddNamesHiddenEntriesAndLinksAreKeptAsTheyAre) {
  TempTree T;
  const std::string Odd1 = "new\nline";
  const std::string Odd2 = "bad\xff\xfeutf8";
  const std::string Odd3 = "ctl\x01\x1b[31m\t";
  T.File(Odd1, 1);
  T.File(Odd2, 2);
  T.File(Odd3, 3);
  T.Dir(".hidden");
  T.File(".hidden/.h", 4);
  T.Symlink("/usr", "dirlink");  // never followed: an entry with the link's own length
  T.Symlink("nowhere", "dangling");

  TSearchedDrive Drive;
  // With a cluster size of 1 no length is rounded and a directory's own charge is 1, so each size
  // can be read off directly.
  TAllfilesArr R = Drive.Search(T.Root(), 200, {}, Volume(1, "ext4"));
  // Sorted by path because sizes tie here. Strings compare as unsigned bytes, and these names
  // already differ in their first character, so the odd bytes do not affect the order.
  std::sort(R.begin(), R.end(), [](const auto& A, const auto& B) { return A.Path < B.Path; });
  const std::string Root = T.Root();
  // A link counts for the length of its target text: 4 for "/usr" and 7 for "nowhere". The root
  // adds up to 1 + 6 + 5 + 7 + 4 = 23, of which 21 is data.
  EXPECT_THAT(
      R, ElementsAre(Rec(Root, 1 + (1 + 2 + 3) + (1 + 4) + 7 + 4, 1 + 2 + 3 + 4 + 7 + 4),
                     Rec(Root + ".hidden/", 5, 4), Rec(Root + ".hidden/.h", 4, 4),
                     Rec(Root + Odd2, 2, 2), Rec(Root + Odd3, 3, 3), Rec(Root + "dangling", 7, 7),
                     Rec(Root + "dirlink", 4, 4), Rec(Root + Odd1, 1, 1)));
  EXPECT_EQ(Drive.FileCount, 7);
  EXPECT_EQ(Drive.DirCount, 2);
}

TEST(ScannerTest, VeryDeepTreeNeedsOneDescriptorAtATime) {
  constexpr int kDepth = 1200;
  TempTree T;
  // Rel is one level ahead of what exists: after the loop there are 1200 nested directories and
  // Rel names a further "d", which becomes the file. At two characters a level the path stays
  // within Linux's limit of 4096 bytes.
  std::string Rel = "d";
  for (int K = 0; K < kDepth; ++K) {
    T.Dir(Rel);
    Rel += "/d";
  }
  T.File(Rel, 100);  // at the bottom

  TSearchedDrive Drive;
  TAllfilesArr R;
  {
    // Far below the 1200 levels, so holding a descriptor open for each level would run out and
    // show up in Errors. The inner block confines the limit to the scan, leaving the checks and
    // the removal of the tree outside it.
    const FdLimit Limit(32);
    R = Drive.Search(T.Root(), 200, {}, Volume(4096, "ext4"));
  }
  EXPECT_THAT(Drive.Errors, IsEmpty());
  EXPECT_EQ(Drive.DirCount, kDepth + 1);
  EXPECT_EQ(Drive.FileCount, kDepth + 1);
  // The 1200 directories, the file and the scanned directory make 1202 entries. Each is charged
  // one cluster, hence the root's 4096 * 1202.
  ASSERT_EQ(R.size(), static_cast<size_t>(kDepth + 2));
  EXPECT_EQ(R.front(), Rec(T.Root() + Rel, 4096, 100));
  EXPECT_EQ(R.back(), Rec(T.Root(), 4096 * (kDepth + 2), 100));
}

TEST(ScannerTest, SecondScanLeavesTheFirstResultAlone) {
  TempTree T;
  T.Dir("one");
  T.File("one/a", 10);
  T.File("one/b", 20000);
  T.Dir("two");
  T.File("two/c", 30);

  TSearchedDrive Drive;
  const TAllfilesArr First = Drive.Search(T.Root() + "one", 200, {}, Volume(4096, "ext4"));
  // A separate copy to compare with, so that a second scan writing into the first result would be
  // noticed.
  const TAllfilesArr FirstCopy = First;
  // Search hands its array over to the caller and leaves the drive empty, with LastItem back at
  // -1.
  EXPECT_THAT(Drive.Items, IsEmpty());
  EXPECT_EQ(Drive.LastItem, -1);

  bool SawFirstIntact = true;
  // The callback looks at the first result while the second scan is under way, and &= keeps a
  // single mismatch from being forgotten.
  const TAllfilesArr Second = Drive.Search(
      T.Root() + "two", 0, [&](TSearchedDrive&) { SawFirstIntact &= First == FirstCopy; },
      Volume(4096, "ext4"));
  EXPECT_TRUE(SawFirstIntact);
  EXPECT_EQ(First, FirstCopy);
  EXPECT_THAT(Second,
              ElementsAre(Rec(T.Root() + "two/c", 4096, 30), Rec(T.Root() + "two/", 8192, 30)));
}

// Sparse files whose lengths add up beyond 64 bits, on a file system that allows them: the sums
// stop at the largest value, and each directory still comes after what it holds.
TEST(ScannerTest, SumsBeyondSixtyFourBitsSaturate) {
  const std::unique_ptr<TempTree> T = TempTree::ForHugeFiles();
  if (!T) GTEST_SKIP() << "no tmpfs at /dev/shm for files of any length";
  // Two files of about 2^62 bytes add up to 2^63 + 4096, just past the largest signed 64-bit
  // value. Both lengths are multiples of 4096, so rounding leaves them as they are.
  constexpr int64_t Huge = int64_t{1} << 62;
  constexpr int64_t Max = std::numeric_limits<int64_t>::max();
  const std::string A = T->Dir("a"), B = T->Dir("a/b");
  T->File("a/b/f1", Huge);
  T->File("a/b/f2", Huge + 4096);
  T->File("a/s3", 9000);
  T->File("s1", 10);
  T->File("s2", 5000);
  TSearchedDrive Drive;
  // The last three directories all tie at Max, so size alone cannot order them: the inner one
  // still has to come before the outer one.
  EXPECT_THAT(Drive.Search(T->Root(), 200, {}, Volume(4096, "ext4")),
              ElementsAre(Rec(T->Root() + "s1", 4096, 10), Rec(T->Root() + "s2", 8192, 5000),
                          Rec(A + "s3", 12288, 9000), Rec(B + "f1", Huge, Huge),
                          Rec(B + "f2", Huge + 4096, Huge + 4096), Rec(B, Max, Max),
                          Rec(A, Max, Max), Rec(T->Root(), Max, Max)));
  EXPECT_EQ(Drive.TotalSize, Max);
  EXPECT_EQ(Drive.FileCount, 7);
}

// A directory on another mount (another file system, or a bind mount of this one) is not
// entered: it is recorded with EXDEV and counted as an empty directory.
TEST(ScannerTest, OtherMountsAreRecordedNotEntered) {
  TempTree T;
  const std::string Tmpfs = T.Dir("tmpfs");
  const std::string Bind = T.Dir("bind");
  const std::string Plain = T.Dir("plain");
  T.File("plain/p", 10);
  const Mounted Fs("qm-test", Tmpfs, "tmpfs", 0);
  if (!Fs.Ok()) GTEST_SKIP() << "mounting needs privileges this machine does not give";
  // A bind mount shows the same file system as the tree around it, so comparing device numbers
  // would not tell it apart. It is expected to be refused all the same.
  const Mounted Bound(Plain.c_str(), Bind, nullptr, MS_BIND);
  ASSERT_TRUE(Bound.Ok());
  // Written after mounting, so the file lies on the tmpfs; entering that mount would raise
  // FileCount.
  T.File("tmpfs/inside", 5);

  TSearchedDrive Drive;
  const TAllfilesArr R = Drive.Search(T.Root(), 200, {}, Volume(4096, "ext4"));
  // Sorted because the order of the errors follows the order in which the file system lists the
  // directories.
  std::sort(Drive.Errors.begin(), Drive.Errors.end(),
            [](const auto& A, const auto& B) { return A.Path < B.Path; });
  EXPECT_THAT(Drive.Errors, ElementsAre(Rec(Bind, EXDEV, 0), Rec(Tmpfs, EXDEV, 0)));
  // The root, tmpfs, bind and plain are the four directories; those last three and plain/p are the
  // four entries. With one cluster for each directory and one for the file, the root comes to 5 *
  // 4096.
  EXPECT_EQ(Drive.DirCount, 4);
  EXPECT_EQ(Drive.FileCount, 4);
  EXPECT_EQ(R.back(), Rec(T.Root(), 5 * 4096, 10));
}

// Every entry's time as it was set on disk, to the second, and its owner, whichever lister reads
// it: a file's from its own statx, a directory's own from its listing's ".", a link's its own.
// Times a record cannot hold (before 1970, after 2106) are not known rather than wrong.
TEST(ScannerTest, TimesAndOwnersAreThoseOnDisk) {
  constexpr uint32_t kNone = qm::TCompactResult::kNoMTime;
  struct TimeCase {
    const char* Rel;  // a directory ends with '/'
    int64_t Set;
    uint32_t Held;
  };
  // The table lists parents before their contents, since the tree is made in this order. The
  // limits sit close together: 4294967294 is still held, while 4294967296 cut to 32 bits would be
  // 0 and pass for 1970.
  const TimeCase Cases[] = {
      {"old", 0, 0},
      {"recent", 1'797'505'706, 1'797'505'706},
      {"last-held", 4'294'967'294, 4'294'967'294},
      {"after-2106", 4'294'967'296, kNone},
      {"before-1970", -86'400, kNone},
      {"sub/", 1'000'000'000, 1'000'000'000},
      {"sub/inner/", 1'234'567'890, 1'234'567'890},
      {"sub/inner/f", 987'654'321, 987'654'321},
      {"link", 555'555'555, 555'555'555},
      {"", 1'111'111'111, 1'111'111'111},  // the scanned directory
  };
  TempTree T;
  for (const TimeCase& C : Cases) {
    const std::string Rel = C.Rel;
    if (Rel == "link")
      T.Symlink("sub", Rel);
    else if (Rel.ends_with('/'))
      T.Dir(Rel);
    else if (!Rel.empty())
      T.File(Rel, 10);
  }
  // Children first: adding an entry moves its directory's time.
  for (auto It = std::rbegin(Cases); It != std::rend(Cases); ++It) T.SetMTime(It->Rel, It->Set);
  // Another owner for one file and the link itself, where the tests may give one.
  std::map<std::string, uint32_t> Owners;
  // Giving a file away takes root's rights; without them Owners stays empty and the user's own id
  // is expected throughout. lchown changes the link and not the directory it points to, and a
  // change of owner leaves the modification times just set alone.
  if (geteuid() == 0) {
    for (const char* Rel : {"sub/inner/f", "link"}) {
      ASSERT_EQ(lchown((T.Root() + Rel).c_str(), 4242, 4242), 0);
      Owners[T.Root() + Rel] = 4242;
    }
  }
  // Both listers read the same tree and have to meet the same expectations; scanning changes no
  // modification time, so the second run finds what the first did.
  const std::pair<const char*, std::shared_ptr<qm::DirLister>> Listers[] = {
      {"plain", qm::PlainDirLister()}, {"prefetch", qm::PrefetchDirLister(2)}};
  for (const auto& [ListerName, Lister] : Listers) {
    SCOPED_TRACE(ListerName);
    const qm::TScanResult R = ScanResultOf(T.Root(), Volume(4096, "ext4"), Lister);
    std::map<std::string, std::pair<uint32_t, uint32_t>> Got;
    for (size_t K = 0; K < R.Entries.size(); ++K)
      Got[R.Entries.Path(K)] = {R.Entries[K].MTime, R.Entries[K].Owner};
    // Checked before the lookups below, because operator[] adds an entry for a path it does not
    // find and would change the count.
    ASSERT_EQ(Got.size(), std::size(Cases));
    for (const TimeCase& C : Cases) {
      SCOPED_TRACE(C.Rel);
      const auto& [MTime, Owner] = Got[T.Root() + C.Rel];
      EXPECT_EQ(MTime, C.Held);
      const auto Other = Owners.find(T.Root() + C.Rel);
      EXPECT_EQ(Owner, Other != Owners.end() ? Other->second : getuid());
    }
  }
}

}  // namespace
