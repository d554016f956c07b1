#include "CompactResult.h"

#include <algorithm>
#include <utility>

#include "Platform.h"
#include "ScanPath.h"
#include "SizeOrder.h"

namespace qm {

namespace {

constexpr uint64_t kNameSpace = uint64_t{1} << 32;

}  // namespace

uint32_t TNameArena::Add(std::string_view Name) {
  const uint64_t Limit = uint64_t{Blocks_.size()} << kBlockBits;
  if (Name.empty()) return static_cast<uint32_t>(std::min(End_, kNameSpace - 1));
  if (End_ + Name.size() <= Limit) {
    const uint32_t At = static_cast<uint32_t>(End_);
    Name.copy(Blocks_.back() + (End_ & (kNameBlockBytes - 1)), Name.size());
    End_ += Name.size();
    return At;
  }
  // A new block (or a run of them for a name longer than one); what is left of the last stays
  // unused.
  const uint64_t Count = (Name.size() + kNameBlockBytes - 1) / kNameBlockBytes;
  if (Limit + Count * kNameBlockBytes > kNameSpace)
    throw EQmError("The result holds more names than its form can address (4 GiB)");
  const size_t Bytes = std::max(Name.size(), kNameBlockBytes);
  Owned_.push_back(std::make_unique_for_overwrite<char[]>(Bytes));
  char* Block = Owned_.back().get();
  BytesHeld_ += Bytes;
  for (uint64_t K = 0; K < Count; ++K) Blocks_.push_back(Block);
  Name.copy(Block, Name.size());
  End_ = Count == 1 ? Limit + Name.size() : Limit + Count * kNameBlockBytes;
  return static_cast<uint32_t>(Limit);
}

void TNameArena::Clear() {
  Owned_.clear();
  Blocks_.clear();
  End_ = 0;
  BytesHeld_ = 0;
}

uint32_t TCompactResult::Add(std::string_view Name, bool IsDir, int64_t Size, int64_t DataSize,
                             uint32_t Parent, uint32_t ScanPos) {
  if (Recs_.size() >= kNoParent)
    throw EQmError("The result holds more entries than its form can address");
  if (Name.size() >= kDirBit) throw EQmError("A name in the result is too long");
  TCompactRec Rec;
  Rec.Size = Size;
  Rec.DataSize = DataSize;
  Rec.NameAt = Names_.Add(Name);
  Rec.NameBits = static_cast<uint32_t>(Name.size()) | (IsDir ? kDirBit : 0);
  Rec.Parent = Parent;
  Rec.ScanPos = ScanPos;
  Recs_.push_back(Rec);
  return static_cast<uint32_t>(Recs_.size() - 1);
}

void TCompactResult::Path(size_t I, std::string& Out) const {
  // Two climbs to the scanned directory: one for the length, one filling from the end, so that
  // building a path costs no allocation beyond Out's.
  size_t Length = 0;
  for (size_t K = I; K != kNoParent; K = Recs_[K].Parent) Length += Recs_[K].NameBits & ~kDirBit;
  const size_t Start = Out.size();
  Out.resize(Start + Length);
  size_t End = Start + Length;
  for (size_t K = I; K != kNoParent; K = Recs_[K].Parent) {
    const std::string_view N = Name(K);
    End -= N.size();
    std::copy(N.begin(), N.end(), Out.begin() + static_cast<std::ptrdiff_t>(End));
  }
}

namespace {

// Positions of the array's directories sorted by path, to find each entry's directory without
// a map node per entry.
std::vector<uint32_t> DirsByPath(const TAllfilesArr& Entries) {
  std::vector<uint32_t> Dirs;
  for (size_t K = 0; K < Entries.size(); ++K)
    if (K + 1 == Entries.size() || EndsWithPathDelim(Entries[K].Path))
      Dirs.push_back(static_cast<uint32_t>(K));
  std::sort(Dirs.begin(), Dirs.end(),
            [&Entries](uint32_t A, uint32_t B) { return Entries[A].Path < Entries[B].Path; });
  return Dirs;
}

uint32_t FindDir(const TAllfilesArr& Entries, const std::vector<uint32_t>& Dirs,
                 std::string_view Path) {
  const auto It =
      std::lower_bound(Dirs.begin(), Dirs.end(), Path,
                       [&Entries](uint32_t A, std::string_view P) { return Entries[A].Path < P; });
  if (It == Dirs.end() || Entries[*It].Path != Path) return TCompactResult::kNoParent;
  return *It;
}

}  // namespace

TCompactResult TCompactResult::FromArray(const TAllfilesArr& Entries, const TScanPosArr* ScanPos) {
  TCompactResult R;
  if (Entries.empty()) return R;
  if (Entries.size() >= kNoParent)
    throw EQmError("The result holds more entries than its form can address");
  const std::vector<uint32_t> Dirs = DirsByPath(Entries);
  const std::string& Root = Entries.back().Path;
  R.Recs_.reserve(Entries.size());
  for (size_t K = 0; K < Entries.size(); ++K) {
    const TAllfilesRec& E = Entries[K];
    const uint32_t Pos = ScanPos && K < ScanPos->size() ? (*ScanPos)[K] : kNoScanPos;
    const bool IsDir = EndsWithPathDelim(E.Path) || K + 1 == Entries.size();
    if (K + 1 == Entries.size()) {
      R.Add(E.Path, IsDir, E.Size, E.DataSize, kNoParent, Pos);
      continue;
    }
    // The entry's directory is the path up to its last separator but the trailing one; its
    // name, the rest, keeps a directory's separator byte as the path has it.
    const std::string_view Parent = ParentPath(E.Path);
    const uint32_t P = Parent.size() < Root.size() ? kNoParent : FindDir(Entries, Dirs, Parent);
    if (P == kNoParent || P == K || Parent.size() >= E.Path.size())
      throw EQmError("\"" + E.Path + "\" is not inside a directory of the result");
    R.Add(std::string_view(E.Path).substr(Parent.size()), IsDir, E.Size, E.DataSize, P, Pos);
  }
  return R;
}

TCompactResult TCompactResult::FromScanResult(const TScanResult& Result) {
  return FromArray(Result.Entries, Result.ScanPos.empty() ? nullptr : &Result.ScanPos);
}

TCompactResult TCompactResult::FromWalk(const TAllfilesArr& Entries) {
  TCompactResult R = FromArray(Entries);
  for (size_t K = 0; K < R.Recs_.size(); ++K) R.Recs_[K].ScanPos = static_cast<uint32_t>(K);
  return R;
}

TAllfilesArr TCompactResult::ToArray() const {
  TAllfilesArr Out;
  Out.reserve(Recs_.size());
  for (size_t K = 0; K < Recs_.size(); ++K) {
    TAllfilesRec& E = Out.emplace_back();
    Path(K, E.Path);
    E.Size = Recs_[K].Size;
    E.DataSize = Recs_[K].DataSize;
  }
  return Out;
}

void TCompactResult::OrderAsScanned() {
  // The records are in the walk's order, so each one's place in the walk is its index: kept in
  // the record, it tells where each came from once the sort has moved them. The sort reads
  // nothing but Size, so on the records it compares and swaps exactly as on the scanner's
  // entries, and it moves them in place: no second array at the highest point.
  for (size_t K = 0; K < Recs_.size(); ++K) Recs_[K].ScanPos = static_cast<uint32_t>(K);
  qm::OrderAsScanned(Recs_);
  std::vector<uint32_t, LargeBlockAllocator<uint32_t>> NewIndex(Recs_.size());
  for (size_t J = 0; J < Recs_.size(); ++J) NewIndex[Recs_[J].ScanPos] = static_cast<uint32_t>(J);
  for (TCompactRec& Rec : Recs_)
    if (Rec.Parent != kNoParent) Rec.Parent = NewIndex[Rec.Parent];
}

}  // namespace qm
