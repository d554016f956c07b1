#include "ScanCompare.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ScanPath.h"
#include "WrapMath.h"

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

// One result's entries by their paths below its scanned directory, and what is left out of
// the comparison: the entries at or below a skipped directory, and of the others, the size of
// the left-out entries they hold.
class TSide {
 public:
  explicit TSide(const TScanResult& R) : R_(R), Root_(RootOf(R)) {
    ByRel_.reserve(R.Entries.size());
    for (size_t K = 0; K < R.Entries.size(); ++K) ByRel_.emplace(Rel(K), K);
  }

  std::string_view Rel(size_t K) const {
    return std::string_view(R_.Entries[K].Path).substr(Root_.size());
  }
  // The entry at a path below the scanned directory ("" for itself); none is Count().
  size_t Find(std::string_view Rel) const {
    const auto It = ByRel_.find(Rel);
    return It == ByRel_.end() ? Count() : It->second;
  }
  size_t Count() const { return R_.Entries.size(); }
  // The directory that holds entry K; none for the scanned directory.
  size_t Parent(size_t K) const { return Rel(K).empty() ? Count() : Find(ParentPath(Rel(K))); }

  // The skipped directories' paths below the scanned directory; those outside it are ignored.
  void AddSkipped(std::unordered_set<std::string_view>& Skipped) const {
    for (const TAllfilesRec& E : R_.Errors)
      if (std::string_view(E.Path).starts_with(Root_))
        Skipped.insert(std::string_view(E.Path).substr(Root_.size()));
  }

  // Marks what is at or below Skipped (paths below either scanned directory) and takes the
  // size of each topmost such entry off the directories that hold it.
  void LeaveOut(const std::unordered_set<std::string_view>& Skipped) {
    if (Skipped.empty()) return;
    // 0: not known yet, 1: compared, 2: left out. Parents are looked up by path, so that the
    // result's order does not matter; each entry is decided once.
    State_.assign(Count(), 0);
    std::vector<size_t> Chain;
    for (size_t K = 0; K < Count(); ++K) {
      size_t At = K;
      while (State_[At] == 0) {
        if (Skipped.contains(Rel(At))) {
          State_[At] = 2;
          break;
        }
        const size_t Up = Parent(At);
        if (Up == Count()) {
          State_[At] = 1;
          break;
        }
        Chain.push_back(At);
        At = Up;
      }
      for (const size_t C : Chain) State_[C] = State_[At];
      Chain.clear();
    }
    for (size_t K = 0; K < Count(); ++K) {
      const size_t Up = Parent(K);
      if (State_[K] != 2 || Up == Count() || State_[Up] == 2) continue;
      for (size_t P = Up; P != Count(); P = Parent(P))
        LeftOutBelow_[P] = SatAdd(LeftOutBelow_[P], R_.Entries[K].Size);
    }
  }

  bool LeftOut(size_t K) const { return !State_.empty() && State_[K] == 2; }
  // The entry's size without what is left out below it.
  int64_t Size(size_t K) const {
    const auto It = LeftOutBelow_.find(K);
    return R_.Entries[K].Size - (It == LeftOutBelow_.end() ? 0 : It->second);
  }

 private:
  const TScanResult& R_;
  std::string_view Root_;
  std::unordered_map<std::string_view, size_t> ByRel_;
  std::vector<uint8_t> State_;
  std::unordered_map<size_t, int64_t> LeftOutBelow_;
};

}  // namespace

TScanComparison CompareScans(const TScanResult& Old, const TScanResult& New) {
  TScanComparison Out;
  TSide OldSide(Old), NewSide(New);
  std::unordered_set<std::string_view> Skipped;
  OldSide.AddSkipped(Skipped);
  NewSide.AddSkipped(Skipped);
  Out.SkippedCount = Old.Errors.size() + New.Errors.size();
  OldSide.LeaveOut(Skipped);
  NewSide.LeaveOut(Skipped);
  if (OldSide.Count() > 0 && !OldSide.LeftOut(OldSide.Count() - 1))
    Out.OldTotal = OldSide.Size(OldSide.Count() - 1);
  if (NewSide.Count() > 0 && !NewSide.LeftOut(NewSide.Count() - 1))
    Out.NewTotal = NewSide.Size(NewSide.Count() - 1);

  std::vector<bool> Matched(OldSide.Count());
  for (size_t K = 0; K + 1 < NewSide.Count(); ++K) {
    if (NewSide.LeftOut(K)) continue;
    const std::string& Path = New.Entries[K].Path;
    const size_t J = OldSide.Find(NewSide.Rel(K));
    if (J == OldSide.Count()) {
      Out.Changes.push_back(TEntryChange{Path, 0, NewSide.Size(K), true, false});
      continue;
    }
    Matched[J] = true;
    const int64_t OldSize = OldSide.Size(J), NewSize = NewSide.Size(K);
    if (OldSize != NewSize)
      Out.Changes.push_back(TEntryChange{Path, OldSize, NewSize, false, false});
  }
  for (size_t K = 0; K + 1 < OldSide.Count(); ++K) {
    if (!Matched[K] && !OldSide.LeftOut(K))
      Out.Changes.push_back(TEntryChange{Old.Entries[K].Path, OldSide.Size(K), 0, false, true});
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
