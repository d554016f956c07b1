// Which entries of a scan result the largest-entries list shows, and in which order; shared by
// the window and the command-line scanner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "CompactResult.h"
#include "DoSearchU.h"
#include "ResultTables.h"

namespace qm {

// The part of Path after its last separator; empty for a directory, whose path ends with one.
std::string_view EntryFileName(std::string_view Path);

// Whether Files[I] has a direct neighbour with the same Size, DataSize and file name.
bool IsPossibleDuplicate(const TAllfilesArr& Files, size_t I);
bool IsPossibleDuplicate(const TCompactResult& Files, size_t I);

// Indexes into Files (ordered ascending by Size), largest first: every entry, or only the
// possible duplicates, until Limit entries are taken. A limit of 0 or less takes one.
std::vector<size_t> LargestEntries(const TAllfilesArr& Files, int64_t Limit, bool DuplicatesOnly);
// With a filter that is not All, only the files it counts (ResultTables.h), in the same order:
// of the possible duplicates, those it counts.
std::vector<size_t> LargestEntries(const TCompactResult& Files, int64_t Limit, bool DuplicatesOnly,
                                   const TEntryFilter& Filter = {});

}  // namespace qm
