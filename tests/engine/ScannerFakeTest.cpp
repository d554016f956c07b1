// The scanner with a scripted lister and a scripted clock: failures part-way through a
// listing, permission errors, progress throttling, cancel, throwing callbacks and overflow.
#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <stdexcept>

#include "FakeLister.h"
#include "ScanHelpers.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A scripted path, written with '/', in this system's separator.
std::string P(std::string Path) {
  std::replace(Path.begin(), Path.end(), '/', qm::kPathDelim);
  return Path;
}

TAllfilesRec Rec(const std::string& Path, int64_t Size, int64_t DataSize) {
  return TAllfilesRec{Path, Size, DataSize};
}

FakeEntry F(const std::string& Name, int64_t Length) {
  return FakeEntry{Name, false, Length};
}
FakeEntry D(const std::string& Name) {
  return FakeEntry{Name, true, 0};
}

class ScannerFakeTest : public testing::Test {
 protected:
  ScannerFakeTest() {
    Drive.Lister = Lister;
    Drive.TickCount = [this] { return Clock(); };
  }

  // /r/ holds a, sub/ (x, deeper/), b.
  void ScriptSmallTree() {
    Lister->Dirs[P("/r/")] = FakeDir{{F("a", 100), D("sub"), F("b", 5000)}};
    Lister->Dirs[P("/r/sub/")] = FakeDir{{F("x", 1), D("deeper")}};
    Lister->Dirs[P("/r/sub/deeper/")] = FakeDir{};
  }

  const FakeStats& Stats() const { return *Lister->Stats; }

  std::shared_ptr<FakeLister> Lister = std::make_shared<FakeLister>();
  TSearchedDrive Drive;
  uint32_t Ticks = 0;     // what the clock says
  uint32_t TickStep = 0;  // how far it moves on every reading
  int Readings = 0;
  uint32_t Clock() {
    ++Readings;
    const uint32_t Now = Ticks;
    Ticks += TickStep;
    return Now;
  }
};

TEST_F(ScannerFakeTest, EntriesAreAddedAsTheyAreCompleted) {
  ScriptSmallTree();
  TickStep = 1;
  TAllfilesArr Unsorted;
  const TAllfilesArr R = Drive.Search(
      P("/r"), 0,
      [&](TSearchedDrive& S) {
        Unsorted.assign(S.Items.begin(), S.Items.begin() + (S.LastItem + 1));
      },
      Volume(4096, "ext4"));
  EXPECT_THAT(Unsorted, ElementsAre(Rec(P("/r/a"), 4096, 100), Rec(P("/r/sub/x"), 4096, 1),
                                    Rec(P("/r/sub/deeper/"), 4096, 0), Rec(P("/r/sub/"), 12288, 1),
                                    Rec(P("/r/b"), 8192, 5000), Rec(P("/r/"), 28672, 5101)));
  EXPECT_THAT(R, ElementsAre(Rec(P("/r/a"), 4096, 100), Rec(P("/r/sub/x"), 4096, 1),
                             Rec(P("/r/sub/deeper/"), 4096, 0), Rec(P("/r/b"), 8192, 5000),
                             Rec(P("/r/sub/"), 12288, 1), Rec(P("/r/"), 28672, 5101)));
  EXPECT_EQ(Drive.FileCount, 5);
  EXPECT_EQ(Drive.DirCount, 3);
  EXPECT_EQ(Drive.TotalSize, 28672);
  EXPECT_EQ(Drive.CurrentDir, P("/r/"));
  EXPECT_EQ(Stats().MaxLiveListings, 3);  // one per depth level
  EXPECT_EQ(Stats().LiveListings, 0);
  EXPECT_EQ(Stats().LiveSessions, 0);
}

