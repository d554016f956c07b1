// The History page's chart as plain data: the used space of one directory over time, one point
// per file of its history (engine/ScanHistory.h ListHistory), laid out for a surface of W x H
// pixels, with its axes' ticks, hit test, the selection of two scans to compare and the texts
// the page shows. Both windows paint this model; no toolkit here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ScanHistory.h"
#include "TreeModel.h"  // TRect, TColor

namespace qm {

// The margins around the plot: the size labels on the left, the dates below.
inline constexpr int32_t kChartLeftMargin = 72;
inline constexpr int32_t kChartRightMargin = 16;
inline constexpr int32_t kChartTopMargin = 12;
inline constexpr int32_t kChartBottomMargin = 28;
// A point's mark is this many pixels from its centre to its edge; a click this near it hits it.
inline constexpr int32_t kChartPointRadius = 4;
inline constexpr int32_t kChartHitRadius = 6;
// The least room a date label takes on the time axis.
inline constexpr int32_t kChartTimeTickSpacing = 110;

// The chart's colours (0x00BBGGRR).
inline constexpr TColor kChartLineColor = 0x00B06020;      // the used space, line and points
inline constexpr TColor kChartSelectedColor = 0x000080FF;  // a point chosen for a comparison
inline constexpr TColor kChartBadColor = 0x000000D0;       // a file that cannot be read
inline constexpr TColor kChartAxisColor = 0x00404040;
inline constexpr TColor kChartGridColor = 0x00E0E0E0;
inline constexpr TColor kChartTextColor = 0x00000000;

// How a point is drawn: a scan on the line, or a file that cannot be read, marked on the time
// axis apart from the line.
enum class THistoryMark { Scan, Unreadable };

struct THistoryPoint {
  THistoryScan Scan;
  THistoryMark Mark = THistoryMark::Scan;
  int32_t X = 0;  // the mark's centre
  int32_t Y = 0;
};

// A label on an axis: where it stands (x on the time axis, y on the size axis) and its text.
struct TChartTick {
  int32_t Pos = 0;
  std::string Text;
};

// What a click did.
enum class TChartClick {
  None,        // no point there
  Unreadable,  // a file that cannot be read: nothing to compare (its tooltip says why)
  Selected,    // the first point of a comparison is chosen
  Unselected,  // a chosen point is no longer
  Compare,     // two points are chosen: ComparePair says which
};

class THistoryChart {
 public:
  // The history of the directory Dir (as the page names it), as ListHistory gives it, on a
  // surface Width x Height pixels.
  THistoryChart(std::string Dir, std::vector<THistoryScan> Scans, int32_t Width, int32_t Height);

  // Lays the chart out again for another surface; the chosen points stay chosen.
  void Resize(int32_t Width, int32_t Height);

  // The plot inside the margins; empty (Right <= Left) on a surface too small for one.
  const TRect& PlotArea() const { return Plot_; }
  // Every file with a time, oldest first: those a chart shows. Files whose names carry no time
  // (not saved scans of ours) are only counted (UnplacedText).
  const std::vector<THistoryPoint>& Points() const { return Points_; }
  // The points the line joins, oldest first: the scans that can be read.
  std::vector<size_t> LinePoints() const;
  const std::vector<TChartTick>& TimeTicks() const { return TimeTicks_; }
  // From 0 at the plot's bottom up to its top, in round sizes.
  const std::vector<TChartTick>& SizeTicks() const { return SizeTicks_; }

  // The point whose mark is nearest to the pixel (X, Y) within kChartHitRadius; -1 for none.
  int32_t PointAt(int32_t X, int32_t Y) const;
  // A click at (X, Y): the first readable point clicked is chosen, a second one completes the
  // pair to compare, a chosen one clicked again is let go; with two chosen, a click on a third
  // starts again from it.
  TChartClick Click(int32_t X, int32_t Y);
  bool IsSelected(size_t Index) const;
  const std::vector<size_t>& Selected() const { return Selected_; }
  // The two chosen points, older first (by time, then by order in the history).
  std::optional<std::pair<size_t, size_t>> ComparePair() const;
  void ClearSelection() { Selected_.clear(); }

  // A scan that turned out not to be readable when it was opened: marked as such, off the line
  // and out of the selection, and the chart laid out again.
  void MarkUnreadable(size_t Index, std::string Error);

  // "Used space of DIR over time", or "No scans in the history of DIR yet"; without a directory,
  // how to get one.
  std::string TitleText() const;
  // What a click does next: "Click two points to compare them", ...
  std::string HintText() const;
  // "N files in the history are not saved scans" when there are such; empty otherwise.
  std::string UnplacedText() const;
  // A point's tooltip: its local time, then its size or why it cannot be read, then its file.
  std::string TooltipText(size_t Index) const;

 private:
  void Layout();

  std::string Dir_;
  std::vector<THistoryPoint> Points_;
  size_t Unplaced_ = 0;
  int32_t Width_ = 0;
  int32_t Height_ = 0;
  TRect Plot_{0, 0, 0, 0};
  std::vector<TChartTick> TimeTicks_;
  std::vector<TChartTick> SizeTicks_;
  std::vector<size_t> Selected_;
};

// The round step of a size axis that reaches Largest in at most kMaxSteps steps: 1, 2 or 5 times
// a power of ten of bytes, K, M, G or T (powers of 1024), so that each label reads round.
inline constexpr int kChartMaxSizeSteps = 5;
int64_t ChartSizeStep(int64_t Largest);

}  // namespace qm
