#include "Comparison.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "SavedScan.h"

namespace qm {

TWindowComparison::TWindowComparison(TScanResult&& Older, TComparedSide Side)
    : Older_(std::move(Older)),
      Side_(std::move(Side)),
      Changes_(std::make_shared<TScanComparison>()) {}

void TWindowComparison::CompareWith(const TScanResult& Newer) {
  // A new object: a list may still show the rows of the previous one.
  Changes_ = std::make_shared<TScanComparison>(CompareScans(Older_, Newer));
}

namespace {

// "2026-12-17 13:05:09", or empty when unknown.
std::string SideTime(const TComparedSide& Side) {
  return Side.Timestamp != 0 ? LocalTimeText(Side.Timestamp) : std::string();
}

std::string SideDate(const TComparedSide& Side) {
  return SideTime(Side).substr(0, 10);
}

uint8_t Channel(TColor C, int Shift) {
  return static_cast<uint8_t>((C >> Shift) & 0xFF);
}

// From Light at share 0 to Deep at share 1; the lightest is still a visible tint.
TColor Blend(TColor Light, TColor Deep, double Share) {
  const double T = 0.2 + 0.8 * std::clamp(Share, 0.0, 1.0);
  TColor Out = 0;
  for (const int Shift : {0, 8, 16}) {
    const double V = Channel(Light, Shift) + (Channel(Deep, Shift) - Channel(Light, Shift)) * T;
    Out |= static_cast<TColor>(std::lround(V)) << Shift;
  }
  return Out;
}

double ShareOf(int64_t Part, int64_t Whole) {
  if (Whole <= 0) return 1;
  return std::min(1.0, static_cast<double>(Part) / static_cast<double>(Whole));
}

}  // namespace

std::string ComparedSummaryText(const TComparedSide& Side, const TScanComparison& Changes) {
  std::string Text = "\r\nCompared with: " + Side.Name;
  if (const std::string When = SideTime(Side); !When.empty()) Text += ", made on " + When;
  return Text + "\r\n" + TotalChangeText(Changes) + "\r\n";
}

std::string ComparedCaptionText(const TComparedSide& Side) {
  const std::string Date = SideDate(Side);
  return Date.empty() ? " (compared)" : " (compared with " + Date + ")";
}

std::vector<TBlockChange> BlockChanges(const std::vector<TTreeItem>& Items,
                                       const TScanComparison& Changes) {
  std::vector<TBlockChange> Out(Items.size());
  // The diagram holds a few thousand blocks and the changes may be millions: the blocks are
  // looked up, one pass over the changes finds theirs.
  std::unordered_map<std::string_view, size_t> ByPath;
  ByPath.reserve(Items.size());
  for (size_t I = 0; I < Items.size(); ++I) ByPath.emplace(Items[I].Path, I);
  for (const TEntryChange& C : Changes.Changes) {
    if (C.IsGone) continue;  // not in the newer tree, so not in its diagram
    const auto It = ByPath.find(C.Path);
    if (It == ByPath.end()) continue;
    TBlockChange& B = Out[It->second];
    B.Change = C.Change();
    if (C.IsNew) {
      B.Kind = TBlockChange::TKind::New;
      B.Share = 1;
    } else if (B.Change > 0) {
      B.Kind = TBlockChange::TKind::Grown;
      B.Share = ShareOf(B.Change, C.NewSize);
    } else {
      B.Kind = TBlockChange::TKind::Shrunk;
      B.Share = ShareOf(C.OldSize - C.NewSize, C.OldSize);
    }
  }
  return Out;
}

TColor BlockChangeColor(const TBlockChange& Change, TColor Usual) {
  switch (Change.Kind) {
    case TBlockChange::TKind::Same:
      return Usual;
    case TBlockChange::TKind::New:
      return kNewBlockColor;
    case TBlockChange::TKind::Grown:
      return Blend(0x00C8DCFF, 0x000000B4, Change.Share);  // light salmon to deep red
    case TBlockChange::TKind::Shrunk:
      return Blend(0x00FFE6C8, 0x00B43C00, Change.Share);  // light sky to deep blue
  }
  return Usual;
}

std::string BlockChangeLabel(const TBlockChange& Change) {
  switch (Change.Kind) {
    case TBlockChange::TKind::Same:
      return {};
    case TBlockChange::TKind::New:
      return "new";
    case TBlockChange::TKind::Grown:
    case TBlockChange::TKind::Shrunk:
      break;
  }
  return SignedSizeText(Change.Change);
}

std::string BlockChangeSizeText(int64_t Size, const TBlockChange& Change,
                                const TComparedSide& Side) {
  std::string Text = SizeToStr(Size);
  if (Change.Kind == TBlockChange::TKind::Same) return Text;
  const std::string Date = SideDate(Side);
  const std::string Since = Date.empty() ? " since the older scan" : " since " + Date;
  Text += ", ";
  Text += Change.Kind == TBlockChange::TKind::New ? "new" : SignedSizeText(Change.Change);
  return Text + Since;
}

}  // namespace qm
