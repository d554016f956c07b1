#include "ResultEdit.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "HardLinks.h"
#include "Platform.h"
#include "ScanPath.h"
#include "SizeOrder.h"
#include "WrapMath.h"

namespace qm {

namespace {

// One entry of the order being built: its size, where it comes from and where the walk
// completed it. Ordering these instead of whole entries moves each path only once.
struct TKey {
  int64_t Size = 0;
  uint32_t Src = 0;  // an index into the kept entries, or past them into the new scan's
  uint32_t Pos = 0;
};
// As large as the result: on large pages, as its array is.
using TKeyArr = std::vector<TKey, LargeBlockAllocator<TKey>>;

// An entry of the result with the directories that hold it, deepest first (sorted indexes).
struct TTarget {
  size_t Index = 0;
  std::vector<size_t> Ancestors;
};

TTarget Locate(const TScanResult& Result, std::string_view Path) {
  TTarget Target;
  bool Found = false;
  const TAllfilesArr& Entries = Result.Entries;
  for (size_t K = 0; K < Entries.size(); ++K) {
    const std::string& P = Entries[K].Path;
    if (P.size() == Path.size()) {
      if (P == Path) {
        Target.Index = K;
        Found = true;
      }
    } else if (P.size() < Path.size() && EndsWithPathDelim(P) && Path.starts_with(P)) {
      Target.Ancestors.push_back(K);
    }
  }
  if (!Found) throw EQmError("\"" + std::string(Path) + "\" is not an entry of the scan result");
  std::sort(Target.Ancestors.begin(), Target.Ancestors.end(), [&Entries](size_t A, size_t B) {
    return Entries[A].Path.size() > Entries[B].Path.size();
  });
  return Target;
}

// Gives every directory above the target the sizes of a new walk after the target's sizes went
// from Old to New (New is {0, 0} for a removal). Below a saturated root a difference cannot be
// trusted, so then every such directory is summed again from what it holds.
void AdjustAncestors(TScanResult& Result, const TTarget& Target, const TAllfilesRec& Old,
                     int64_t NewSize, int64_t NewData) {
  TAllfilesArr& Entries = Result.Entries;
  if (Target.Ancestors.empty()) return;
  const TAllfilesRec& Root = Entries[Target.Ancestors.back()];
  if (Root.Size != kMaxSize && Root.DataSize != kMaxSize) {
    for (size_t A : Target.Ancestors) {
      Entries[A].Size = SatAdd(Entries[A].Size - Old.Size, NewSize);
      Entries[A].DataSize = SatAdd(Entries[A].DataSize - Old.DataSize, NewData);
    }
    return;
  }
  // The sums of each directory's other children; an ancestor is known by the length of its path,
  // since every ancestor's path is a prefix of the target's.
  std::vector<int64_t> Sizes(Target.Ancestors.size(), Result.FsInfo.EntryOverhead);
  std::vector<int64_t> Datas(Target.Ancestors.size(), 0);
  std::vector<size_t> ByLength(Old.Path.size(), Target.Ancestors.size());
  for (size_t J = 0; J < Target.Ancestors.size(); ++J)
    ByLength[Entries[Target.Ancestors[J]].Path.size()] = J;
  for (size_t K = 0; K < Entries.size(); ++K) {
    const std::string_view Parent = ParentPath(Entries[K].Path);
    if (Parent.size() >= ByLength.size() || ByLength[Parent.size()] == Target.Ancestors.size() ||
        !std::string_view(Old.Path).starts_with(Parent))
      continue;
    if (K == Target.Index || (Entries[K].Path.size() < Old.Path.size() &&
                              std::string_view(Old.Path).starts_with(Entries[K].Path)))
      continue;  // the chain itself is added below, from its new sizes
    const size_t J = ByLength[Parent.size()];
    Sizes[J] = SatAdd(Sizes[J], Entries[K].Size);
    Datas[J] = SatAdd(Datas[J], Entries[K].DataSize);
  }
  int64_t ChildSize = NewSize;
  int64_t ChildData = NewData;
  for (size_t J = 0; J < Target.Ancestors.size(); ++J) {
    TAllfilesRec& A = Entries[Target.Ancestors[J]];
    A.Size = ChildSize = SatAdd(Sizes[J], ChildSize);
    A.DataSize = ChildData = SatAdd(Datas[J], ChildData);
  }
}

// Puts the entries in the order of the ordered Keys, each moved once in the same array by
// following the cycles of the permutation; From holds, past the keys, the indexes no key names
// (entries to drop), and the array is cut to the keys.
void Arrange(TScanResult& Result, const TKeyArr& Keys, std::vector<uint32_t>& From) {
  TAllfilesArr& Entries = Result.Entries;
  Result.ScanPos.resize(Keys.size());
  for (size_t J = 0; J < Keys.size(); ++J) {
    From[J] = Keys[J].Src;
    Result.ScanPos[J] = Keys[J].Pos;
  }
  for (size_t J = 0; J < From.size(); ++J) {
    if (From[J] == J) continue;
    TAllfilesRec Held = std::move(Entries[J]);
    size_t K = J;
    while (From[K] != J) {
      Entries[K] = std::move(Entries[From[K]]);
      const size_t Next = From[K];
      From[K] = static_cast<uint32_t>(K);
      K = Next;
    }
    Entries[K] = std::move(Held);
    From[K] = static_cast<uint32_t>(K);
  }
  Entries.resize(Keys.size());
}

// Replaces the target's subtree with Fresh (a walk of the same directory, in completion order,
// as Search leaves it with KeepScanOrder), or removes it when Fresh is null, and orders the
// result again from the completion order.
void ReplaceSubtree(TScanResult& Result, std::string_view Path, TSearchedDrive* Fresh) {
  const TTarget Target = Locate(Result, Path);
  TAllfilesArr& Entries = Result.Entries;
  const size_t Count = Entries.size();
  const TAllfilesArr NoEntries;
  const TAllfilesArr& New = Fresh != nullptr ? Fresh->Items : NoEntries;
  const TAllfilesRec Old = Entries[Target.Index];
  AdjustAncestors(Result, Target, Old, New.empty() ? 0 : New.back().Size,
                  New.empty() ? 0 : New.back().DataSize);

  // The entries in completion order, read once in their stored order.
  TKeyArr Keys(Count);
  for (size_t K = 0; K < Count; ++K)
    Keys[Result.ScanPos[K]] = TKey{Entries[K].Size, static_cast<uint32_t>(K), 0};
  const auto ByScan = [&Keys](size_t P) { return Keys[P].Src; };

  // Everything below a directory was completed just before it: the subtree is one run.
  const bool IsDir = EndsWithPathDelim(Path);
  const size_t End = Result.ScanPos[Target.Index] + 1;
  size_t Begin = End - 1;
  if (IsDir)
    while (Begin > 0 && Entries[ByScan(Begin - 1)].Path.starts_with(Path)) --Begin;
  int64_t OldDirs = 0;
  for (size_t P = Begin; P < End; ++P) OldDirs += EndsWithPathDelim(Entries[ByScan(P)].Path);

  // Skipped directories are in the order the walk met them, so those below the target are one
  // run too; the new scan's take its place.
  TAllfilesArr Errors;
  size_t ErrorsBefore = 0;
  bool SeenBelow = false;
  for (TAllfilesRec& E : Result.Errors) {
    if (IsDir && E.Path.starts_with(Path)) {
      SeenBelow = true;
      continue;
    }
    if (!SeenBelow) ++ErrorsBefore;
    Errors.push_back(std::move(E));
  }
  if (Fresh != nullptr && !Fresh->Errors.empty() && !SeenBelow && !Errors.empty()) {
    // No old record marks the place: count the skipped directories completed before the run.
    std::unordered_set<std::string_view> Skipped;
    for (const TAllfilesRec& E : Errors) Skipped.insert(E.Path);
    ErrorsBefore = 0;
    for (size_t P = 0; P < Begin; ++P) {
      const std::string& EntryPath = Entries[ByScan(P)].Path;
      ErrorsBefore += EndsWithPathDelim(EntryPath) && Skipped.contains(EntryPath);
    }
  }
  if (Fresh != nullptr) {
    Errors.insert(Errors.begin() + static_cast<std::ptrdiff_t>(ErrorsBefore),
                  std::make_move_iterator(Fresh->Errors.begin()),
                  std::make_move_iterator(Fresh->Errors.end()));
  }

  // The files with several links keep their places, those after the run shifted by its change
  // of length; the new walk's come in its place.
  const TLinkArr NoLinks;
  const TLinkArr& NewLinks = Fresh != nullptr ? Fresh->Links : NoLinks;
  const auto [LinksBefore, LinksAfter] =
      LinksIn(Result.Links, static_cast<uint32_t>(Begin), static_cast<uint32_t>(End));
  TLinkArr Links(Result.Links.begin(),
                 Result.Links.begin() + static_cast<std::ptrdiff_t>(LinksBefore));
  for (TLinkRec L : NewLinks) {
    L.Pos += static_cast<uint32_t>(Begin);
    Links.push_back(L);
  }
  for (size_t J = LinksAfter; J < Result.Links.size(); ++J) {
    TLinkRec L = Result.Links[J];
    L.Pos = static_cast<uint32_t>(L.Pos - End + Begin + New.size());
    Links.push_back(L);
  }

  // The new completion order: what came before the run, the new walk, what came after.
  Keys.erase(Keys.begin() + static_cast<std::ptrdiff_t>(Begin),
             Keys.begin() + static_cast<std::ptrdiff_t>(End));
  TKeyArr Walked(New.size());
  for (size_t J = 0; J < New.size(); ++J)
    Walked[J] = TKey{New[J].Size, static_cast<uint32_t>(Count + J), 0};
  Keys.insert(Keys.begin() + static_cast<std::ptrdiff_t>(Begin), Walked.begin(), Walked.end());
  const size_t Total = Keys.size();
  for (size_t P = 0; P < Total; ++P) Keys[P].Pos = static_cast<uint32_t>(P);
  OrderAsScanned(Keys);

  // New entries are appended first, and the removed ones are sent past the end and cut off.
  std::vector<uint32_t> From(Count + New.size());
  std::vector<bool> Used(Count + New.size());
  for (size_t J = 0; J < Total; ++J) Used[Keys[J].Src] = true;
  for (size_t J = Total, K = 0; J < From.size(); ++K)
    if (!Used[K]) From[J++] = static_cast<uint32_t>(K);
  if (Fresh != nullptr) {
    if (Entries.capacity() < From.size()) Entries.reserve(From.size() + From.size() / 8);
    std::move(Fresh->Items.begin(), Fresh->Items.end(), std::back_inserter(Entries));
  }
  Arrange(Result, Keys, From);
  Result.FileCount += static_cast<int64_t>(New.size()) - static_cast<int64_t>(End - Begin);
  Result.DirCount += (Fresh != nullptr ? Fresh->DirCount : 0) - OldDirs;
  Result.Errors = std::move(Errors);
  Result.Links = std::move(Links);
  // Both are the saturating sum of every entry's own size.
  Result.TotalSize = Entries.empty() ? 0 : Entries.back().Size;
}

// Runs Drive's walk of Path with the result left in completion order; false when cancelled.
// Identity, when given, becomes the identity of the directory Path, taken before the walk and
// kept only when it is the same after it.
bool WalkInScanOrder(TSearchedDrive& Drive, const std::string& Path, uint32_t Interval,
                     const TScanProgressEvent& OnProgress, const TFsInfoRec& FsInfo,
                     TFileIdentity* Identity = nullptr) {
  if (Identity != nullptr) *Identity = DirectoryIdentity(Path);
  const bool Kept = Drive.KeepScanOrder;
  Drive.KeepScanOrder = true;
  try {
    Drive.Items = Drive.Search(Path, Interval, OnProgress, FsInfo);
  } catch (...) {
    Drive.KeepScanOrder = Kept;
    throw;
  }
  Drive.KeepScanOrder = Kept;
  if (Identity != nullptr && *Identity != DirectoryIdentity(Path)) *Identity = TFileIdentity{};
  return !Drive.Cancelled;
}

}  // namespace

void OrderAsWalked(TScanResult& Result) {
  TKeyArr Keys(Result.Entries.size());
  for (size_t K = 0; K < Keys.size(); ++K)
    Keys[K] = TKey{Result.Entries[K].Size, static_cast<uint32_t>(K), static_cast<uint32_t>(K)};
  // From the walk's order to the order by size, entries land far from where they were: moving
  // each into a new array reads them independently of one another, where following the cycles
  // in place waits for one cache miss after another (about twice the time for a million
  // entries). An edit moves few entries far, so it keeps the in-place arrangement. The new
  // array's pages are made on another core while the keys are sorted.
  TAllfilesArr Ordered;
  Ordered.reserve(Keys.size());
  TPagesAhead Ahead(Ordered.data(), Keys.size() * sizeof(TAllfilesRec));
  Ahead.Reached(Keys.size() * sizeof(TAllfilesRec));
  OrderAsScanned(Keys);
  Result.ScanPos.resize(Keys.size());
  for (size_t J = 0; J < Keys.size(); ++J) {
    Ordered.push_back(std::move(Result.Entries[Keys[J].Src]));
    Result.ScanPos[J] = Keys[J].Pos;
  }
  Result.Entries = std::move(Ordered);
}

std::optional<TScanResult> ScanForEdits(TSearchedDrive& Drive, const std::string& Path,
                                        uint32_t Interval, const TScanProgressEvent& OnProgress,
                                        const TFsInfoRec& FsInfo) {
  TFileIdentity RootId;
  if (!WalkInScanOrder(Drive, Path, Interval, OnProgress, FsInfo, &RootId)) return std::nullopt;
  TScanResult Result = TakeScanResult(Drive, FsInfo, true);
  Result.RootId = RootId;
  return Result;
}

TScanResult TakeScanResult(TSearchedDrive& Drive, const TFsInfoRec& FsInfo, bool KeepScanPos) {
  TScanResult Result;
  Result.FsInfo = FsInfo;
  // The walk's own array is moved, not copied: only the ordering briefly holds a second one.
  Result.Entries = std::move(Drive.Items);
  Result.Errors = std::move(Drive.Errors);
  Result.Links = std::move(Drive.Links);
  if (KeepScanPos || !Result.Links.empty())
    OrderAsWalked(Result);
  else
    OrderAsScanned(Result.Entries);
  Result.FileCount = Drive.FileCount;
  Result.DirCount = Drive.DirCount;
  Result.TotalSize = Drive.TotalSize;
  Drive.Items.clear();
  Drive.Errors.clear();
  Drive.Links.clear();
  return Result;
}

void RemoveEntry(TScanResult& Result, std::string_view Path) {
  if (!Result.Entries.empty() && Path == Result.Entries.back().Path)
    throw EQmError("The scanned directory itself cannot be taken out of its result");
  ReplaceSubtree(Result, Path, nullptr);
}

bool RescanSubtree(TScanResult& Result, std::string_view DirPath, TSearchedDrive& Drive,
                   uint32_t Interval, const TScanProgressEvent& OnProgress) {
  if (!EndsWithPathDelim(DirPath))
    throw EQmError("\"" + std::string(DirPath) + "\" is not a directory of the scan result");
  Locate(Result, DirPath);  // a path that is not an entry fails before any scan
  // A directory on another volume was never entered; a new scan of the tree would skip it again,
  // while a walk started at it would count that other volume.
  for (const TAllfilesRec& E : Result.Errors)
    if (E.Path == DirPath && E.Size == kCrossVolumeCode) return true;
  // Which link of a file carries its size depends on the whole walk: where the directory held
  // files with several links, or holds them now, the scanned directory is walked again.
  const std::string Root = Result.Entries.back().Path;
  std::string Walked(HoldsLinkedFiles(Result, DirPath) ? Root : DirPath);
  TFileIdentity RootId;
  if (!WalkInScanOrder(Drive, Walked, Interval, OnProgress, Result.FsInfo,
                       Walked == Root ? &RootId : nullptr))
    return false;
  if (!Drive.Links.empty() && Walked != Root) {
    Walked = Root;
    if (!WalkInScanOrder(Drive, Walked, Interval, OnProgress, Result.FsInfo, &RootId)) return false;
  }
  ReplaceSubtree(Result, Walked, &Drive);
  if (Walked == Root) Result.RootId = RootId;
  Drive.Items.clear();
  Drive.Errors.clear();
  Drive.Links.clear();
  return true;
}

}  // namespace qm
