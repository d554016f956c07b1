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
  explicit TSide(const TScanResult& R) : R_(R), E_(R.Entries), Root_(E_.RootPath()) {}

  // Lists every entry but the scanned directory by its directory, then by name: the entries of
  // each directory put together in one pass (a counting sort), then each directory's sorted on
  // its own, which compares far fewer names than one sort of all and reads them close together.
  void ListByName() {
    if (Count() == 0) return;
    End_.assign(Count(), 0);
    for (size_t K = 0; K + 1 < Count(); ++K) ++End_[E_[K].Parent];
    uint32_t Sum = 0;
    for (uint32_t& E : End_) E = Sum += E;  // each directory's end, for now
    ByName_.resize(Count() - 1);
    for (size_t K = Count() - 1; K-- > 0;) ByName_[--End_[E_[K].Parent]] = static_cast<uint32_t>(K);
    // Now each directory's start; the next's start is its end.
    End_.erase(End_.begin());
    End_.push_back(Sum);
    // Each name looked up once, not at every comparison: the records and names of a directory's
    // entries lie far apart, so every lookup waits for memory.
    std::vector<std::pair<std::string_view, uint32_t>> Named;
    for (size_t Dir = 0; Dir < Count(); ++Dir) {
      const auto [Begin, End] = Children(Dir);
      if (End - Begin < 2) continue;
      Named.clear();
      for (uint32_t At = Begin; At < End; ++At)
        Named.emplace_back(E_.Name(ByName_[At]), ByName_[At]);
      std::sort(Named.begin(), Named.end(),
                [](const auto& A, const auto& B) { return A.first < B.first; });
      for (uint32_t At = Begin; At < End; ++At) ByName_[At] = Named[At - Begin].second;
    }
  }
  // Lets the list go once the entries are matched.
  void DropList() {
    std::vector<uint32_t>().swap(ByName_);
    std::vector<uint32_t>().swap(End_);
  }
  // Where the entries of Dir lie in the list, by name.
  std::pair<uint32_t, uint32_t> Children(size_t Dir) const {
    return {Dir == 0 ? 0 : End_[Dir - 1], End_[Dir]};
  }
  uint32_t Listed(uint32_t At) const { return ByName_[At]; }

  size_t Count() const { return E_.size(); }
  // The directory that holds entry K; none (Count()) for the scanned directory.
  size_t Parent(size_t K) const { return E_[K].Parent == kNone ? Count() : E_[K].Parent; }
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
  std::vector<uint32_t> ByName_;  // by directory, then by name (ListByName)
  std::vector<uint32_t> End_;     // by directory, where its entries end in ByName_
  std::vector<uint8_t> State_;
  std::unordered_map<size_t, int64_t> LeftOutBelow_;
};

// For each entry of New, the entry of Old at the same path below its scanned directory, or
// Old.Count(): matched from the scanned directories down, by name within the matched directory,
// each pair of matched directories' entries merged in their order by name.
std::vector<uint32_t> MatchEntries(TSide& Old, TSide& New) {
  const auto None = static_cast<uint32_t>(Old.Count());
  std::vector<uint32_t> Match(New.Count(), None);
  if (New.Count() == 0 || Old.Count() == 0) return Match;
  Old.ListByName();
  New.ListByName();
  const auto NewRoot = static_cast<uint32_t>(New.Count() - 1);
  Match[NewRoot] = static_cast<uint32_t>(Old.Count() - 1);
  std::vector<std::pair<uint32_t, uint32_t>> Dirs{{NewRoot, Match[NewRoot]}};
  while (!Dirs.empty()) {
    const auto [NewDir, OldDir] = Dirs.back();
    Dirs.pop_back();
    auto [N, NewEnd] = New.Children(NewDir);
    auto [O, OldEnd] = Old.Children(OldDir);
    while (N < NewEnd && O < OldEnd) {
      const uint32_t K = New.Listed(N), J = Old.Listed(O);
      const int Order = New.Name(K).compare(Old.Name(J));
      if (Order == 0) {
        Match[K] = J;
        if (New.Children(K).first != New.Children(K).second) Dirs.emplace_back(K, J);
      }
      N += Order <= 0 ? 1 : 0;
      O += Order >= 0 ? 1 : 0;
    }
  }
  Old.DropList();
  New.DropList();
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
