// The compact result against the scanner's own array. The oracle of every case: the array
// Search returns (ordered, ties included), and the result ScanForEdits keeps (with the walk's
// completion positions). The compact form built from a walk and ordered by itself, and the one
// converted from an ordered array, must both give that array back exactly.
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CompactResult.h"
#include "FakeLister.h"
#include "ListFilter.h"
#include "ScanHelpers.h"
#include "SizeOrder.h"
#include "TempTree.h"

using testing::IsEmpty;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
const TFsInfoRec kExt4 = Volume(4096, "ext4");
const TFsInfoRec kNtfs = Volume(4096, "NTFS");

std::vector<uint32_t> ScanPositions(const qm::TCompactResult& C) {
  std::vector<uint32_t> Out;
  for (size_t K = 0; K < C.size(); ++K) Out.push_back(C[K].ScanPos);
  return Out;
}

// Scans Root three ways and checks that the compact form reproduces each.
void ExpectCompactMatchesScan(const std::string& Root, const TFsInfoRec& Info,
                              const std::shared_ptr<qm::DirLister>& Lister = nullptr) {
  TSearchedDrive Drive;
  Drive.Lister = Lister;
  const TAllfilesArr Ordered = Drive.Search(Root, 200, {}, Info);
  Drive.KeepScanOrder = true;
  const TAllfilesArr Walked = Drive.Search(Root, 200, {}, Info);
  const qm::TScanResult Kept = ScanResultOf(Root, Info, Lister);
  ASSERT_EQ(Kept.Entries, Ordered);

  // Ordered without a path: the sort sees only sizes, so it must land where the scanner's did.
  qm::TCompactResult FromWalk = qm::TCompactResult::FromWalk(Walked);
  FromWalk.OrderAsScanned();
  EXPECT_EQ(FromWalk.ToArray(), Ordered);
  EXPECT_EQ(ScanPositions(FromWalk), ScanPositions(Kept.Entries));
  // The array has no room for times and owners: the scan's entries without them.
  qm::TCompactResult Bare = Kept.Entries;
  for (size_t K = 0; K < Bare.size(); ++K) {
    Bare[K].MTime = qm::TCompactResult::kNoMTime;
    Bare[K].Owner = qm::TCompactResult::kNoOwner;
  }
  EXPECT_TRUE(FromWalk == Bare);

  const qm::TCompactResult FromArray = qm::TCompactResult::FromArray(Ordered);
  EXPECT_EQ(FromArray.ToArray(), Ordered);
  ASSERT_FALSE(FromArray.empty());
  EXPECT_EQ(FromArray[FromArray.size() - 1].Parent, qm::TCompactResult::kNoParent);
  EXPECT_EQ(FromArray[0].ScanPos, qm::TCompactResult::kNoScanPos);
  for (size_t K = 0; K < Ordered.size(); ++K) {
    // Path appends to what the caller already holds.
    std::string Out = "x";
    FromArray.Path(K, Out);
    ASSERT_EQ(Out, "x" + Ordered[K].Path);
    EXPECT_EQ(FromArray.IsDir(K),
              qm::EndsWithPathDelim(Ordered[K].Path) || K + 1 == Ordered.size());
  }
}

FakeEntry F(const std::string& Name, int64_t Length) {
  return FakeEntry{Name, false, Length};
}
FakeEntry D(const std::string& Name) {
  return FakeEntry{Name, true, 0};
}

// Scripted trees for what a real one cannot give on demand: sums at the largest size, a root
// that is "/" or deep, names longer than a block of names.
struct ScriptedCase {
  std::string Name;
  std::string Root;
  std::map<std::string, FakeDir> Dirs;
};

std::ostream& operator<<(std::ostream& Os, const ScriptedCase& C) {
  return Os << C.Name;
}

// A directory of Files files of few distinct lengths and Subdirs empty directories: ties
// everywhere, files and directories alike.
FakeDir TiedDir(int Files, int Subdirs, const std::string& Prefix) {
  FakeDir Dir;
  for (int K = 0; K < Files; ++K) Dir.Entries.push_back(F(Prefix + std::to_string(K), K % 3));
  for (int K = 0; K < Subdirs; ++K) Dir.Entries.push_back(D(Prefix + "d" + std::to_string(K)));
  return Dir;
}

