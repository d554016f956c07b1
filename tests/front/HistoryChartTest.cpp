// The History page's chart: where each scan of a history is drawn, the axes' labels, which point a
// click hits, the choice of two scans to compare, and the texts the page shows. Shared with the
// Windows build's tests: no system's paths or calls here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DoSearchU.h"
#include "HistoryChart.h"
#include "SavedScan.h"

namespace qm {
namespace {

// Builds charts from hand-made scans and checks the positions, axis labels, hits, selection and
// texts they give back. A chart takes a folder, its scans from oldest to newest and the size of
// its surface, then places points and ticks in a plot area inside the margins. Expected pixels are
// therefore derived from PlotArea and the chart's constants, not written as numbers. Clicks go in
// at a point's own position and change the selection, from which the pair to compare and the hint
// follow. Expected dates go through LocalTimeText, so they do not depend on the time zone.
constexpr int64_t kT0 = 1797572529;  // 2026-12-18 05:42:09 UTC
constexpr int64_t kDay = 86400;
// The 1 is 64 bits wide before the shift, because multiples such as 40 * kG do not fit in 32 bits.
constexpr int64_t kG = int64_t{1} << 30;

// A non-empty Error makes the scan an unreadable one. The file name is built from the time, so the
// scans of one chart have different names as long as their times differ.
THistoryScan Scan(int64_t Time, int64_t Size, std::string Error = {}) {
  return THistoryScan{"h/" + std::to_string(Time) + ".json.zst", Time, Size, std::move(Error)};
}

TEST(HistoryChartTest, SizeStepsAreRoundAndReachTheLargestInFiveSteps) {
  // For 1000, steps of 100 would be ten, so 200 is taken and five of them reach it exactly. One
  // byte past five steps moves on to a larger step: 5121 gives 2048, and three of those are
  // enough. For INT64_MAX, 2^60 would take eight steps and 2^61 takes four. A largest size of 0
  // still gets a step above zero.
  struct Case {
    int64_t Largest;
    int64_t Step;
  } const Cases[] = {
      {0, 1024},
      {1, 1},
      {5, 1},
      {6, 2},
      {1000, 200},
      {2501, 1024},  // 500 would take six steps
      {5 * 1024, 1024},
      {5 * 1024 + 1, 2048},
      {3 * kG, kG},
      {5 * kG + 1, 2 * kG},
      {40 * kG, 10 * kG},
      {INT64_MAX, int64_t{2} << 60},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Largest);
    EXPECT_EQ(ChartSizeStep(C.Largest), C.Step);
  }
}

TEST(HistoryChartTest, PointsStandByTimeAndSizeInsideThePlot) {
  const THistoryChart Chart(
      "/data", {Scan(kT0, 3 * kG), Scan(kT0 + kDay, kG), Scan(kT0 + 4 * kDay, 0)}, 400, 300);
  const TRect Plot = Chart.PlotArea();
  EXPECT_EQ(Plot.Left, kChartLeftMargin);
  EXPECT_EQ(Plot.Top, kChartTopMargin);
  EXPECT_EQ(Plot.Right, 400 - kChartRightMargin);
  EXPECT_EQ(Plot.Bottom, 300 - kChartBottomMargin);
  // Right and Bottom lie one past the plot's last pixel, hence the - 1. Points keep two radii away
  // from the sides but may stand on the very top and bottom rows.
  const int32_t Left = Plot.Left + 2 * kChartPointRadius;
  const int32_t Right = Plot.Right - 1 - 2 * kChartPointRadius;
  const int32_t Bottom = Plot.Bottom - 1;
  struct Expected {
    // Positions are rounded to the nearest pixel by adding half the divisor first. The second scan
    // is day 1 of 4, so 2 is added before dividing by 4; its size is 1 of 3 GiB, so 1 is added
    // before dividing by 3. Y grows downwards, so the height is taken off Bottom.
    int32_t X, Y;
  } const Where[] = {
      {Left, Plot.Top},  // the largest at the top
      {Left + (Right - Left + 2) / 4, Bottom - (Bottom - Plot.Top + 1) / 3},  // a day in four
      {Right, Bottom},  // nothing at the bottom
  };
  ASSERT_EQ(Chart.Points().size(), 3u);
  for (size_t I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Chart.Points()[I].X, Where[I].X);
    EXPECT_EQ(Chart.Points()[I].Y, Where[I].Y);
    EXPECT_EQ(Chart.Points()[I].Mark, THistoryMark::Scan);
  }
  EXPECT_EQ(Chart.LinePoints(), (std::vector<size_t>{0, 1, 2}));

