// The rows of the largest-entries list apart from any toolkit: which entries, in which order,
// and the texts of their columns (kListColumns, front/WindowTable.h). Texts are made only for the
// rows a view asks for, so a million rows fill at once (a virtual list view asks by row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "DoSearchU.h"
#include "ResultEdit.h"
#include "ResultTables.h"
#include "ScanCompare.h"
#include "WindowTable.h"

namespace qm {

class TListRows {
 public:
  // Shows the entries of Source that the list takes (LargestEntries with Limit, DuplicatesOnly
  // and Filter), largest first. Source must stay unchanged until the next Fill or KeepSource.
  void Fill(const TCompactResult& Source, int64_t Limit, bool DuplicatesOnly,
            const TEntryFilter& Filter = {});
  // The same from a whole result, whose table of hard links gives the Note column.
  void Fill(const TScanResult& Result, int64_t Limit, bool DuplicatesOnly,
            const TEntryFilter& Filter = {});
  // Shows the changes of a comparison instead, as the command line lists them: the first Limit
  // (at least one), largest change first, gone entries with the size they took. The rows keep
  // Changes for as long as they show it.
  void FillChanges(std::shared_ptr<const TScanComparison> Changes, int64_t Limit);
  // Takes over the entries the rows point into, so that the owner may replace its own while the
  // list still shows the previous result.
  void KeepSource(TCompactResult&& Source);

  // Whether the rows are a comparison's changes (FillChanges), and the columns they show then:
  // kChangeListColumns, else kListColumns.
  bool ShowsChanges() const { return Changes_ != nullptr; }
  std::span<const TListColumn> Columns() const;

  size_t Count() const { return ShowsChanges() ? ChangeRows_ : Rows_.size(); }
  const TCompactRec& EntryAt(size_t Row) const;
  // The raw bytes of the entry's path, which the Name column shows, built when asked for.
  std::string PathAt(size_t Row) const;
  // The change a row shows, while ShowsChanges.
  const TEntryChange& ChangeAt(size_t Row) const { return Changes_->Changes[Row]; }
  // The Size column: the space the entry takes, as SizeToStr writes it.
  std::string SizeText(size_t Row) const;
  // The Note column: kExtraLinkText for a link counted elsewhere, else empty.
  std::string NoteText(size_t Row) const;
  // The Modified column: local time to the minute, "2026-12-17 13:05"; empty when not known.
  std::string ModifiedText(size_t Row) const;
  // The text of Row in the column Columns()[Column] (UTF-8; a path its raw bytes).
  std::string CellText(size_t Row, size_t Column) const;

 private:
  const TCompactResult* Source_ = nullptr;
  TCompactResult Kept_;
  std::vector<size_t> Rows_;
  std::vector<size_t> ExtraRows_;  // the rows of links counted elsewhere, ascending
  std::shared_ptr<const TScanComparison> Changes_;
  size_t ChangeRows_ = 0;
};

}  // namespace qm
