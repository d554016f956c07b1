#include "ScanHistory.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "Platform.h"
#include "ScanFile.h"
#include "ScanFileCodec.h"
#include "ScanPath.h"

namespace qm {

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kWeek = 7 * kDay;
// One per week from a week old, one per month from 13 weeks (three months) old.
constexpr int64_t kWeeklyFrom = kWeek;
constexpr int64_t kMonthlyFrom = 13 * kWeek;
// The times a name can spell: years 1970 to 9999.
constexpr int64_t kLatestTime = 253402300799;
// Of each of the last two names in a folder's name: enough to recognise it.
constexpr size_t kNamePartBytes = 32;
constexpr std::string_view kJsonEnding = ".json";

struct TEnding {
  std::string_view Text;
  TScanFileCompression Compression;
};
constexpr TEnding kEndings[] = {{".json.zst", TScanFileCompression::Zstd},
                                {".json.gz", TScanFileCompression::Gzip},
                                {".json", TScanFileCompression::None}};

int64_t FloorDiv(int64_t A, int64_t B) {
  return A / B - ((A % B != 0) && ((A < 0) != (B < 0)) ? 1 : 0);
}

// FNV-1a, 64 bits: stable across runs, builds and systems.
uint64_t PathHash(std::string_view Bytes) {
  uint64_t Hash = 0xcbf29ce484222325ULL;
  for (const char C : Bytes) {
    Hash ^= static_cast<unsigned char>(C);
    Hash *= 0x100000001b3ULL;
  }
  return Hash;
}

bool IsSafeByte(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '.' ||
         C == '_' || C == '-';
}

// A name with every unsafe byte made '_', cut to its first bytes, and no leading dot (a hidden
// folder, or "." and "..").
std::string Sanitised(std::string_view Name) {
  std::string Text(Name.substr(0, kNamePartBytes));
  for (char& C : Text)
    if (!IsSafeByte(C)) C = '_';
  if (!Text.empty() && Text.front() == '.') Text.front() = '_';
  return Text;
}

// The scanned directory as the history names it: without its trailing separator, unless it is
// only that (the root).
std::string_view HistoryPath(std::string_view ScannedDir) {
  const std::string_view Path = DropTrailingDelim(ScannedDir);
  return Path.empty() ? ScannedDir : Path;
}

std::chrono::sys_days DayOf(int64_t Time) {
  return std::chrono::sys_days(std::chrono::days(FloorDiv(Time, kDay)));
}

// The calendar week (from Monday; 1 January 1970 was a Thursday) and month of a time, UTC.
int64_t WeekOf(int64_t Time) {
  return FloorDiv(FloorDiv(Time, kDay) + 3, 7);
}
int64_t MonthOf(int64_t Time) {
  const std::chrono::year_month_day Date(DayOf(Time));
  return int64_t{static_cast<int>(Date.year())} * 12 + static_cast<unsigned>(Date.month()) - 1;
}

// Digits at Text's start as a number without leading zeros (but "0"), moving Text past them.
bool TakeNumber(std::string_view& Text, int64_t& Value) {
  size_t Len = 0;
  while (Len < Text.size() && Text[Len] >= '0' && Text[Len] <= '9') ++Len;
  if (Len == 0 || (Len > 1 && Text[0] == '0')) return false;
  const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Len, Value);
  if (Ec != std::errc()) return false;
  Text.remove_prefix(Len);
  return true;
}

// Exactly Count digits.
bool TakeDigits(std::string_view& Text, size_t Count, int& Value) {
  if (Text.size() < Count) return false;
  Value = 0;
  for (size_t I = 0; I < Count; ++I) {
    if (Text[I] < '0' || Text[I] > '9') return false;
    Value = Value * 10 + (Text[I] - '0');
  }
  Text.remove_prefix(Count);
  return true;
}

bool TakeChar(std::string_view& Text, char C) {
  if (Text.empty() || Text.front() != C) return false;
  Text.remove_prefix(1);
  return true;
}

// The time a name spells: YYYYMMDDTHHMMSSZ, a real date and time of day, UTC.
bool TakeTime(std::string_view& Text, int64_t& Time) {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  if (!TakeDigits(Text, 4, Year) || !TakeDigits(Text, 2, Month) || !TakeDigits(Text, 2, Day) ||
      !TakeChar(Text, 'T') || !TakeDigits(Text, 2, Hour) || !TakeDigits(Text, 2, Minute) ||
      !TakeDigits(Text, 2, Second) || !TakeChar(Text, 'Z'))
    return false;
  const std::chrono::year_month_day Date{std::chrono::year(Year),
                                         std::chrono::month(static_cast<unsigned>(Month)),
                                         std::chrono::day(static_cast<unsigned>(Day))};
  if (!Date.ok() || Year < 1970 || Hour > 23 || Minute > 59 || Second > 59) return false;
  const int64_t Days = std::chrono::sys_days(Date).time_since_epoch().count();
  Time = Days * kDay + Hour * 3600 + Minute * 60 + Second;
  return true;
}

