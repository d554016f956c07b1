// The history's pure rules, the same on every system: the names of its files and folders, and
// which scans the thinning keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Platform.h"
#include "ScanHistory.h"

namespace qm {
namespace {

// Seconds since 1970 in UTC, without regard to the machine's time zone: Utc(1970, 1, 2, 1) is
// 86400 + 3600 = 90000.
int64_t Utc(int Y, unsigned Mo, unsigned D, int H = 0, int Mi = 0, int S = 0) {
  using namespace std::chrono;
  const sys_days Day = year_month_day{year(Y), month(Mo), day(D)};
  // The factor is 64 bits wide because the last day of the year 9999 lies about 253 billion
  // seconds after 1970, beyond 32 bits.
  return Day.time_since_epoch().count() * int64_t{86400} + H * 3600 + Mi * 60 + S;
}

// A string and not a char, so that + joins it with a literal instead of moving a pointer.
const std::string kSep(1, kPathDelim);

TEST(HistoryRulesTest, FileNamesCarryTimeSizeAndRepeatAndReadBack) {
  struct Case {
    int64_t Time;
    int64_t Size;
    // A repeat of 1 is left out of the name; from 2 on it follows the size, as in "-0-2".
    int Repeat;
    TScanFileCompression Compression;
    const char* Name;
  } const Cases[] = {
      {Utc(2026, 12, 18, 5, 42, 9), 123456789, 1, TScanFileCompression::Zstd,
       "20261218T054209Z-123456789.json.zst"},
      {Utc(2026, 12, 18, 5, 42, 9), 0, 2, TScanFileCompression::Gzip,
       "20261218T054209Z-0-2.json.gz"},
      {0, INT64_MAX, 1, TScanFileCompression::None, "19700101T000000Z-9223372036854775807.json"},
      {Utc(9999, 12, 31, 23, 59, 59), 5, 17, TScanFileCompression::Zstd,
       "99991231T235959Z-5-17.json.zst"},
      {Utc(2024, 2, 29, 12), 1, 1, TScanFileCompression::Zstd, "20240229T120000Z-1.json.zst"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(HistoryFileName(C.Time, C.Size, C.Repeat, C.Compression), C.Name);
    THistoryName Parsed;
    // Stops at a name that is not read, since the fields of Parsed would then mean nothing.
    ASSERT_TRUE(ParseHistoryFileName(C.Name, Parsed));
    EXPECT_EQ(Parsed.Timestamp, C.Time);
    EXPECT_EQ(Parsed.TotalSize, C.Size);
    EXPECT_EQ(Parsed.Repeat, C.Repeat);
  }
}

TEST(HistoryRulesTest, NamesNotOursAreNotReadAsScans) {
  // Each scan has one spelling, the one HistoryFileName writes, so "-012" and "-12-1" are refused
  // though their numbers could be read: both would be second names for "-12".
  for (const char* Name : {
           "",
           "notes.txt",
           "20261218T054209Z-12.json.bz2",               // another compression
           "20261218T054209Z-12.JSON",                   // another spelling
           "20261218T054209Z-12",                        // no ending
           "20261218T054209-12.json",                    // no Z
           "2026121T054209Z-12.json",                    // a digit short
           "20261318T054209Z-12.json",                   // month 13
           "20230229T054209Z-12.json",                   // no 29 February that year
           "20261218T246000Z-12.json",                   // hour 24
           "20261218T235960Z-12.json",                   // second 60
           "19691231T235959Z-12.json",                   // before 1970
           "20261218T054209Z-012.json",                  // a leading zero
           "20261218T054209Z--12.json",                  // a sign
           "20261218T054209Z-9223372036854775808.json",  // beyond 64 bits
           "20261218T054209Z-12-1.json",                 // a repeat is 2 or more
           "20261218T054209Z-12-02.json",
           "20261218T054209Z-12-3x.json",
           "20261218T054209Z-.json",
           " 20261218T054209Z-12.json",
           "20261218T054209Z-12.json.zst.tmp",
       }) {
    THistoryName Parsed;
    EXPECT_FALSE(ParseHistoryFileName(Name, Parsed)) << Name;
  }
}

TEST(HistoryRulesTest, FolderNamesAreReadableSafeAndTellPathsApart) {
  const std::string Home = kSep + "home" + kSep + "me" + kSep + "src";
  struct Case {
    std::string Dir;
    // Made of the last two parts of the path, joined by '_' and cut to 32 characters. Each byte
    // outside the allowed set becomes '_', so the two bytes of an accented letter give two, and so
    // does a dot that begins a part: ".." turns into "_.".
    std::string Start;  // the readable part, before the hash
  } const Cases[] = {
      {Home, "me_src-"},
      {Home + kSep, "me_src-"},
      {kSep, "root-"},
      {kSep + "data", "data-"},
      {kSep + "x" + kSep + "a b\xff" + kSep + ".." + kSep, "a_b___.-"},
      {kSep + ".config" + kSep + "caf\xc3\xa9", "_config_caf__-"},
      {kSep + std::string(100, 'n'), std::string(32, 'n') + "-"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Dir);
    const std::string Name = HistoryFolderName(C.Dir);
    EXPECT_EQ(Name.substr(0, C.Start.size()), C.Start);
    // The exact length shows that nothing stands between the readable part and the hash: "me_src-"
    // has 7 characters, so the name has 23.
    EXPECT_EQ(Name.size(), C.Start.size() + 16) << "a 64-bit hash in hex";
    EXPECT_EQ(Name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789._-"),
              std::string::npos);
    EXPECT_EQ(HistoryFolderName(C.Dir), Name) << "the same on every call";
  }
  // The same on every run and build: the hash is of the path's bytes, not the process's.
  if (kPathDelim == '/') {
    // A fixed value, because a changed hash would send the scans of the same path to another
    // folder. It holds only where '/' is the delimiter, as the delimiter is part of the hashed
    // bytes.
    EXPECT_EQ(HistoryFolderName("/home/me/src"), "me_src-d0e5d2f61097abc1");
  }
  // Paths that read alike keep folders of their own.
  EXPECT_NE(HistoryFolderName(kSep + "a" + kSep + "b c"),
            HistoryFolderName(kSep + "a" + kSep + "b_c"));
  EXPECT_NE(HistoryFolderName(kSep + "x" + kSep + "a"), HistoryFolderName(kSep + "y" + kSep + "a"));
  // The history's root may come with or without its final delimiter; the result has exactly one
  // there.
  EXPECT_EQ(HistoryFolder("R" + kSep, Home), "R" + kSep + HistoryFolderName(Home) + kSep);
  EXPECT_EQ(HistoryFolder("R", Home), "R" + kSep + HistoryFolderName(Home) + kSep);
}

// Scans less than 7 days old all stay. From 7 days on, the newest of each week from Monday to
// Sunday stays, and from 13 weeks on the newest of each calendar month. Exactly 7 days or 13 weeks
// already belongs to the older group, so 18 September 05:42:09 is a month's scan and one second
// later is a week's.
TEST(HistoryRulesTest, ThinningKeepsTheLastWeekThenWeeksThenMonths) {
  // A Friday; its week began on Monday 14 December, 13 weeks before it is 18 September.
  const int64_t Now = Utc(2026, 12, 18, 5, 42, 9);
  const int64_t Day = 86400;
  struct Case {
    const char* What;
    // In no particular order; Keep answers by the same index. Age goes by the second, not by the
    // calendar day: 11 December 06:00 is still within the last 7 days, while 05:00 is not and
    // stays as the newest older scan of its week.
    std::vector<int64_t> Times;
    // A week and a month are judged apart: of 2, 10, 17, 20 and 22 September, the first three are
    // past 13 weeks and leave only the 17th, while the 20th, a Sunday, and the 22nd stay for their
    // own weeks.
    std::vector<bool> Keep;
  } const Cases[] = {
      {"nothing", {}, {}},
      {"all of the last week", {Now, Now - 1, Now - 3 * Day, Now - 7 * Day + 1}, {1, 1, 1, 1}},
      {"the future, however many", {Now + 1, Now + 1, Now + 400 * Day}, {1, 1, 1}},
      {"one week old is a week's", {Now - 7 * Day, Now - 7 * Day - 60}, {1, 0}},
      {"the newest of a week, in any order",
       {Utc(2026, 12, 8), Utc(2026, 12, 10, 12), Utc(2026, 12, 9)},
       {0, 1, 0}},
      {"weeks begin on Monday",
       {Utc(2026, 11, 30), Utc(2026, 12, 6, 23, 59, 59), Utc(2026, 12, 7)},
       {0, 1, 1}},
      {"the last week's scans do not count in their calendar week",
       {Utc(2026, 12, 14, 1), Utc(2026, 12, 11, 6), Utc(2026, 12, 11, 5)},
       {1, 1, 1}},
      {"equal times: the last given", {Utc(2026, 12, 1), Utc(2026, 12, 1)}, {0, 1}},
      {"13 weeks old is a month's", {Now - 91 * Day, Now - 91 * Day + 1}, {1, 1}},
      {"the newest of a month",
       {Utc(2026, 8, 1), Utc(2026, 8, 31, 23, 59, 59), Utc(2026, 8, 15)},
       {0, 1, 0}},
      {"months end at midnight",
       {Utc(2026, 8, 31, 23, 59, 59), Utc(2026, 9, 1), Utc(2026, 7, 31, 23, 59, 59)},
       {1, 1, 1}},
      {"a month's scans beside its weeks'",
       {Utc(2026, 9, 2), Utc(2026, 9, 10), Utc(2026, 9, 17), Utc(2026, 9, 20), Utc(2026, 9, 22)},
       {0, 0, 1, 1, 1}},
      {"years apart", {Utc(2020, 1, 5), Utc(2020, 1, 6), Utc(2021, 1, 5)}, {0, 1, 1}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(KeepInHistory(C.Times, Now), C.Keep);
  }
}

}  // namespace
}  // namespace qm
