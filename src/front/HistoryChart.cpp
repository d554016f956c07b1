/*
 * Turns a directory's saved scans into points, axis ticks and texts for a surface of given size.
 * The constructor sets aside scans without a time, sorts the others by time and calls Layout,
 * which Resize and MarkUnreadable run again to recompute the positions. Click finds its point
 * through PointAt and keeps at most two indices into Points_. Those indices survive a new layout
 * because points are neither reordered nor removed after construction. ComparePair and HintText
 * read that selection.
 */
#include "HistoryChart.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DoSearchU.h"  // SizeToStr
#include "SavedScan.h"  // LocalTimeText

namespace qm {

namespace {

// A span shorter than this shows the time of day beside the date.
constexpr int64_t kDatesOnlyFrom = 3 * 86400;
constexpr const char* kDateFormat = "%Y-%m-%d";
constexpr const char* kDayTimeFormat = "%m-%d %H:%M";
constexpr int kMaxTimeTicks = 6;

int32_t Round(double V) {
  return static_cast<int32_t>(std::lround(V));
}

}  // namespace

// Tries steps from small to large and takes the first that covers Largest in five. For 7000 bytes,
// 500 needs 14 steps and 1024 needs 7, but 2048 needs 4, so the axis reads 0 to 8 K in steps of 2
// K.
int64_t ChartSizeStep(int64_t Largest) {
  constexpr int64_t kMultiples[] = {1, 2, 5, 10, 20, 50, 100, 200, 500};
  if (Largest <= 0) return 1024;
  for (int64_t Unit = 1;; Unit *= 1024) {
    for (const int64_t Multiple : kMultiples) {
      if (Multiple > INT64_MAX / Unit) return INT64_MAX / kChartMaxSizeSteps + 1;
      const int64_t Step = Unit * Multiple;
      // Rounds the quotient up by its remainder; adding Step - 1 to Largest first could overflow.
      if (Largest / Step + (Largest % Step != 0 ? 1 : 0) <= kChartMaxSizeSteps) return Step;
    }
  }
}

THistoryChart::THistoryChart(std::string Dir, std::vector<THistoryScan> Scans, int32_t Width,
                             int32_t Height)
    : Dir_(std::move(Dir)), Width_(Width), Height_(Height) {
  for (THistoryScan& Scan : Scans) {
    if (Scan.Timestamp == 0) {
      ++Unplaced_;
      continue;
    }
    THistoryPoint P;
    // Reads Error before the next line moves Scan away.
    P.Mark = Scan.Error.empty() ? THistoryMark::Scan : THistoryMark::Unreadable;
    P.Scan = std::move(Scan);
    Points_.push_back(std::move(P));
  }
  // Stable, so scans with the same time keep the order of the history, which ComparePair relies on
  // to name the older one.
  std::stable_sort(Points_.begin(), Points_.end(),
                   [](const THistoryPoint& A, const THistoryPoint& B) {
                     return A.Scan.Timestamp < B.Scan.Timestamp;
                   });
  Layout();
}

void THistoryChart::Resize(int32_t Width, int32_t Height) {
  Width_ = Width;
  Height_ = Height;
  Layout();
}

void THistoryChart::Layout() {
  TimeTicks_.clear();
  SizeTicks_.clear();
  Plot_ = TRect{kChartLeftMargin, kChartTopMargin, Width_ - kChartRightMargin,
                Height_ - kChartBottomMargin};
  // Room for a point's mark at either end of the time axis.
  const int32_t Inset = 2 * kChartPointRadius;
  // The margins take 88 pixels across and 40 down, so a plot needs a surface wider than 104 and
  // higher than 56. Below that both tick lists stay empty.
  if (Plot_.Right - Plot_.Left <= 2 * Inset || Plot_.Bottom - Plot_.Top <= 2 * Inset) {
    Plot_ = TRect{kChartLeftMargin, kChartTopMargin, kChartLeftMargin, kChartTopMargin};
    for (THistoryPoint& P : Points_) P.X = P.Y = -kChartHitRadius * 4;  // hit by no pixel
    return;
  }

  int64_t Largest = 0;
  for (const THistoryPoint& P : Points_)
    if (P.Mark == THistoryMark::Scan) Largest = std::max(Largest, P.Scan.TotalSize);
  const int64_t Step = ChartSizeStep(Largest);
  // At least one step, so an empty chart or one with only zero sizes still gets an axis from 0 to
  // 1 K, and Top is never zero as a divisor.
  const int64_t Steps = std::max<int64_t>(1, Largest / Step + (Largest % Step != 0 ? 1 : 0));
  // Multiplied as doubles because the top of the axis can lie above INT64_MAX.
  const double Top = static_cast<double>(Step) * static_cast<double>(Steps);
  const int32_t Bottom = Plot_.Bottom - 1;
  const double Tall = Bottom - Plot_.Top;
  for (int64_t K = 0; K <= Steps; ++K) {
    // The top step may pass the largest value, where sizes stop (engine/WrapMath.h).
    const int64_t Size = K > 0 && Step > INT64_MAX / K ? INT64_MAX : Step * K;
    // Placed by K / Steps rather than by Size, so a capped top label still stands at the plot's
    // top. Pixel rows grow downwards, hence the subtraction from Bottom.
    SizeTicks_.push_back(
        TChartTick{Bottom - Round(Tall * static_cast<double>(K) / static_cast<double>(Steps)),
                   SizeToStr(Size)});
  }

  const int32_t Left = Plot_.Left + Inset;
  const int32_t Right = Plot_.Right - 1 - Inset;
  const int64_t First = Points_.empty() ? 0 : Points_.front().Scan.Timestamp;
  const int64_t Last = Points_.empty() ? 0 : Points_.back().Scan.Timestamp;
  const double Span = static_cast<double>(Last - First);
  const auto XOf = [&](int64_t Time) {
    // With a single time Span is 0 and the division below has no meaning, so the point goes to the
    // middle.
    if (Last == First) return (Left + Right) / 2;
    return Left + Round((Right - Left) * static_cast<double>(Time - First) / Span);
  };
  for (THistoryPoint& P : Points_) {
    P.X = XOf(P.Scan.Timestamp);
    P.Y = P.Mark == THistoryMark::Scan
              ? Bottom - Round(Tall * static_cast<double>(P.Scan.TotalSize) / Top)
              : Bottom;
  }

  if (Points_.empty()) return;
  const char* Format = Last - First >= kDatesOnlyFrom ? kDateFormat : kDayTimeFormat;
  // One tick per 110 pixels plus the first, kept between 2 and 6: a surface 400 wide leaves 295
  // pixels between Left and Right and gets 3. The outer ticks fall on the first and last scan.
  const int Count =
      Last == First ? 1 : std::clamp((Right - Left) / kChartTimeTickSpacing + 1, 2, kMaxTimeTicks);
  for (int K = 0; K < Count; ++K) {
    const int64_t Time =
        Count == 1 ? First : First + static_cast<int64_t>(std::llround(Span * K / (Count - 1)));
    TimeTicks_.push_back(TChartTick{XOf(Time), LocalTimeText(Time, Format)});
  }
}

std::vector<size_t> THistoryChart::LinePoints() const {
  std::vector<size_t> Line;
  for (size_t I = 0; I < Points_.size(); ++I)
    if (Points_[I].Mark == THistoryMark::Scan) Line.push_back(I);
  return Line;
}

int32_t THistoryChart::PointAt(int32_t X, int32_t Y) const {
  int32_t Found = -1;
  // Compares squared distances, so no root is needed: 6 pixels straight to the side gives 36 and
  // hits, 5 across and 4 down gives 41 and misses.
  int64_t Nearest = int64_t{kChartHitRadius} * kChartHitRadius;
  for (size_t I = 0; I < Points_.size(); ++I) {
    const int64_t Dx = Points_[I].X - X;
    const int64_t Dy = Points_[I].Y - Y;
    // The later of equally near points: drawn last, it is the one on top.
    if (Dx * Dx + Dy * Dy <= Nearest) {
      Nearest = Dx * Dx + Dy * Dy;
      Found = static_cast<int32_t>(I);
    }
  }
  return Found;
}

TChartClick THistoryChart::Click(int32_t X, int32_t Y) {
  const int32_t Hit = PointAt(X, Y);
  if (Hit < 0) return TChartClick::None;
  const size_t Index = static_cast<size_t>(Hit);
  if (Points_[Index].Mark == THistoryMark::Unreadable) return TChartClick::Unreadable;
  if (const auto At = std::find(Selected_.begin(), Selected_.end(), Index); At != Selected_.end()) {
    Selected_.erase(At);
    return TChartClick::Unselected;
  }
  // A third point drops the old pair before it is added, so the selection never exceeds two and
  // this click reports Selected.
  if (Selected_.size() == 2) Selected_.clear();
  Selected_.push_back(Index);
  return Selected_.size() == 2 ? TChartClick::Compare : TChartClick::Selected;
}

bool THistoryChart::IsSelected(size_t Index) const {
  return std::find(Selected_.begin(), Selected_.end(), Index) != Selected_.end();
}

std::optional<std::pair<size_t, size_t>> THistoryChart::ComparePair() const {
  if (Selected_.size() != 2) return std::nullopt;
  // Points are ordered by time, so the lower index is the older scan.
  return std::pair{std::min(Selected_[0], Selected_[1]), std::max(Selected_[0], Selected_[1])};
}

void THistoryChart::MarkUnreadable(size_t Index, std::string Error) {
  if (Index >= Points_.size()) return;
  Points_[Index].Scan.Error = std::move(Error);
  Points_[Index].Mark = THistoryMark::Unreadable;
  // Removes the index from the selection but keeps the point in Points_, so the other indices stay
  // right. The new layout is needed because the size axis may shrink without this scan.
  std::erase(Selected_, Index);
  Layout();
}

std::string THistoryChart::TitleText() const {
  if (Dir_.empty()) return "Scan a directory or open a saved scan to see its history";
  if (Points_.empty()) return "No scans in the history of " + Dir_ + " yet";
  return "Used space of " + Dir_ + " over time";
}

std::string THistoryChart::HintText() const {
  const size_t Readable = LinePoints().size();
  if (Points_.empty()) return {};
  if (Readable == 0) return "None of the saved scans can be read";
  if (Readable == 1) return "One scan so far: the next one can be compared with it";
  if (Selected_.empty()) return "Click two points to compare them";
  if (Selected_.size() == 1)
    return "Click another point to compare it with the scan of " +
           LocalTimeText(Points_[Selected_[0]].Scan.Timestamp);
  // No and one chosen point have returned above, so two are left and ComparePair has a value.
  const auto [Older, Newer] = *ComparePair();
  return "Comparing the scan of " + LocalTimeText(Points_[Older].Scan.Timestamp) +
         " with that of " + LocalTimeText(Points_[Newer].Scan.Timestamp);
}

std::string THistoryChart::UnplacedText() const {
  if (Unplaced_ == 0) return {};
  if (Unplaced_ == 1) return "1 file in the history is not a saved scan";
  return std::to_string(Unplaced_) + " files in the history are not saved scans";
}

std::string THistoryChart::TooltipText(size_t Index) const {
  if (Index >= Points_.size()) return {};
  const THistoryScan& Scan = Points_[Index].Scan;
  const std::string What =
      Scan.Error.empty() ? SizeToStr(Scan.TotalSize) : "Cannot be read: " + Scan.Error;
  return LocalTimeText(Scan.Timestamp) + "\n" + What + "\n" + Scan.FileName;
}

}  // namespace qm