// A file's time and owner are its listing's; a directory's own come from its listing's "."
// entry, else (a drive root without dots, a directory that cannot be opened, a "." that leaves
// them unknown) from its entry in its parent's listing. Out of the record's range: not known.
TEST_F(ScannerFakeTest, DirectoriesTakeTheirFactsFromTheirDotElseFromTheirParent) {
  const auto At = [](FakeEntry E, int64_t MTime, uint32_t Owner) {
    E.MTime = MTime;
    E.Owner = Owner;
    return E;
  };
  FakeDir Root{{At(D("own"), 10, 1), At(D("locked"), 20, 2), At(D("silent"), 30, 3),
                At(F("f", 1), 40, 4), At(F("late", 1), int64_t{1} << 40, 5), F("plain", 1)}};
  Root.HasDots = false;
  Lister->Dirs[P("/r/")] = Root;
  Lister->Dirs[P("/r/own/")] = FakeDir{{}, qm::kNoMoreFiles, false, 11, 7};
  Lister->Dirs[P("/r/locked/")] = FakeDir{{}, EACCES, true, 12, 8};  // never listed
  Lister->Dirs[P("/r/silent/")] = FakeDir{};
  qm::TCompactResult R;
  Drive.SearchCompact(P("/r/"), 200, {}, Volume(4096, "ext4"), R);
  std::map<std::string, std::pair<uint32_t, uint32_t>> Got;
  for (size_t K = 0; K < R.size(); ++K) Got[R.Path(K)] = {R[K].MTime, R[K].Owner};
  constexpr uint32_t kNo = qm::TCompactResult::kNoMTime;
  const std::map<std::string, std::pair<uint32_t, uint32_t>> Expected = {
      {P("/r/"), {kNo, kNo}},     {P("/r/own/"), {11, 7}}, {P("/r/locked/"), {20, 2}},
      {P("/r/silent/"), {30, 3}}, {P("/r/f"), {40, 4}},    {P("/r/late"), {kNo, 5}},
      {P("/r/plain"), {kNo, kNo}}};
  EXPECT_EQ(Got, Expected);
}

TEST_F(ScannerFakeTest, ListingThatFailsHalfWayKeepsWhatItDelivered) {
  Lister->Dirs[P("/r/")] = FakeDir{{F("a", 10), D("bad"), F("z", 10)}};
  Lister->Dirs[P("/r/bad/")] = FakeDir{{F("b1", 5000), F("b2", 1)}, EIO};
  EXPECT_THAT(Drive.Search(P("/r/"), 200, {}, Volume(4096, "ext4")),
              ElementsAre(Rec(P("/r/a"), 4096, 10), Rec(P("/r/z"), 4096, 10),
                          Rec(P("/r/bad/b2"), 4096, 1), Rec(P("/r/bad/b1"), 8192, 5000),
                          Rec(P("/r/bad/"), 16384, 5001), Rec(P("/r/"), 28672, 5021)));
  EXPECT_THAT(Drive.Errors, ElementsAre(Rec(P("/r/bad/"), EIO, 0)));
  EXPECT_EQ(Drive.FileCount, 5);
}

TEST_F(ScannerFakeTest, DirectoriesThatCannotBeOpenedAreRecordedInOrder) {
  Lister->Dirs[P("/r/")] = FakeDir{{D("locked"), D("gone"), F("f", 1), D("ok")}};
  Lister->Dirs[P("/r/locked/")] = FakeDir{{}, EACCES, true};
  Lister->Dirs[P("/r/ok/")] = FakeDir{};
  const TAllfilesArr R = Drive.Search(P("/r/"), 200, {}, Volume(512, "ext4"));
  EXPECT_THAT(Drive.Errors,
              ElementsAre(Rec(P("/r/locked/"), EACCES, 0), Rec(P("/r/gone/"), ENOENT, 0)));
  EXPECT_EQ(Drive.DirCount, 4);
  EXPECT_EQ(R.back(), Rec(P("/r/"), 5 * 512, 1));
  // An error code is widened with its sign.
  Drive.AddError(P("/x/"), -5);
  EXPECT_EQ(Drive.Errors.back(), Rec(P("/x/"), -5, 0));
}

TEST_F(ScannerFakeTest, FirstCallComesBeforeAnyListingAndCancelThereEndsAtOnce) {
  ScriptSmallTree();
  int Calls = 0;
  const TAllfilesArr R = Drive.Search(
      P("/r"), 200,
      [&](TSearchedDrive& S) {
        ++Calls;
        EXPECT_EQ(S.DirCount, 0);
        EXPECT_EQ(S.CurrentDir, P("/r/"));
        S.Cancel();
      },
      Volume(4096, "ext4"));
  EXPECT_THAT(R, IsEmpty());
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Drive.DirCount, 0);
  EXPECT_EQ(Stats().Opened, 0);
}

