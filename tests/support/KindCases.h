// A small result whose files have known types, times and owners, and the rows that the Types and
// Ages pages (and `quarrymap2-scan --types/--ages/--owners`) must show for it: one oracle for the
// engine's counts, the front model and both windows. Times are in UTC: UseUtc first.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "CompactResult.h"
#include "Platform.h"
#include "ResultEdit.h"
#include "WindowTable.h"

namespace qm::test {

// Local time is UTC from here on, in this process.
inline void UseUtc() {
  static char Setting[] = "TZ=UTC0";
  putenv(Setting);
  tzset();
}

// 2026-12-18 12:00:00 UTC: the moment the case's ages count back from.
inline constexpr int64_t kKindCaseNow = 1797595200;

// "/k/" holding "media/" (movie.MP4, song.mp3, clip.mp4) and README (time and owner not known),
// notes.txt and libz.so.1.2.13; 4 KiB clusters, directories 4 KiB of their own. Owners: 0 and
// kKindCaseUser, a number no system names.
inline constexpr uint32_t kKindCaseUser = 4000000;
inline TScanResult KindCaseResult() {
  struct TRow {
    const char* Name;
    int64_t Size;
    uint32_t Parent;
    int64_t MTime;  // -1: not known
    uint32_t Owner;
  };
  constexpr uint32_t kNoOwner = TCompactResult::kNoOwner;
  // Ordered as a scan orders them: by size, the scanned directory last.
  const TRow Rows[] = {
      {"README", 4096, 7, -1, kNoOwner},
      {"notes.txt", 4096, 7, 1767222000, kKindCaseUser},  // 2025-12-31 23:00
      {"song.mp3", 8192, 6, 1796083200, kKindCaseUser},   // 2026-12-01
      {"clip.mp4", 8192, 6, 1559347200, kKindCaseUser},   // 2019-06-01
      {"libz.so.1.2.13", 12288, 7, 1768435200, 0},        // 2026-01-15
      {"movie.MP4", 40960, 6, 1793664000, 0},             // 2026-11-03
      {"media/", 61440, 7, 1793664000, 0},
      {"/k/", 86016, TCompactResult::kNoParent, 1793664000, 0},
  };
  TScanResult R;
  R.FsInfo.ClusterSize = 4096;
  R.FsInfo.EntryOverhead = 4096;
  R.FsInfo.FileSystem = "ext4";
  uint32_t Pos = 0;
  for (const TRow& Row : Rows) {
    const std::string_view Name = Row.Name;
    R.Entries.Add(Name, Name.ends_with('/'), Row.Size, Row.Size, Row.Parent, Pos++,
                  TCompactResult::MTimeOf(Row.MTime), Row.Owner);
  }
  R.Entries.SetHasScanPos(true);
  R.FileCount = 8;
  R.DirCount = 2;
  R.TotalSize = 86016;
  return R;
}

// Path with this system's separator, for an array a result is converted from.
inline std::string NativePath(std::string Path) {
  for (char& C : Path)
    if (C == '/') C = kPathDelim;
  return Path;
}

// The label of an owner's row as this system names it.
inline std::string OwnerLabel(uint32_t Owner) {
  const std::string Name = OwnerName(Owner);
  return Name.empty() ? std::to_string(Owner) : Name;
}

// The rows of each table: label, size, files, share.
using TKindCaseRow = std::vector<std::string>;
inline std::vector<TKindCaseRow> KindCaseRows(TKindTable Table) {
  const auto Row = [](std::string Label, int64_t Size, int Files, const char* Share) {
    return TKindCaseRow{
        std::move(Label), SizeToStr(Size), std::to_string(Files),
        std::string(Share).replace(std::string(Share).find('.'), 1, 1, DecimalSeparator())};
  };
  switch (Table) {
    case TKindTable::Categories:
      return {Row("Video", 49152, 2, "57.1 %"), Row("Programs and libraries", 12288, 1, "14.3 %"),
              Row("Audio", 8192, 1, "9.5 %"),   Row("Documents", 4096, 1, "4.8 %"),
              Row("Other", 4096, 1, "4.8 %"),   Row("Archives", 0, 0, "0.0 %"),
              Row("Images", 0, 0, "0.0 %"),     Row("Source code", 0, 0, "0.0 %")};
    case TKindTable::Types:
      return {Row(".mp4", 49152, 2, "57.1 %"), Row(".so", 12288, 1, "14.3 %"),
              Row(".mp3", 8192, 1, "9.5 %"), Row("(no extension)", 4096, 1, "4.8 %"),
              Row(".txt", 4096, 1, "4.8 %")};
    case TKindTable::Months: {
      std::vector<TKindCaseRow> Rows = {Row("2026-12", 8192, 1, "9.5 %"),
                                        Row("2026-11", 40960, 1, "47.6 %")};
      for (int M = 10; M >= 2; --M)
        Rows.push_back(
            Row("2026-" + std::string(M < 10 ? "0" : "") + std::to_string(M), 0, 0, "0.0 %"));
      Rows.push_back(Row("2026-01", 12288, 1, "14.3 %"));
      return Rows;
    }
    case TKindTable::Years:
      return {Row("2026", 61440, 3, "71.4 %"),   Row("2025", 4096, 1, "4.8 %"),
              Row("2024", 0, 0, "0.0 %"),        Row("2023", 0, 0, "0.0 %"),
              Row("2022", 0, 0, "0.0 %"),        Row("2021", 0, 0, "0.0 %"),
              Row("2020", 0, 0, "0.0 %"),        Row("2019", 8192, 1, "9.5 %"),
              Row("Not known", 4096, 1, "4.8 %")};
    case TKindTable::Owners:
      return {Row(OwnerLabel(0), 53248, 2, "61.9 %"),
              Row(OwnerLabel(kKindCaseUser), 20480, 3, "23.8 %"),
              Row("Not known", 4096, 1, "4.8 %")};
  }
  return {};
}

}  // namespace qm::test
