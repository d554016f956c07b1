// The space an entry is estimated to take on its volume: the one home of the rule, used by the
// probe (the per-entry overhead) and by the walk (each directory and file).
#pragma once

#include <cstdint>
#include <string>

#include "DoSearchU.h"
#include "WrapMath.h"

// What each entry costs beyond its rounded length: a cluster, or on NTFS the 1 KiB file record
// that holds small files and every directory.
int32_t EntryOverheadFor(const std::string& FileSystem, int32_t ClusterSize);

// The rule for one scan, taken from its volume's facts. Inline: the walk calls it per entry.
class TEntryEstimate {
 public:
  explicit TEntryEstimate(const TFsInfoRec& Info)
      : Cluster_(Info.ClusterSize), Overhead_(Info.EntryOverhead), Ntfs_(IsNtfs(Info.FileSystem)) {}

  // A directory's own space, before what it holds.
  int64_t Directory() const { return Overhead_; }

  // A file of Length bytes: rounded up to whole clusters, plus the file record on NTFS. The
  // sums wrap, so that an overflow shows as a negative size the caller checks for.
  int64_t File(int64_t Length) const {
    int64_t Size = Length;
    const int64_t Rem = Length % Cluster_;
    if (Rem != 0) Size = qm::WrapAdd(Length, Cluster_ - Rem);
    if (Ntfs_) Size = qm::WrapAdd(Size, Overhead_);
    return Size;
  }

 private:
  int64_t Cluster_;
  int64_t Overhead_;
  bool Ntfs_;
};
