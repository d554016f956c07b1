// A comparison shown in a window: the older side the result is compared with, what changed, and
// how the summary, the caption, the list and the diagram show it. Decided without a toolkit, so
// that every window shows the same rows, colours and texts as the command line's --compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ResultEdit.h"
#include "ScanCompare.h"
#include "TreeModel.h"

namespace qm {

// The older side of a comparison: a saved scan's file, or a directory scanned for it.
struct TComparedSide {
  std::string Name;       // the file or the directory, as it was given
  int64_t Timestamp = 0;  // when it was made, seconds since 1970; 0 when unknown
};

// The older result, kept so that the comparison follows every edit of the newer one, and the
// comparison itself, shared with the list that shows its rows.
class TWindowComparison {
 public:
  TWindowComparison(TScanResult&& Older, TComparedSide Side);
  // Compares the older result with Newer again (after the newer one was edited).
  void CompareWith(const TScanResult& Newer);

  const TComparedSide& Side() const { return Side_; }
  const TScanComparison& Changes() const { return *Changes_; }
  // The same, for a list that shows its rows after the window let the comparison go.
  std::shared_ptr<const TScanComparison> SharedChanges() const { return Changes_; }

 private:
  TScanResult Older_;
  TComparedSide Side_;
  std::shared_ptr<const TScanComparison> Changes_;
};

// The summary's lines about the comparison (CR LF breaks, each line ended): "Compared with:
// FILE, made on YYYY-MM-DD HH:MM:SS" (without the date when it is unknown) and the total change
// as the command line prints it (TotalChangeText).
std::string ComparedSummaryText(const TComparedSide& Side, const TScanComparison& Changes);
// The caption's end: " (compared with YYYY-MM-DD)", or " (compared)" when the date is unknown.
std::string ComparedCaptionText(const TComparedSide& Side);

// How a block of the diagram changed since the older side.
struct TBlockChange {
  enum class TKind : uint8_t { Same, Grown, Shrunk, New };
  TKind Kind = TKind::Same;
  int64_t Change = 0;  // new size less old size
  // The change's share of the block: of its size now when it grew, of its old size when it
  // shrank; 1 for a new entry.
  double Share = 0;
};

// Each block's change, in the order of Items, from the comparison's changes (matched by path).
std::vector<TBlockChange> BlockChanges(const std::vector<TTreeItem>& Items,
                                       const TScanComparison& Changes);

// The colours of changed blocks: growth from a light to a deep red, shrinkage from a light to a
// deep blue, each by the change's share of the block; new entries in their own purple. An
// unchanged block keeps Usual.
inline constexpr TColor kNewBlockColor = 0x00A02890;
TColor BlockChangeColor(const TBlockChange& Change, TColor Usual);

// A changed block's third label, below its name and size: "+880 K", "-12 M" or "new"; empty
// for an unchanged one.
inline constexpr int32_t kChangeLabelTop = 45;
std::string BlockChangeLabel(const TBlockChange& Change);

// The size label of a hovered block: "1.21 G", then "+880 K since 2026-12-11" (or "new since
// ...") for a changed one; "since the older scan" when its date is unknown.
std::string BlockChangeSizeText(int64_t Size, const TBlockChange& Change,
                                const TComparedSide& Side);

}  // namespace qm
