/*
 * Matches links of one file by device and inode, and tells from a result's link table which
 * entries are extra links and what a removal leaves on disk. Links is ordered by Pos, the walk's
 * completion order, so lookups are binary searches; Entries may be ordered otherwise and is tied
 * to Links only through ScanPos. A path becomes a run of walk positions, and the run a range of
 * Links.
 */
#include "HardLinks.h"

#include <algorithm>

#include "Platform.h"
#include "ResultEdit.h"
#include "WrapMath.h"

namespace qm {

namespace {

size_t HashOf(const TLinkRec& R) {
  uint64_t X = R.Inode * 0x9E3779B97F4A7C15u ^ (R.Device + 0x632BE59BD9B4E019u);
  X ^= X >> 31;
  X *= 0xBF58476D1CE4E5B9u;
  X ^= X >> 29;
  return static_cast<size_t>(X);
}

bool SameFile(const TLinkRec& A, const TLinkRec& B) {
  return A.Device == B.Device && A.Inode == B.Inode;
}

}  // namespace

int64_t TLinkIndex::Add(const TLinkArr& Links, size_t Index) {
  // Keeps the table at most half full, so the probe below is sure to meet an empty slot and end.
  // The first call grows it from nothing, before Mask is taken.
  if ((Used_ + 1) * 2 > Slots_.size()) Grow(Links);
  const TLinkRec& R = Links[Index];
  const size_t Mask = Slots_.size() - 1;
  for (size_t H = HashOf(R) & Mask;; H = (H + 1) & Mask) {
    const uint32_t Slot = Slots_[H];
    if (Slot == 0) {
      Slots_[H] = static_cast<uint32_t>(Index + 1);
      ++Used_;
      return -1;
    }
    // Later links are never stored, so the index returned is that of the file's first record.
    if (SameFile(Links[Slot - 1], R)) return static_cast<int64_t>(Slot - 1);
  }
}

void TLinkIndex::Grow(const TLinkArr& Links) {
  // Starting at 64 and doubling keeps the size a power of two, which the masks rely on.
  std::vector<uint32_t> Old(std::max<size_t>(64, Slots_.size() * 2), 0);
  Old.swap(Slots_);
  const size_t Mask = Slots_.size() - 1;
  // Each slot stands for a different file, so no comparison is needed, only a free place. Hashes
  // are recomputed from Links, whose records must therefore keep their indexes.
  for (const uint32_t Slot : Old) {
    if (Slot == 0) continue;
    size_t H = HashOf(Links[Slot - 1]) & Mask;
    while (Slots_[H] != 0) H = (H + 1) & Mask;
    Slots_[H] = Slot;
  }
}

const TLinkRec* FindLink(const TLinkArr& Links, uint32_t Pos) {
  const auto It = std::lower_bound(Links.begin(), Links.end(), Pos,
                                   [](const TLinkRec& R, uint32_t P) { return R.Pos < P; });
  return It != Links.end() && It->Pos == Pos ? &*It : nullptr;
}

std::pair<size_t, size_t> LinksIn(const TLinkArr& Links, uint32_t Begin, uint32_t End) {
  const auto ByPos = [](const TLinkRec& R, uint32_t P) { return R.Pos < P; };
  const auto First = std::lower_bound(Links.begin(), Links.end(), Begin, ByPos);
  // The run {0, 0} of a path that was not found gives an empty range here.
  const auto Last = std::lower_bound(First, Links.end(), End, ByPos);
  return {static_cast<size_t>(First - Links.begin()), static_cast<size_t>(Last - Links.begin())};
}

bool IsExtraLink(const TScanResult& Result, size_t Index) {
  if (Result.Links.empty() || !Result.Entries.HasScanPos() || Index >= Result.Entries.size())
    return false;
  const TLinkRec* R = FindLink(Result.Links, Result.Entries[Index].ScanPos);
  return R != nullptr && R->Extra;
}

std::pair<uint32_t, uint32_t> WalkRun(const TScanResult& Result, std::string_view Path) {
  const TCompactResult& Entries = Result.Entries;
  if (!Entries.HasScanPos()) return {0, 0};
  const size_t Found = Entries.Find(Path);
  if (Found == TCompactResult::kNotFound) return {0, 0};
  return Entries.WalkRun(Found);
}

bool HoldsLinkedFiles(const TScanResult& Result, std::string_view Path) {
  if (Result.Links.empty()) return false;
  const auto [Begin, End] = WalkRun(Result, Path);
  const auto [First, Last] = LinksIn(Result.Links, Begin, End);
  return First != Last;
}

int64_t SizeKeptByLinks(const TScanResult& Result, std::string_view Path, bool& Shared) {
  Shared = false;
  if (Result.Links.empty()) return 0;
  const auto [Begin, End] = WalkRun(Result, Path);
  const auto [First, Last] = LinksIn(Result.Links, Begin, End);
  if (First == Last) return 0;
  // The links inside, grouped by file: a file keeps its data when it has links outside.
  std::vector<const TLinkRec*> Inside;
  for (size_t J = First; J < Last; ++J) Inside.push_back(&Result.Links[J]);
  std::sort(Inside.begin(), Inside.end(), [](const TLinkRec* A, const TLinkRec* B) {
    return A->Device != B->Device ? A->Device < B->Device : A->Inode < B->Inode;
  });
  std::vector<uint32_t> Kept;  // the places of the links that carry a kept file's size
  for (size_t J = 0; J < Inside.size();) {
    size_t Next = J + 1;
    while (Next < Inside.size() && SameFile(*Inside[Next], *Inside[J])) ++Next;
    const uint32_t LinkCount = Inside[J]->LinkCount;
    // With 3 links in all and 2 inside, 2 < 3 and the data stays; with all 3 inside it is freed.
    // An unknown count is taken as having links outside.
    if (LinkCount == 0 || Next - J < LinkCount) {
      Shared = true;
      // Only the link that carries the size matters. If just extra links lie inside, Shared is set
      // but nothing is added.
      for (size_t I = J; I < Next; ++I)
        if (!Inside[I]->Extra) Kept.push_back(Inside[I]->Pos);
    }
    J = Next;
  }
  if (Kept.empty()) return 0;
  // Kept was filled in device and inode order; the binary search below needs it ordered by
  // position.
  std::sort(Kept.begin(), Kept.end());
  int64_t Size = 0;
  for (size_t K = 0; K < Result.Entries.size(); ++K)
    if (std::binary_search(Kept.begin(), Kept.end(), Result.Entries[K].ScanPos))
      Size = SatAdd(Size, Result.Entries[K].Size);
  return Size;
}

}  // namespace qm