std::vector<ScriptedCase> ScriptedCases() {
  std::vector<ScriptedCase> Cases;
  Cases.push_back({"SmallTree",
                   "/r/",
                   {{"/r/", FakeDir{{F("a", 100), D("sub"), F("b", 5000)}}},
                    {"/r/sub/", FakeDir{{F("x", 1), D("deeper")}}},
                    {"/r/sub/deeper/", FakeDir{}}}});
  {
    ScriptedCase C{"ManyTies", "/r/", {}};
    C.Dirs["/r/"] = TiedDir(200, 40, "t");
    for (int K = 0; K < 40; ++K)
      C.Dirs["/r/td" + std::to_string(K) + "/"] = K % 2 ? TiedDir(7, 3, "u") : FakeDir{};
    for (int K = 1; K < 40; K += 2)
      for (int J = 0; J < 3; ++J)
        C.Dirs["/r/td" + std::to_string(K) + "/ud" + std::to_string(J) + "/"] = FakeDir{};
    Cases.push_back(std::move(C));
  }
  {
    constexpr int64_t Huge = int64_t{1} << 62;
    Cases.push_back({"SaturatedSums",
                     "/r/",
                     {{"/r/", FakeDir{{D("a"), F("s1", 10), D("c"), F("s2", 5000)}}},
                      {"/r/a/", FakeDir{{D("b"), F("s3", 9000)}}},
                      {"/r/a/b/", FakeDir{{F("f1", Huge), F("f2", Huge + 4096)}}},
                      {"/r/c/", FakeDir{{F("g1", Huge), F("g2", Huge), F("g3", Huge + 1)}}}}});
  }
  Cases.push_back({"SystemRoot",
                   "/",
                   {{"/", FakeDir{{F("a", 1), D("etc"), F("b", 1)}}},
                    {"/etc/", FakeDir{{F("a", 1), D("etc")}}},
                    {"/etc/etc/", FakeDir{}}}});
  {
    std::string Deep = "/";
    for (int K = 0; K < 300; ++K) Deep += "level" + std::to_string(K) + "/";
    Cases.push_back({"DeepRoot",
                     Deep,
                     {{Deep, FakeDir{{F("f", 1), D("d"), F("\xff\xfe", 1)}}},
                      {Deep + "d/", FakeDir{{F("f", 1)}}}}});
  }
  {
    // Names longer than a block of names, one exactly a block long, odd bytes of every kind.
    const std::string Long(qm::TNameArena::kNameBlockBytes * 2 + 5, 'L');
    const std::string Exact(qm::TNameArena::kNameBlockBytes, 'E');
    const std::string Odd = std::string("a\0b\n\xff\xc3(\x1b[31m", 11);
    Cases.push_back({"LongAndOddNames",
                     "/r/",
                     {{"/r/", FakeDir{{F(Long, 1), D(Exact), F(Odd, 1), F("s", 1)}}},
                      {"/r/" + Exact + "/", FakeDir{{F(Odd, 1), D(Long)}}},
                      {"/r/" + Exact + "/" + Long + "/", FakeDir{{F("z", 1)}}}}});
  }
  {
    ScriptedCase C{"DeepChain", "/r/", {}};
    std::string Dir = "/r/";
    for (int K = 0; K < 1000; ++K) {
      C.Dirs[Dir] = FakeDir{{F("f", K % 2), D("c")}};
      Dir += "c/";
    }
    C.Dirs[Dir] = FakeDir{};
    Cases.push_back(std::move(C));
  }
  {
    // More entries than one block of records holds, with ties across the blocks.
    ScriptedCase C{"BeyondOneBlockOfRecords", "/r/", {}};
    C.Dirs["/r/"] = FakeDir{{D("a"), D("b"), F("top", 3)}};
    C.Dirs["/r/a/"] = TiedDir(40000, 0, "x");
    C.Dirs["/r/b/"] = TiedDir(40000, 0, "y");
    Cases.push_back(std::move(C));
  }
  Cases.push_back({"MissingRoot", "/gone/", {}});
  return Cases;
}

class CompactScriptedTest : public testing::TestWithParam<ScriptedCase> {};