  // Sizes from 0 at the bottom to the top, in round steps; dates along the time axis.
  const std::vector<TChartTick>& Sizes = Chart.SizeTicks();
  // Steps of 1 GiB put ticks at 0, 1, 2 and 3 GiB.
  ASSERT_EQ(Sizes.size(), 4u);
  EXPECT_EQ(Sizes.front().Pos, Bottom);
  EXPECT_EQ(Sizes.front().Text, SizeToStr(0));
  EXPECT_EQ(Sizes[1].Text, SizeToStr(kG));
  EXPECT_EQ(Sizes.back().Pos, Plot.Top);
  EXPECT_EQ(Sizes.back().Text, SizeToStr(3 * kG));
  const std::vector<TChartTick>& Times = Chart.TimeTicks();
  ASSERT_EQ(Times.size(), 3u) << "room for a label every " << kChartTimeTickSpacing << " pixels";
  EXPECT_EQ(Times.front().Pos, Left);
  EXPECT_EQ(Times.front().Text, LocalTimeText(kT0, "%Y-%m-%d"));
  EXPECT_EQ(Times.back().Pos, Right);
  EXPECT_EQ(Times.back().Text, LocalTimeText(kT0 + 4 * kDay, "%Y-%m-%d"));
}

TEST(HistoryChartTest, TheLargestSizeTopsTheAxisWithoutWrapping) {
  const THistoryChart Chart("/d", {Scan(kT0, 1), Scan(kT0 + kDay, INT64_MAX)}, 400, 300);
  ASSERT_FALSE(Chart.SizeTicks().empty());
  // Four steps of 2^61 make 2^63, one more than int64_t can hold, so the top label has to stop at
  // the largest size itself.
  EXPECT_EQ(Chart.SizeTicks().back().Text, SizeToStr(INT64_MAX));
  EXPECT_EQ(Chart.Points()[1].Y, Chart.PlotArea().Top) << "four steps of 2^61";
}

TEST(HistoryChartTest, ShortSpansSingleScansAndTinySurfaces) {
  // Within a day the labels carry the time of day.
  const THistoryChart Hours("/d", {Scan(kT0, 10), Scan(kT0 + 3600, 20)}, 400, 300);
  ASSERT_FALSE(Hours.TimeTicks().empty());
  // A span of one hour needs hours and minutes to tell its labels apart; four days, as in the plot
  // test, get dates alone.
  EXPECT_EQ(Hours.TimeTicks().back().Text, LocalTimeText(kT0 + 3600, "%m-%d %H:%M"));
  // One scan stands in the middle, with one date.
  const THistoryChart One("/d", {Scan(kT0, 10)}, 400, 300);
  const TRect Plot = One.PlotArea();
  // The midpoint of the same two ends as in the plot test: a single time gives no span to divide
  // by.
  EXPECT_EQ(One.Points()[0].X,
            (Plot.Left + 2 * kChartPointRadius + Plot.Right - 1 - 2 * kChartPointRadius) / 2);
  ASSERT_EQ(One.TimeTicks().size(), 1u);
  EXPECT_EQ(One.TimeTicks()[0].Pos, One.Points()[0].X);
  // No room for a plot: nothing is drawn and nothing is hit, and a larger surface brings it back.
  THistoryChart Tiny("/d", {Scan(kT0, 10), Scan(kT0 + kDay, 20)}, 80, 40);
  // The margins use up the 80 by 40 pixels, so the right edge is not past the left one. The chart
  // keeps its scans all the same, which is why Resize alone is enough to place them again.
  EXPECT_LE(Tiny.PlotArea().Right, Tiny.PlotArea().Left);
  EXPECT_TRUE(Tiny.TimeTicks().empty());
  EXPECT_TRUE(Tiny.SizeTicks().empty());
  for (int32_t X = 0; X < 80; ++X)
    for (int32_t Y = 0; Y < 40; ++Y) ASSERT_EQ(Tiny.PointAt(X, Y), -1) << X << "," << Y;
  Tiny.Resize(400, 300);
  EXPECT_EQ(Tiny.PointAt(Tiny.Points()[1].X, Tiny.Points()[1].Y), 1);
}

