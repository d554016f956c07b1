// What changed between two scan results of the same directory (two saved scans, or a saved scan
// and a scan made now): shared by the window and the command-line scanner; standard C++ only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ResultEdit.h"

namespace qm {

struct TEntryChange {
  std::string Path;  // in the newer result's tree; a gone entry's in the older one's
  int64_t OldSize = 0;
  int64_t NewSize = 0;
  bool IsNew = false;   // only in the newer result
  bool IsGone = false;  // only in the older result
  int64_t Change() const { return NewSize - OldSize; }
};

struct TScanComparison {
  // Every entry whose size differs, the scanned directory left out (its change is the total),
  // largest change first (of either sign), ties by path.
  std::vector<TEntryChange> Changes;
  // The scanned directory's size in each result, less what the skipped directories hold.
  int64_t OldTotal = 0;
  int64_t NewTotal = 0;
  // How many directories were skipped in either result (not read, or not entered).
  size_t SkippedCount = 0;
};

// Entries are matched by their paths below each result's scanned directory, so a tree scanned
// again somewhere else still compares. A file that became a directory is one gone entry and one
// new entry. What could not be read is not gone: a directory skipped in either result (see
// TScanResult::Errors) and everything below it are left out of both, of the changes and of the
// sizes of the directories that hold them, the totals included.
TScanComparison CompareScans(const TScanResult& Old, const TScanResult& New);

// A size change as the size text with its sign: "+1.21 G", "-512 K"; no change is "0 bytes".
std::string SignedSizeText(int64_t Change);

// What happened to the entry: "new", "gone" or "changed".
const char* ChangeKindText(const TEntryChange& Change);

// "Total change: +1.21 G (from 3.5 G to 4.71 G)", with ", without the skipped directories"
// inside the brackets when directories were left out; no line end.
std::string TotalChangeText(const TScanComparison& Comparison);

}  // namespace qm
