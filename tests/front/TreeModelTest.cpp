#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TreeModel.h"

namespace {

using qm::BuildTreeModel;
using qm::TTreeModel;

// Ascending by size, as the scan delivers it: /c/b.txt 30, /c/A/c.txt 50, /c/A/ 60, /c/ 100.
TAllfilesArr WorkedExample() {
  return {{"/c/b.txt", 30, 30}, {"/c/A/c.txt", 50, 50}, {"/c/A/", 60, 50}, {"/c/", 100, 80}};
}

struct ExpectedItem {
  const char* Path;
  int64_t Size;
  int32_t Row;
  int64_t Offset;
  int32_t Parent;
  bool Alternate;
};

void ExpectItems(const TTreeModel& Model, const std::vector<ExpectedItem>& Expected) {
  ASSERT_EQ(Model.Items.size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I) {
    SCOPED_TRACE("item " + std::to_string(I));
    const TTreeItem& Got = Model.Items[I];
    EXPECT_EQ(Got.Path, Expected[I].Path);
    EXPECT_EQ(Got.Size, Expected[I].Size);
    EXPECT_EQ(Got.Span, Expected[I].Size);  // nothing saturated: every block is as wide as its size
    EXPECT_EQ(Got.Row, Expected[I].Row);
    EXPECT_EQ(Got.Offset, Expected[I].Offset);
    EXPECT_EQ(Got.Parent, Expected[I].Parent);
    EXPECT_EQ(Got.Alternate, Expected[I].Alternate);
  }
}

TEST(TreeModel, WorkedExample) {
  TTreeModel Model;
  BuildTreeModel(WorkedExample(), 10, Model);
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

  BuildTreeModel(WorkedExample(), 1, Model);
  ExpectItems(Model, {{"/c/", 100, 0, 0, -1, false}});
  EXPECT_EQ(Model.MaxRow, 0);
  EXPECT_EQ(Model.TreeWidth, 100);
}

TEST(TreeModel, EmptyResultOrZeroLimitReplacesTheModel) {
  TTreeModel Model;
  BuildTreeModel(WorkedExample(), 10, Model);
  BuildTreeModel(TAllfilesArr{}, 10, Model);
  EXPECT_TRUE(Model.Items.empty());
  EXPECT_EQ(Model.TreeWidth, 0);
  EXPECT_EQ(Model.MaxRow, 0);

  BuildTreeModel(WorkedExample(), 10, Model);
  BuildTreeModel(WorkedExample(), 0, Model);
  EXPECT_TRUE(Model.Items.empty());
  EXPECT_EQ(Model.TreeWidth, 0);
  EXPECT_EQ(Model.MaxRow, 0);
  EXPECT_EQ(qm::VertRangeFor(Model.MaxRow), 70);
}

TEST(TreeModel, ParentPath) {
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

TEST(TreeModel, EntryName) {
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"/", "/"},     {"/usr/", "usr"}, {"/c/Windows/", "Windows"}, {"/c/A/c.txt", "c.txt"},
      {"a:b", "a:b"}, {"/x/a:b", "a:b"}};
  for (const auto& [Path, Name] : Cases) EXPECT_EQ(qm::EntryName(Path), Name) << Path;
}

TEST(TreeModel, ParentMatchIsCaseSensitive) {
  TTreeModel Model;
  BuildTreeModel({{"/c/a/x", 10, 10}, {"/c/A/", 50, 40}, {"/c/", 100, 60}}, 10, Model);
  // /c/a/x finds no parent: it goes to row 0, right of the last parentless item.
  ExpectItems(Model, {{"/c/", 100, 0, 0, -1, false},
                      {"/c/A/", 50, 1, 0, 0, false},
                      {"/c/a/x", 10, 0, 100, -1, true}});
  EXPECT_EQ(Model.TreeWidth, 110);
  EXPECT_EQ(Model.MaxRow, 1);
}

TEST(TreeModel, ParentlessEntriesLineUpOnRowZero) {
  TTreeModel Model;
  BuildTreeModel({{"/x/", 10, 0}, {"/y/", 20, 0}, {"/c/", 100, 0}}, 10, Model);
  ExpectItems(Model, {{"/c/", 100, 0, 0, -1, false},
                      {"/y/", 20, 0, 100, -1, true},
                      {"/x/", 10, 0, 120, -1, false}});
  EXPECT_EQ(Model.TreeWidth, 130);
}

