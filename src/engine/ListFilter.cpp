#include "ListFilter.h"

#include "Platform.h"
#include "ScanPath.h"

namespace qm {

std::string_view EntryFileName(std::string_view Path) {
  return EndsWithPathDelim(Path) ? std::string_view() : EntryName(Path);
}

namespace {

bool SameEntry(const TAllfilesRec& A, const TAllfilesRec& B) {
  return A.DataSize == B.DataSize && A.Size == B.Size &&
         EntryFileName(A.Path) == EntryFileName(B.Path);
}

}  // namespace

bool IsPossibleDuplicate(const TAllfilesArr& Files, size_t I) {
  return (I + 1 < Files.size() && SameEntry(Files[I + 1], Files[I])) ||
         (I > 0 && SameEntry(Files[I - 1], Files[I]));
}

std::vector<size_t> LargestEntries(const TAllfilesArr& Files, int64_t Limit, bool DuplicatesOnly) {
  std::vector<size_t> Shown;
  for (size_t I = Files.size(); I-- > 0;) {
    if (DuplicatesOnly && !IsPossibleDuplicate(Files, I)) continue;
    Shown.push_back(I);
    if (--Limit <= 0) break;
  }
  return Shown;
}

}  // namespace qm