// Up to Limit bytes of the regular file Path; nothing when it cannot be read or is longer.
std::optional<std::string> ReadSmallFile(const std::string& Path, size_t Limit) {
  ReadOnlyFile File;
  if (File.Open(Path) != 0) return std::nullopt;
  std::string Text(Limit + 1, '\0');
  size_t Got = 0;
  while (Got < Text.size()) {
    const long long Read = File.Read(Text.data() + Got, Text.size() - Got);
    if (Read < 0) return std::nullopt;
    if (Read == 0) break;
    Got += static_cast<size_t>(Read);
  }
  if (Got > Limit) return std::nullopt;
  Text.resize(Got);
  return Text;
}

std::string PathFileText(std::string_view ScannedDir) {
  return std::string(HistoryPath(ScannedDir)) + '\n';
}

// Why the folder Folder is not ScannedDir's own history: its path file names another directory
// (or cannot be read). Empty when it is its own, or when it has no path file (yet).
std::string ForeignFolderProblem(const std::string& Folder, const std::vector<TFolderItem>& Items,
                                 std::string_view ScannedDir) {
  const auto Item = std::find_if(Items.begin(), Items.end(),
                                 [](const TFolderItem& I) { return I.Name == kHistoryPathFile; });
  if (Item == Items.end()) return {};
  const std::string Expected = PathFileText(ScannedDir);
  const std::optional<std::string> Text = Item->Kind == TFolderItemKind::File
                                              ? ReadSmallFile(Folder + Item->Name, Expected.size())
                                              : std::nullopt;
  if (Text == Expected) return {};
  return Folder + " holds the history of another directory (see its " +
         std::string(kHistoryPathFile) + ")";
}

// Why a listed item is no saved scan of ours that can be read; empty when it is one.
std::string ItemProblem(const TFolderItem& Item, bool NameIsOurs) {
  switch (Item.Kind) {
    case TFolderItemKind::Link:
      return "a link, not a saved scan (never followed)";
    case TFolderItemKind::Folder:
      return "a folder, not a saved scan";
    case TFolderItemKind::Other:
      return "not a regular file";
    case TFolderItemKind::File:
      break;
  }
  if (!NameIsOurs) return "not a saved scan's name";
  if (Item.Size == 0) return "an empty file";
  return {};
}

// What the listing shows: the path file and hidden names (a write in progress, or the system's)
// are not part of the history.
bool IsShown(std::string_view Name) {
  return Name != kHistoryPathFile && !Name.starts_with('.');
}

struct TListed {
  const TFolderItem* Item;
  THistoryName Name;
  bool NameIsOurs;
};

bool Older(const TListed& A, const TListed& B) {
  if (A.NameIsOurs != B.NameIsOurs) return !A.NameIsOurs;
  if (A.Name.Timestamp != B.Name.Timestamp) return A.Name.Timestamp < B.Name.Timestamp;
  if (A.Name.Repeat != B.Name.Repeat) return A.Name.Repeat < B.Name.Repeat;
  return A.Item->Name < B.Item->Name;
}

std::vector<TListed> Ordered(const std::vector<TFolderItem>& Items) {
  std::vector<TListed> Out;
  for (const TFolderItem& Item : Items) {
    if (!IsShown(Item.Name)) continue;
    TListed L{&Item, {}, false};
    L.NameIsOurs = ParseHistoryFileName(Item.Name, L.Name);
    Out.push_back(L);
  }
  std::sort(Out.begin(), Out.end(), Older);
  return Out;
}

// Deletes what KeepInHistory drops among the readable saved scans of the folder; the rest (bad
// names, empty files, links, folders) is never touched. Returns how many went.
int Thin(const FolderHandle& Handle, const std::string& Folder,
         const std::vector<TFolderItem>& Items, int64_t Now) {
  std::vector<const TFolderItem*> Scans;
  std::vector<int64_t> Times;
  for (const TListed& L : Ordered(Items)) {
    if (!ItemProblem(*L.Item, L.NameIsOurs).empty()) continue;
    Scans.push_back(L.Item);
    Times.push_back(L.Name.Timestamp);
  }
  const std::vector<bool> Keep = KeepInHistory(Times, Now);
  int Deleted = 0;
  for (size_t I = 0; I < Scans.size(); ++I) {
    if (Keep[I]) continue;
    if (const int32_t Error = Handle.RemoveFile(Scans[I]->Name); Error != 0) {
      // Anything but a regular file now is left alone; another failure is told.
      if (Error == kNotRegularFileCode) continue;
      throw EQmError(Folder + Scans[I]->Name + ": cannot be deleted: " + SysErrorMessage(Error));
    }
    ++Deleted;
  }
  return Deleted;
}

