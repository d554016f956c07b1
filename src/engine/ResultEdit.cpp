#include "ResultEdit.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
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
// completed it. Ordering these instead of whole records leaves the records in place.
struct TKey {
  int64_t Size = 0;
  uint32_t Src = 0;  // an index into the kept entries, or past them into the new scan's
  uint32_t Pos = 0;
};
// As large as the result: on large pages, as its array is.
using TKeyArr = std::vector<TKey, LargeBlockAllocator<TKey>>;

// An entry of the result with the directories that hold it, deepest first.
struct TTarget {
  size_t Index = 0;
  std::vector<uint32_t> Ancestors;
};

TTarget Locate(const TScanResult& Result, std::string_view Path) {
  const TCompactResult& Entries = Result.Entries;
  const size_t Index = Entries.Find(Path);
  if (Index == TCompactResult::kNotFound)
    throw EQmError("\"" + std::string(Path) + "\" is not an entry of the scan result");
  TTarget Target{Index, {}};
  for (uint32_t P = Entries[Index].Parent; P != TCompactResult::kNoParent; P = Entries[P].Parent)
    Target.Ancestors.push_back(P);
  return Target;
}

// Gives every directory above the target the sizes of a new walk after the target's sizes went
// from Old to New (New is {0, 0} for a removal). Below a saturated root a difference cannot be
// trusted, so then every such directory is summed again from what it holds.
void AdjustAncestors(TScanResult& Result, const TTarget& Target, const TCompactRec& Old,
                     int64_t NewSize, int64_t NewData) {
  TCompactResult& Entries = Result.Entries;
  if (Target.Ancestors.empty()) return;
  const TCompactRec& Root = Entries[Target.Ancestors.back()];
  if (Root.Size != kMaxSize && Root.DataSize != kMaxSize) {
    for (const uint32_t A : Target.Ancestors) {
      Entries[A].Size = SatAdd(Entries[A].Size - Old.Size, NewSize);
      Entries[A].DataSize = SatAdd(Entries[A].DataSize - Old.DataSize, NewData);
    }
    return;
  }
  // The sums of each ancestor's other children; the chain itself is added below, from its new
  // sizes.
  std::unordered_map<uint32_t, size_t> Place;
  for (size_t J = 0; J < Target.Ancestors.size(); ++J) Place.emplace(Target.Ancestors[J], J);
  std::vector<int64_t> Sizes(Target.Ancestors.size(), Result.FsInfo.EntryOverhead);
  std::vector<int64_t> Datas(Target.Ancestors.size(), 0);
  for (size_t K = 0; K < Entries.size(); ++K) {
    const auto It = Place.find(Entries[K].Parent);
    if (It == Place.end() || K == Target.Index || Place.contains(static_cast<uint32_t>(K)))
      continue;
    Sizes[It->second] = SatAdd(Sizes[It->second], Entries[K].Size);
    Datas[It->second] = SatAdd(Datas[It->second], Entries[K].DataSize);
  }
  int64_t ChildSize = NewSize;
  int64_t ChildData = NewData;
  for (size_t J = 0; J < Target.Ancestors.size(); ++J) {
    TCompactRec& A = Entries[Target.Ancestors[J]];
    A.Size = ChildSize = SatAdd(Sizes[J], ChildSize);
    A.DataSize = ChildData = SatAdd(Datas[J], ChildData);
  }
}

// Puts Entries[From[J]] at J for every J, each record moved once in the same blocks by following
// the cycles of the permutation: an edit moves few entries far, and a second array would take
// fresh memory the system must clear first.
void Arrange(TCompactResult& Entries, std::vector<uint32_t>& From) {
  for (size_t J = 0; J < From.size(); ++J) {
    if (From[J] == J) continue;
    const TCompactRec Held = Entries[J];
    size_t K = J;
    while (From[K] != J) {
      Entries[K] = Entries[From[K]];
      const size_t Next = From[K];
      From[K] = static_cast<uint32_t>(K);
      K = Next;
    }
    Entries[K] = Held;
    From[K] = static_cast<uint32_t>(K);
  }
}

