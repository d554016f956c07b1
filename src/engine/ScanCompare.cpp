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

// Largest change first, of either sign; a change of the largest negative value cannot occur,
// as sizes are never negative.
uint64_t Magnitude(int64_t Change) {
  return Change < 0 ? 0 - static_cast<uint64_t>(Change) : static_cast<uint64_t>(Change);
}

constexpr uint32_t kNone = TCompactResult::kNoParent;

// One result's entries, found by their names within their directories, and what is left out
// of the comparison: the entries at or below a skipped directory, and of the others, the size
// of the left-out entries they hold.
class TSide {
 public:
  explicit TSide(const TScanResult& R) : R_(R), E_(R.Entries), Root_(E_.RootPath()) {
    // Every entry but the scanned directory, by its directory and then its name.
    for (size_t K = 0; K + 1 < Count(); ++K) ByName_.push_back(static_cast<uint32_t>(K));
    std::sort(ByName_.begin(), ByName_.end(), [this](uint32_t A, uint32_t B) {
      return E_[A].Parent != E_[B].Parent ? E_[A].Parent < E_[B].Parent : E_.Name(A) < E_.Name(B);
    });
  }

  size_t Count() const { return E_.size(); }
  // The directory that holds entry K; none (Count()) for the scanned directory.
  size_t Parent(size_t K) const { return E_[K].Parent == kNone ? Count() : E_[K].Parent; }
  // The entry named Name (a directory's with its separator) in the directory Dir, or Count().
  size_t Child(size_t Dir, std::string_view Name) const {
    const auto It = std::lower_bound(
        ByName_.begin(), ByName_.end(), std::pair(Dir, Name),
        [this](uint32_t A, const std::pair<size_t, std::string_view>& B) {
          return E_[A].Parent != B.first ? E_[A].Parent < B.first : E_.Name(A) < B.second;
        });
    return It != ByName_.end() && E_[*It].Parent == Dir && E_.Name(*It) == Name ? *It : Count();
  }
  std::string_view Name(size_t K) const { return E_.Name(K); }
  std::string Path(size_t K) const { return E_.Path(K); }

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
    // 0: not known yet, 1: compared, 2: left out. A skipped directory is found by its path, the
    // rest by their directories; each entry is decided once.
    State_.assign(Count(), 0);
    std::string Buf;
    for (size_t K = 0; K < Count(); ++K) {
      if (!E_.IsDir(K)) continue;
      Buf.clear();
      E_.Path(K, Buf);
      if (Skipped.contains(std::string_view(Buf).substr(Root_.size()))) State_[K] = 2;
    }
    std::vector<size_t> Chain;
    for (size_t K = 0; K < Count(); ++K) {
      size_t At = K;
      while (State_[At] == 0) {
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
        LeftOutBelow_[P] = SatAdd(LeftOutBelow_[P], E_[K].Size);
    }
  }

  bool LeftOut(size_t K) const { return !State_.empty() && State_[K] == 2; }
  // The entry's size without what is left out below it.
  int64_t Size(size_t K) const {
    const auto It = LeftOutBelow_.find(K);
    return E_[K].Size - (It == LeftOutBelow_.end() ? 0 : It->second);
  }

 private:
  const TScanResult& R_;
  const TCompactResult& E_;
  std::string Root_;
  std::vector<uint32_t> ByName_;
  std::vector<uint8_t> State_;
  std::unordered_map<size_t, int64_t> LeftOutBelow_;
};

// For each entry of New, the entry of Old at the same path below its scanned directory, or
// Old.Count(): matched from the scanned directories down, by name within the matched directory.
std::vector<uint32_t> MatchEntries(const TSide& Old, const TSide& New) {
  constexpr uint32_t kUnknown = kNone - 1;
  std::vector<uint32_t> Match(New.Count(), kUnknown);
  const auto None = static_cast<uint32_t>(Old.Count());
  if (New.Count() == 0) return Match;
  Match[New.Count() - 1] = Old.Count() == 0 ? None : static_cast<uint32_t>(Old.Count() - 1);
  std::vector<size_t> Chain;
  for (size_t K = 0; K < New.Count(); ++K) {
    size_t At = K;
    while (Match[At] == kUnknown) {
      Chain.push_back(At);
      At = New.Parent(At);
    }
    for (size_t J = Chain.size(); J-- > 0;) {
      const size_t C = Chain[J];
      const uint32_t Dir = Match[New.Parent(C)];
      Match[C] = Dir == None ? None : static_cast<uint32_t>(Old.Child(Dir, New.Name(C)));
    }
    Chain.clear();
  }
  return Match;
}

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

  const std::vector<uint32_t> Match = MatchEntries(OldSide, NewSide);
  std::vector<bool> Matched(OldSide.Count());
  for (size_t K = 0; K + 1 < NewSide.Count(); ++K) {
    if (NewSide.LeftOut(K)) continue;
    const size_t J = Match[K];
    if (J == OldSide.Count()) {
      Out.Changes.push_back(TEntryChange{NewSide.Path(K), 0, NewSide.Size(K), true, false});
      continue;
    }
    Matched[J] = true;
    const int64_t OldSize = OldSide.Size(J), NewSize = NewSide.Size(K);
    if (OldSize != NewSize)
      Out.Changes.push_back(TEntryChange{NewSide.Path(K), OldSize, NewSize, false, false});
  }
  for (size_t K = 0; K + 1 < OldSide.Count(); ++K) {
    if (!Matched[K] && !OldSide.LeftOut(K))
      Out.Changes.push_back(TEntryChange{OldSide.Path(K), OldSide.Size(K), 0, false, true});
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

const char* ChangeKindText(const TEntryChange& Change) {
  if (Change.IsNew) return "new";
  return Change.IsGone ? "gone" : "changed";
}

std::string TotalChangeText(const TScanComparison& Comparison) {
  return "Total change: " + SignedSizeText(Comparison.NewTotal - Comparison.OldTotal) + " (from " +
         SizeToStr(Comparison.OldTotal) + " to " + SizeToStr(Comparison.NewTotal) +
         (Comparison.SkippedCount > 0 ? ", without the skipped directories" : "") + ")";
}

}  // namespace qm
