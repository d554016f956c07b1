/*
 * Turns a scan result or a comparison into list rows, storing row positions at fill time and
 * building each cell's text when it is asked for. The last fill decides the mode: while Changes_
 * is set, the readers answer from the comparison, otherwise from the entries behind Source_. Rows_
 * holds indexes, not pointers, so KeepSource can move the entries into Kept_ and the rows stay
 * valid. A fill must come before the first row is read.
 */
#include "ListRows.h"

#include <algorithm>
#include <utility>

#include "HardLinks.h"

#include "ListFilter.h"
#include "Platform.h"
#include "SavedScan.h"

namespace qm {

namespace {

constexpr const char* kModifiedFormat = "%Y-%m-%d %H:%M";

}  // namespace

void TListRows::Fill(const TCompactResult& Source, int64_t Limit, bool DuplicatesOnly,
                     const TEntryFilter& Filter) {
  Changes_.reset();
  Rows_ = LargestEntries(Source, Limit, DuplicatesOnly, Filter);
  ExtraRows_.clear();
  Source_ = &Source;
  // A refill may be given Kept_ itself, and dropping it then would empty the entries the new rows
  // index. With another source, the kept entries have no reader left and are released.
  if (Source_ != &Kept_) Kept_ = TCompactResult();
}

void TListRows::Fill(const TScanResult& Result, int64_t Limit, bool DuplicatesOnly,
                     const TEntryFilter& Filter) {
  Fill(Result.Entries, Limit, DuplicatesOnly, Filter);
  // Found once here, so that the rows keep their notes while the list shows a result its owner
  // has let go (KeepSource); a tree without hard links costs nothing.
  if (Result.Links.empty()) return;
  // Rows are appended in rising order, which the binary search in NoteText depends on.
  for (size_t Row = 0; Row < Rows_.size(); ++Row)
    if (IsExtraLink(Result, Rows_[Row])) ExtraRows_.push_back(Row);
}

// With 5 changes, a limit of 3 shows 3 rows, 10 shows 5, and 0 shows 1. Raising the limit to 1
// before the cast also keeps a negative one from becoming a huge size_t.
void TListRows::FillChanges(std::shared_ptr<const TScanComparison> Changes, int64_t Limit) {
  Changes_ = std::move(Changes);
  // As many as the command line lists with the same limit.
  ChangeRows_ =
      std::min(Changes_->Changes.size(), static_cast<size_t>(std::max<int64_t>(Limit, 1)));
}

std::span<const TListColumn> TListRows::Columns() const {
  if (ShowsChanges()) return kChangeListColumns;
  return kListColumns;
}

std::string TListRows::PathAt(size_t Row) const {
  return ShowsChanges() ? ChangeAt(Row).Path : Source_->Path(Rows_[Row]);
}

void TListRows::KeepSource(TCompactResult&& Source) {
  // Moving Kept_ onto itself could lose the entries, and they are already held here.
  if (&Source == &Kept_) return;
  Kept_ = std::move(Source);
  Source_ = &Kept_;
}

const TCompactRec& TListRows::EntryAt(size_t Row) const {
  return (*Source_)[Rows_[Row]];
}

std::string TListRows::SizeText(size_t Row) const {
  if (!ShowsChanges()) return SizeToStr(EntryAt(Row).Size);
  const TEntryChange& C = ChangeAt(Row);
  return SizeToStr(C.IsGone ? C.OldSize : C.NewSize);
}

std::string TListRows::NoteText(size_t Row) const {
  if (ShowsChanges()) return {};
  return std::binary_search(ExtraRows_.begin(), ExtraRows_.end(), Row) ? kExtraLinkText
                                                                       : std::string();
}

std::string TListRows::ModifiedText(size_t Row) const {
  if (ShowsChanges()) return {};
  const uint32_t MTime = EntryAt(Row).MTime;
  return MTime == TCompactResult::kNoMTime ? std::string() : LocalTimeText(MTime, kModifiedFormat);
}

std::string TListRows::CellText(size_t Row, size_t Column) const {
  switch (Columns()[Column].Cell) {
    case TListCell::Path:
      return PathAt(Row);
    case TListCell::Size:
      return SizeText(Row);
    case TListCell::Note:
      return NoteText(Row);
    case TListCell::Change:
      return ShowsChanges() ? SignedSizeText(ChangeAt(Row).Change()) : std::string();
    case TListCell::Kind:
      return ShowsChanges() ? ChangeKindText(ChangeAt(Row)) : std::string();
    case TListCell::Modified:
      return ModifiedText(Row);
  }
  return {};
}

}  // namespace qm
