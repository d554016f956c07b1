// The Types and Ages pages apart from any toolkit: the rows of their tables (texts, bars and
// colours) from a result's counts (engine/ResultTables.h), the notes above them, and what the
// list and the diagram show while a row is chosen. Both windows show these and nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ResultTables.h"
#include "TreeModel.h"
#include "WindowTable.h"

namespace qm {

// The colour of each category's rows and blocks; the ages' and owners' bars, and the blocks a
// time or owner marks, take kTimeColor and kOwnerColor, the rows not known kNotKnownColor.
TColor CategoryColor(TFileCategory Category);
inline constexpr TColor kTimeColor = 0xA8784C;      // blue
inline constexpr TColor kOwnerColor = 0xB2B772;     // teal
inline constexpr TColor kNotKnownColor = 0x9D9D9D;  // grey

// One row of a table: what each column shows (kKindColumns), the bar's length against the
// largest row of its table (0 to 1) and colour, and the files it counts.
struct TKindRow {
  std::string Label;
  std::string SizeText;
  std::string FilesText;
  std::string ShareText;
  double Bar = 0;
  TColor Color = 0;
  TEntryFilter Filter;
};

class TKindPages {
 public:
  void Fill(const TResultTables& Tables);
  const std::vector<TKindRow>& Rows(TKindTable Table) const {
    return Rows_[static_cast<size_t>(Table)];
  }
  // The row of Table that counts the files of Filter, if there is one.
  std::optional<size_t> RowOf(TKindTable Table, const TEntryFilter& Filter) const;
  // The notes at the top of the pages: how many files and what a choice does, or why a table
  // has nothing to show.
  const std::string& TypesNote() const { return TypesNote_; }
  const std::string& AgesNote() const { return AgesNote_; }
  const std::string& OwnersNote() const { return OwnersNote_; }

 private:
  std::array<std::vector<TKindRow>, kKindTableCount> Rows_;
  std::string TypesNote_, AgesNote_, OwnersNote_;
};

// The text of a cell (kKindColumns): the bar's column has none.
std::string KindCellText(const TKindRow& Row, TKindCell Cell);

// The List page's line while a row is chosen ("Only files of type .jpg"), empty for none.
std::string FilterText(const TEntryFilter& Filter, const std::string& Label);
// The colour of the diagram's blocks that Filter marks.
TColor FilterColor(const TEntryFilter& Filter);
// For each of the diagram's items, the colour it is marked with: the files that Filter counts;
// nothing for the others, and for every item while Filter is All.
std::vector<std::optional<TColor>> BlockMarks(const std::vector<TTreeItem>& Items,
                                              const TCompactResult& Entries,
                                              const TEntryFilter& Filter);

}  // namespace qm