// Replaces the target's subtree with New (a walk of the same directory in completion order, as
// SearchCompact leaves it; Fresh the drive that walked it), or removes it when New is null, and
// orders the result again from the completion order.
void ReplaceSubtree(TScanResult& Result, std::string_view Path, const TCompactResult* New,
                    TSearchedDrive* Fresh) {
  constexpr uint32_t kNone = TCompactResult::kNoParent;
  const TTarget Target = Locate(Result, Path);
  TCompactResult& Entries = Result.Entries;
  const size_t Count = Entries.size();
  const size_t NewCount = New != nullptr ? New->size() : 0;
  const TCompactRec Old = Entries[Target.Index];
  AdjustAncestors(Result, Target, Old, NewCount != 0 ? New->back().Size : 0,
                  NewCount != 0 ? New->back().DataSize : 0);

  // The entries in completion order, read once in their stored order.
  TKeyArr Keys(Count);
  for (size_t K = 0; K < Count; ++K)
    Keys[Entries[K].ScanPos] = TKey{Entries[K].Size, static_cast<uint32_t>(K), 0};
  const auto ByScan = [&Keys](size_t P) { return Keys[P].Src; };

  // Everything below a directory was completed just before it: the subtree is one run.
  const auto [Begin, End] = Entries.WalkRun(Target.Index, ByScan);
  int64_t OldDirs = 0;
  for (size_t P = Begin; P < End; ++P) OldDirs += Entries.IsDir(ByScan(P));

  // Skipped directories are in the order the walk met them, so those below the target are one
  // run too; the new scan's take its place.
  const bool IsDir = EndsWithPathDelim(Path);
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
    std::string EntryPath;
    for (size_t P = 0; P < Begin; ++P) {
      if (!Entries.IsDir(ByScan(P))) continue;
      EntryPath.clear();
      Entries.Path(ByScan(P), EntryPath);
      ErrorsBefore += Skipped.contains(EntryPath);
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
    L.Pos = static_cast<uint32_t>(L.Pos - End + Begin + NewCount);
    Links.push_back(L);
  }

  // The new completion order: what came before the run, the new walk, what came after.
  Keys.erase(Keys.begin() + static_cast<std::ptrdiff_t>(Begin),
             Keys.begin() + static_cast<std::ptrdiff_t>(End));
  TKeyArr Walked(NewCount);
  for (size_t J = 0; J < NewCount; ++J)
    Walked[J] = TKey{(*New)[J].Size, static_cast<uint32_t>(Count + J), 0};
  Keys.insert(Keys.begin() + static_cast<std::ptrdiff_t>(Begin), Walked.begin(), Walked.end());
  Walked = TKeyArr();
  const size_t Total = Keys.size();
  for (size_t P = 0; P < Total; ++P) Keys[P].Pos = static_cast<uint32_t>(P);
  OrderAsScanned(Keys);

  // Where each kept and each new entry lands, so that every record's directory can follow it;
  // the new walk's records are appended after the kept ones first.
  TScanPosArr Landed(Count + NewCount, kNone);
  for (size_t J = 0; J < Total; ++J) Landed[Keys[J].Src] = static_cast<uint32_t>(J);
  for (size_t K = 0; K < Count; ++K)
    if (Entries[K].Parent != kNone) Entries[K].Parent = Landed[Entries[K].Parent];
  for (size_t W = 0; W < NewCount; ++W) {
    TCompactRec Rec = (*New)[W];
    if (W + 1 == NewCount) {
      // The directory walked again: its name and place in the result are the old entry's.
      Rec.NameAt = Old.NameAt;
      Rec.NameBits = Old.NameBits;
      Rec.Parent = Old.Parent == kNone ? kNone : Landed[Old.Parent];
    } else {
      Rec.NameAt = Entries.AdoptName(*New, W);
      Rec.Parent = Landed[Count + Rec.Parent];
    }
    Entries.AppendRecord(Rec);
  }
  Landed = TScanPosArr();
  // The removed entries are sent past the end and cut off.
  std::vector<uint32_t> From(Count + NewCount);
  std::vector<bool> Used(Count + NewCount);
  for (size_t J = 0; J < Total; ++J) {
    From[J] = Keys[J].Src;
    Used[Keys[J].Src] = true;
    Entries[Keys[J].Src].ScanPos = Keys[J].Pos;
  }
  Keys = TKeyArr();
  for (size_t J = Total, K = 0; J < From.size(); ++K)
    if (!Used[K]) From[J++] = static_cast<uint32_t>(K);
  Arrange(Entries, From);
  Entries.Truncate(Total);
  Result.FileCount += static_cast<int64_t>(NewCount) - static_cast<int64_t>(End - Begin);
  Result.DirCount += (Fresh != nullptr ? Fresh->DirCount : 0) - OldDirs;
  Result.Errors = std::move(Errors);
  Result.Links = std::move(Links);
  // Both are the saturating sum of every entry's own size.
  Result.TotalSize = Entries.empty() ? 0 : Entries.back().Size;
}

