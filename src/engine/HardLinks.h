// Hard links in a result: which of a file's links carries its size, and what a removal frees.
// Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "DoSearchU.h"

namespace qm {

struct TScanResult;

// What the list says of a link whose file's size another link carries.
inline constexpr const char* kExtraLinkText = "hard link, counted elsewhere";

// Finds the earlier link of the same file among the records of a table as they are added, by
// device and inode: open addressing over indexes into the table, so that a tree made of hard
// links costs no allocation per file.
class TLinkIndex {
 public:
  // Adds Links[Index]; returns the index of an earlier record of the same file, or -1 (the
  // record is then the file's first).
  int64_t Add(const TLinkArr& Links, size_t Index);

 private:
  void Grow(const TLinkArr& Links);
  std::vector<uint32_t> Slots_;  // an index + 1, 0 for an empty slot
  size_t Used_ = 0;
};

// The record of the entry the walk completed at Pos, or null when it has one link.
const TLinkRec* FindLink(const TLinkArr& Links, uint32_t Pos);

// The records of the entries completed in [Begin, End), as a range of Links.
std::pair<size_t, size_t> LinksIn(const TLinkArr& Links, uint32_t Begin, uint32_t End);

// Whether the entry Index of Result is a later link of a file whose size another link carries.
bool IsExtraLink(const TScanResult& Result, size_t Index);

// Where the entry Path (a directory with everything below it) lies in the walk's completion
// order: [Begin, End). Needs the result's ScanPos; {0, 0} when Path is not an entry.
std::pair<uint32_t, uint32_t> WalkRun(const TScanResult& Result, std::string_view Path);

// Whether the entry Path or anything below it is a file with more than one link: then which
// link carries a file's size, and how many links it has left, depend on the disk after a change.
bool HoldsLinkedFiles(const TScanResult& Result, std::string_view Path);

// Of the size of the entry Path, what stays on disk when it is removed because the data of
// files in it has links outside it; Shared is set when the entry holds such a file at all (an
// extra link itself frees nothing, though its size is already 0).
int64_t SizeKeptByLinks(const TScanResult& Result, std::string_view Path, bool& Shared);

}  // namespace qm
