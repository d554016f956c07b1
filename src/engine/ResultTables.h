// What kind and how old: a result's files counted by type (extension and category), by the time
// they were last modified (year, and month for the last year) and by owner, the tables that the
// window's Types and Ages pages and `quarrymap2-scan --types/--ages/--owners` show. A row names
// the files it counts (TEntryFilter), so that choosing it can filter the list. Only files are
// counted: a directory's own space is in no row, and the shares are of all the space used.
// Standard C++; owner names come from the OS layer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CompactResult.h"

namespace qm {

enum class TFileCategory : uint8_t {
  Video,
  Audio,
  Images,
  Archives,
  Documents,
  SourceCode,
  Programs,
  Other,
};
inline constexpr size_t kFileCategoryCount = 8;

// "Video", "Audio", "Images", "Archives", "Documents", "Source code", "Programs and libraries",
// "Other".
std::string_view CategoryName(TFileCategory Category);

// A file's type as the tables group it: its extension in ASCII lower case with its dot (".jpg"),
// or empty for none. The extension is what follows the name's last dot, unless the dot begins
// the name (".bashrc") or ends it, or what follows is longer than 16 bytes or holds a space (a
// sentence, not a type); a shared library's version ("libz.so.1.2.13") counts as ".so".
std::string FileTypeOf(std::string_view FileName);
// The category of a type as FileTypeOf gives it.
TFileCategory CategoryOf(std::string_view Type);

// The label of files without an extension, and of files whose time or owner is not known.
inline constexpr const char* kNoExtensionText = "(no extension)";
inline constexpr const char* kNotKnownText = "Not known";

// Which files a row counts; files only (a directory never matches).
struct TEntryFilter {
  enum class TBy : uint8_t { All, Category, Type, Modified, Owner };
  TBy By = TBy::All;
  TFileCategory Category = TFileCategory::Other;
  std::string Type;  // as FileTypeOf gives it; empty: no extension
  // Modified in [From, To), seconds since 1970; From == To: the time is not known.
  int64_t From = 0;
  int64_t To = 0;
  uint32_t Owner = TCompactResult::kNoOwner;  // kNoOwner: not known

  bool IsAll() const { return By == TBy::All; }
  bool Matches(const TCompactResult& Entries, size_t I) const;
  bool operator==(const TEntryFilter&) const = default;
};

// One row: a type, a category, a month or year, an owner.
struct TCountRow {
  std::string Label;
  int64_t Size = 0;
  int64_t Files = 0;
  TEntryFilter Filter;
};

struct TResultTables {
  int64_t UsedSize = 0;  // the scanned directory's size, what shares are of
  int64_t Files = 0;
  // Every category, in their order; then the types, largest first (ties: more files, then by
  // name), files without an extension a row of their own.
  std::vector<TCountRow> Categories;
  std::vector<TCountRow> Types;
  // The twelve months up to the month of Now ("2026-12"), newest first, and every year with a
  // file ("2026"), newest first, then the files whose time is not known (a row only when some
  // are); years and months in local time.
  std::vector<TCountRow> Months;
  std::vector<TCountRow> Years;
  // Owners by size as Types; the label is the user's name where this system knows the number,
  // else the number; files whose owner is not known last.
  std::vector<TCountRow> Owners;
  int64_t FilesWithTime = 0;   // how many files know their time
  int64_t FilesWithOwner = 0;  // and their owner
};

// Counts Entries. Now (seconds since 1970) ends the last of the twelve months. With NameOwners
// false, owners are shown by number: another machine's numbers name other users here.
TResultTables CountResultTables(const TCompactResult& Entries, int64_t Now, bool NameOwners = true);

// A share of Whole as the tables show it, "12.3 %" (one decimal, the system's separator).
std::string ShareText(int64_t Part, int64_t Whole);

// The command line's tables, one line each (no line break), tab-separated like its list:
// "SIZE<TAB>FILES<TAB>SHARE<TAB>LABEL" under a heading line; sizes as SizeToStr writes them, or
// with InBytes in bytes.
std::vector<std::string> TypesTableLines(const TResultTables& Tables, bool InBytes = false);
std::vector<std::string> AgesTableLines(const TResultTables& Tables, bool InBytes = false);
std::vector<std::string> OwnersTableLines(const TResultTables& Tables, bool InBytes = false);

// Why a table is empty though the result has files: its files know no time, or no owner (a
// saved scan without them, or a system without owners). Empty when the table has rows.
std::string AgesMissingText(const TResultTables& Tables);
std::string OwnersMissingText(const TResultTables& Tables);

}  // namespace qm
