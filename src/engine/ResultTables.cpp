/*
 * Turns the entries of a finished scan into rows of counts by type, by age and by owner, and turns
 * those rows into tab-separated lines. CountResultTables takes the total from the last entry, then
 * runs three counters, each with its own walk over the entries, which fill separate parts of one
 * TResultTables. Each row carries a TEntryFilter, and Matches derives a file's type and category
 * with the same helpers as the counters, so a change to those rules reaches both. The line
 * functions only read finished tables and need no entries.
 */
#include "ResultTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <unordered_map>
#include <utility>

#include "Platform.h"
#include "ScanPath.h"
#include "WrapMath.h"

namespace qm {

namespace {

// Counts the bytes after the dot; buffers for a type hold one more for the dot itself.
constexpr size_t kMaxTypeBytes = 16;

// Indexed by the numeric value of TFileCategory, so the order here must stay that of the enum:
// CategoryName looks names up by it and CountTypes turns the index back into a category.
constexpr std::array<std::string_view, kFileCategoryCount> kCategoryNames = {
    "Video", "Audio", "Images", "Archives", "Documents", "Source code", "Programs and libraries",
    "Other"};

// The types of each category but Other.
struct TCategoryTypes {
  TFileCategory Category;
  std::vector<std::string_view> Types;
};
// Write types as TypeInto returns them, in lower case with the dot and at most 16 bytes after it,
// or no file will ever match. A type listed under two categories would belong to the first, since
// emplace in CategoryOf keeps the entry it already has.
const TCategoryTypes kCategoryTypes[] = {
    {TFileCategory::Video,
     {".3gp", ".avi", ".flv", ".m2ts", ".m4v", ".mkv", ".mov", ".mp4", ".mpeg", ".mpg", ".mts",
      ".ogv", ".vob", ".webm", ".wmv"}},
    {TFileCategory::Audio,
     {".aac", ".aif", ".aiff", ".ape", ".flac", ".m4a", ".mid", ".midi", ".mp3", ".oga", ".ogg",
      ".opus", ".wav", ".wma"}},
    {TFileCategory::Images,
     {".avif", ".bmp", ".cr2", ".dng",  ".eps", ".gif", ".heic", ".ico",  ".jpeg", ".jpg", ".nef",
      ".png",  ".psd", ".svg", ".svgz", ".tga", ".tif", ".tiff", ".webp", ".xbm",  ".xcf", ".xpm"}},
    {TFileCategory::Archives,
     {".7z",   ".apk", ".bz2", ".cab",  ".deb", ".dmg", ".gz",       ".iso",
      ".jar",  ".lz",  ".lz4", ".lzma", ".rar", ".rpm", ".squashfs", ".tar",
      ".tbz2", ".tgz", ".txz", ".whl",  ".xz",  ".z",   ".zip",      ".zst"}},
    {TFileCategory::Documents, {".chm", ".csv", ".djvu", ".doc", ".docx", ".epub", ".htm", ".html",
                                ".md",  ".odg", ".odp",  ".ods", ".odt",  ".pdf",  ".ppt", ".pptx",
                                ".ps",  ".rst", ".rtf",  ".tex", ".txt",  ".xls",  ".xlsx"}},
    {TFileCategory::SourceCode,
     {".asm",   ".c",   ".cc",  ".cmake", ".cpp", ".cs",  ".css",  ".cxx", ".el",
      ".f",     ".f90", ".go",  ".h",     ".hh",  ".hpp", ".hs",   ".hxx", ".java",
      ".js",    ".jsx", ".kt",  ".lua",   ".m",   ".ml",  ".mli",  ".mm",  ".pas",
      ".php",   ".pl",  ".pm",  ".py",    ".pyi", ".r",   ".rb",   ".rs",  ".s",
      ".scala", ".sh",  ".sql", ".swift", ".ts",  ".tsx", ".vala", ".vb",  ".zig"}},
    {TFileCategory::Programs,
     {".a", ".appimage", ".class", ".dll", ".dylib", ".elf", ".exe", ".ko", ".la", ".lib", ".msi",
      ".o", ".obj", ".pyc", ".pyo", ".so", ".sys", ".wasm"}},
};

// Changes ASCII letters only and ignores the locale, so the bytes of a multi-byte UTF-8 character
// pass through unaltered.
char Lower(char C) {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

// all_of is true for an empty range, so emptiness is ruled out first; otherwise "x.so.1..2" would
// pass as a version.
bool AllDigits(std::string_view S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// FileTypeOf into Buf (kMaxTypeBytes + 1 bytes), without allocating.
std::string_view TypeInto(std::string_view Name, char* Buf) {
  // A shared library's version: "name.so.1", "name.so.1.2.13".
  // A version is one or more groups of digits with a dot between each two.
  if (const size_t So = Name.find(".so."); So != std::string_view::npos && So > 0) {
    std::string_view Version = Name.substr(So + 4);
    bool IsVersion = true;
    // Checks one group per turn. "libz.so.1.2.13" leaves "1.2.13", whose groups "1", "2" and "13"
    // are all digits, so the type is ".so"; "x.so.1a" fails at "1a" and falls through to the
    // last-dot rule, giving ".1a".
    for (;;) {
      const size_t Dot = Version.find('.');
      if (!AllDigits(Version.substr(0, Dot))) IsVersion = false;
      if (!IsVersion || Dot == std::string_view::npos) break;
      Version.remove_prefix(Dot + 1);
    }
    if (IsVersion) return ".so";
  }
  const size_t Dot = Name.rfind('.');
  if (Dot == std::string_view::npos || Dot == 0 || Dot + 1 == Name.size()) return {};
  const std::string_view Ext = Name.substr(Dot);
  // Ext includes the dot, hence the + 1. This check also keeps the copy below within Buf: 16 bytes
  // after the dot fill it exactly, and no terminator is needed because the view carries its
  // length.
  if (Ext.size() > kMaxTypeBytes + 1 || Ext.find(' ') != std::string_view::npos) return {};
  for (size_t K = 0; K < Ext.size(); ++K) Buf[K] = Lower(Ext[K]);
  // The view points into the caller's buffer, so it lasts only until that buffer is reused or goes
  // out of scope.
  return {Buf, Ext.size()};
}

// The file's own name: an entry's name may hold a path's components (an array's form).
std::string_view OwnName(const TCompactResult& Entries, size_t I) {
  return EntryName(Entries.Name(I));
}

// Where each local month begins, from January of one year to January after another.
class TMonthStarts {
 public:
  TMonthStarts(int FirstYear, int LastYear) : FirstYear_(FirstYear) {
    // Adds one January after LastYear as the end of the last month, so At(M + 1) works for the
    // last December too. For 2024 to 2025 that makes 24 + 1 = 25 starts.
    for (int Y = FirstYear; Y <= LastYear + 1; ++Y)
      for (int M = 0; M < 12 && (Y <= LastYear || M == 0); ++M) Starts_.push_back(Start(Y, M));
  }
  // The month (years since FirstYear times 12 plus the month) that holds T; -1 before the first.
  int MonthOf(int64_t T) const {
    // upper_bound finds the first start after T, so the month before it holds T. A time exactly at
    // the start of February finds March (index 2) and gives 1, February.
    const auto It = std::upper_bound(Starts_.begin(), Starts_.end(), T);
    return static_cast<int>(It - Starts_.begin()) - 1;
  }
  int64_t At(int Month) const { return Starts_[static_cast<size_t>(Month)]; }
  int FirstYear() const { return FirstYear_; }
  static int64_t Start(int Year, int Month) {
    std::tm Tm{};
    Tm.tm_year = Year - 1900;
    Tm.tm_mon = Month;
    Tm.tm_mday = 1;
    // A negative value makes mktime work out whether daylight saving time applies on that day, so
    // a summer month does not begin an hour off.
    Tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&Tm));
  }

 private:
  int FirstYear_;
  std::vector<int64_t> Starts_;
};

// The local year and month (0 to 11) of T.
std::pair<int, int> YearMonthOf(int64_t T) {
  const auto Time = static_cast<std::time_t>(T);
  const std::tm* Local = std::localtime(&Time);
  // localtime returns null for a time it cannot convert; such a time is taken as January 1970.
  if (Local == nullptr) return {1970, 0};
  return {Local->tm_year + 1900, Local->tm_mon};
}

// The label settles what size and count leave equal, so rows coming from an unordered map still
// get a fixed order. Owners who share a label too keep their ascending number order, because the
// sort is stable.
void SortBySize(std::vector<TCountRow>& Rows) {
  std::stable_sort(Rows.begin(), Rows.end(), [](const TCountRow& A, const TCountRow& B) {
    if (A.Size != B.Size) return A.Size > B.Size;
    if (A.Files != B.Files) return A.Files > B.Files;
    return A.Label < B.Label;
  });
}

// Sums saturate as a result's do: a row never shows less than one of its files.
void Count(TCountRow& Row, int64_t Size) {
  Row.Size = SatAdd(Row.Size, Size);
  ++Row.Files;
}

// Groups files by type first and then adds the finished type rows into their categories, so
// CategoryOf runs once per type instead of once per file.
void CountTypes(const TCompactResult& Entries, TResultTables& T) {
  std::unordered_map<std::string, TCountRow> Types;
  std::array<TCountRow, kFileCategoryCount> Categories;
  char Buf[kMaxTypeBytes + 1];
  for (size_t I = 0; I < Entries.size(); ++I) {
    if (Entries.IsDir(I)) continue;
    const std::string_view Type = TypeInto(OwnName(Entries, I), Buf);
    // The key is a copy because Type may point into Buf, which the next file overwrites.
    auto [It, New] = Types.try_emplace(std::string(Type));
    if (New) {
      It->second.Label = Type.empty() ? kNoExtensionText : std::string(Type);
      It->second.Filter.By = TEntryFilter::TBy::Type;
      It->second.Filter.Type = std::string(Type);
    }
    Count(It->second, Entries[I].Size);
  }
  for (size_t C = 0; C < kFileCategoryCount; ++C) {
    Categories[C].Label = std::string(kCategoryNames[C]);
    Categories[C].Filter.By = TEntryFilter::TBy::Category;
    Categories[C].Filter.Category = static_cast<TFileCategory>(C);
  }
  for (auto& [Type, Row] : Types) {
    TCountRow& Cat = Categories[static_cast<size_t>(CategoryOf(Type))];
    Cat.Size = SatAdd(Cat.Size, Row.Size);
    Cat.Files += Row.Files;
    // The move comes last, after the category has read the row's numbers.
    T.Types.push_back(std::move(Row));
  }
  T.Categories.assign(Categories.begin(), Categories.end());
  SortBySize(T.Categories);
  SortBySize(T.Types);
}

TCountRow TimeRow(std::string Label, int64_t From, int64_t To) {
  TCountRow Row;
  Row.Label = std::move(Label);
  Row.Filter.By = TEntryFilter::TBy::Modified;
  Row.Filter.From = From;
  Row.Filter.To = To;
  return Row;
}

// Works in two walks: the first finds the oldest and newest known time, which fix the range of
// months, and the second puts each file into its month. The month and year rows both come from
// these same sums.
void CountAges(const TCompactResult& Entries, int64_t Now, TResultTables& T) {
  int64_t Oldest = INT64_MAX, Newest = INT64_MIN;
  for (size_t I = 0; I < Entries.size(); ++I) {
    if (Entries.IsDir(I) || Entries[I].MTime == TCompactResult::kNoMTime) continue;
    Oldest = std::min<int64_t>(Oldest, Entries[I].MTime);
    Newest = std::max<int64_t>(Newest, Entries[I].MTime);
    ++T.FilesWithTime;
  }
  const auto [NowYear, NowMonth] = YearMonthOf(Now);
  // Starting no later than last year leaves room for twelve months back from Now. In March 2026
  // with no older files, FirstYear is 2025 and NowIndex is 12 + 2 = 14, so the rows run from index
  // 14 (2026-03) down to 3 (2025-04).
  const int FirstYear =
      T.FilesWithTime > 0 ? std::min(YearMonthOf(Oldest).first, NowYear - 1) : NowYear - 1;
  // A file dated after Now can push the range past the current year; it then counts in its year,
  // while the month rows still end at Now.
  const int LastYear = T.FilesWithTime > 0 ? std::max(YearMonthOf(Newest).first, NowYear) : NowYear;
  const TMonthStarts Starts(FirstYear, LastYear);
  const int Months = (LastYear - FirstYear + 1) * 12;
  std::vector<TCountRow> ByMonth(static_cast<size_t>(Months));
  // Equal bounds are how the filter says that the time is not known.
  TCountRow Unknown = TimeRow(kNotKnownText, 0, 0);
  for (size_t I = 0; I < Entries.size(); ++I) {
    if (Entries.IsDir(I)) continue;
    if (Entries[I].MTime == TCompactResult::kNoMTime) {
      Count(Unknown, Entries[I].Size);
      continue;
    }
    // MonthOf gives -1 before the first start and Months from the closing January on; the clamp
    // keeps either inside ByMonth.
    const int M = std::clamp(Starts.MonthOf(Entries[I].MTime), 0, Months - 1);
    Count(ByMonth[static_cast<size_t>(M)], Entries[I].Size);
  }
  char Label[16];
  const int NowIndex = (NowYear - FirstYear) * 12 + NowMonth;
  for (int M = NowIndex; M > NowIndex - 12; --M) {
    std::snprintf(Label, sizeof Label, "%04d-%02d", FirstYear + M / 12, M % 12 + 1);
    // The end is the start of the next month and is itself excluded, so a file at midnight on the
    // first belongs to the later month, as in MonthOf.
    TCountRow Row = TimeRow(Label, Starts.At(M), Starts.At(M + 1));
    Row.Size = ByMonth[static_cast<size_t>(M)].Size;
    Row.Files = ByMonth[static_cast<size_t>(M)].Files;
    T.Months.push_back(std::move(Row));
  }
  if (T.FilesWithTime > 0) {
    const int From = YearMonthOf(Oldest).first, To = YearMonthOf(Newest).first;
    for (int Y = To; Y >= From; --Y) {
      const int First = (Y - FirstYear) * 12;
      TCountRow Row = TimeRow(std::to_string(Y), Starts.At(First), Starts.At(First + 12));
      for (int M = First; M < First + 12; ++M) {
        Row.Size = SatAdd(Row.Size, ByMonth[static_cast<size_t>(M)].Size);
        Row.Files += ByMonth[static_cast<size_t>(M)].Files;
      }
      T.Years.push_back(std::move(Row));
    }
  }
  if (Unknown.Files > 0) T.Years.push_back(std::move(Unknown));
}

void CountOwners(const TCompactResult& Entries, bool NameOwners, TResultTables& T) {
  std::map<uint32_t, TCountRow> Owners;
  for (size_t I = 0; I < Entries.size(); ++I) {
    if (Entries.IsDir(I)) continue;
    const uint32_t Owner = Entries[I].Owner;
    if (Owner != TCompactResult::kNoOwner) ++T.FilesWithOwner;
    Count(Owners[Owner], Entries[I].Size);
  }
  // The row of files without a known owner is held back from the sort and appended afterwards, so
  // it stays last however large it is.
  TCountRow Unknown;
  for (auto& [Owner, Row] : Owners) {
    Row.Filter.By = TEntryFilter::TBy::Owner;
    Row.Filter.Owner = Owner;
    if (Owner == TCompactResult::kNoOwner) {
      Row.Label = kNotKnownText;
      Unknown = std::move(Row);
      continue;
    }
    if (NameOwners) Row.Label = OwnerName(Owner);
    // Covers both owners that are not to be named and numbers for which OwnerName gave an empty
    // name.
    if (Row.Label.empty()) Row.Label = std::to_string(Owner);
    T.Owners.push_back(std::move(Row));
  }
  SortBySize(T.Owners);
  if (Unknown.Files > 0) T.Owners.push_back(std::move(Unknown));
}

void AddLines(std::vector<std::string>& Lines, const char* Heading,
              const std::vector<TCountRow>& Rows, int64_t Whole, bool InBytes) {
  if (!Lines.empty()) Lines.emplace_back();
  Lines.push_back(std::string("Size\tFiles\tShare\t") + Heading);
  for (const TCountRow& R : Rows)
    Lines.push_back((InBytes ? std::to_string(R.Size) : SizeToStr(R.Size)) + '\t' +
                    std::to_string(R.Files) + '\t' + ShareText(R.Size, Whole) + '\t' + R.Label);
}

}  // namespace

std::string_view CategoryName(TFileCategory Category) {
  return kCategoryNames[static_cast<size_t>(Category)];
}

// Copies the type out, since the view would otherwise point into the local buffer.
std::string FileTypeOf(std::string_view FileName) {
  char Buf[kMaxTypeBytes + 1];
  return std::string(TypeInto(FileName, Buf));
}

// Expects a type already normalised by FileTypeOf: ".JPG" or "jpg" would give Other, as does the
// empty type. The map is built on the first call, and its keys may be views because they point to
// string literals, which last as long as the program.
TFileCategory CategoryOf(std::string_view Type) {
  static const std::unordered_map<std::string_view, TFileCategory> ByType = [] {
    std::unordered_map<std::string_view, TFileCategory> Map;
    for (const TCategoryTypes& C : kCategoryTypes)
      for (const std::string_view T : C.Types) Map.emplace(T, C.Category);
    return Map;
  }();
  const auto It = ByType.find(Type);
  return It != ByType.end() ? It->second : TFileCategory::Other;
}

bool TEntryFilter::Matches(const TCompactResult& Entries, size_t I) const {
  if (Entries.IsDir(I)) return false;
  switch (By) {
    case TBy::All:
      return true;
    case TBy::Category:
    case TBy::Type: {
      char Buf[kMaxTypeBytes + 1];
      const std::string_view Own = TypeInto(OwnName(Entries, I), Buf);
      return By == TBy::Type ? Own == Type : CategoryOf(Own) == Category;
    }
    case TBy::Modified: {
      const uint32_t T = Entries[I].MTime;
      // Tested before the range, since [From, To) with equal ends would match nothing.
      if (From == To) return T == TCompactResult::kNoMTime;
      // The marker for an unknown time is itself a number, so it is excluded explicitly in case a
      // range covers it.
      return T != TCompactResult::kNoMTime && T >= From && T < To;
    }
    case TBy::Owner:
      // Also finds files without a known owner, because their row stores kNoOwner as its filter
      // value.
      return Entries[I].Owner == Owner;
  }
  return false;
}

TResultTables CountResultTables(const TCompactResult& Entries, int64_t Now, bool NameOwners) {
  TResultTables T;
  // back() below needs at least one entry.
  if (Entries.empty()) return T;
  T.UsedSize = Entries.back().Size;
  for (size_t I = 0; I < Entries.size(); ++I) T.Files += !Entries.IsDir(I);
  CountTypes(Entries, T);
  CountAges(Entries, Now, T);
  CountOwners(Entries, NameOwners, T);
  return T;
}

// Rounds to whole tenths of a percent, then splits them: 1 of 8 gives 125, shown as 12 and 5. The
// product is formed in double because a large size times 1000 could overflow int64_t. A Whole of
// zero or less gives a share of zero.
std::string ShareText(int64_t Part, int64_t Whole) {
  const double Tenths =
      Whole > 0 ? std::round(static_cast<double>(Part) * 1000.0 / static_cast<double>(Whole)) : 0;
  const auto N = static_cast<int64_t>(Tenths);
  return std::to_string(N / 10) + DecimalSeparator() + std::to_string(N % 10) + " %";
}

std::vector<std::string> TypesTableLines(const TResultTables& Tables, bool InBytes) {
  std::vector<std::string> Lines;
  AddLines(Lines, "Category", Tables.Categories, Tables.UsedSize, InBytes);
  AddLines(Lines, "Type", Tables.Types, Tables.UsedSize, InBytes);
  return Lines;
}

// The twelve month rows are present even when no file knows its time, so the closing sentence
// explains why they are all zero.
std::vector<std::string> AgesTableLines(const TResultTables& Tables, bool InBytes) {
  std::vector<std::string> Lines;
  AddLines(Lines, "Month", Tables.Months, Tables.UsedSize, InBytes);
  AddLines(Lines, "Year", Tables.Years, Tables.UsedSize, InBytes);
  if (const std::string Missing = AgesMissingText(Tables); !Missing.empty()) {
    Lines.emplace_back();
    Lines.push_back(Missing);
  }
  return Lines;
}

std::vector<std::string> OwnersTableLines(const TResultTables& Tables, bool InBytes) {
  std::vector<std::string> Lines;
  AddLines(Lines, "Owner", Tables.Owners, Tables.UsedSize, InBytes);
  if (const std::string Missing = OwnersMissingText(Tables); !Missing.empty()) {
    Lines.emplace_back();
    Lines.push_back(Missing);
  }
  return Lines;
}

// A scan without files gets no sentence, as there is no file whose time could be missing; one file
// with a known time is enough to drop it.
std::string AgesMissingText(const TResultTables& Tables) {
  if (Tables.Files == 0 || Tables.FilesWithTime > 0) return {};
  return "No file of this scan has a known modification time: it was made without them.";
}

std::string OwnersMissingText(const TResultTables& Tables) {
  if (Tables.Files == 0 || Tables.FilesWithOwner > 0) return {};
  return "No file of this scan has a known owner: it was made without them, or where files "
         "have no owner numbers.";
}

}  // namespace qm