TEST_F(ScannerFakeTest, CancelDuringTheScanKeepsWhatWasGathered) {
  Lister->Dirs[P("/r/")] = FakeDir{{D("bad"), D("deep"), F("late", 1)}};
  Lister->Dirs[P("/r/bad/")] = FakeDir{{}, EACCES, true};
  Lister->Dirs[P("/r/deep/")] = FakeDir{{F("a", 1), F("b", 2), F("c", 3)}};
  TickStep = 1;
  Drive.Cancel();  // a cancel outside a scan does not reach the next one
  const TAllfilesArr R = Drive.Search(
      P("/r/"), 0,
      [&](TSearchedDrive& S) {
        if (S.LastItem >= 0 && S.Items[static_cast<size_t>(S.LastItem)].Path == P("/r/deep/b"))
          S.Cancel();
      },
      Volume(4096, "ext4"));
  EXPECT_THAT(R, IsEmpty());
  EXPECT_TRUE(Drive.Cancelled);
  EXPECT_THAT(Drive.Errors, ElementsAre(Rec(P("/r/bad/"), EACCES, 0)));
  EXPECT_EQ(Drive.FileCount, 4);
  EXPECT_EQ(Drive.DirCount, 3);
  EXPECT_EQ(Drive.TotalSize, 5 * 4096);
  EXPECT_EQ(Drive.LastItem, 2);
  EXPECT_EQ(Drive.CurrentDir, P("/r/deep/"));
  EXPECT_EQ(Stats().LiveListings, 0);
  EXPECT_EQ(Stats().LiveSessions, 0);
}

TEST_F(ScannerFakeTest, ThrowingCallbackLeavesSearchAndClosesEveryListing) {
  Lister->Dirs[P("/r/")] = FakeDir{{D("a")}};
  Lister->Dirs[P("/r/a/")] = FakeDir{{D("b")}};
  Lister->Dirs[P("/r/a/b/")] = FakeDir{{F("f", 1), F("g", 1)}};
  TickStep = 1;
  EXPECT_THROW(Drive.Search(
                   P("/r/"), 0,
                   [](TSearchedDrive& S) {
                     if (S.DirCount == 3 && S.FileCount == 3) throw std::runtime_error("stop");
                   },
                   Volume(4096, "ext4")),
               std::runtime_error);
  EXPECT_EQ(Stats().MaxLiveListings, 3);
  EXPECT_EQ(Stats().LiveListings, 0);
  EXPECT_EQ(Stats().LiveSessions, 0);
}

TEST_F(ScannerFakeTest, AbsentCallbackAndIntervalZero) {
  Lister->Dirs[P("/r/")] = FakeDir{{F("a", 1), F("b", 1)}};
  // Steps: open ("."), "..", a, b, end: five, each followed by one reading of the clock.
  TickStep = 1;
  EXPECT_EQ(Drive.Search(P("/r/"), 0, {}, Volume(4096, "ext4")).size(), 3u);

  int Calls = 0;
  const auto Count = [&](TSearchedDrive&) { ++Calls; };
  TickStep = 1;  // the clock moves on every reading: a call after every step
  Drive.Search(P("/r/"), 0, Count, Volume(4096, "ext4"));
  EXPECT_EQ(Calls, 1 + 5);
  Calls = 0;
  TickStep = 0;  // the clock stands still: only the first call
  Drive.Search(P("/r/"), 0, Count, Volume(4096, "ext4"));
  EXPECT_EQ(Calls, 1);
}

// The interval is measured as the unsigned 32-bit difference, so the counter's wrap-around
// changes nothing.
TEST_F(ScannerFakeTest, ThrottlingIgnoresTheCounterWrappingAround) {
  std::vector<FakeEntry> Many;
  for (int K = 0; K < 40; ++K) Many.push_back(F("f" + std::to_string(K), 1));
  Lister->Dirs[P("/r/")] = FakeDir{Many};
  TickStep = 70;  // one reading per step, so more than 200 ms pass every third step
  std::vector<int64_t> Calls;
  const auto Record = [&](TSearchedDrive& S) { Calls.push_back(S.FileCount); };
  Ticks = 0;
  Drive.Search(P("/r/"), 200, Record, Volume(4096, "ext4"));
  const std::vector<int64_t> Plain = Calls;
  for (const uint32_t Start : {0xFFFFFF00u, 0xFFFFFFFFu, 0x7FFFFF00u}) {
    Calls.clear();
    Ticks = Start;
    Drive.Search(P("/r/"), 200, Record, Volume(4096, "ext4"));
    EXPECT_EQ(Calls, Plain) << "starting at " << Start;
  }
  // 43 steps (".", "..", 40 files, the end): the first call, then one after every third step.
  EXPECT_EQ(Plain.size(), 1u + 43 / 3);
  EXPECT_EQ(Plain[0], 0);
  EXPECT_EQ(Plain[1], 1);
  EXPECT_EQ(Plain[2], 4);
}

