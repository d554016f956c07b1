// A scan result's entries in a compact form: each entry's own name stored once in large blocks,
// with a link to the directory that holds it, instead of a whole path per entry. A path is built
// only when someone asks for it. Converts both ways with the array a scan returns, exactly
// (paths, sizes, order, ties included). The working form of every result (TScanResult::Entries).
// Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DoSearchU.h"
#include "LargeBlockAllocator.h"

namespace qm {

// One element per entry of a result, laid out like the result's array.
using TScanPosArr = std::vector<uint32_t, LargeBlockAllocator<uint32_t>>;

// Names packed one after another into blocks of kNameBlockBytes, addressed by a 32-bit offset
// into their chain, so that a name costs its bytes and nothing else. A name never straddles two
// blocks: one that does not fit in what is left of a block starts the next, and one longer than
// a block gets consecutive offsets of its own. The chain holds at most 4 GiB of names.
class TNameArena {
 public:
  static constexpr uint32_t kBlockBits = 20;
  static constexpr size_t kNameBlockBytes = size_t{1} << kBlockBits;

  // Stores Name and returns its offset. Throws EQmError when the chain is full.
  uint32_t Add(std::string_view Name);
  std::string_view At(uint32_t Offset, uint32_t Length) const {
    return {Blocks_[Offset >> kBlockBits] + (Offset & (kNameBlockBytes - 1)), Length};
  }
  // The bytes of the blocks taken from the system.
  size_t BytesHeld() const { return BytesHeld_; }
  // The bytes of the chain used so far, names removed from a result included.
  uint64_t BytesUsed() const { return End_; }
  void Clear();

 private:
  std::vector<std::unique_ptr<char[]>> Owned_;
  std::vector<char*> Blocks_;  // by offset >> kBlockBits; a long name's run repeats its start
  uint64_t End_ = 0;           // the next free offset
  size_t BytesHeld_ = 0;
};

// One entry. 40 bytes without padding, against 48 for an array element plus its path on the
// heap: 32-bit indexes and offsets limit a result to about 4 thousand million entries and 4 GiB
// of names, far beyond what fits in memory either way; the sizes keep the array's 64 bits.
// The modification time takes 32 bits, seconds since 1970 (UTC) up to the year 2106: what a
// saved scan can hold (its mtime has no sign) for less than a second field's cost.
struct TCompactRec {
  int64_t Size = 0;
  int64_t DataSize = 0;
  uint32_t NameAt = 0;    // the name's offset in the arena
  uint32_t NameBits = 0;  // its length in bytes; kDirBit set for a directory
  uint32_t Parent = 0;    // the index of the directory holding it; kNoParent for the scanned one
  uint32_t ScanPos = 0;   // where the walk completed it; kNoScanPos when not known
  uint32_t MTime = UINT32_MAX;  // last modified, seconds since 1970; kNoMTime when not known
  uint32_t Owner = UINT32_MAX;  // the owner's user number; kNoOwner when not known
};
static_assert(sizeof(TCompactRec) == 40, "the record is meant to be free of padding");

// The records in blocks of one large page each: the array grows without ever moving (so it
// never holds two copies, nor a reserve beyond one block) and every page of it can be a large one.
class TCompactRecArr {
 public:
  // As many 40-byte records as one 2 MiB large page holds: a block takes whole large pages
  // and no more (one that ended inside a large page would take all of it once touched). The
  // count is no power of two: the compiler turns the division into a multiplication.
  static constexpr size_t kChunkBytes = size_t{2} << 20;
  static constexpr size_t kChunkSize = kChunkBytes / sizeof(TCompactRec);

  TCompactRecArr() = default;
  TCompactRecArr(const TCompactRecArr& Other);
  TCompactRecArr(TCompactRecArr&&) noexcept = default;
  TCompactRecArr& operator=(const TCompactRecArr& Other);
  TCompactRecArr& operator=(TCompactRecArr&&) noexcept = default;
  ~TCompactRecArr() = default;

  size_t size() const { return Size_; }
  bool empty() const { return Size_ == 0; }
  TCompactRec& operator[](size_t I) { return Chunks_[I / kChunkSize][I % kChunkSize]; }
  const TCompactRec& operator[](size_t I) const { return Chunks_[I / kChunkSize][I % kChunkSize]; }
  TCompactRec& back() { return (*this)[Size_ - 1]; }
  const TCompactRec& back() const { return (*this)[Size_ - 1]; }
  void PushBack(const TCompactRec& Rec) {
    if (Size_ == Chunks_.size() * kChunkSize) Grow();
    (*this)[Size_++] = Rec;
  }
  // Cuts the array to its first Count records.
  void Shrink(size_t Count);
  void Clear() { Shrink(0); }
  size_t BytesHeld() const { return Chunks_.size() * kChunkBytes; }

 private:
  struct TFree {
    void operator()(TCompactRec* P) const noexcept { FreeLargeBlock(P, kChunkBytes); }
  };
  void Grow();
  std::vector<std::unique_ptr<TCompactRec[], TFree>> Chunks_;
  size_t Size_ = 0;
};

// A value like the array it replaces: a copy is the copy's own (its names stored anew).
class TCompactResult {
 public:
  static constexpr uint32_t kNoParent = UINT32_MAX;
  static constexpr uint32_t kNoScanPos = UINT32_MAX;
  static constexpr uint32_t kDirBit = uint32_t{1} << 31;
  static constexpr size_t kNotFound = SIZE_MAX;
  static constexpr uint32_t kNoMTime = UINT32_MAX;
  // No system gives a file this user number ((uid_t)-1 means "no change" to chown).
  static constexpr uint32_t kNoOwner = UINT32_MAX;

