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
                             uint32_t Parent, uint32_t ScanPos, uint32_t MTime, uint32_t Owner) {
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
  Rec.MTime = MTime;
  Rec.Owner = Owner;
  Recs_.PushBack(Rec);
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
  for (size_t K = 0; K < Entries.size(); ++K) {
    const TAllfilesRec& E = Entries[K];
    const uint32_t Pos = ScanPos && K < ScanPos->size() ? (*ScanPos)[K] : kNoScanPos;
    // The nearest directory above the entry that the array holds; its name, the rest of its
    // path, keeps a directory's separator byte as the path has it. A scan's array holds every
    // directory, so the name is one component; any other array keeps its paths all the same,
    // an entry with no directory above it named by its whole path.
    std::string_view Parent = ParentPath(E.Path);
    uint32_t P = kNoParent;
    while (!Parent.empty() && (P = FindDir(Entries, Dirs, Parent)) == kNoParent) {
      // A drive's colon ends a path part on Windows, so "C:" is its own parent: stop there.
      const std::string_view Up = ParentPath(Parent);
      Parent = Up.size() < Parent.size() ? Up : std::string_view();
    }
    R.Add(std::string_view(E.Path).substr(Parent.size()), EndsWithPathDelim(E.Path), E.Size,
          E.DataSize, P, Pos);
  }
  R.HasScanPos_ = ScanPos != nullptr && ScanPos->size() == Entries.size();
  return R;
}

TCompactResult TCompactResult::FromWalk(const TAllfilesArr& Entries) {
  TCompactResult R = FromArray(Entries);
  for (size_t K = 0; K < R.Recs_.size(); ++K) R.Recs_[K].ScanPos = static_cast<uint32_t>(K);
  R.HasScanPos_ = true;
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
  for (size_t J = 0; J < Recs_.size(); ++J) {
    TCompactRec& Rec = Recs_[J];
    if (Rec.Parent != kNoParent) Rec.Parent = NewIndex[Rec.Parent];
  }
  HasScanPos_ = true;
}

size_t TCompactResult::Find(std::string_view Path) const {
  if (empty()) return kNotFound;
  if (Path == Name(size() - 1)) return size() - 1;  // the scanned directory
  // Only entries whose own name ends Path can be it: compared by name first, so that a lookup
  // builds no path and costs one pass over the records.
  for (size_t K = 0; K < size(); ++K) {
    const std::string_view Own = Name(K);
    if (Own.size() > Path.size() || !Path.ends_with(Own)) continue;
    // Climb: each directory's name must end what is left of Path, and nothing be left at the top.
    std::string_view Left = Path.substr(0, Path.size() - Own.size());
    size_t P = Recs_[K].Parent;
    while (P != kNoParent) {
      const std::string_view N = Name(P);
      if (!Left.ends_with(N)) break;
      Left.remove_suffix(N.size());
      P = Recs_[P].Parent;
    }
    if (P == kNoParent && Left.empty()) return K;
  }
  return kNotFound;
}

size_t TCompactResult::CountWithin(size_t I) const {
  if (!IsDir(I)) return 1;
  // 0: not known yet, 1: within, 2: outside; what a climb passes takes the answer it finds.
  std::vector<uint8_t> State(size(), 0);
  State[I] = 1;
  std::vector<uint32_t> Chain;
  size_t Count = 0;
  for (size_t K = 0; K < size(); ++K) {
    size_t At = K;
    while (State[At] == 0) {
      Chain.push_back(static_cast<uint32_t>(At));
      if (Recs_[At].Parent == kNoParent) {
        State[At] = 2;
        break;
      }
      At = Recs_[At].Parent;
    }
    for (const uint32_t C : Chain) State[C] = State[At];
    Chain.clear();
    Count += State[K] == 1;
  }
  return Count;
}

std::pair<uint32_t, uint32_t> TCompactResult::WalkRun(size_t I) const {
  if (!IsDir(I)) return WalkRun(I, [](size_t) { return size_t{0}; });
  TScanPosArr ByScan(size());
  for (size_t K = 0; K < size(); ++K) ByScan[Recs_[K].ScanPos] = static_cast<uint32_t>(K);
  return WalkRun(I, [&ByScan](size_t P) { return ByScan[P]; });
}

void TCompactResult::Truncate(size_t Count) {
  Recs_.Shrink(Count);
  uint64_t Held = 0;
  for (size_t K = 0; K < Recs_.size(); ++K) Held += Recs_[K].NameBits & ~kDirBit;
  if (Names_.BytesUsed() <= 2 * Held + TNameArena::kNameBlockBytes) return;
  TNameArena Fresh;
  for (size_t K = 0; K < Recs_.size(); ++K) Recs_[K].NameAt = Fresh.Add(Name(K));
  Names_ = std::move(Fresh);
}

bool TCompactResult::operator==(const TCompactResult& Other) const {
  if (size() != Other.size() || HasScanPos_ != Other.HasScanPos_) return false;
  for (size_t K = 0; K < size(); ++K) {
    const TCompactRec& A = Recs_[K];
    const TCompactRec& B = Other.Recs_[K];
    if (A.Size != B.Size || A.DataSize != B.DataSize || A.NameBits != B.NameBits ||
        A.Parent != B.Parent || (HasScanPos_ && A.ScanPos != B.ScanPos) || A.MTime != B.MTime ||
        A.Owner != B.Owner || Name(K) != Other.Name(K))
      return false;
  }
  return true;
}

TCompactRecArr::TCompactRecArr(const TCompactRecArr& Other) {
  *this = Other;
}

TCompactRecArr& TCompactRecArr::operator=(const TCompactRecArr& Other) {
  if (this == &Other) return *this;
  Clear();
  for (size_t K = 0; K < Other.size(); ++K) PushBack(Other[K]);
  return *this;
}

TCompactResult::TCompactResult(const TCompactResult& Other) {
  *this = Other;
}

TCompactResult& TCompactResult::operator=(const TCompactResult& Other) {
  if (this == &Other) return *this;
  TNameArena Names;
  TCompactRecArr Recs(Other.Recs_);
  for (size_t K = 0; K < Recs.size(); ++K) Recs[K].NameAt = Names.Add(Other.Name(K));
  Recs_ = std::move(Recs);
  Names_ = std::move(Names);
  HasScanPos_ = Other.HasScanPos_;
  return *this;
}

void TCompactRecArr::Grow() {
  auto* Block = static_cast<TCompactRec*>(AllocateLargeBlock(kChunkBytes));
  Chunks_.emplace_back(Block);
}

void TCompactRecArr::Shrink(size_t Count) {
  if (Count >= Size_) return;
  Size_ = Count;
  Chunks_.resize((Count + kChunkSize - 1) / kChunkSize);
}

}  // namespace qm
