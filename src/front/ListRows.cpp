#include "ListRows.h"

#include <algorithm>
#include <utility>

#include "HardLinks.h"

#include "ListFilter.h"
#include "Platform.h"

namespace qm {

void TListRows::Fill(const TCompactResult& Source, int64_t Limit, bool DuplicatesOnly) {
  Rows_ = LargestEntries(Source, Limit, DuplicatesOnly);
  ExtraRows_.clear();
  Source_ = &Source;
  if (Source_ != &Kept_) Kept_ = TCompactResult();
}

void TListRows::Fill(const TScanResult& Result, int64_t Limit, bool DuplicatesOnly) {
  Fill(Result.Entries, Limit, DuplicatesOnly);
  // Found once here, so that the rows keep their notes while the list shows a result its owner
  // has let go (KeepSource); a tree without hard links costs nothing.
  if (Result.Links.empty()) return;
  for (size_t Row = 0; Row < Rows_.size(); ++Row)
    if (IsExtraLink(Result, Rows_[Row])) ExtraRows_.push_back(Row);
}

void TListRows::KeepSource(TCompactResult&& Source) {
  if (&Source == &Kept_) return;
  Kept_ = std::move(Source);
  Source_ = &Kept_;
}

const TCompactRec& TListRows::EntryAt(size_t Row) const {
  return (*Source_)[Rows_[Row]];
}

std::string TListRows::SizeText(size_t Row) const {
  return SizeToStr(EntryAt(Row).Size);
}

std::string TListRows::NoteText(size_t Row) const {
  return std::binary_search(ExtraRows_.begin(), ExtraRows_.end(), Row) ? kExtraLinkText
                                                                       : std::string();
}

std::string TListRows::CellText(size_t Row, size_t Column) const {
  switch (kListColumns[Column].Cell) {
    case TListCell::Path:
      return PathAt(Row);
    case TListCell::Size:
      return SizeText(Row);
    case TListCell::Note:
      return NoteText(Row);
  }
  return {};
}

}  // namespace qm