TEST(HistoryChartTest, FilesThatCannotBeReadAreMarkedOnTheTimeAxisAndLeftOffTheLine) {
  // The two entries with time 0 get no point, so an index into Points is not an index into the
  // scans passed in: the third scan here is point 0. The line's points 0 and 2 are the sizes 100
  // and 400.
  const THistoryChart Chart(
      "/d",
      {THistoryScan{"h/notes.txt", 0, 0, "not a saved scan's name"},
       THistoryScan{"h/odd", 0, 0, "a folder, not a saved scan"}, Scan(kT0, 100),
       Scan(kT0 + kDay, 0, "an empty file"), Scan(kT0 + 2 * kDay, 400)},
      400, 300);
  ASSERT_EQ(Chart.Points().size(), 3u) << "names without a time have no place on the chart";
  EXPECT_EQ(Chart.UnplacedText(), "2 files in the history are not saved scans");
  const THistoryPoint& Bad = Chart.Points()[1];
  EXPECT_EQ(Bad.Mark, THistoryMark::Unreadable);
  EXPECT_EQ(Bad.Y, Chart.PlotArea().Bottom - 1);
  EXPECT_EQ(Chart.LinePoints(), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(Chart.TooltipText(1),
            LocalTimeText(kT0 + kDay) + "\nCannot be read: an empty file\n" + Bad.Scan.FileName);
  EXPECT_EQ(Chart.TooltipText(2), LocalTimeText(kT0 + 2 * kDay) + "\n" + SizeToStr(400) + "\n" +
                                      Chart.Points()[2].Scan.FileName);
  EXPECT_EQ(THistoryChart("/d", {Scan(kT0, 1)}, 400, 300).UnplacedText(), "");
}

TEST(HistoryChartTest, ClicksChooseTwoScansToCompare) {
  THistoryChart Chart("/d",
                      {Scan(kT0, 100), Scan(kT0 + kDay, 200),
                       Scan(kT0 + 2 * kDay, 0, "an empty file"), Scan(kT0 + 3 * kDay, 300)},
                      400, 300);
  // Looks the point up at each call and returns a copy, so nothing refers into the chart while a
  // click changes it.
  const auto At = [&Chart](size_t I) { return Chart.Points()[I]; };
  // The rows run on one chart, and each starts from the selection the row before it left, so their
  // order matters. Selected keeps the order of the clicks: point 3 and then point 0 give {3, 0}. A
  // miss or an unreadable point leaves the selection as it was.
  struct Step {
    int Point;  // -1: a click on the background
    // The hit radius is inclusive: an offset of exactly kChartHitRadius still hits.
    int DX;     // pixels off the point's centre
    TChartClick Result;
    std::vector<size_t> Selected;
  } const Steps[] = {
      {-1, 0, TChartClick::None, {}},
      {3, kChartHitRadius + 1, TChartClick::None, {}},  // just too far
      {3, kChartHitRadius, TChartClick::Selected, {3}},
      {2, 0, TChartClick::Unreadable, {3}},
      {3, -2, TChartClick::Unselected, {}},
      {3, 0, TChartClick::Selected, {3}},
      {0, 1, TChartClick::Compare, {3, 0}},
      {1, 0, TChartClick::Selected, {1}},  // a third starts again
      {1, 0, TChartClick::Unselected, {}},
      {1, 0, TChartClick::Selected, {1}},
      {3, 0, TChartClick::Compare, {1, 3}},
  };
  for (size_t K = 0; K < std::size(Steps); ++K) {
    const Step& S = Steps[K];
    SCOPED_TRACE(K);
    const int32_t X = S.Point < 0 ? 1 : At(static_cast<size_t>(S.Point)).X + S.DX;
    const int32_t Y = S.Point < 0 ? 1 : At(static_cast<size_t>(S.Point)).Y;
    EXPECT_EQ(Chart.Click(X, Y), S.Result);
    EXPECT_EQ(Chart.Selected(), S.Selected);
  }
  // The last row left two scans chosen. With fewer than two there is no pair, so its presence is
  // checked before it is read.
  ASSERT_TRUE(Chart.ComparePair());
  EXPECT_EQ(*Chart.ComparePair(), (std::pair<size_t, size_t>{1, 3}));
  // The pair is older first whichever was clicked first.
  Chart.ClearSelection();
  Chart.Click(At(3).X, At(3).Y);
  EXPECT_FALSE(Chart.ComparePair());
  Chart.Click(At(0).X, At(0).Y);
  EXPECT_EQ(*Chart.ComparePair(), (std::pair<size_t, size_t>{0, 3}));
  EXPECT_TRUE(Chart.IsSelected(0));
  EXPECT_FALSE(Chart.IsSelected(1));

  // A chosen scan found unreadable when opened leaves the line and the choice, and the axis
  // follows what is left.
  Chart.MarkUnreadable(3, "damaged zstd data");
  // Only point 3 drops out of the pair. The readable sizes left are 100 and 200, so the axis now
  // ends at 200. The point itself stays on the chart and still answers a click.
  EXPECT_EQ(Chart.Selected(), (std::vector<size_t>{0}));
  EXPECT_EQ(Chart.Points()[3].Mark, THistoryMark::Unreadable);
  EXPECT_EQ(Chart.LinePoints(), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(Chart.SizeTicks().back().Text, SizeToStr(200));
  EXPECT_EQ(Chart.Click(At(3).X, At(3).Y), TChartClick::Unreadable);
}

TEST(HistoryChartTest, TextsFollowTheHistoryAndTheChoice) {
  EXPECT_EQ(THistoryChart("/srv", {}, 400, 300).TitleText(), "No scans in the history of /srv yet");
  EXPECT_EQ(THistoryChart("/srv", {}, 400, 300).HintText(), "");
  THistoryChart Chart("/srv", {Scan(kT0, 1), Scan(kT0 + kDay, 2)}, 400, 300);
  EXPECT_EQ(Chart.TitleText(), "Used space of /srv over time");
  struct Case {
    // Indexes of the points to click, in order. The third case clicks the newer scan first, yet
    // its hint names the older one first.
    std::vector<size_t> Clicks;
    std::string Hint;
  } const Cases[] = {
      {{}, "Click two points to compare them"},
      {{1}, "Click another point to compare it with the scan of " + LocalTimeText(kT0 + kDay)},
      {{1, 0},
       "Comparing the scan of " + LocalTimeText(kT0) + " with that of " +
           LocalTimeText(kT0 + kDay)},
  };
  for (const Case& C : Cases) {
    // Without this the third case would find point 1 still chosen: its first click would unselect
    // it and its second would choose point 0 alone.
    Chart.ClearSelection();
    for (const size_t I : C.Clicks) Chart.Click(Chart.Points()[I].X, Chart.Points()[I].Y);
    EXPECT_EQ(Chart.HintText(), C.Hint);
  }
  // Both charts hold a single scan; whether it can be read decides which text is shown.
  EXPECT_EQ(THistoryChart("/srv", {Scan(kT0, 1)}, 400, 300).HintText(),
            "One scan so far: the next one can be compared with it");
  EXPECT_EQ(THistoryChart("/srv", {Scan(kT0, 0, "an empty file")}, 400, 300).HintText(),
            "None of the saved scans can be read");
}

}  // namespace
}  // namespace qm
