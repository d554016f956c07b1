#include "ListRows.h"

#include <utility>

#include "ListFilter.h"
#include "Platform.h"

namespace qm {

void TListRows::Fill(const TAllfilesArr& Source, int64_t Limit, bool DuplicatesOnly) {
  rows_ = LargestEntries(Source, Limit, DuplicatesOnly);
  source_ = &Source;
  if (source_ != &kept_) kept_ = TAllfilesArr();
}

void TListRows::KeepSource(TAllfilesArr&& Source) {
  if (&Source == &kept_) return;
  kept_ = std::move(Source);
  source_ = &kept_;
}

const TAllfilesRec& TListRows::EntryAt(size_t Row) const {
  return (*source_)[rows_[Row]];
}

std::string TListRows::SizeText(size_t Row) const {
  return SizeToStr(EntryAt(Row).Size);
}

}  // namespace qm
