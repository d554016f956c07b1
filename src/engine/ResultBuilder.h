// Builds a scan result from what an import format reads, in the order a walk completes the
// entries: a directory is entered, its entries are added (files, directories not entered, and
// directories entered and left in turn), and it is left; the scanned directory is entered first
// and left last. The builder keeps the directory sums, the counters, the skipped directories,
// the files with several hard links and the order as a scan keeps them, and refuses what no walk
// gives (a name twice in one directory, a name that is no file name, nesting or paths beyond
// ScanFileTypes.h's limits). A format only reads its text and calls it (ScanFileRead.cpp chooses
// the format). Nothing is allocated per entry: names go into the result's blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HardLinks.h"
#include "LargeBlockAllocator.h"
#include "Platform.h"
#include "ResultEdit.h"

namespace qm {

// What a format says of one entry.
struct TEntryFacts {
  std::string_view Name;  // one part of a path; for the scanned directory its whole path
  int64_t Size = 0;       // a directory's own part, besides what it holds
  int64_t DataSize = 0;
  // A directory that was skipped (its error code as ScanReport.h has them), or not entered.
  bool Skipped = false;
  int64_t ErrorCode = 0;
  // The volume the entry is on, when the format says; otherwise its directory's.
  bool HasDevice = false;
  uint64_t Device = 0;
  // A file with more than one hard link: counted by the first of its links the builder meets,
  // unless the format says this link was counted at another (as gdu marks the later ones).
  bool Linked = false;
  uint64_t Inode = 0;
  int64_t LinkCount = 0;  // 0 when not known
  bool CountedElsewhere = false;
  // As the result's records hold them: kNoMTime and kNoOwner when the format does not say.
  uint32_t MTime = TCompactResult::kNoMTime;
  uint32_t Owner = TCompactResult::kNoOwner;
};

class TResultBuilder {
 public:
  TResultBuilder() = default;

  // The refusals below throw EScanFileError of kind Entry, without a place: the format adds it.
  void EnterDir(const TEntryFacts& Dir);
  void LeaveDir();
  void AddFile(const TEntryFacts& File);
  // A directory the scan did not enter (excluded, another volume): a skipped directory with
  // Dir.ErrorCode and nothing inside.
  void AddUnenteredDir(const TEntryFacts& Dir);
  // How many directories are open: 0 before the scanned directory and after it is left.
  std::size_t Depth() const { return Open_.size(); }
  // Once the scanned directory is left: its entries, skipped directories, links and counters
  // into Into (whose volume facts stay), ordered as a scan orders them.
  void Finish(TScanResult& Into);

 private:
  // One directory that is open.
  struct TOpenDir {
    std::size_t PathLen = 0;    // the length of the parent's path, to go back to at the end
    std::size_t NamesFrom = 0;  // where its children begin in the list of names
    uint64_t NameKey = 0;       // its own name's key among its parent's children
    int64_t Size = 0;
    int64_t DataSize = 0;
    int64_t ErrorCode = 0;
    bool Skipped = false;
    uint64_t Device = 0;  // the volume it is on, as the nearest directory that says it says
    uint32_t MTime = TCompactResult::kNoMTime;
    uint32_t Owner = TCompactResult::kNoOwner;
    // Its entries so far, each record's Parent pointing to the one added before it until the
    // directory itself is added and they point to it.
    uint32_t LastChild = TCompactResult::kNoParent;
  };

  // The names of the children of every open directory, so that a second entry of a name is
  // refused as it arrives (a walk never gives one, and every path must name one entry): a list in
  // the order added, inner directories' children last, and an open-addressed table of positions
  // in it. A directory's children leave when it ends, the last added first, which linear probing
  // allows by emptying their slots. Both are reused: nothing is allocated per entry.
  class TChildNames {
   public:
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    // A name's key among the children of the open directory at Depth (open directories have
    // different depths, so equal names of different directories seldom meet in the table).
    static uint64_t KeyOf(std::string_view Name, size_t Depth) {
      uint64_t H = std::hash<std::string_view>()(Name) + Depth * 0x9E3779B97F4A7C15u;
      H = (H ^ (H >> 30)) * 0xBF58476D1CE4E5B9u;
      H = (H ^ (H >> 27)) * 0x94D049BB133111EBu;
      return H ^ (H >> 31);
    }

    size_t Size() const { return Names_.size(); }

    // Whether a child added since From (the directory's first) has the key and the name NameOf
    // gives its entry.
    template <class F>
    bool Has(uint64_t Key, std::string_view Name, size_t From, F&& NameOf) const {
      if (Slots_.empty()) return false;
      for (size_t S = Key & Mask_; Slots_[S] != kNone; S = (S + 1) & Mask_) {
        const TNamed& N = Names_[Slots_[S]];
        if (N.Key == Key && Slots_[S] >= From && NameOf(N.Entry) == Name) return true;
      }
      return false;
    }

    void Add(uint64_t Key, uint32_t Entry) {
      if ((Names_.size() + 1) * 2 > Slots_.size()) Grow();
      Names_.push_back(TNamed{Key, Entry});
      Place(Names_.size() - 1);
    }

    // Drops the children added since From, the last first.
    void DropFrom(size_t From) {
      for (size_t Pos = Names_.size(); Pos-- > From;) {
        size_t S = Names_[Pos].Key & Mask_;
        while (Slots_[S] != Pos) S = (S + 1) & Mask_;
        Slots_[S] = kNone;
      }
      Names_.resize(From);
    }

   private:
    struct TNamed {
      uint64_t Key;
      uint32_t Entry;
    };

    void Place(size_t Pos) {
      size_t S = Names_[Pos].Key & Mask_;
      while (Slots_[S] != kNone) S = (S + 1) & Mask_;
      Slots_[S] = static_cast<uint32_t>(Pos);
    }

    // Twice the slots, filled again in the order added so that dropping the last first still
    // leaves every probe sequence whole.
    void Grow() {
      const size_t Count = std::max<size_t>(1024, Slots_.size() * 2);
      Slots_.assign(Count, kNone);
      Mask_ = Count - 1;
      for (size_t Pos = 0; Pos < Names_.size(); ++Pos) Place(Pos);
    }

    std::vector<TNamed> Names_;
    std::vector<uint32_t> Slots_;
    size_t Mask_ = 0;
  };

  void CheckName(std::string_view Name) const;
  uint64_t CheckNameIsNew(std::string_view Name) const;
  void CheckPathLength() const;
  // Adds the entry Name (a directory's with its separator) to the innermost open directory.
  uint32_t AddEntry(std::string_view Name, bool IsDir, int64_t Size, int64_t Data, uint32_t MTime,
                    uint32_t Owner);
  void AddToParent(int64_t Size, int64_t Data);

  TScanResult Result_;
  std::vector<TOpenDir> Open_;
  std::string Path_;
  TChildNames Names_;
  TLinkIndex LinkSeen_;  // the files with several links added so far
};

}  // namespace qm