TEST_P(CompactScriptedTest, GivesTheScannersArrayBack) {
  auto Lister = std::make_shared<FakeLister>();
  Lister->Dirs = GetParam().Dirs;
  for (const TFsInfoRec& Info : {kExt4, kNtfs, Volume(1, "ext4")}) {
    SCOPED_TRACE(Info.FileSystem + " " + std::to_string(Info.ClusterSize));
    ExpectCompactMatchesScan(GetParam().Root, Info, Lister);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CompactScriptedTest, testing::ValuesIn(ScriptedCases()),
                         [](const testing::TestParamInfo<ScriptedCase>& I) {
                           return I.param.Name;
                         });

// A real tree with odd names, links of both kinds, a chain deeper than PATH_MAX allows in one
// path.
TEST(CompactResultTest, RealTreeWithOddNamesAndADeepChain) {
  TempTree T;
  TempTree Outside;
  T.File("a.txt", 100);
  T.File("b.txt", 200);
  T.Dir("empty");
  T.Dir("deep");
  T.Chain("deep", std::string(200, 'n'), 30);
  T.File("new\nline", 7);
  T.Dir("bad\xff\xfe");
  T.File("bad\xff\xfe/inner", 4096);
  T.File(std::string(255, '\xe9'), 1);
  Outside.File("far", 50'000);
  T.Symlink(Outside.Root(), "link");
  T.Symlink("nowhere", "dangling");
  T.HardLink(T.Root() + "a.txt", "deep/a-again");  // counted once: the second link is 0
  for (const TFsInfoRec& Info : {kExt4, kNtfs}) ExpectCompactMatchesScan(T.Root(), Info);
}

// Generated trees full of equal sizes, files and directories alike.
TEST(CompactResultTest, RandomTreesFullOfTies) {
  std::mt19937 Rng(20261218);
  const int64_t Lengths[] = {0, 1, 100, 4096, 4097, 8000};
  const auto Pick = [&Rng](size_t N) {
    return std::uniform_int_distribution<size_t>(0, N - 1)(Rng);
  };
  for (int Round = 0; Round < 4; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    TempTree T;
    std::vector<std::string> Dirs{""};
    for (int K = 0; K < 400; ++K) {
      const std::string Name = Dirs[Pick(Dirs.size())] + "n" + std::to_string(K);
      if (Pick(3) == 0) {
        T.Dir(Name);
        Dirs.push_back(Name + "/");
      } else {
        T.File(Name, Lengths[Pick(std::size(Lengths))]);
      }
    }
    ExpectCompactMatchesScan(T.Root(), Round % 2 ? kNtfs : kExt4);
    if (testing::Test::HasFailure()) return;
  }
}

// The sort looks only at Size: on an array whose sizes are all from a handful of values (and
// the largest one, which keeps the completion order), sorting (size, index) keys and moving the
// records gives the same order as sorting the whole entries.
TEST(CompactResultTest, OrderingByKeysEqualsOrderingTheEntries) {
  std::mt19937 Rng(7);
  const int64_t Sizes[] = {0, 1, 2, 4096, kMax};
  for (int Round = 0; Round < 20; ++Round) {
    TAllfilesArr Walked;
    const int N = 1 + static_cast<int>(Rng() % 3000);
    for (int K = 0; K < N; ++K) {
      const int64_t Size = Sizes[Rng() % (Round % 2 ? 5 : 4)];
      Walked.push_back(TAllfilesRec{"/r/f" + std::to_string(K), Size, Size});
    }
    Walked.push_back(TAllfilesRec{"/r/", Round % 2 ? kMax : 4096, 0});
    TAllfilesArr Expected = Walked;
    qm::OrderAsScanned(Expected);
    qm::TCompactResult C = qm::TCompactResult::FromWalk(Walked);
    C.OrderAsScanned();
    ASSERT_EQ(C.ToArray(), Expected) << "round " << Round;
  }
}

TEST(CompactResultTest, EmptyResult) {
  const TAllfilesArr None;
  qm::TCompactResult C = qm::TCompactResult::FromArray(None);
  EXPECT_TRUE(C.empty());
  C.OrderAsScanned();
  EXPECT_THAT(C.ToArray(), IsEmpty());
  EXPECT_THAT(qm::TScanResult{}.Entries.ToArray(), IsEmpty());
}

// Arrays no scan gives, as a window may still be handed: every path comes back as it was and is
// found by it, and the list takes the same entries as from the array.
TEST(CompactResultTest, ArraysThatNoScanGivesKeepTheirPaths) {
  const std::vector<TAllfilesArr> Odd = {
      {{"/s/a", 1, 1}, {"/r/", 1, 1}},                      // beside the scanned directory
      {{"/r/x/a", 1, 1}, {"/r/y/a", 1, 1}, {"/r/", 2, 2}},  // in directories that are no entries
      {{"/r/x", 1, 1}, {"/r/x/a", 1, 1}, {"/r/", 1, 1}},    // below a file
      {{"/", 1, 1}, {"/r/", 1, 1}},                         // above it
      {{"/t/f0", 1, 1}, {"/t/f1", 2, 2}},                   // no directory at all
  };
  for (const TAllfilesArr& A : Odd) {
    SCOPED_TRACE(A.front().Path);
    const qm::TCompactResult C = qm::TCompactResult::FromArray(A);
    EXPECT_EQ(C.ToArray(), A);
    for (size_t K = 0; K < A.size(); ++K) EXPECT_EQ(C.Find(A[K].Path), K);
    EXPECT_EQ(C.Find("/r/z"), qm::TCompactResult::kNotFound);
    for (const bool Duplicates : {false, true})
      EXPECT_EQ(qm::LargestEntries(C, 10, Duplicates), qm::LargestEntries(A, 10, Duplicates));
  }
}

TEST(CompactResultTest, NamesAreKeptWholeAcrossBlocks) {
  qm::TNameArena Arena;
  std::mt19937 Rng(3);
  std::vector<std::pair<uint32_t, std::string>> Kept;
  for (int K = 0; K < 40000; ++K) {
    std::string Name(Rng() % 100, static_cast<char>('a' + K % 26));
    if (K % 9000 == 0) Name.assign(qm::TNameArena::kNameBlockBytes + K, 'B');
    Kept.emplace_back(Arena.Add(Name), std::move(Name));
  }
  for (const auto& [At, Name] : Kept)
    ASSERT_EQ(Arena.At(At, static_cast<uint32_t>(Name.size())), Name);
  // A few large blocks, not one allocation per name.
  EXPECT_LT(Arena.BytesHeld(), 12 * qm::TNameArena::kNameBlockBytes);
}

}  // namespace