// The folder's parent (with its separator) and own name, for FolderHandle::Open.
std::pair<std::string, std::string> SplitFolder(const std::string& Folder) {
  const std::string_view Trimmed = DropTrailingDelim(Folder);
  return {std::string(ParentPath(Trimmed)), std::string(EntryName(Trimmed))};
}

// Opens the folder Folder (made first with Create) into Handle and lists it; throws EQmError
// that names the folder and why.
std::vector<TFolderItem> OpenFolder(const std::string& Folder, bool Create, FolderHandle& Handle) {
  const auto [Parent, Name] = SplitFolder(Folder);
  std::vector<TFolderItem> Items;
  int32_t Error = Handle.Open(Parent, Name, Create);
  if (Error != 0)
    throw EQmError(Folder + (Create ? ": cannot be made: " : ": cannot be opened: ") +
                   SysErrorMessage(Error));
  if ((Error = Handle.List(Items)) != 0)
    throw EQmError(Folder + ": cannot be read: " + SysErrorMessage(Error));
  return Items;
}

}  // namespace

std::string HistoryRoot() {
  const std::string State = UserStateDirectory();
  if (State.empty()) throw EQmError("The system names no folder for the history of scans");
  return State + std::string(kAppFolderName) + kPathDelim + "history" + kPathDelim;
}

std::string HistoryFolderName(std::string_view ScannedDir) {
  const std::string_view Path = HistoryPath(ScannedDir);
  std::vector<std::string_view> Parts;
  for (std::string_view Rest = Path; !Rest.empty() && Parts.size() < 2;) {
    const std::string_view Name = EntryName(Rest);
    if (Name == Rest) {
      if (Name.find_first_not_of(kPathDelim) != std::string_view::npos) Parts.push_back(Name);
      break;
    }
    if (!Name.empty()) Parts.push_back(Name);
    Rest = DropTrailingDelim(ParentPath(Rest));
  }
  std::string Text;
  for (auto Part = Parts.rbegin(); Part != Parts.rend(); ++Part)
    Text += (Text.empty() ? "" : "_") + Sanitised(*Part);
  if (Text.empty()) Text = "root";
  char Hash[17] = {};
  std::snprintf(Hash, sizeof Hash, "%016llx", static_cast<unsigned long long>(PathHash(Path)));
  return Text + "-" + Hash;
}

std::string HistoryFolder(const std::string& Root, std::string_view ScannedDir) {
  return ScanRootPath(Root) + HistoryFolderName(ScannedDir) + kPathDelim;
}

std::string HistoryFileName(int64_t Timestamp, int64_t TotalSize, int Repeat,
                            TScanFileCompression Compression) {
  const std::chrono::sys_days Day = DayOf(Timestamp);
  const std::chrono::year_month_day Date(Day);
  const int64_t Seconds = Timestamp - FloorDiv(Timestamp, kDay) * kDay;
  char Time[32] = {};
  std::snprintf(Time, sizeof Time, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(Date.year()),
                static_cast<unsigned>(Date.month()), static_cast<unsigned>(Date.day()),
                static_cast<int>(Seconds / 3600), static_cast<int>(Seconds / 60 % 60),
                static_cast<int>(Seconds % 60));
  std::string Name = std::string(Time) + "-" + std::to_string(TotalSize);
  if (Repeat > 1) Name += "-" + std::to_string(Repeat);
  for (const TEnding& E : kEndings)
    if (E.Compression == Compression) return Name + std::string(E.Text);
  return Name + std::string(kJsonEnding);
}

bool ParseHistoryFileName(std::string_view Name, THistoryName& Out) {
  THistoryName Parsed;
  const TEnding* Ending = std::find_if(std::begin(kEndings), std::end(kEndings),
                                       [Name](const TEnding& E) { return Name.ends_with(E.Text); });
  if (Ending == std::end(kEndings)) return false;
  std::string_view Text = Name.substr(0, Name.size() - Ending->Text.size());
  if (!TakeTime(Text, Parsed.Timestamp) || !TakeChar(Text, '-') ||
      !TakeNumber(Text, Parsed.TotalSize))
    return false;
  if (TakeChar(Text, '-')) {
    int64_t Repeat = 0;
    if (!TakeNumber(Text, Repeat) || Repeat < 2 || Repeat > INT32_MAX) return false;
    Parsed.Repeat = static_cast<int>(Repeat);
  }
  if (!Text.empty()) return false;
  Out = Parsed;
  return true;
}