struct OverflowCase {
  int64_t Length;
  int32_t ClusterSize;
  const char* FileSystem;
};

class OverflowTest : public ScannerFakeTest, public testing::WithParamInterface<OverflowCase> {};

TEST_P(OverflowTest, NegativeFileSizeIsAnAssertionFailure) {
  const OverflowCase& C = GetParam();
  Lister->Dirs[P("/r/")] = FakeDir{{D("s")}};
  Lister->Dirs[P("/r/s/")] = FakeDir{{F("huge", C.Length)}};
  try {
    Drive.Search(P("/r/"), 200, {}, Volume(C.ClusterSize, C.FileSystem));
    FAIL() << "no error";
  } catch (const EQmError& E) {
    EXPECT_STREQ(E.what(), "Assertion failure (DoSearchU, line 221)");
  }
  EXPECT_EQ(Stats().LiveListings, 0);
  EXPECT_EQ(Stats().LiveSessions, 0);
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

INSTANTIATE_TEST_SUITE_P(Table, OverflowTest,
                         testing::Values(OverflowCase{kMax, 4096, "ext4"},
                                         OverflowCase{kMax - 4094, 4096, "ext4"},
                                         OverflowCase{kMax - 100, 1, "NTFS"},
                                         OverflowCase{kMax - 999, 512, "NTFS"}));

TEST_F(ScannerFakeTest, LargestSizesThatDoNotOverflowAreKept) {
  Lister->Dirs[P("/r/")] = FakeDir{{F("big", kMax - 1)}};
  EXPECT_THAT(Drive.Search(P("/r/"), 200, {}, Volume(1, "ext4")),
              ElementsAre(Rec(P("/r/big"), kMax - 1, kMax - 1), Rec(P("/r/"), kMax, kMax - 1)));
}

// Sizes that add up beyond 64 bits: every sum stops at the largest value instead of wrapping
// to a negative one, and directories that reach it still come after everything inside them,
// the scanned directory last, whatever the order of the listing.
TEST_F(ScannerFakeTest, SumsSaturateAndDirectoriesStayAfterTheirEntries) {
  constexpr int64_t Huge = int64_t{1} << 62;
  const std::vector<std::vector<FakeEntry>> Orders = {
      {D("a"), F("s1", 10), F("s2", 5000)},
      {F("s1", 10), F("s2", 5000), D("a")},
      {F("s2", 5000), D("a"), F("s1", 10)},
  };
  for (const std::vector<FakeEntry>& Order : Orders) {
    Lister->Dirs[P("/r/")] = FakeDir{Order};
    Lister->Dirs[P("/r/a/")] = FakeDir{{D("b"), F("s3", 9000)}};
    Lister->Dirs[P("/r/a/b/")] = FakeDir{{F("f1", Huge), F("f2", Huge + 4096)}};
    EXPECT_THAT(
        Drive.Search(P("/r/"), 200, {}, Volume(4096, "ext4")),
        ElementsAre(Rec(P("/r/s1"), 4096, 10), Rec(P("/r/s2"), 8192, 5000),
                    Rec(P("/r/a/s3"), 12288, 9000), Rec(P("/r/a/b/f1"), Huge, Huge),
                    Rec(P("/r/a/b/f2"), Huge + 4096, Huge + 4096), Rec(P("/r/a/b/"), kMax, kMax),
                    Rec(P("/r/a/"), kMax, kMax), Rec(P("/r/"), kMax, kMax)))
        << Order[0].Name;
    EXPECT_EQ(Drive.TotalSize, kMax);
  }
}

TEST(ScannerItemsTest, ItemsGrowsByDoubleAndAHundred) {
  TSearchedDrive Drive;
  std::vector<size_t> Lengths;
  for (int K = 0; K < 701; ++K) {
    Drive.AddItem("p" + std::to_string(K), K, -K);
    if (Lengths.empty() || Lengths.back() != Drive.Items.size())
      Lengths.push_back(Drive.Items.size());
  }
  EXPECT_THAT(Lengths, ElementsAre(100u, 300u, 700u, 1500u));
  EXPECT_EQ(Drive.LastItem, 700);
  EXPECT_EQ(Drive.Items[700], Rec("p700", 700, -700));
  EXPECT_EQ(Drive.Items[701], Rec("", 0, 0));
}

}  // namespace