// Runs Drive's walk of Path into Walked, in completion order; false when cancelled. Identity,
// when given, becomes the identity of the directory Path, taken before the walk and kept only
// when it is the same after it.
bool WalkInScanOrder(TSearchedDrive& Drive, const std::string& Path, uint32_t Interval,
                     const TScanProgressEvent& OnProgress, const TFsInfoRec& FsInfo,
                     TCompactResult& Walked, TFileIdentity* Identity = nullptr) {
  if (Identity != nullptr) *Identity = DirectoryIdentity(Path);
  Drive.SearchCompact(Path, Interval, OnProgress, FsInfo, Walked);
  if (Identity != nullptr && *Identity != DirectoryIdentity(Path)) *Identity = TFileIdentity{};
  return !Drive.Cancelled;
}

}  // namespace

std::optional<TScanResult> ScanForEdits(TSearchedDrive& Drive, const std::string& Path,
                                        uint32_t Interval, const TScanProgressEvent& OnProgress,
                                        const TFsInfoRec& FsInfo) {
  TFileIdentity RootId;
  TCompactResult Walked;
  if (!WalkInScanOrder(Drive, Path, Interval, OnProgress, FsInfo, Walked, &RootId))
    return std::nullopt;
  TScanResult Result = TakeScanResult(Drive, std::move(Walked), FsInfo);
  Result.RootId = RootId;
  return Result;
}

TScanResult TakeScanResult(TSearchedDrive& Drive, TCompactResult&& Walked,
                           const TFsInfoRec& FsInfo) {
  TScanResult Result;
  Result.FsInfo = FsInfo;
  Result.Entries = std::move(Walked);
  Result.Entries.OrderAsScanned();
  Result.Errors = std::move(Drive.Errors);
  Result.Links = std::move(Drive.Links);
  Result.FileCount = Drive.FileCount;
  Result.DirCount = Drive.DirCount;
  Result.TotalSize = Drive.TotalSize;
  Drive.Errors.clear();
  Drive.Links.clear();
  return Result;
}

void RemoveEntry(TScanResult& Result, std::string_view Path) {
  if (!Result.Entries.empty() && Path == Result.Entries.Name(Result.Entries.size() - 1))
    throw EQmError("The scanned directory itself cannot be taken out of its result");
  ReplaceSubtree(Result, Path, nullptr, nullptr);
  // Its directory was changed on disk by the removal: its time (and owner) as a new scan would
  // read them, or as they were when they cannot be read.
  const std::string_view Dir = ParentPath(Path);
  int64_t MTime = DirEntry::kNoMTime;
  uint32_t Owner = DirEntry::kNoOwner;
  const size_t Index = Result.Entries.Find(Dir);
  if (Index == TCompactResult::kNotFound || !DirectoryTimeAndOwner(std::string(Dir), MTime, Owner))
    return;
  Result.Entries[Index].MTime = TCompactResult::MTimeOf(MTime);
  Result.Entries[Index].Owner = Owner;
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
  const std::string Root = Result.Entries.RootPath();
  std::string Walked(HoldsLinkedFiles(Result, DirPath) ? Root : DirPath);
  TFileIdentity RootId;
  TCompactResult Fresh;
  if (!WalkInScanOrder(Drive, Walked, Interval, OnProgress, Result.FsInfo, Fresh,
                       Walked == Root ? &RootId : nullptr))
    return false;
  if (!Drive.Links.empty() && Walked != Root) {
    Walked = Root;
    if (!WalkInScanOrder(Drive, Walked, Interval, OnProgress, Result.FsInfo, Fresh, &RootId))
      return false;
  }
  ReplaceSubtree(Result, Walked, &Fresh, &Drive);
  if (Walked == Root) Result.RootId = RootId;
  Drive.Errors.clear();
  Drive.Links.clear();
  return true;
}

}  // namespace qm