TEST(TreeModel, EqualSizesKeepTheOrderReadFromTheEnd) {
  TTreeModel Model;
  BuildTreeModel({{"/c/a", 10, 10}, {"/c/b", 10, 10}, {"/c/", 30, 20}}, 10, Model);
  ExpectItems(
      Model,
      {{"/c/", 30, 0, 0, -1, false}, {"/c/b", 10, 1, 0, 0, false}, {"/c/a", 10, 1, 10, 0, true}});
}

// A result whose sums saturated, as the scanner gives it: /r/, /r/a/ and /r/a/b/ are at the
// largest value and the entries of each add up to more. Every entry still gets its block within
// its parent's, side by side and in proportion to its size, at every zoom.
TEST(TreeModel, SaturatedDirectoriesShareTheirBlockAmongTheirEntries) {
  constexpr int64_t Max = std::numeric_limits<int64_t>::max();
  constexpr int64_t Huge = int64_t{1} << 62;
  constexpr int64_t C = 3 * (int64_t{1} << 60);
  const TAllfilesArr Files = {
      {"/r/s1", 4096, 10},    {"/r/a/s3", 12288, 9000},  {"/r/c/g", C, C},
      {"/r/c/", C + 4096, C}, {"/r/a/b/f1", Huge, Huge}, {"/r/a/b/f2", Huge + 4096, Huge + 4096},
      {"/r/a/b/", Max, Max},  {"/r/a/", Max, Max},       {"/r/", Max, Max}};
  TTreeModel Model;
  BuildTreeModel(Files, 100, Model);
  ASSERT_EQ(Model.Items.size(), Files.size());
  EXPECT_EQ(Model.MaxRow, 3);
  EXPECT_EQ(Model.TreeWidth, Max);
  for (size_t I = 0; I < Files.size(); ++I) {
    EXPECT_EQ(Model.Items[I].Path, Files[Files.size() - 1 - I].Path);
    EXPECT_EQ(Model.Items[I].Size, Files[Files.size() - 1 - I].Size);
  }

  for (const int64_t Width : {1000, 16777215}) {
    SCOPED_TRACE("width " + std::to_string(Width));
    const double Scale = qm::TreeScale(Width, Model.TreeWidth);
    std::vector<TRect> Rects;
    for (const TTreeItem& Item : Model.Items) Rects.push_back(qm::ItemRect(Item, Scale));
    EXPECT_EQ(Rects[0].Left, 0);
    EXPECT_EQ(Rects[0].Right, Width);
    // Per parent: the right edge of its last child so far.
    std::vector<int32_t> End(Model.Items.size());
    for (size_t I = 0; I < Model.Items.size(); ++I) End[I] = Rects[I].Left;
    for (size_t I = 1; I < Model.Items.size(); ++I) {
      const TTreeItem& Item = Model.Items[I];
      SCOPED_TRACE(Item.Path);
      ASSERT_GE(Item.Parent, 0);
      const auto P = static_cast<size_t>(Item.Parent);
      EXPECT_EQ(qm::ParentPath(Item.Path), Model.Items[P].Path);
      EXPECT_EQ(Item.Row, Model.Items[P].Row + 1);
      EXPECT_EQ(Rects[I].Left, End[P]);  // right after its left neighbour, or at the parent's left
      EXPECT_LE(Rects[I].Left, Rects[I].Right);
      EXPECT_LE(Rects[I].Right, Rects[P].Right);
      End[P] = Rects[I].Right;
    }
    // Items: /r/, /r/a/, /r/a/b/, f2, f1, /r/c/, /r/c/g, s3, s1. Squeezed blocks keep the
    // ratio of their sizes, and the two files share /r/a/b/, most of /r/a/, most of /r/.
    const auto W = [&Rects](size_t I) {
      return static_cast<double>(Rects[I].Right - Rects[I].Left);
    };
    EXPECT_NEAR(W(5) / W(1), static_cast<double>(C) / static_cast<double>(Max), 0.01);
    EXPECT_NEAR(W(4) / W(3), 1.0, 0.01);
    EXPECT_GT(W(4), 0.3 * static_cast<double>(Width));
  }
}

