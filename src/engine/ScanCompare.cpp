#include "ScanCompare.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace qm {

namespace {

std::string_view RootOf(const TScanResult& R) {
  return R.Entries.empty() ? std::string_view() : std::string_view(R.Entries.back().Path);
}

// Largest change first, of either sign; a change of the largest negative value cannot occur,
// as sizes are never negative.
uint64_t Magnitude(int64_t Change) {
  return Change < 0 ? 0 - static_cast<uint64_t>(Change) : static_cast<uint64_t>(Change);
}

}  // namespace

TScanComparison CompareScans(const TScanResult& Old, const TScanResult& New) {
  TScanComparison Out;
  const std::string_view OldRoot = RootOf(Old), NewRoot = RootOf(New);
  Out.OldTotal = Old.Entries.empty() ? 0 : Old.Entries.back().Size;
  Out.NewTotal = New.Entries.empty() ? 0 : New.Entries.back().Size;

  std::unordered_map<std::string_view, size_t> OldByRel;
  OldByRel.reserve(Old.Entries.size());
  for (size_t K = 0; K + 1 < Old.Entries.size(); ++K)
    OldByRel.emplace(std::string_view(Old.Entries[K].Path).substr(OldRoot.size()), K);
  std::vector<bool> Matched(Old.Entries.size());
  for (size_t K = 0; K + 1 < New.Entries.size(); ++K) {
    const TAllfilesRec& E = New.Entries[K];
    const auto It = OldByRel.find(std::string_view(E.Path).substr(NewRoot.size()));
    if (It == OldByRel.end()) {
      Out.Changes.push_back(TEntryChange{E.Path, 0, E.Size, true, false});
      continue;
    }
    Matched[It->second] = true;
    const int64_t OldSize = Old.Entries[It->second].Size;
    if (OldSize != E.Size)
      Out.Changes.push_back(TEntryChange{E.Path, OldSize, E.Size, false, false});
  }
  for (size_t K = 0; K + 1 < Old.Entries.size(); ++K) {
    if (!Matched[K])
      Out.Changes.push_back(TEntryChange{Old.Entries[K].Path, Old.Entries[K].Size, 0, false, true});
  }
  std::sort(Out.Changes.begin(), Out.Changes.end(),
            [](const TEntryChange& A, const TEntryChange& B) {
              const uint64_t MA = Magnitude(A.Change()), MB = Magnitude(B.Change());
              if (MA != MB) return MA > MB;
              return A.Path < B.Path;
            });
  return Out;
}

std::string SignedSizeText(int64_t Change) {
  if (Change == 0) return SizeToStr(0);
  const std::string Text = SizeToStr(static_cast<int64_t>(Magnitude(Change)));
  return (Change > 0 ? "+" : "-") + Text;
}

}  // namespace qm
