// Comparisons of real trees scanned before and after a change, and of a saved scan with a
// scan made now.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "NoPermissionOverride.h"
#include "ScanCompare.h"
#include "ScanFile.h"
#include "ScanHelpers.h"
#include "TempTree.h"
#include "WrapMath.h"

namespace qm {
namespace {

// With 4096-byte clusters a file's size is rounded up and a directory adds a cluster of its own,
// so every change expected below is a multiple of 4 K.
const TFsInfoRec kExt4 = Volume(4096, "ext4");

// Zero carries no sign. 1300 M is 1.27 G, and the last case takes the largest magnitude through
// the negative branch.
TEST(SignedSizeTextTest, SignAndSizeText) {
  const struct {
    int64_t Change;
    const char* Text;
  } Cases[] = {{0, "0 bytes"},
               {1, "+1 bytes"},
               {-512 * 1024, "-512 K"},
               {int64_t{1300} * 1024 * 1024, "+1.27 G"},
               {-kMaxSize, "-8.59E9 G"}};
  for (const auto& C : Cases) EXPECT_EQ(SignedSizeText(C.Change), C.Text) << C.Change;
}

TEST(ScanCompareTest, ListsWhatChangedLargestFirstWithNewAndGoneEntries) {
  TempTree T;
  T.Dir("keep");
  T.File("keep/same", 100);
  T.File("keep/grows", 10000);
  T.File("gone", 300000);
  T.Dir("old");
  T.File("old/inner", 5000);
  T.File("tie-b", 1);
  T.File("tie-a", 1);
  // The result is held in memory, so the edits on disk below leave this earlier state as it was.
  const TScanResult Before = ScanResultOf(T.Root(), kExt4);

  std::filesystem::resize_file(T.Root() + "keep/grows", 50000);
  std::filesystem::remove(T.Root() + "gone");
  std::filesystem::remove_all(T.Root() + "old");
  std::filesystem::remove(T.Root() + "tie-b");
  std::filesystem::remove(T.Root() + "tie-a");
  T.File("tie-a", 5000);  // +4 K, like tie-b's -4 K: ordered by path
  T.File("tie-b", 5000);
  T.File("new", 0);  // new, yet no change in size
  const TScanResult After = ScanResultOf(T.Root(), kExt4);

  const TScanComparison C = CompareScans(Before, After);
  std::vector<std::string> Lines;
  for (const TEntryChange& E : C.Changes)
    Lines.push_back(SignedSizeText(E.Change()) + " " + SizeToStr(E.NewSize) + " " +
                    (E.IsNew    ? "new "
                     : E.IsGone ? "gone "
                                : "") +
                    E.Path.substr(T.Root().size()));
  // Order is by the size of the change whatever its sign, then by path. The file "gone" took 74
  // clusters, 296 K; "keep/" goes from 4+4+12 to 4+4+52 K, the same +40 K as "keep/grows", and
  // comes first by path. The unchanged "keep/same" is absent, and so is the scanned directory,
  // whose change shows only in the totals.
  EXPECT_EQ(Lines, (std::vector<std::string>{
                       "-296 K 0 bytes gone gone",
                       "+40 K 60 K keep/",
                       "+40 K 52 K keep/grows",
                       "-12 K 0 bytes gone old/",
                       "-8 K 0 bytes gone old/inner",
                       "+4 K 8 K tie-a",
                       "+4 K 8 K tie-b",
                       "0 bytes 0 bytes new new",
                   }));
  // The scanned directory is the last entry of a result, so its size is the total.
  EXPECT_EQ(C.OldTotal, Before.Entries.back().Size);
  EXPECT_EQ(C.NewTotal, After.Entries.back().Size);
}

// A saved scan against the same tree scanned now somewhere else: matched below each root.
TEST(ScanCompareTest, SavedScanAgainstTheTreeMovedElsewhere) {
  TempTree A, B;
  for (const TempTree* T : {&A, &B}) {
    T->Dir("d");
    T->File("d/f", 7000);
  }
  B.File("d/g", 1);
  std::ostringstream Out;
  WriteScanFile(Out, ScanResultOf(A.Root(), kExt4), "quarrymap2-scan", "1", 0);
  const TScanComparison C =
      CompareScans(ReadScanBytes(Out.str(), "a.json").Result, ScanResultOf(B.Root(), kExt4));
  // "d/" and "d/g" both grow by 4 K, one cluster for the new byte, and the path decides their
  // order. "d/f" matches despite the different root, and the paths reported are those of the newer
  // scan.
  ASSERT_EQ(C.Changes.size(), 2u);
  EXPECT_EQ(C.Changes[0].Path, B.Root() + "d/");
  EXPECT_EQ(C.Changes[1].Path, B.Root() + "d/g");
  EXPECT_TRUE(C.Changes[1].IsNew);
  EXPECT_EQ(C.NewTotal - C.OldTotal, 4096);
}

// What could not be read is not gone, nor what it held new: a directory skipped in either result
// and everything below it stay out of the changes and of every size, the totals included.
TEST(ScanCompareTest, SkippedDirectoriesOnEitherSideAreLeftOut) {
  // Mode 0 does not stop a root user who keeps the permission override, so the override has to be
  // off before the locked scan.
  const NoPermissionOverride AsAUser;
  if (!AsAUser.Active()) GTEST_SKIP() << "root reads unreadable directories";
  TempTree T;
  T.Dir("keep");
  T.File("keep/f", 100);
  T.Dir("keep/locked");
  T.File("keep/locked/big", 300000);
  T.Dir("keep/locked/sub");
  T.File("keep/locked/sub/x", 5000);
  T.Dir("grows");
  T.File("grows/g", 1000);
  const TScanResult Readable = ScanResultOf(T.Root(), kExt4);

  std::filesystem::resize_file(T.Root() + "grows/g", 9000);
  chmod((T.Root() + "keep/locked").c_str(), 0);
  const TScanResult Locked = ScanResultOf(T.Root(), kExt4);
  // The mode is given back right after the scan, as an ordinary user can neither list nor remove
  // what lies below a locked directory.
  chmod((T.Root() + "keep/locked").c_str(), 0755);
  // Only "keep/locked" is recorded: the walk never gets to the "sub" inside it.
  ASSERT_EQ(Locked.Errors.size(), 1u);

  const auto Lines = [&T](const TScanComparison& C) {
    std::vector<std::string> Out;
    for (const TEntryChange& E : C.Changes)
      Out.push_back(SignedSizeText(E.Change()) + " " +
                    (E.IsNew    ? "new "
                     : E.IsGone ? "gone "
                                : "") +
                    E.Path.substr(T.Root().size()));
    return Out;
  };
  // A path that is not found gives -1, so an entry missing from the readable scan fails the
  // ASSERT_GT below.
  const auto SizeOf = [](const TScanResult& R, const std::string& Path) {
    for (const TAllfilesRec& E : R.Entries.ToArray())
      if (E.Path == Path) return E.Size;
    return int64_t{-1};
  };
  const int64_t LockedThen = SizeOf(Readable, T.Root() + "keep/locked/");
  const int64_t LockedNow = SizeOf(Locked, T.Root() + "keep/locked/");
  ASSERT_GT(LockedThen, LockedNow);

  const TScanComparison Forward = CompareScans(Readable, Locked);
  EXPECT_EQ(Lines(Forward), (std::vector<std::string>{"+8 K grows/", "+8 K grows/g"}));
  // Each total loses the skipped directory at the size its own scan gave it, which differs between
  // the two sides.
  EXPECT_EQ(Forward.OldTotal, Readable.Entries.back().Size - LockedThen);
  EXPECT_EQ(Forward.NewTotal, Locked.Entries.back().Size - LockedNow);
  // Only "grows/g" counts, going from 4 K to 12 K. Neither "keep/" nor anything under the locked
  // directory may show up as shrunk or gone.
  EXPECT_EQ(Forward.NewTotal - Forward.OldTotal, 8192);
  EXPECT_EQ(Forward.SkippedCount, 1u);

  // With the sides swapped, what the locked directory holds must not appear as new either.
  const TScanComparison Back = CompareScans(Locked, Readable);
  EXPECT_EQ(Lines(Back), (std::vector<std::string>{"-8 K grows/", "-8 K grows/g"}));
  EXPECT_EQ(Back.NewTotal - Back.OldTotal, -8192);

  // The scanned directory itself unreadable: nothing is compared.
  chmod(T.Root().c_str(), 0);
  // The root itself is now the skipped directory, and every path lies below it, so both totals
  // drop to 0 even though the older scan was complete.
  const TScanResult Nothing = ScanResultOf(T.Root(), kExt4);
  chmod(T.Root().c_str(), 0755);
  const TScanComparison None = CompareScans(Readable, Nothing);
  EXPECT_TRUE(None.Changes.empty()) << testing::PrintToString(Lines(None));
  EXPECT_EQ(None.OldTotal, 0);
  EXPECT_EQ(None.NewTotal, 0);
}

}  // namespace
}  // namespace qm
