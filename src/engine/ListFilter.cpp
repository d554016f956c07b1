/*
 * Picks the rows of the largest-entries list by walking a size-ordered result from its end and
 * returning indexes, so no entry is copied. The array form and the compact form share the same
 * templates; only the way a file name is fetched differs, through the FileNameAt overloads.
 */
#include "ListFilter.h"

#include "Platform.h"
#include "ScanPath.h"

namespace qm {

std::string_view EntryFileName(std::string_view Path) {
  return EndsWithPathDelim(Path) ? std::string_view() : EntryName(Path);
}

namespace {

// The two forms of a result seen alike: an entry's sizes and its file name (empty for a
// directory).
std::string_view FileNameAt(const TAllfilesArr& Files, size_t I) {
  return EntryFileName(Files[I].Path);
}
std::string_view FileNameAt(const TCompactResult& Files, size_t I) {
  return EntryFileName(Files.Name(I));  // a name may span components in an array's form
}

// Sizes are compared first, so names are looked up only when both sizes agree. Directories yield
// empty names, so two of them with equal sizes count as the same.
template <class TFiles>
bool SameEntry(const TFiles& Files, size_t A, size_t B) {
  return Files[A].DataSize == Files[B].DataSize && Files[A].Size == Files[B].Size &&
         FileNameAt(Files, A) == FileNameAt(Files, B);
}

template <class TFiles>
bool IsDuplicateIn(const TFiles& Files, size_t I) {
  return (I + 1 < Files.size() && SameEntry(Files, I + 1, I)) ||
         (I > 0 && SameEntry(Files, I - 1, I));
}

// With sizes 10, 20, 30 and a Limit of 2 this gives indexes 2 and 1.
template <class TFiles, class TKeep>
std::vector<size_t> LargestIn(const TFiles& Files, int64_t Limit, bool DuplicatesOnly,
                              const TKeep& Keep) {
  std::vector<size_t> Shown;
  for (size_t I = Files.size(); I-- > 0;) {
    // The neighbours are those in the whole result, so a file stays a duplicate even when Keep
    // drops its twin.
    if (DuplicatesOnly && !IsDuplicateIn(Files, I)) continue;
    if (!Keep(I)) continue;
    Shown.push_back(I);
    if (--Limit <= 0) break;
  }
  return Shown;
}

}  // namespace

bool IsPossibleDuplicate(const TAllfilesArr& Files, size_t I) {
  return IsDuplicateIn(Files, I);
}

bool IsPossibleDuplicate(const TCompactResult& Files, size_t I) {
  return IsDuplicateIn(Files, I);
}

std::vector<size_t> LargestEntries(const TAllfilesArr& Files, int64_t Limit, bool DuplicatesOnly) {
  return LargestIn(Files, Limit, DuplicatesOnly, [](size_t) { return true; });
}

std::vector<size_t> LargestEntries(const TCompactResult& Files, int64_t Limit, bool DuplicatesOnly,
                                   const TEntryFilter& Filter) {
  if (Filter.IsAll()) return LargestIn(Files, Limit, DuplicatesOnly, [](size_t) { return true; });
  return LargestIn(Files, Limit, DuplicatesOnly,
                   [&](size_t I) { return Filter.Matches(Files, I); });
}

}  // namespace qm
