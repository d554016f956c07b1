/*
 * Checks how a file list sorted by ascending size becomes a tree of diagram blocks, and how blocks
 * become pixel rectangles, colours, separators, label positions and zoom ranges. The model tests
 * pass a list to BuildTreeModel, which fills the caller's TTreeModel from the end of the list, and
 * compare the result with hand-written tables or with a plain backward search. The geometry tests
 * multiply block offsets and sizes by a factor from TreeScale. Blocks refer to their parents by
 * index, so their order in Items matters as much as their values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TreeModel.h"

namespace {

using qm::BuildTreeModel;
using qm::TTreeModel;

// Ascending by size, as the scan delivers it: /c/b.txt 30, /c/A/c.txt 50, /c/A/ 60, /c/ 100.
TAllfilesArr WorkedExample() {
  // The third value of a directory adds up the files below it, 30 + 50 = 80 for /c/; ExpectItems
  // does not look at it.
  return {{"/c/b.txt", 30, 30}, {"/c/A/c.txt", 50, 50}, {"/c/A/", 60, 50}, {"/c/", 100, 80}};
}

// Parent is an index into the same item list, or -1 for none. Offset is the left edge in units of
// size, not pixels. Alternate flips from one sibling to the next.
struct ExpectedItem {
  const char* Path;
  int64_t Size;
  int32_t Row;
  int64_t Offset;
  int32_t Parent;
  bool Alternate;
};

void ExpectItems(const TTreeModel& Model, const std::vector<ExpectedItem>& Expected) {
  // The loop indexes Model.Items by the expected count, so a shorter model must stop here. The
  // assertion leaves this helper but not the calling test.
  ASSERT_EQ(Model.Items.size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I) {
    SCOPED_TRACE("item " + std::to_string(I));
    const TTreeItem& Got = Model.Items[I];
    EXPECT_EQ(Got.Path, Expected[I].Path);
    EXPECT_EQ(Got.Size, Expected[I].Size);
    EXPECT_EQ(Got.Row, Expected[I].Row);
    EXPECT_EQ(Got.Offset, Expected[I].Offset);
    EXPECT_EQ(Got.Parent, Expected[I].Parent);
    EXPECT_EQ(Got.Alternate, Expected[I].Alternate);
  }
}

TEST(TreeModel, WorkedExample) {
  TTreeModel Model;
  BuildTreeModel(WorkedExample(), 10, Model);
  // /c/b.txt follows its sibling /c/A/, so it starts at 0 + 60 = 60 with Alternate flipped. A
  // first child such as /c/A/c.txt takes both values from its parent.
  ExpectItems(Model, {{"/c/", 100, 0, 0, -1, false},
                      {"/c/A/", 60, 1, 0, 0, false},
                      {"/c/A/c.txt", 50, 2, 0, 1, false},
                      {"/c/b.txt", 30, 1, 60, 0, true}});
  EXPECT_EQ(Model.MaxRow, 2);
  EXPECT_EQ(Model.TreeWidth, 100);
  EXPECT_EQ(qm::VertRangeFor(Model.MaxRow), 210);
}

TEST(TreeModel, LimitCutsTheSmallestEntries) {
  TTreeModel Model;
  BuildTreeModel(WorkedExample(), 2, Model);
  ExpectItems(Model, {{"/c/", 100, 0, 0, -1, false}, {"/c/A/", 60, 1, 0, 0, false}});
  EXPECT_EQ(Model.MaxRow, 1);
  EXPECT_EQ(qm::VertRangeFor(Model.MaxRow), 140);

  // The same Model is filled again: MaxRow must fall from 1 to 0, not keep the earlier maximum.
  BuildTreeModel(WorkedExample(), 1, Model);
  ExpectItems(Model, {{"/c/", 100, 0, 0, -1, false}});
  EXPECT_EQ(Model.MaxRow, 0);
  EXPECT_EQ(Model.TreeWidth, 100);
}

TEST(TreeModel, EmptyResultOrZeroLimitReplacesTheModel) {
  TTreeModel Model;
  BuildTreeModel(WorkedExample(), 10, Model);
  // Each empty build follows a full one, so that items, width or rows left over from it would
  // show.
  BuildTreeModel({}, 10, Model);
  EXPECT_TRUE(Model.Items.empty());
  EXPECT_EQ(Model.TreeWidth, 0);
  EXPECT_EQ(Model.MaxRow, 0);

  BuildTreeModel(WorkedExample(), 10, Model);
  BuildTreeModel(WorkedExample(), 0, Model);
  EXPECT_TRUE(Model.Items.empty());
  EXPECT_EQ(Model.TreeWidth, 0);
  EXPECT_EQ(Model.MaxRow, 0);
  // MaxRow is 0 both for a single row and for no items, so an empty model still gets the height of
  // one row.
  EXPECT_EQ(qm::VertRangeFor(Model.MaxRow), 70);
}

TEST(TreeModel, ParentPath) {
  // One trailing slash is skipped, then the path is cut after the last slash left: /c// gives /c/.
  // Bytes that are not valid UTF-8 pass through unchanged.
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"/c/A/B/", "/c/A/"},
      {"/c/A/f.txt", "/c/A/"},
      {"/c/A/", "/c/"},
      {"/c/", "/"},
      {"/f.txt", "/"},
      {"/", ""},
      {"f.txt", ""},
      {"", ""},
      {"/a:b/c:d", "/a:b/"},  // ':' is a name byte
      {"a:b", ""},
      {"/c//", "/c/"},
      {"/c/\xff\xfe/x", "/c/\xff\xfe/"}};
  for (const auto& [Path, Parent] : Cases) EXPECT_EQ(qm::ParentPath(Path), Parent) << Path;
}

TEST(TreeModel, ItemName) {
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"/", "/"},     {"/usr/", "usr"}, {"/c/Windows/", "Windows"}, {"/c/A/c.txt", "c.txt"},
      {"a:b", "a:b"}, {"/x/a:b", "a:b"}};
  for (const auto& [Path, Name] : Cases) EXPECT_EQ(qm::ItemName(Path), Name) << Path;
}

TEST(TreeModel, ParentMatchIsCaseSensitive) {
  TTreeModel Model;
  BuildTreeModel({{"/c/a/x", 10, 10}, {"/c/A/", 50, 40}, {"/c/", 100, 60}}, 10, Model);
  // /c/a/x finds no parent: it goes to row 0, right of the last parentless item.
  ExpectItems(Model, {{"/c/", 100, 0, 0, -1, false},
                      {"/c/A/", 50, 1, 0, 0, false},
                      {"/c/a/x", 10, 0, 100, -1, true}});
  // The parentless item widens the diagram beyond its largest entry: 100 + 10.
  EXPECT_EQ(Model.TreeWidth, 110);
  EXPECT_EQ(Model.MaxRow, 1);
}

TEST(TreeModel, ParentlessEntriesLineUpOnRowZero) {
  TTreeModel Model;
  // None of the three finds its parent "/" in the list, so they count as siblings: offsets 0, 100
  // and 100 + 20 = 120, with Alternate flipping each time.
  BuildTreeModel({{"/x/", 10, 0}, {"/y/", 20, 0}, {"/c/", 100, 0}}, 10, Model);
  ExpectItems(Model, {{"/c/", 100, 0, 0, -1, false},
                      {"/y/", 20, 0, 100, -1, true},
                      {"/x/", 10, 0, 120, -1, false}});
  EXPECT_EQ(Model.TreeWidth, 130);
}

TEST(TreeModel, EqualSizesKeepTheOrderReadFromTheEnd) {
  TTreeModel Model;
  // /c/b stands later in the list, so it is placed first. Reordering equal sizes would swap the
  // two blocks.
  BuildTreeModel({{"/c/a", 10, 10}, {"/c/b", 10, 10}, {"/c/", 30, 20}}, 10, Model);
  ExpectItems(
      Model,
      {{"/c/", 30, 0, 0, -1, false}, {"/c/b", 10, 1, 0, 0, false}, {"/c/a", 10, 1, 10, 0, true}});
}

// The backward searches, written out plainly: what the index must reproduce.
TTreeModel ReferenceModel(const TAllfilesArr& Files, int32_t Limit) {
  TTreeModel M;
  // Limit must not be negative: the cast would turn it into a huge count and so lift the limit.
  const size_t N = std::min(Files.size(), static_cast<size_t>(Limit));
  M.Items.resize(N);
  for (size_t I = 0; I < N; ++I) {
    TTreeItem& It = M.Items[I];
    It = TTreeItem{
        Files[Files.size() - 1 - I].Path, Files[Files.size() - 1 - I].Size, 0, 0, -1, false};
    const std::string Parent(qm::ParentPath(It.Path));
    // Searching back from I - 1 makes the nearest earlier item win when a path occurs twice. A
    // parent that sorts after its child is not found.
    for (size_t J = I; J-- > 0;)
      if (M.Items[J].Path == Parent) {
        It.Parent = static_cast<int32_t>(J);
        It.Row = M.Items[J].Row + 1;
        It.Offset = M.Items[J].Offset;
        It.Alternate = M.Items[J].Alternate;
        M.MaxRow = std::max(M.MaxRow, It.Row);
        break;
      }
    // K runs from I - 1 down to Parent + 1, since children lie after their parent; with Parent at
    // -1 it reaches item 0. A sibling found here overrides the offset and Alternate inherited
    // above.
    for (size_t K = I; K-- > static_cast<size_t>(It.Parent + 1);)
      if (M.Items[K].Parent == It.Parent) {
        It.Offset = M.Items[K].Offset + M.Items[K].Size;
        It.Alternate = !M.Items[K].Alternate;
        break;
      }
    M.TreeWidth = std::max(M.TreeWidth, It.Offset + It.Size);
  }
  return M;
}

// Paths from a small alphabet, so that duplicates, missing parents and deep chains all occur.
TEST(TreeModel, IndexGivesTheSameParentsAndSiblingsAsTheBackwardSearch) {
  // The fixed seed repeats the same paths on every run, so a reported round can be reproduced.
  std::mt19937 Rng(12345);
  for (int Round = 0; Round < 20; ++Round) {
    TAllfilesArr Files;
    for (int I = 0; I < 400; ++I) {
      std::string Path = "/";
      // Up to three directories from three letters, with or without one of three file names, make
      // 40 * 4 = 160 possible paths, so 400 entries must contain duplicates.
      const int Depth = static_cast<int>(Rng() % 4);
      for (int D = 0; D < Depth; ++D)
        Path += std::string(1, static_cast<char>('a' + Rng() % 3)) + "/";
      if (Rng() % 2 != 0) Path += std::string(1, static_cast<char>('x' + Rng() % 3));
      // Sizes are drawn without regard to nesting, so a child can outrank its parent and become
      // parentless. Values from 0 to 49 also give ties and empty entries.
      Files.push_back({Path, static_cast<int64_t>(Rng() % 50), 0});
    }
    std::stable_sort(Files.begin(), Files.end(),
                     [](const TAllfilesRec& A, const TAllfilesRec& B) { return A.Size < B.Size; });
    // 400 takes the whole list, 150 cuts it.
    for (const int32_t Limit : {400, 150}) {
      TTreeModel Got;
      BuildTreeModel(Files, Limit, Got);
      const TTreeModel Want = ReferenceModel(Files, Limit);
      ASSERT_EQ(Got.Items.size(), Want.Items.size());
      for (size_t I = 0; I < Want.Items.size(); ++I) {
        const TTreeItem& G = Got.Items[I];
        const TTreeItem& W = Want.Items[I];
        ASSERT_EQ(std::tie(G.Path, G.Size, G.Row, G.Offset, G.Parent, G.Alternate),
                  std::tie(W.Path, W.Size, W.Row, W.Offset, W.Parent, W.Alternate))
            << "round " << Round << " limit " << Limit << " item " << I;
      }
      EXPECT_EQ(Got.MaxRow, Want.MaxRow);
      EXPECT_EQ(Got.TreeWidth, Want.TreeWidth);
    }
  }
}

TEST(TreeGeometry, RectsRoundHalfToEven) {
  const double Scale = qm::TreeScale(500, 1000);
  EXPECT_EQ(Scale, 0.5);
  struct Case {
    int64_t Offset, Size;
    int32_t Row, Left, Right;
  };
  // Left and right are rounded separately from Offset and Offset + Size: 5 and 9 at scale 0.5 are
  // 2.5 and 4.5.
  const Case Cases[] = {{5, 4, 0, 2, 4},  // 2.5 and 4.5 go to the even neighbour
                        {3, 2, 1, 2, 2},  // 1.5 and 2.5 both give 2: an empty rectangle
                        {1, 1, 2, 0, 1},  // too narrow to paint, yet one pixel wide
                        {7, 2, 0, 4, 4},  // 3.5 and 4.5
                        {0, 1000, 0, 0, 500}};
  for (const Case& C : Cases) {
    const TRect R = qm::ItemRect(TTreeItem{"", C.Size, C.Offset, C.Row, -1, false}, Scale);
    EXPECT_EQ(R.Left, C.Left) << C.Offset << "+" << C.Size;
    EXPECT_EQ(R.Right, C.Right) << C.Offset << "+" << C.Size;
    EXPECT_EQ(R.Top, C.Row * 70);
    EXPECT_EQ(R.Bottom, C.Row * 70 + 70);
  }
  // The unrounded width decides: 1 * 0.5 is too narrow although its rectangle is one pixel wide,
  // while 2 * 0.5 is not.
  EXPECT_TRUE(qm::TooNarrow(TTreeItem{"", 1, 1, 0, -1, false}, Scale));
  EXPECT_FALSE(qm::TooNarrow(TTreeItem{"", 2, 1, 0, -1, false}, Scale));
}

TEST(TreeGeometry, EmptyDiagramHasScaleZero) {
  // A width of zero must not be divided by; rows keep their height at scale 0.
  EXPECT_EQ(qm::TreeScale(500, 0), 0.0);
  const TRect R = qm::ItemRect(TTreeItem{"", 0, 0, 3, -1, false}, 0.0);
  EXPECT_EQ(R.Left, 0);
  EXPECT_EQ(R.Right, 0);
  EXPECT_EQ(R.Top, 210);
}

// Neighbours take their shared edge from the same byte position, whatever the scale.
TEST(TreeGeometry, SiblingsShareEdges) {
  TTreeModel Model;
  TAllfilesArr Files = {{"/r/c", 333, 0}, {"/r/b", 333, 0}, {"/r/a", 333, 0}, {"/r/", 1000, 0}};
  BuildTreeModel(Files, 10, Model);
  for (const int64_t Width : {7, 100, 333, 1001}) {
    const double Scale = qm::TreeScale(Width, Model.TreeWidth);
    // Starts at 2 because item 1 is the first child and shares its parent's left edge. At width
    // 100 the edges 33.3 and 66.6 become 33 and 67, so equal sizes may differ by a pixel but leave
    // no gap.
    for (size_t I = 2; I < Model.Items.size(); ++I)
      EXPECT_EQ(qm::ItemRect(Model.Items[I - 1], Scale).Right,
                qm::ItemRect(Model.Items[I], Scale).Left);
  }
}

TEST(TreeGeometry, ColoursAndSeparatorsOfTheWorkedExample) {
  TTreeModel Model;
  BuildTreeModel(WorkedExample(), 10, Model);
  const TColor C1 = 1, C2 = 2, C3 = 3, C4 = 4;
  // The row's parity and Alternate pick the colour: odd rows use C1 when Alternate is set and C2
  // otherwise, even rows C3 and C4.
  const TColor Want[] = {C4, C2, C4, C1};
  for (size_t I = 0; I < 4; ++I)
    EXPECT_EQ(qm::ItemColor(Model.Items[I], C1, C2, C3, C4), Want[I]) << I;
  EXPECT_EQ(qm::ItemColor(TTreeItem{"", 1, 0, 2, 0, true}, C1, C2, C3, C4), C3);

  // At scale 0.6 the blocks are 60, 36, 30 and 18 pixels wide; at scale 5, below, the narrowest is
  // 150.
  const bool At60[] = {true, true, false,
                       false};  // the 36-pixel /c/A/ is the 60-pixel root's first child
  for (size_t I = 0; I < 4; ++I)
    EXPECT_EQ(qm::HasSeparator(Model.Items, I, qm::TreeScale(60, 100)), At60[I]) << I;
  for (size_t I = 0; I < 4; ++I)
    EXPECT_TRUE(qm::HasSeparator(Model.Items, I, qm::TreeScale(500, 100))) << I;
}

TEST(TreeGeometry, LabelX) {
  EXPECT_EQ(qm::LabelX(94, TRect{0, 0, 100, 70}), 3);  // centred
  EXPECT_EQ(qm::LabelX(95, TRect{0, 0, 100, 70}), 1);  // 1 pixel in from the left
  EXPECT_EQ(qm::LabelX(94, TRect{10, 0, 110, 70}), 13);
  EXPECT_EQ(qm::LabelX(200, TRect{10, 0, 110, 70}), 11);
  // Both edges are summed before halving: (-101 - 1 - 3) / 2 gives -52, whereas Left + (100 - 3) /
  // 2 would give -53.
  EXPECT_EQ(qm::LabelX(3, TRect{-101, 0, -1, 70}), -52);  // the division truncates toward zero
}

TEST(TreeGeometry, ZoomSequences) {
  auto Run = [](int32_t Visible, const std::string& Steps) {
    std::vector<int32_t> Ranges;
    int32_t Range = Visible;
    for (const char Step : Steps) {
      Range = Step == '+' ? qm::ZoomInRange(Range, Visible) : qm::ZoomOutRange(Range, Visible);
      Ranges.push_back(Range);
    }
    return Ranges;
  };
  EXPECT_EQ(Run(600, "+++----"), (std::vector<int32_t>{900, 1350, 2025, 1350, 900, 600, 600}));
  // Steps multiply or divide by 1.5 and drop the fraction: 601 gives 901, then 1351, and back to
  // 900. The next step would reach 600, so the view's 601 stops it.
  EXPECT_EQ(Run(601, "++--"), (std::vector<int32_t>{901, 1351, 900, 601}));
  // A view wider than the range: "+" starts from the view, "-" stops at it.
  EXPECT_EQ(qm::ZoomInRange(600, 800), 1200);
  EXPECT_EQ(qm::ZoomOutRange(600, 800), 800);
  // The surface's size limit stops "+".
  EXPECT_EQ(qm::ZoomInRange(11184810, 600), 16777215);
  // 11184810 * 1.5 is exactly 16777215. One more would pass the limit, and the range then stays as
  // it is instead of being cut to the limit.
  EXPECT_EQ(qm::ZoomInRange(11184811, 600), 11184811);
  EXPECT_EQ(qm::ZoomInRange(16777215, 600), 16777215);
}

TEST(TreeGeometry, VerticalRangeStaysWithinTheSurfaceLimit) {
  EXPECT_EQ(qm::VertRangeFor(0), 70);
  EXPECT_EQ(qm::VertRangeFor(2), 210);
  // The row count, one more than this last row, no longer fits in 32 bits, yet the result must be
  // the limit.
  EXPECT_EQ(qm::VertRangeFor(2147483647), qm::kMaxSurfaceExtent);
}

}  // namespace
