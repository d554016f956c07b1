/*
 * Turns the counts of a scan result into ready-to-show rows, notes and colours, one table for each
 * kind of grouping. Fill rebuilds all five tables and their notes from one TResultTables,
 * replacing what was there. Each row carries the filter that selects its files; RowOf finds a row
 * again by that filter, while FilterText and BlockMarks apply the filter to a caption and to the
 * blocks of the diagram. Row and block colours both come from CategoryColor or the fixed colours
 * for times, owners and unknown values.
 */
#include "KindPages.h"

#include <algorithm>

namespace qm {

namespace {

// Indexed by the value of TFileCategory, so the order must follow that enum. The bytes run blue,
// green, red: Video's 0x5657E4 has red E4, green 57 and blue 56.
constexpr TColor kCategoryColors[kFileCategoryCount] = {
    0x5657E4,  // Video: red
    0x1885F5,  // Audio: orange
    0x3BCAEE,  // Images: yellow
    0x4BA254,  // Archives: green
    0xA8784C,  // Documents: blue
    0xA279B2,  // Source code: purple
    0xB2B772,  // Programs and libraries: teal
    0x9D9D9D,  // Other: grey
};

TColor RowColor(TKindTable Table, const TCountRow& Row) {
  switch (Table) {
    case TKindTable::Categories:
      return CategoryColor(Row.Filter.Category);
    case TKindTable::Types:
      return CategoryColor(CategoryOf(Row.Filter.Type));
    case TKindTable::Months:
    case TKindTable::Years:
      // An empty range, From equal to To, stands for files whose modification time is not known.
      return Row.Filter.From == Row.Filter.To ? kNotKnownColor : kTimeColor;
    case TKindTable::Owners:
      return Row.Filter.Owner == TCompactResult::kNoOwner ? kNotKnownColor : kOwnerColor;
  }
  return kNotKnownColor;
}

std::vector<TKindRow> RowsOf(TKindTable Table, const std::vector<TCountRow>& Counts,
                             int64_t Whole) {
  // Bars are scaled to the largest row, shares to Whole: with rows of 50 and 25 and a Whole of
  // 200, the bars are 1 and 0.5 while the shares are taken of 200.
  int64_t Largest = 0;
  for (const TCountRow& C : Counts) Largest = std::max(Largest, C.Size);
  std::vector<TKindRow> Rows;
  Rows.reserve(Counts.size());
  for (const TCountRow& C : Counts) {
    TKindRow& R = Rows.emplace_back();
    R.Label = C.Label;
    R.SizeText = SizeToStr(C.Size);
    R.FilesText = std::to_string(C.Files);
    R.ShareText = ShareText(C.Size, Whole);
    // When every size is 0 there is nothing to scale by, and the bars stay empty instead of
    // dividing by zero.
    R.Bar = Largest > 0 ? static_cast<double>(C.Size) / static_cast<double>(Largest) : 0;
    R.Color = RowColor(Table, C);
    R.Filter = C.Filter;
  }
  return Rows;
}

std::string FilesText(int64_t Files) {
  return std::to_string(Files) + (Files == 1 ? " file" : " files");
}

}  // namespace

TColor CategoryColor(TFileCategory Category) {
  return kCategoryColors[static_cast<size_t>(Category)];
}

void TKindPages::Fill(const TResultTables& T) {
  // The tables are filled before the test for no files, so that a result without files also
  // replaces the rows of an earlier one.
  Rows_[static_cast<size_t>(TKindTable::Categories)] =
      RowsOf(TKindTable::Categories, T.Categories, T.UsedSize);
  Rows_[static_cast<size_t>(TKindTable::Types)] = RowsOf(TKindTable::Types, T.Types, T.UsedSize);
  Rows_[static_cast<size_t>(TKindTable::Months)] = RowsOf(TKindTable::Months, T.Months, T.UsedSize);
  Rows_[static_cast<size_t>(TKindTable::Years)] = RowsOf(TKindTable::Years, T.Years, T.UsedSize);
  Rows_[static_cast<size_t>(TKindTable::Owners)] = RowsOf(TKindTable::Owners, T.Owners, T.UsedSize);
  const std::string Choose = "; choose a row to show only its files on the List page.";
  if (T.Files == 0) {
    TypesNote_ = AgesNote_ = "No files to count.";
    OwnersNote_ = "Owners";
    return;
  }
  TypesNote_ = FilesText(T.Files) + " in " + std::to_string(T.Types.size()) +
               (T.Types.size() == 1 ? " type" : " types") + Choose;
  // A note on missing times takes the place of the usual sentence, which is built only when
  // AgesMissingText returns nothing; the owners' note works the same way.
  AgesNote_ = AgesMissingText(T);
  if (AgesNote_.empty())
    AgesNote_ = FilesText(T.Files) + " by when they were last modified" + Choose;
  OwnersNote_ = OwnersMissingText(T);
  if (OwnersNote_.empty()) OwnersNote_ = "Owners";
}

// Compares whole filters, not labels or positions, so a chosen row can be found after Fill has
// rebuilt the table; nullopt means that no row has this filter now.
std::optional<size_t> TKindPages::RowOf(TKindTable Table, const TEntryFilter& Filter) const {
  const std::vector<TKindRow>& R = Rows(Table);
  for (size_t K = 0; K < R.size(); ++K)
    if (R[K].Filter == Filter) return K;
  return std::nullopt;
}

std::string KindCellText(const TKindRow& Row, TKindCell Cell) {
  switch (Cell) {
    case TKindCell::Label:
      return Row.Label;
    case TKindCell::Size:
      return Row.SizeText;
    case TKindCell::Files:
      return Row.FilesText;
    case TKindCell::Share:
      return Row.ShareText;
    case TKindCell::Bar:
      // The bar is drawn from the fraction in Row.Bar, so its cell has no text.
      break;
  }
  return {};
}

std::string FilterText(const TEntryFilter& Filter, const std::string& Label) {
  switch (Filter.By) {
    case TEntryFilter::TBy::All:
      return {};
    case TEntryFilter::TBy::Category:
      return "Only files of the category " + Label;
    case TEntryFilter::TBy::Type:
      // An empty Type means files without an extension, so the sentence does without the label.
      return Filter.Type.empty() ? "Only files without an extension"
                                 : "Only files of type " + Label;
    case TEntryFilter::TBy::Modified:
      return Filter.From == Filter.To ? "Only files whose modification time is not known"
                                      : "Only files modified in " + Label;
    case TEntryFilter::TBy::Owner:
      return Filter.Owner == TCompactResult::kNoOwner ? "Only files whose owner is not known"
                                                      : "Only files owned by " + Label;
  }
  return {};
}

TColor FilterColor(const TEntryFilter& Filter) {
  switch (Filter.By) {
    case TEntryFilter::TBy::Category:
      return CategoryColor(Filter.Category);
    case TEntryFilter::TBy::Type:
      return CategoryColor(CategoryOf(Filter.Type));
    case TEntryFilter::TBy::Modified:
      return kTimeColor;
    case TEntryFilter::TBy::Owner:
      return kOwnerColor;
    case TEntryFilter::TBy::All:
      break;
  }
  return kNotKnownColor;
}

std::vector<std::optional<TColor>> BlockMarks(const std::vector<TTreeItem>& Items,
                                              const TCompactResult& Entries,
                                              const TEntryFilter& Filter) {
  // One mark per item at the same index; an unset mark means the block does not match. With the
  // filter that takes everything no block is marked, as there is nothing to set apart.
  std::vector<std::optional<TColor>> Marks(Items.size());
  if (Filter.IsAll()) return Marks;
  const TColor Color = FilterColor(Filter);
  // The index is checked against Entries before Matches uses it, so an item whose Entry lies
  // outside the result stays unmarked.
  for (size_t K = 0; K < Items.size(); ++K)
    if (Items[K].Entry < Entries.size() && Filter.Matches(Entries, Items[K].Entry))
      Marks[K] = Color;
  return Marks;
}

}  // namespace qm
