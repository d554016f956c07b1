// What a comparison looks like in any window: the diagram's colours, labels and hover texts for
// a block's change, the summary and caption texts, and the list's rows of changes.
#include "Comparison.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ListRows.h"
#include "SavedScan.h"

namespace qm {
namespace {

TTreeItem Item(const std::string& Path, int64_t Size) {
  return TTreeItem{Path, Size, 0, 0, -1, false, Size};
}

int Red(TColor C) {
  return static_cast<int>(C & 0xFF);
}
int Blue(TColor C) {
  return static_cast<int>((C >> 16) & 0xFF);
}
// How far a colour is from white: the deeper, the larger.
int Depth(TColor C) {
  return 3 * 255 - Red(C) - static_cast<int>((C >> 8) & 0xFF) - Blue(C);
}

TScanComparison Sample() {
  TScanComparison S;
  S.Changes = {
      {"/t/grown-all", 0, 1000, false, false},  // grown from nothing: share 1
      {"/t/grown-half", 500, 1000, false, false},
      {"/t/grown-tenth", 900, 1000, false, false},
      {"/t/shrunk-most", 1000, 100, false, false},
      {"/t/shrunk-tenth", 1000, 900, false, false},
      {"/t/new", 0, 700, true, false},
      {"/t/same/", 800, 0, false, true},  // gone: a file there now is another entry
  };
  S.OldTotal = 10000;
  S.NewTotal = 11200;
  return S;
}

// Each block is matched by its path: grown, shrunk or new with the change's share of the block;
// everything else, a gone entry's path included, keeps its usual colour.
TEST(Comparison, BlocksTakeTheirChangeByPath) {
  const std::vector<TTreeItem> Items = {Item("/t/grown-all", 1000),   Item("/t/grown-half", 1000),
                                        Item("/t/grown-tenth", 1000), Item("/t/shrunk-most", 100),
                                        Item("/t/shrunk-tenth", 900), Item("/t/new", 700),
                                        Item("/t/same/", 800),        Item("/t/untouched", 5)};
  const std::vector<TBlockChange> B = BlockChanges(Items, Sample());
  ASSERT_EQ(B.size(), Items.size());
  using K = TBlockChange::TKind;
  const struct {
    K Kind;
    int64_t Change;
    double Share;
  } Want[] = {{K::Grown, 1000, 1.0},  {K::Grown, 500, 0.5},   {K::Grown, 100, 0.1},
              {K::Shrunk, -900, 0.9}, {K::Shrunk, -100, 0.1}, {K::New, 700, 1.0},
              {K::Same, 0, 0.0},      {K::Same, 0, 0.0}};
  for (size_t I = 0; I < Items.size(); ++I) {
    SCOPED_TRACE(Items[I].Path);
    EXPECT_EQ(B[I].Kind, Want[I].Kind);
    EXPECT_EQ(B[I].Change, Want[I].Change);
    EXPECT_DOUBLE_EQ(B[I].Share, Want[I].Share);
  }

  // Two scales that cannot be mistaken for each other, each deeper for a larger share.
  constexpr TColor Usual = 0x00808080;
  EXPECT_EQ(BlockChangeColor(B[6], Usual), Usual);
  EXPECT_EQ(BlockChangeColor(B[5], Usual), kNewBlockColor);
  for (size_t I : {0u, 1u, 2u})
    EXPECT_GT(Red(BlockChangeColor(B[I], Usual)), Blue(BlockChangeColor(B[I], Usual)));
  for (size_t I : {3u, 4u})
    EXPECT_GT(Blue(BlockChangeColor(B[I], Usual)), Red(BlockChangeColor(B[I], Usual)));
  EXPECT_GT(Depth(BlockChangeColor(B[0], Usual)), Depth(BlockChangeColor(B[1], Usual)));
  EXPECT_GT(Depth(BlockChangeColor(B[1], Usual)), Depth(BlockChangeColor(B[2], Usual)));
  EXPECT_GT(Depth(BlockChangeColor(B[3], Usual)), Depth(BlockChangeColor(B[4], Usual)));
  for (const TBlockChange& C : B) EXPECT_NE(BlockChangeColor(C, Usual), 0x00FFFFFFu) << "visible";

  EXPECT_EQ(BlockChangeLabel(B[1]), "+500 bytes");
  EXPECT_EQ(BlockChangeLabel(B[3]), "-900 bytes");
  EXPECT_EQ(BlockChangeLabel(B[5]), "new");
  EXPECT_EQ(BlockChangeLabel(B[6]), "");
}

TEST(Comparison, TextsNameTheOlderSideAndItsDate) {
  const int64_t When = 1765000000;
  const std::string Time = LocalTimeText(When);
  const TComparedSide Dated{"/home/me/last-week.json.zst", When};
  const TComparedSide Undated{"/srv/copy/", 0};
  const TScanComparison S = Sample();
  EXPECT_EQ(ComparedSummaryText(Dated, S),
            "\r\nCompared with: /home/me/last-week.json.zst, made on " + Time +
                "\r\nTotal change: +1.17 K (from 9.77 K to 10.9 K)\r\n");
  EXPECT_EQ(ComparedSummaryText(Undated, S),
            "\r\nCompared with: /srv/copy/\r\nTotal change: +1.17 K (from 9.77 K to 10.9 K)\r\n");
  EXPECT_EQ(ComparedCaptionText(Dated), " (compared with " + Time.substr(0, 10) + ")");
  EXPECT_EQ(ComparedCaptionText(Undated), " (compared)");

  TBlockChange Grown{TBlockChange::TKind::Grown, 901120, 0.5};
  EXPECT_EQ(BlockChangeSizeText(1802240, Grown, Dated),
            "1.72 M, +880 K since " + Time.substr(0, 10));
  TBlockChange New{TBlockChange::TKind::New, 700, 1};
  EXPECT_EQ(BlockChangeSizeText(700, New, Undated), "700 bytes, new since the older scan");
  EXPECT_EQ(BlockChangeSizeText(700, TBlockChange(), Dated), "700 bytes");
}

// The list of changes: the command line's order and limit, the gone entry's old size, and the
// plain list's columns back once it is filled from a result.
TEST(Comparison, ListRowsOfChanges) {
  auto Changes = std::make_shared<TScanComparison>(Sample());
  TListRows Rows;
  Rows.FillChanges(Changes, 1000);
  ASSERT_TRUE(Rows.ShowsChanges());
  ASSERT_EQ(Rows.Count(), Changes->Changes.size());
  ASSERT_EQ(Rows.Columns().size(), std::size(kChangeListColumns));
  const std::vector<std::string> Titles = {"Name", "Size", "Change", "Status"};
  for (size_t C = 0; C < Titles.size(); ++C) EXPECT_EQ(Rows.Columns()[C].Title, Titles[C]);
  const auto Row = [&](size_t R) {
    return Rows.CellText(R, 0) + "|" + Rows.CellText(R, 1) + "|" + Rows.CellText(R, 2) + "|" +
           Rows.CellText(R, 3);
  };
  EXPECT_EQ(Row(0), "/t/grown-all|0.977 K|+0.977 K|changed");
  EXPECT_EQ(Row(3), "/t/shrunk-most|100 bytes|-900 bytes|changed");
  EXPECT_EQ(Row(5), "/t/new|700 bytes|+700 bytes|new");
  EXPECT_EQ(Row(6), "/t/same/|800 bytes|-800 bytes|gone");
  EXPECT_EQ(Rows.PathAt(6), "/t/same/");

  // The rows keep the changes they show after the window lets them go.
  const std::weak_ptr<const TScanComparison> Held = Changes;
  Changes.reset();
  EXPECT_FALSE(Held.expired());
  EXPECT_EQ(Row(5), "/t/new|700 bytes|+700 bytes|new");

  Rows.FillChanges(Held.lock(), 0);
  EXPECT_EQ(Rows.Count(), 1u) << "0 lists one, as the command line's --list 0";
  Rows.FillChanges(Held.lock(), 3);
  EXPECT_EQ(Rows.Count(), 3u);

  Rows.Fill(TCompactResult(), 1000, false);
  EXPECT_FALSE(Rows.ShowsChanges());
  EXPECT_EQ(Rows.Columns().size(), std::size(kListColumns));
  EXPECT_TRUE(Held.expired()) << "a plain list holds no changes";
}

}  // namespace
}  // namespace qm