  // A modification time in seconds since 1970 as a record holds it: kNoMTime for one the record
  // cannot hold (before 1970, after 2106), which is then not known rather than wrong.
  static uint32_t MTimeOf(int64_t Seconds) {
    return Seconds >= 0 && Seconds < int64_t{kNoMTime} ? static_cast<uint32_t>(Seconds) : kNoMTime;
  }

  TCompactResult() = default;
  TCompactResult(const TCompactResult& Other);
  TCompactResult(TCompactResult&&) noexcept = default;
  TCompactResult& operator=(const TCompactResult& Other);
  TCompactResult& operator=(TCompactResult&&) noexcept = default;
  ~TCompactResult() = default;

  // The entries of an array in its order: for a scan's array the scanned directory last, every
  // other entry below it; any other array keeps its paths too (an entry whose directories are not
  // entries is named by the rest of its path). ScanPos, when given, is the walk's completion
  // position of each. Throws EQmError only for more entries than the form can address.
  static TCompactResult FromArray(const TAllfilesArr& Entries,
                                  const TScanPosArr* ScanPos = nullptr);
  // The same entries, given in the order a walk completed them; their completion positions
  // are their places in Entries.
  static TCompactResult FromWalk(const TAllfilesArr& Entries);

  // Exactly the array the entries came from (or the one a scan gives, after OrderAsScanned).
  TAllfilesArr ToArray() const;

  // Orders entries kept in the walk's completion order (each record's Parent the index of its
  // directory in that order) as a scan orders its result, ties included, without looking at a
  // path (the sort sees only sizes), and sets each one's ScanPos to its place in the walk. Holds
  // 4 bytes per entry more while it runs.
  void OrderAsScanned();

  // Adds an entry. Name is its own path component as it appears in its path, a directory's
  // with its trailing separator; the scanned directory's is its whole path.
  // MTime and Owner as the record holds them (kNoMTime, kNoOwner when not known).
  uint32_t Add(std::string_view Name, bool IsDir, int64_t Size, int64_t DataSize, uint32_t Parent,
               uint32_t ScanPos, uint32_t MTime = kNoMTime, uint32_t Owner = kNoOwner);

  size_t size() const { return Recs_.size(); }
  bool empty() const { return Recs_.empty(); }
  const TCompactRec& operator[](size_t I) const { return Recs_[I]; }
  TCompactRec& operator[](size_t I) { return Recs_[I]; }
  const TCompactRec& back() const { return Recs_.back(); }
  std::string_view Name(size_t I) const {
    return Names_.At(Recs_[I].NameAt, Recs_[I].NameBits & ~kDirBit);
  }
  bool IsDir(size_t I) const { return (Recs_[I].NameBits & kDirBit) != 0; }
  // Appends the entry's whole path to Out, as the array holds it.
  void Path(size_t I, std::string& Out) const;
  std::string Path(size_t I) const {
    std::string Out;
    Path(I, Out);
    return Out;
  }
  // The scanned directory's path, with its separator; empty for an empty result.
  std::string RootPath() const { return empty() ? std::string() : std::string(Name(size() - 1)); }
  // The index of the entry with the path Path (a directory's with its separator), or kNotFound.
  size_t Find(std::string_view Path) const;
  // How many entries are I or lie below it: one pass, each entry's directories climbed once.
  size_t CountWithin(size_t I) const;
  // Where the entry I and everything below it lie in the walk's completion order, [Begin, End):
  // one run, since a walk completes everything in a directory just before the directory. Needs
  // HasScanPos. ByScan(P), when given, is the entry the walk completed at P.
  std::pair<uint32_t, uint32_t> WalkRun(size_t I) const;
  template <class TByScan>
  std::pair<uint32_t, uint32_t> WalkRun(size_t I, const TByScan& ByScan) const {
    const uint32_t End = Recs_[I].ScanPos + 1;
    uint32_t Begin = End - 1;
    if (!IsDir(I)) return {Begin, End};
    // Going back from the directory, each entry's directory is met before the entry.
    std::vector<bool> Inside(size());
    Inside[I] = true;
    while (Begin > 0) {
      const size_t K = ByScan(Begin - 1);
      const uint32_t P = Recs_[K].Parent;
      if (P == kNoParent || !Inside[P]) break;
      Inside[K] = true;
      --Begin;
    }
    return {Begin, End};
  }

  // Whether every entry knows where the walk completed it (a scan's result and a saved scan's
  // do; an array converted without positions does not). Results without cannot be edited.
  bool HasScanPos() const { return HasScanPos_; }
  void DropScanPos() { HasScanPos_ = false; }
  void SetHasScanPos(bool Has) { HasScanPos_ = Has; }

  // Takes the name of the entry I from Other's arena into this one's, for a record copied over.
  uint32_t AdoptName(const TCompactResult& Other, size_t I) { return Names_.Add(Other.Name(I)); }
  // Appends Rec as it is (its name already in this result's blocks).
  void AppendRecord(const TCompactRec& Rec) { Recs_.PushBack(Rec); }
  // Keeps the first Count records; then, where more than half of the names' bytes belong to
  // entries no longer held, stores the held ones again in new blocks.
  void Truncate(size_t Count);

  // The same entries: paths, sizes, walk positions, times and owners, in the same order.
  bool operator==(const TCompactResult& Other) const;

  // The bytes held: the records' blocks and the name blocks.
  size_t BytesHeld() const { return Recs_.BytesHeld() + Names_.BytesHeld(); }

 private:
  TCompactRecArr Recs_;
  TNameArena Names_;
  bool HasScanPos_ = false;
};

}  // namespace qm
