// Files with several hard links on real trees: each file's data is counted once, by the first
// of its links the walk meets, as du counts; edits keep what a new scan gives.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HardLinks.h"
#include "Platform.h"
#include "ResultEdit.h"
#include "ResultHelpers.h"
#include "ScanHelpers.h"
#include "ScanPath.h"
#include "TempTree.h"

namespace {

// A fixed volume description, so the expected sizes do not depend on the disk the tests run on.
const TFsInfoRec kExt4 = Volume(4096, "ext4");
constexpr int64_t kBig = 10'000'000;
// 10,000,000 / 4096 is 2441.4, so the file takes 2442 clusters, and 2442 * 4096 = 10,002,432.
constexpr int64_t kBigSize = 10'002'432;  // rounded up to 4 KiB clusters

// What du says the files of Root hold, each file once however many links it has: its apparent
// size of the tree less that of the directories themselves (Dirs, relative, "" for the root).
int64_t DuFileBytes(const std::string& Root, const std::vector<std::string>& Dirs) {
  const std::string Command = "du -s -b '" + Root + "'";
  FILE* Pipe = popen(Command.c_str(), "r");
  if (Pipe == nullptr) throw std::runtime_error("cannot run du");
  long long Total = -1;
  // If du prints no number, Total is -1 and only falls further below, so it cannot equal an
  // expected byte count.
  if (fscanf(Pipe, "%lld", &Total) != 1) Total = -1;
  pclose(Pipe);
  for (const std::string& D : Dirs) {
    struct stat St {};
    if (stat((Root + D).c_str(), &St) != 0) throw std::runtime_error("stat " + D);
    Total -= St.st_size;
  }
  return Total;
}

// Takes the full path, with the final '/' for a directory. A missing path throws, so the test
// fails with its name instead of comparing an empty entry.
TAllfilesRec EntryOf(const qm::TScanResult& R, const std::string& Path) {
  for (const TAllfilesRec& E : R.Entries.ToArray())
    if (E.Path == Path) return E;
  throw std::runtime_error(Path + " is not in the result");
}

// Gives the place in R.Entries, which is not the place in the walk: the link records are looked up
// by the ScanPos of the entry found here.
size_t IndexOf(const qm::TScanResult& R, const std::string& Path) {
  for (size_t K = 0; K < R.Entries.size(); ++K)
    if (R.Entries.Path(K) == Path) return K;
  throw std::runtime_error(Path + " is not in the result");
}

// Every directory is its own overhead plus its children, so totals, sums and the diagram agree.
void ExpectDirectoriesAreSums(const qm::TScanResult& R) {
  // Compares every directory with every entry, which is quadratic but needs no assumption about
  // the order of the entries.
  for (const TAllfilesRec& D : R.Entries.ToArray()) {
    if (!qm::EndsWithPathDelim(D.Path)) continue;
    // The overhead goes into Size alone; a directory has no data of its own, so Data starts at
    // zero.
    int64_t Size = R.FsInfo.EntryOverhead, Data = 0;
    // Picks the direct children: what follows D's path, less its last character, must hold no '/'.
    // Below "/t/", "/t/sub/" leaves "sub" and counts, while "/t/sub/s" leaves "sub/" and does not.
    // The size test comes first, as it keeps D itself out and the length passed to substr from
    // wrapping round.
    for (const TAllfilesRec& E : R.Entries.ToArray())
      if (E.Path.size() > D.Path.size() && E.Path.starts_with(D.Path) &&
          std::string_view(E.Path)
                  .substr(D.Path.size(), E.Path.size() - D.Path.size() - 1)
                  .find('/') == std::string_view::npos) {
        Size += E.Size;
        Data += E.DataSize;
      }
    EXPECT_EQ(D.Size, Size) << D.Path;
    EXPECT_EQ(D.DataSize, Data) << D.Path;
  }
}

struct LinkTreeCase {
  const char* Name;
  std::function<void(const TempTree& T, const TempTree& Outside)> Make;
  std::vector<std::string> Dirs;  // below the root, besides the root
  int64_t FileBytes;              // each file's data once
  size_t Linked;                  // entries with more than one link
  size_t Extra;                   // of them, those counted elsewhere
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages; without
// it, it would dump the bytes of the struct.
void PrintTo(const LinkTreeCase& C, std::ostream* Os) {
  *Os << C.Name;
}

// Each tree runs once with each lister, since the count must not depend on how the directories are
// read.
class LinkTreeTest
    : public testing::TestWithParam<std::tuple<LinkTreeCase, bool /*prefetching lister*/>> {};

TEST_P(LinkTreeTest, CountsEachFileOnceAsDuDoes) {
  const auto& [C, Prefetch] = GetParam();
  TempTree T, Outside;
  C.Make(T, Outside);
  const qm::TScanResult R =
      ScanResultOf(T.Root(), kExt4, Prefetch ? qm::PrefetchDirLister(2) : qm::PlainDirLister());
  std::vector<std::string> Dirs = C.Dirs;
  // The root is a directory whose own size du adds as well, so it is subtracted with the others.
  Dirs.push_back("");
  EXPECT_EQ(DuFileBytes(T.Root(), Dirs), C.FileBytes);
  // The root is the last entry, so its sums are those of the whole tree.
  EXPECT_EQ(R.Entries.back().DataSize, C.FileBytes);
  EXPECT_EQ(R.TotalSize, R.Entries.back().Size);
  ExpectDirectoriesAreSums(R);
  // Links has a record for each entry with several links, the one that carries the size included:
  // five links to one file give five records, of which four are extra.
  EXPECT_EQ(R.Links.size(), C.Linked);
  size_t Extra = 0;
  for (size_t K = 0; K < R.Entries.size(); ++K) {
    if (!qm::IsExtraLink(R, K)) continue;
    ++Extra;
    EXPECT_EQ(R.Entries[K].Size, 0) << R.Entries.Path(K);
    EXPECT_EQ(R.Entries[K].DataSize, 0) << R.Entries.Path(K);
  }
  EXPECT_EQ(Extra, C.Extra);
  // The scanner's own order holds the same entries.
  TSearchedDrive Drive;
  EXPECT_EQ(Drive.Search(T.Root(), 200, {}, kExt4), R.Entries);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkTreeTest,
    testing::Combine(testing::Values(LinkTreeCase{"FiveLinksToOneFile",
                                                  [](const TempTree& T, const TempTree&) {
                                                    // Five names of one file, all in the scanned
                                                    // directory: one carries the data and the other four
                                                    // count as zero.
                                                    const std::string A = T.File("a", kBig);
                                                    for (const char* N : {"a2", "a3", "a4", "a5"})
                                                      T.HardLink(A, N);
                                                  },
                                                  {},
                                                  kBig,
                                                  5,
                                                  4},
                                     LinkTreeCase{"LinksInsideAndOutsideASubdirectory",
                                                  [](const TempTree& T, const TempTree&) {
                                                    // Two files with two links each, a with sub/s and t
                                                    // with t2, give four linked entries and two extra
                                                    // ones. The file with a single link has no record.
                                                    // The data is 10,000,000 + 5000 + 7 = 10,005,007
                                                    // bytes.
                                                    const std::string A = T.File("a", kBig);
                                                    T.Dir("sub");
                                                    T.HardLink(A, "sub/s");
                                                    const std::string In = T.File("sub/t", 5000);
                                                    T.HardLink(In, "sub/t2");
                                                    T.File("sub/plain", 7);
                                                  },
                                                  {"sub"},
                                                  kBig + 5000 + 7,
                                                  4,
                                                  2},
                                     LinkTreeCase{"LinkWhoseOtherEndIsOutside",
                                                  [](const TempTree& T, const TempTree& Outside) {
                                                    // The file has two links but the walk meets only
                                                    // one, so that one is linked, not extra, and carries
                                                    // all the data. A hard link cannot cross file
                                                    // systems, so both temporary trees have to lie on
                                                    // the same one.
                                                    const std::string Far =
                                                        Outside.File("far", kBig);
                                                    T.HardLink(Far, "near");
                                                    T.File("other", 3);
                                                  },
                                                  {},
                                                  kBig + 3,
                                                  1,
                                                  0}),
                     testing::Bool()));

TEST(HardLinkTest, TheFirstLinkMetCarriesTheSize) {
  TempTree T;
  const std::string A = T.File("a", kBig);
  for (const char* N : {"a2", "a3", "a4", "a5"}) T.HardLink(A, N);
  const qm::TScanResult R = ScanResultOf(T.Root(), kExt4);
  // The system decides in which order a directory lists its names, so the test does not say which
  // link carries the size, only that exactly one does.
  size_t Carriers = 0;
  for (const char* N : {"a", "a2", "a3", "a4", "a5"}) {
    const size_t K = IndexOf(R, T.Root() + N);
    // Records are found by the entry's position in the walk, not by its index K in the result.
    const TLinkRec* L = qm::FindLink(R.Links, R.Entries[K].ScanPos);
    // ASSERT, because L is dereferenced right after.
    ASSERT_NE(L, nullptr) << N;
    EXPECT_EQ(L->LinkCount, 5u);
    EXPECT_EQ(R.Entries[K].Size, L->Extra ? 0 : kBigSize) << N;
    Carriers += !L->Extra;
  }
  EXPECT_EQ(Carriers, 1u);
  // The directory's own 4096 bytes and the file once: 4096 + 10,002,432 = 10,006,528.
  EXPECT_EQ(R.Entries.back().Size, 4096 + kBigSize);
}

// A tree with files of several links and without, for the edits below.
struct LinkedTree {
  TempTree T;
  TempTree Outside;
  // The file a has its two links in different directories, so an edit of one directory can change
  // what the other must show. The directory free holds no linked file, and later/near is the only
  // link inside the tree to a file outside it.
  LinkedTree() {
    const std::string A = T.File("a", kBig);
    T.Dir("sub");
    T.HardLink(A, "sub/s");
    T.File("sub/plain", 5000);
    T.Dir("free");
    T.File("free/f", 9000);
    T.Dir("later");
    T.File("later/l", 12000);
    const std::string Far = Outside.File("far", 777);
    T.HardLink(Far, "later/near");
  }
  // The link of a and sub/s that carries the size.
  std::string Carrier(const qm::TScanResult& R) const {
    const std::string First = T.Root() + "a";
    // An extra link has size zero, so a nonzero size on a means that a carries it; otherwise it is
    // sub/s, the file's only other link. R must still hold both of them, so ask before an edit
    // removes one.
    return EntryOf(R, First).Size != 0 ? First : T.Root() + "sub/s";
  }
};

struct LinkEditCase {
  const char* Name;
  // Changes the disk and edits the result to follow it.
  std::function<void(LinkedTree& L, qm::TScanResult& R)> Edit;
};

void PrintTo(const LinkEditCase& C, std::ostream* Os) {
  *Os << C.Name;
}

// Removes one name only; the data stays on disk as long as another link to it exists.
void Unlink(const std::string& Path) {
  if (unlink(Path.c_str()) != 0) throw std::runtime_error("unlink " + Path);
}

class LinkEditTest : public testing::TestWithParam<LinkEditCase> {};

// The edit changes the disk and the result together, and the edited result must then equal a fresh
// scan of the changed disk. An ASSERT that fails inside an edit leaves only that lambda, so the
// comparison below still runs and may report a second failure.
TEST_P(LinkEditTest, LeavesWhatANewScanGives) {
  LinkedTree L;
  qm::TScanResult R = ScanResultOf(L.T.Root(), kExt4);
  GetParam().Edit(L, R);
  ExpectLikeNewScan(R, L.T.Root(), kExt4);
  ExpectDirectoriesAreSums(R);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkEditTest,
    testing::Values(LinkEditCase{"CarrierDeletedOtherLinkRescanned",
                                 [](LinkedTree& L, qm::TScanResult& R) {
                                   // The remaining link now carries the size, as a new scan says.
                                   const std::string Gone = L.Carrier(R);
                                   // The name was taken from R before this, as the rescan below
                                   // drops the entry from it.
                                   Unlink(Gone);
                                   TSearchedDrive Drive;
                                   // Only the directory of the deleted link is scanned again. If
                                   // that was sub/s, the link a lies outside the rescanned part
                                   // and still has to take over the size; if it was a, the whole
                                   // tree is rescanned.
                                   ASSERT_TRUE(qm::RescanSubtree(
                                       R, std::string(qm::ParentPath(Gone)), Drive));
                                   const std::string Left = Gone == L.T.Root() + "a"
                                                                ? L.T.Root() + "sub/s"
                                                                : L.T.Root() + "a";
                                   EXPECT_EQ(EntryOf(R, Left).Size, kBigSize);
                                   // With one link left it is a file like any other.
                                   EXPECT_EQ(
                                       qm::FindLink(R.Links, R.Entries[IndexOf(R, Left)].ScanPos),
                                       nullptr);
                                 }},
                    LinkEditCase{"DirectoryWithoutLinksRescanned",
                                 [](LinkedTree& L, qm::TScanResult& R) {
                                   // Neither the old content of free nor the new file has several
                                   // links, so only sizes and sums have to follow.
                                   L.T.File("free/g", 100'000);
                                   TSearchedDrive Drive;
                                   ASSERT_TRUE(qm::RescanSubtree(R, L.T.Root() + "free/", Drive));
                                 }},
                    LinkEditCase{"LinkMadeInADirectoryThatHadNone",
                                 [](LinkedTree& L, qm::TScanResult& R) {
                                   // The file now has three links, two of them outside the
                                   // rescanned directory, so the rescan of free touches a file
                                   // that the rest of the result already counts.
                                   L.T.HardLink(L.T.Root() + "a", "free/a3");
                                   TSearchedDrive Drive;
                                   ASSERT_TRUE(qm::RescanSubtree(R, L.T.Root() + "free/", Drive));
                                 }},
                    LinkEditCase{"DirectoryWithoutLinksRemoved",
                                 [](LinkedTree& L, qm::TScanResult& R) {
                                   // Checks the condition of this case first: with no linked file
                                   // inside, no link elsewhere has to take over a size when the
                                   // entry goes.
                                   ASSERT_FALSE(qm::HoldsLinkedFiles(R, L.T.Root() + "free/"));
                                   std::filesystem::remove_all(L.T.Root() + "free");
                                   qm::RemoveEntry(R, L.T.Root() + "free/");
                                 }},
                    LinkEditCase{"LinkToOutsideRemovedThenItsDirectoryRescanned",
                                 [](LinkedTree& L, qm::TScanResult& R) {
                                   ASSERT_TRUE(qm::HoldsLinkedFiles(R, L.T.Root() + "later/"));
                                   // The file itself lives on through its name outside the tree,
                                   // but the scanned tree has no link to it any more, so its size
                                   // must leave later and the root.
                                   Unlink(L.T.Root() + "later/near");
                                   TSearchedDrive Drive;
                                   ASSERT_TRUE(qm::RescanSubtree(R, L.T.Root() + "later/", Drive));
                                 }}));

// SizeKeptByLinks tells how much of an entry's counted size stays on disk after its removal
// because other links hold the data, and Shared tells whether linked files are involved at all.
// Both are needed: an extra link is shared but keeps 0, as its own size is already 0. For
// later/near the 777 bytes take one cluster, 4096; later/ keeps the same 4096, because the 12,000
// bytes of l have no other link.
TEST(HardLinkTest, WhatARemovalKeeps) {
  LinkedTree L;
  const qm::TScanResult R = ScanResultOf(L.T.Root(), kExt4);
  const std::string Root = L.T.Root();
  const std::string Carrier = L.Carrier(R);
  // Which of the two links carries the size depends on the walk, so the expected values are worked
  // out from the scan.
  const std::string Other = Carrier == Root + "a" ? Root + "sub/s" : Root + "a";
  struct Case {
    std::string Path;
    bool Shared;
    int64_t Kept;
  };
  const Case Cases[] = {
      {Carrier, true, kBigSize},  // the other link keeps the data
      {Other, true, 0},           // counted elsewhere already
      {Root + "sub/", true, Carrier == Root + "sub/s" ? kBigSize : 0},
      {Root + "later/near", true, 4096},  // its other link is outside the tree
      {Root + "later/", true, 4096},
      {Root + "free/", false, 0},
      {Root + "free/f", false, 0},
  };
  for (const Case& C : Cases) {
    // Starts as false for each path, so a true from the case before cannot pass for an answer.
    bool Shared = false;
    EXPECT_EQ(qm::SizeKeptByLinks(R, C.Path, Shared), C.Kept) << C.Path;
    EXPECT_EQ(Shared, C.Shared) << C.Path;
  }
}

}  // namespace