// The backward searches, written out plainly: what the index must reproduce.
TTreeModel ReferenceModel(const TAllfilesArr& Files, int32_t Limit) {
  TTreeModel M;
  const size_t N = std::min(Files.size(), static_cast<size_t>(Limit));
  M.Items.resize(N);
  for (size_t I = 0; I < N; ++I) {
    TTreeItem& It = M.Items[I];
    const TAllfilesRec& Rec = Files[Files.size() - 1 - I];
    It = TTreeItem{Rec.Path, Rec.Size, 0, 0, -1, false, Rec.Size};
    const std::string Parent(qm::ParentPath(It.Path));
    for (size_t J = I; J-- > 0;)
      if (M.Items[J].Path == Parent) {
        It.Parent = static_cast<int32_t>(J);
        It.Row = M.Items[J].Row + 1;
        It.Offset = M.Items[J].Offset;
        It.Alternate = M.Items[J].Alternate;
        M.MaxRow = std::max(M.MaxRow, It.Row);
        break;
      }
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
TEST(TreeModel, IndexGivesTheSameParentsAndSiblingsAsTheBackwardSearchInBothForms) {
  std::mt19937 Rng(12345);
  for (int Round = 0; Round < 20; ++Round) {
    TAllfilesArr Files;
    for (int I = 0; I < 400; ++I) {
      std::string Path = "/";
      const int Depth = static_cast<int>(Rng() % 4);
      for (int D = 0; D < Depth; ++D)
        Path += std::string(1, static_cast<char>('a' + Rng() % 3)) + "/";
      if (Rng() % 2 != 0) Path += std::string(1, static_cast<char>('x' + Rng() % 3));
      Files.push_back({Path, static_cast<int64_t>(Rng() % 50), 0});
    }
    std::stable_sort(Files.begin(), Files.end(),
                     [](const TAllfilesRec& A, const TAllfilesRec& B) { return A.Size < B.Size; });
    // The compact form a window holds gives the same model as the array it came from, in a
    // model built before whose strings serve again.
    const qm::TCompactResult Compact = qm::TCompactResult::FromArray(Files);
    TTreeModel FromCompact;
    for (const int32_t Limit : {400, 150}) {
      TTreeModel FromArray;
      BuildTreeModel(Files, Limit, FromArray);
      BuildTreeModel(Compact, Limit, FromCompact);
      const TTreeModel Want = ReferenceModel(Files, Limit);
      for (const TTreeModel* Got : {&FromArray, &FromCompact}) {
        ASSERT_EQ(Got->Items.size(), Want.Items.size());
        for (size_t I = 0; I < Want.Items.size(); ++I) {
          const TTreeItem& G = Got->Items[I];
          const TTreeItem& W = Want.Items[I];
          ASSERT_EQ(std::tie(G.Path, G.Size, G.Row, G.Offset, G.Parent, G.Alternate, G.Span),
                    std::tie(W.Path, W.Size, W.Row, W.Offset, W.Parent, W.Alternate, W.Span))
              << "round " << Round << " limit " << Limit << " item " << I
              << (Got == &FromCompact ? " (compact)" : "");
        }
        EXPECT_EQ(Got->MaxRow, Want.MaxRow);
        EXPECT_EQ(Got->TreeWidth, Want.TreeWidth);
      }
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
  const Case Cases[] = {{5, 4, 0, 2, 4},  // 2.5 and 4.5 go to the even neighbour
                        {3, 2, 1, 2, 2},  // 1.5 and 2.5 both give 2: an empty rectangle
                        {1, 1, 2, 0, 1},  // too narrow to paint, yet one pixel wide
                        {7, 2, 0, 4, 4},  // 3.5 and 4.5
                        {0, 1000, 0, 0, 500}};
  for (const Case& C : Cases) {
    const TRect R = qm::ItemRect(TTreeItem{"", C.Size, C.Offset, C.Row, -1, false, C.Size}, Scale);
    EXPECT_EQ(R.Left, C.Left) << C.Offset << "+" << C.Size;
    EXPECT_EQ(R.Right, C.Right) << C.Offset << "+" << C.Size;
    EXPECT_EQ(R.Top, C.Row * 70);
    EXPECT_EQ(R.Bottom, C.Row * 70 + 70);
  }
  EXPECT_TRUE(qm::TooNarrow(TTreeItem{"", 1, 1, 0, -1, false, 1}, Scale));
  EXPECT_FALSE(qm::TooNarrow(TTreeItem{"", 2, 1, 0, -1, false, 2}, Scale));
}

TEST(TreeGeometry, EmptyDiagramHasScaleZero) {
  EXPECT_EQ(qm::TreeScale(500, 0), 0.0);
  const TRect R = qm::ItemRect(TTreeItem{"", 0, 0, 3, -1, false, 0}, 0.0);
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
    for (size_t I = 2; I < Model.Items.size(); ++I)
      EXPECT_EQ(qm::ItemRect(Model.Items[I - 1], Scale).Right,
                qm::ItemRect(Model.Items[I], Scale).Left);
  }
}

TEST(TreeGeometry, ColoursAndSeparatorsOfTheWorkedExample) {
  TTreeModel Model;
  BuildTreeModel(WorkedExample(), 10, Model);
  const TColor C1 = 1, C2 = 2, C3 = 3, C4 = 4;
  const TColor Want[] = {C4, C2, C4, C1};
  for (size_t I = 0; I < 4; ++I)
    EXPECT_EQ(qm::ItemColor(Model.Items[I], C1, C2, C3, C4), Want[I]) << I;
  EXPECT_EQ(qm::ItemColor(TTreeItem{"", 1, 0, 2, 0, true, 1}, C1, C2, C3, C4), C3);

  const bool At60[] = {true, true, false,
                       false};  // the 36-pixel /c/A/ is the 60-pixel root's first child
  for (size_t I = 0; I < 4; ++I)
    EXPECT_EQ(qm::HasSeparator(Model.Items, I, qm::TreeScale(60, 100)), At60[I]) << I;
  for (size_t I = 0; I < 4; ++I)
    EXPECT_TRUE(qm::HasSeparator(Model.Items, I, qm::TreeScale(500, 100))) << I;
}

// The worked example at 60 pixels: /c/ 0-60 on row 0, /c/A/ 0-36 and /c/b.txt 36-54 on row 1,
// /c/A/c.txt 0-30 on row 2.
TEST(TreeGeometry, HitTestFindsTheFirstBlockHoldingThePoint) {
  TTreeModel Model;
  BuildTreeModel(WorkedExample(), 10, Model);
  const double Scale = qm::TreeScale(60, Model.TreeWidth);
  struct Case {
    int32_t X, Y, Index;
  };
  const Case Cases[] = {{0, 0, 0},     {59, 69, 0},  {60, 0, -1},   {35, 70, 1},
                        {36, 70, 3},   {53, 139, 3}, {54, 100, -1}, {29, 140, 2},
                        {30, 140, -1}, {0, 210, -1}, {-1, 0, -1},   {0, -1, -1}};
  for (const Case& C : Cases)
    EXPECT_EQ(qm::ItemAt(Model.Items, Scale, C.X, C.Y), C.Index) << C.X << "," << C.Y;
  // A block too narrow to be painted is still found where its rectangle has a pixel.
  const std::vector<TTreeItem> Narrow = {TTreeItem{"/n", 1, 1, 0, -1, false, 1}};
  EXPECT_EQ(qm::ItemAt(Narrow, 0.5, 0, 0), 0);
  EXPECT_EQ(qm::ItemAt(Model.Items, 0.0, 0, 0), -1);  // an empty diagram has no blocks
}

TEST(TreeGeometry, PaintedRectLeavesOutNarrowAndHiddenBlocks) {
  const TTreeItem Item{"/x", 100, 100, 1, 0, false, 100};  // at scale 1: 100-200 on row 1
  const TRect Everything{0, 0, 1000, 1000};
  ASSERT_TRUE(qm::PaintedRect(Item, 1.0, Everything).has_value());
  EXPECT_EQ(qm::PaintedRect(Item, 1.0, Everything)->Left, 100);
  EXPECT_EQ(qm::PaintedRect(Item, 1.0, Everything)->Bottom, 140);
  EXPECT_FALSE(qm::PaintedRect(Item, 0.001, Everything));              // too narrow
  EXPECT_FALSE(qm::PaintedRect(Item, 1.0, TRect{0, 0, 1000, 70}));     // the row above
  EXPECT_FALSE(qm::PaintedRect(Item, 1.0, TRect{0, 140, 1000, 200}));  // the row below
  EXPECT_FALSE(qm::PaintedRect(Item, 1.0, TRect{0, 0, 100, 1000}));    // left of it
  EXPECT_FALSE(qm::PaintedRect(Item, 1.0, TRect{200, 0, 300, 1000}));  // right of it
  EXPECT_TRUE(qm::PaintedRect(Item, 1.0, TRect{199, 139, 200, 140}));  // its last pixel
}

TEST(TreeGeometry, ScrollBarsFollowTheRangesNotTheBarsShown) {
  struct Case {
    int32_t HRange, VRange;
    bool NeedH, NeedV;
    int32_t VisibleW, VisibleH;
  };
  // A client of 400 x 300 with bars 17 thick.
  const Case Cases[] = {{400, 300, false, false, 400, 300},
                        {401, 300, true, true, 383, 283},  // the horizontal bar brings the other
                        {401, 283, true, false, 400, 283},
                        {383, 301, false, true, 383, 300},  // the vertical bar fits beside it
                        {384, 301, true, true, 383, 283},
                        {0, 0, false, false, 400, 300}};
  for (const Case& C : Cases) {
    const qm::TScrollBars Bars = qm::ScrollBarsFor(400, 300, 17, 17, C.HRange, C.VRange);
    EXPECT_EQ(Bars.NeedH, C.NeedH) << C.HRange << "x" << C.VRange;
    EXPECT_EQ(Bars.NeedV, C.NeedV) << C.HRange << "x" << C.VRange;
    EXPECT_EQ(Bars.VisibleW, C.VisibleW) << C.HRange << "x" << C.VRange;
    EXPECT_EQ(Bars.VisibleH, C.VisibleH) << C.HRange << "x" << C.VRange;
  }
  const qm::TScrollBars Tiny = qm::ScrollBarsFor(10, 10, 17, 17, 100, 100);
  EXPECT_EQ(Tiny.VisibleW, 0);  // never negative
  EXPECT_EQ(Tiny.VisibleH, 0);
}

TEST(TreeGeometry, LabelX) {
  EXPECT_EQ(qm::LabelX(94, TRect{0, 0, 100, 70}), 3);  // centred
  EXPECT_EQ(qm::LabelX(95, TRect{0, 0, 100, 70}), 1);  // 1 pixel in from the left
  EXPECT_EQ(qm::LabelX(94, TRect{10, 0, 110, 70}), 13);
  EXPECT_EQ(qm::LabelX(200, TRect{10, 0, 110, 70}), 11);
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
  EXPECT_EQ(Run(601, "++--"), (std::vector<int32_t>{901, 1351, 900, 601}));
  // A view wider than the range: "+" starts from the view, "-" stops at it.
  EXPECT_EQ(qm::ZoomInRange(600, 800), 1200);
  EXPECT_EQ(qm::ZoomOutRange(600, 800), 800);
  // The surface's size limit stops "+".
  EXPECT_EQ(qm::ZoomInRange(11184810, 600), 16777215);
  EXPECT_EQ(qm::ZoomInRange(11184811, 600), 11184811);
  EXPECT_EQ(qm::ZoomInRange(16777215, 600), 16777215);
}

TEST(TreeGeometry, VerticalRangeStaysWithinTheSurfaceLimit) {
  EXPECT_EQ(qm::VertRangeFor(0), 70);
  EXPECT_EQ(qm::VertRangeFor(2), 210);
  EXPECT_EQ(qm::VertRangeFor(2147483647), qm::kMaxSurfaceExtent);
}

}  // namespace