std::vector<bool> KeepInHistory(const std::vector<int64_t>& Times, int64_t Now) {
  std::vector<bool> Keep(Times.size(), true);
  // The newest of each week's or month's scans (the last given among equal times).
  std::map<std::pair<int, int64_t>, size_t> Newest;
  for (size_t I = 0; I < Times.size(); ++I) {
    if (Times[I] > Now || Now - Times[I] < kWeeklyFrom) continue;
    const bool Monthly = Now - Times[I] >= kMonthlyFrom;
    const std::pair<int, int64_t> Period{Monthly ? 1 : 0,
                                         Monthly ? MonthOf(Times[I]) : WeekOf(Times[I])};
    const auto [Place, New] = Newest.emplace(Period, I);
    if (New) continue;
    const size_t Other = Place->second;
    const bool ThisIsNewer = Times[I] >= Times[Other];
    Keep[ThisIsNewer ? Other : I] = false;
    if (ThisIsNewer) Place->second = I;
  }
  return Keep;
}

int ThinHistoryFolder(const std::string& Folder, int64_t Now) {
  FolderHandle Handle;
  const std::vector<TFolderItem> Items = OpenFolder(Folder, false, Handle);
  return Thin(Handle, Folder, Items, Now);
}

std::string SaveToHistory(const std::string& Root, const TScanResult& Result, int64_t Timestamp,
                          std::string_view ProgName, std::string_view ProgVer) {
  if (Result.Entries.empty()) throw EQmError("An empty scan is not kept in the history");
  if (Timestamp < 0 || Timestamp > kLatestTime)
    throw EQmError("The time of the scan is out of the history's range");
  const std::string ScannedDir = Result.Entries.RootPath();
  const std::string Folder = HistoryFolder(Root, ScannedDir);
  FolderHandle Handle;
  std::vector<TFolderItem> Items = OpenFolder(Folder, true, Handle);
  if (const std::string Problem = ForeignFolderProblem(Folder, Items, ScannedDir); !Problem.empty())
    throw EQmError(Problem);
  if (std::none_of(Items.begin(), Items.end(),
                   [](const TFolderItem& I) { return I.Name == kHistoryPathFile; })) {
    const std::string PathFile = Folder + std::string(kHistoryPathFile);
    try {
      ReplaceFileWith(PathFile, [&](std::ostream& Out) { Out << PathFileText(ScannedDir); });
    } catch (const FileReplaceError& E) {
      throw EScanFileError(PathFile + ": cannot be written: " + E.what());
    }
  }

  const TScanFileCompression Compression = CompressionBuiltIn(TScanFileCompression::Zstd)
                                               ? TScanFileCompression::Zstd
                                               : TScanFileCompression::Gzip;
  const int64_t TotalSize = Result.Entries.back().Size;
  const auto Taken = [&Items](const std::string& FileName) {
    return std::any_of(Items.begin(), Items.end(),
                       [&FileName](const TFolderItem& I) { return I.Name == FileName; });
  };
  std::string FileName;
  for (int Repeat = 1; FileName.empty() || Taken(FileName); ++Repeat)
    FileName = HistoryFileName(Timestamp, TotalSize, Repeat, Compression);
  const std::string Path = Folder + FileName;
  WriteScanFile(Path, Result, ProgName, ProgVer, Timestamp);
  // Counted with the rest as the readable scan it is (its size is not asked for again).
  Items.push_back(TFolderItem{FileName, TFolderItemKind::File, 1});
  Thin(Handle, Folder, Items, Timestamp);
  return Path;
}

std::vector<THistoryScan> ListHistory(const std::string& Root, std::string_view ScannedDir) {
  const std::string Folder = HistoryFolder(Root, ScannedDir);
  if (!DirectoryExists(Folder)) return {};
  const auto [Parent, Name] = SplitFolder(Folder);
  FolderHandle Handle;
  std::vector<TFolderItem> Items;
  int32_t Error = Handle.Open(Parent, Name, false);
  std::string Problem = Error != 0 ? "cannot be opened: " + SysErrorMessage(Error) : std::string();
  if (Error == 0 && (Error = Handle.List(Items)) != 0)
    Problem = "cannot be read: " + SysErrorMessage(Error);
  if (Problem.empty()) Problem = ForeignFolderProblem(Folder, Items, ScannedDir);
  if (!Problem.empty()) return {THistoryScan{Folder, 0, 0, Problem}};

  std::vector<THistoryScan> Scans;
  for (const TListed& L : Ordered(Items)) {
    THistoryScan Scan{Folder + L.Item->Name, 0, 0, ItemProblem(*L.Item, L.NameIsOurs)};
    if (L.NameIsOurs) {
      Scan.Timestamp = L.Name.Timestamp;
      Scan.TotalSize = L.Name.TotalSize;
    }
    Scans.push_back(std::move(Scan));
  }
  return Scans;
}

}  // namespace qm
