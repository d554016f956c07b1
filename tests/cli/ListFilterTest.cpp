#include <gtest/gtest.h>

#include "ListFilter.h"

namespace qm {
namespace {

using Idx = std::vector<size_t>;

TAllfilesArr Ascending(size_t N) {
  TAllfilesArr Files;
  for (size_t I = 0; I < N; ++I)
    Files.push_back({"/d/f" + std::to_string(I), static_cast<int64_t>(I) * 4096, 1});
  Files.push_back({"/d/", static_cast<int64_t>(N + 1) * 4096, static_cast<int64_t>(N)});
  return Files;
}

TEST(ListFilter, UnfilteredListTakesTheLargestFirstUpToTheLimit) {
  const TAllfilesArr Files = Ascending(4999);
  const Idx Shown = LargestEntries(Files, 1000, false);
  ASSERT_EQ(Shown.size(), 1000u);
  EXPECT_EQ(Files[Shown.front()].Path, "/d/");
  for (size_t K = 0; K < Shown.size(); ++K) EXPECT_EQ(Shown[K], 4999 - K);
}

TEST(ListFilter, LimitsBelowOneListOneEntry) {
  const TAllfilesArr Files = Ascending(3);
  EXPECT_EQ(LargestEntries(Files, 0, false), Idx{3});
  EXPECT_EQ(LargestEntries(Files, -7, false), Idx{3});
  EXPECT_EQ(LargestEntries(Files, 1, false), Idx{3});
  EXPECT_EQ(LargestEntries(Files, 2, false), (Idx{3, 2}));
  EXPECT_EQ(LargestEntries(Files, 100, false), (Idx{3, 2, 1, 0}));
  EXPECT_TRUE(LargestEntries(TAllfilesArr{}, 5, false).empty());
  EXPECT_TRUE(LargestEntries(TAllfilesArr{}, 5, true).empty());
}

TEST(ListFilter, SingleEntryHasNoNeighbourToMatch) {
  const TAllfilesArr One = {{"/d/", 4096, 0}};
  EXPECT_EQ(LargestEntries(One, 10, false), Idx{0});
  EXPECT_TRUE(LargestEntries(One, 10, true).empty());
}

TEST(ListFilter, DuplicatesNeedAMatchingDirectNeighbour) {
  // Ascending by Size, as a scan leaves it.
  const TAllfilesArr Files = {
      {"/a/x.bin", 4096, 10},    // 0: no match (index 1 differs in name)
      {"/a/y.bin", 8192, 5000},  // 1
      {"/b/y.bin", 8192, 5000},  // 2: matches 1
      {"/c/y.bin", 8192, 5000},  // 3: matches 2 (three in a row)
      {"/a/p", 12288, 9000},     // 4: separated from 6 by another name
      {"/a/q", 12288, 9000},     // 5
      {"/b/p", 12288, 9000},     // 6
      {"/a/Case", 16384, 1},     // 7: names differ in case only
      {"/b/case", 16384, 1},     // 8
      {"/a/e/", 20480, 0},       // 9: empty directories of one size
      {"/b/e/", 20480, 0},       // 10
      {"/a/dir", 20480, 0},      // 11: a file next to a directory of the same sizes
      {"/m/c:n", 24576, 7},      // 12: ':' is part of the name here
      {"/m/d:n", 24576, 7},      // 13
      {"/a/z", 28672, 3},        // 14: same name and Size, other DataSize
      {"/b/z", 28672, 4},        // 15
      {"/", 40960, 100},         // 16
  };
  EXPECT_EQ(LargestEntries(Files, 100, true), (Idx{10, 9, 3, 2, 1}));
  // Entries that are filtered out do not use up the limit.
  EXPECT_EQ(LargestEntries(Files, 3, true), (Idx{10, 9, 3}));
  EXPECT_EQ(LargestEntries(Files, 0, true), Idx{10});
}

TEST(ListFilter, FileNameIsWhatFollowsTheLastSlash) {
  EXPECT_EQ(EntryFileName("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(EntryFileName("/a/b/"), "");
  EXPECT_EQ(EntryFileName("/a/b\\c"), "b\\c");
  EXPECT_EQ(EntryFileName("C:x"), "C:x");
}

}  // namespace
}  // namespace qm
