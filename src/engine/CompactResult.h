// A scan result's entries in a compact form: each entry's own name stored once in large blocks,
// with a link to the directory that holds it, instead of a whole path per entry. A path is built
// only when someone asks for it. Converts both ways with the array a scan returns, exactly
// (paths, sizes, order, ties included). Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DoSearchU.h"
#include "LargeBlockAllocator.h"
#include "ResultEdit.h"

namespace qm {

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
  void Clear();

 private:
  std::vector<std::unique_ptr<char[]>> Owned_;
  std::vector<char*> Blocks_;  // by offset >> kBlockBits; a long name's run repeats its start
  uint64_t End_ = 0;           // the next free offset
  size_t BytesHeld_ = 0;
};

// One entry. 32 bytes without padding, against 48 for an array element plus its path on the
// heap: 32-bit indexes and offsets limit a result to about 4 thousand million entries and 4 GiB
// of names, far beyond what fits in memory either way; the sizes keep the array's 64 bits.
struct TCompactRec {
  int64_t Size = 0;
  int64_t DataSize = 0;
  uint32_t NameAt = 0;    // the name's offset in the arena
  uint32_t NameBits = 0;  // its length in bytes; kDirBit set for a directory
  uint32_t Parent = 0;    // the index of the directory holding it; kNoParent for the scanned one
  uint32_t ScanPos = 0;   // where the walk completed it; kNoScanPos when not known
};
static_assert(sizeof(TCompactRec) == 32, "the record is meant to be free of padding");

using TCompactRecArr = std::vector<TCompactRec, LargeBlockAllocator<TCompactRec>>;

class TCompactResult {
 public:
  static constexpr uint32_t kNoParent = UINT32_MAX;
  static constexpr uint32_t kNoScanPos = UINT32_MAX;
  static constexpr uint32_t kDirBit = uint32_t{1} << 31;

  // The entries of an array in its order: the scanned directory last, every other entry below
  // it. ScanPos, when given, is the walk's completion position of each (TScanResult::ScanPos).
  // Throws EQmError when an entry's directory is not an entry of the array.
  static TCompactResult FromArray(const TAllfilesArr& Entries,
                                  const TScanPosArr* ScanPos = nullptr);
  static TCompactResult FromScanResult(const TScanResult& Result);
  // The same entries, given in the order a walk completed them; their completion positions
  // are their places in Entries.
  static TCompactResult FromWalk(const TAllfilesArr& Entries);

  // Exactly the array the entries came from (or the one a scan gives, after OrderAsScanned).
  TAllfilesArr ToArray() const;

  // Orders entries kept in the walk's completion order as a scan orders its result, ties
  // included, without looking at a path (the sort sees only sizes), and sets each one's
  // ScanPos to its place in the walk. Holds 4 bytes per entry more while it runs.
  void OrderAsScanned();

  // Adds an entry. Name is its own path component as it appears in its path, a directory's
  // with its trailing separator; the scanned directory's is its whole path.
  uint32_t Add(std::string_view Name, bool IsDir, int64_t Size, int64_t DataSize, uint32_t Parent,
               uint32_t ScanPos);

  size_t size() const { return Recs_.size(); }
  bool empty() const { return Recs_.empty(); }
  const TCompactRec& operator[](size_t I) const { return Recs_[I]; }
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

  // The bytes held: the records' array and the name blocks.
  size_t BytesHeld() const { return Recs_.capacity() * sizeof(TCompactRec) + Names_.BytesHeld(); }

 private:
  TCompactRecArr Recs_;
  TNameArena Names_;
};

}  // namespace qm
