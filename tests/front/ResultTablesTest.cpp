// The counts of a result by type, time and owner, against a case whose rows are known by hand,
// and every row's filter against the row itself: the files a row counts are the files it
// chooses for the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KindCases.h"
#include "ListFilter.h"
#include "ResultTables.h"

namespace {

using qm::TCountRow;
using qm::TKindTable;

const std::vector<TCountRow>& RowsOf(const qm::TResultTables& T, TKindTable Table) {
  switch (Table) {
    case TKindTable::Categories:
      return T.Categories;
    case TKindTable::Types:
      return T.Types;
    case TKindTable::Months:
      return T.Months;
    case TKindTable::Years:
      return T.Years;
    case TKindTable::Owners:
      break;
  }
  return T.Owners;
}

std::vector<qm::test::TKindCaseRow> Texts(const std::vector<TCountRow>& Rows, int64_t Whole) {
  std::vector<qm::test::TKindCaseRow> Out;
  for (const TCountRow& R : Rows)
    Out.push_back(
        {R.Label, SizeToStr(R.Size), std::to_string(R.Files), qm::ShareText(R.Size, Whole)});
  return Out;
}

class ResultTablesTest : public testing::Test {
 protected:
  void SetUp() override { qm::test::UseUtc(); }
};

TEST(FileType, IsTheLastExtensionInLowerCaseWithinLimits) {
  const struct {
    const char* Name;
    const char* Type;
  } kCases[] = {
      {"photo.JPG", ".jpg"},
      {"archive.tar.gz", ".gz"},
      {"README", ""},
      {".bashrc", ""},  // a hidden file's name, not a type
      {"trailing.", ""},
      {"libz.so.1.2.13", ".so"},
      {"libz.so.1", ".so"},
      {"libz.so", ".so"},
      {"odd.so.1a", ".1a"},  // not a version
      {"odd.so.1.", ""},
      {"odd.so.1..2", ".2"},
      {".so.1", ".1"},
      {"Screenshot at 10.22.33 PM", ""},  // a sentence
      {"x.abcdefghijklmnop", ".abcdefghijklmnop"},
      {"x.abcdefghijklmnopq", ""},                              // longer than 16 bytes
      {"caf\xc3\xa9.\xc3\x89T\xc3\x89", ".\xc3\x89t\xc3\x89"},  // bytes beyond ASCII kept
  };
  for (const auto& C : kCases) EXPECT_EQ(qm::FileTypeOf(C.Name), C.Type) << C.Name;
  EXPECT_EQ(qm::CategoryOf(".mkv"), qm::TFileCategory::Video);
  EXPECT_EQ(qm::CategoryOf(".so"), qm::TFileCategory::Programs);
  EXPECT_EQ(qm::CategoryOf(".cpp"), qm::TFileCategory::SourceCode);
  EXPECT_EQ(qm::CategoryOf(""), qm::TFileCategory::Other);
  EXPECT_EQ(qm::CategoryOf(".MKV"), qm::TFileCategory::Other) << "types are already lower case";
}

TEST_F(ResultTablesTest, CountsTheCaseAsItsRowsSay) {
  const qm::TScanResult R = qm::test::KindCaseResult();
  const qm::TResultTables T = qm::CountResultTables(R.Entries, qm::test::kKindCaseNow);
  EXPECT_EQ(T.UsedSize, 86016);
  EXPECT_EQ(T.Files, 6);
  EXPECT_EQ(T.FilesWithTime, 5);
  EXPECT_EQ(T.FilesWithOwner, 5);
  for (const qm::TKindTableRow& Table : qm::kKindTables) {
    SCOPED_TRACE(Table.Control);
    EXPECT_EQ(Texts(RowsOf(T, Table.Table), T.UsedSize), qm::test::KindCaseRows(Table.Table));
  }
  EXPECT_EQ(qm::AgesMissingText(T), "");
  EXPECT_EQ(qm::OwnersMissingText(T), "");
}

// What a row counts is what its filter chooses: the same files, the same sizes, for every row
// of every table; and no directory is ever chosen.
TEST_F(ResultTablesTest, EachRowsFilterChoosesTheFilesItCounts) {
  const qm::TScanResult R = qm::test::KindCaseResult();
  const qm::TResultTables T = qm::CountResultTables(R.Entries, qm::test::kKindCaseNow);
  for (const qm::TKindTableRow& Table : qm::kKindTables) {
    for (const TCountRow& Row : RowsOf(T, Table.Table)) {
      SCOPED_TRACE(std::string(Table.Control) + " " + Row.Label);
      int64_t Size = 0, Files = 0;
      for (size_t I = 0; I < R.Entries.size(); ++I) {
        if (!Row.Filter.Matches(R.Entries, I)) continue;
        EXPECT_FALSE(R.Entries.IsDir(I));
        Size += R.Entries[I].Size;
        ++Files;
      }
      EXPECT_EQ(Size, Row.Size);
      EXPECT_EQ(Files, Row.Files);
    }
  }
}

TEST_F(ResultTablesTest, AResultWithoutTimesOrOwnersSaysSoAndCountsThemNotKnown) {
  TAllfilesArr Files;
  Files.push_back({qm::test::NativePath("/t/a.txt"), 4096, 10});
  Files.push_back({qm::test::NativePath("/t/b"), 8192, 5000});
  Files.push_back({qm::test::NativePath("/t/"), 16384, 5010});
  const qm::TCompactResult C = qm::TCompactResult::FromArray(Files);
  const qm::TResultTables T = qm::CountResultTables(C, qm::test::kKindCaseNow);
  ASSERT_EQ(T.Years.size(), 1u);
  EXPECT_EQ(T.Years[0].Label, qm::kNotKnownText);
  EXPECT_EQ(T.Years[0].Files, 2);
  ASSERT_EQ(T.Owners.size(), 1u);
  EXPECT_EQ(T.Owners[0].Label, qm::kNotKnownText);
  EXPECT_EQ(T.Months.size(), 12u);
  for (const TCountRow& M : T.Months) EXPECT_EQ(M.Files, 0);
  EXPECT_NE(qm::AgesMissingText(T), "");
  EXPECT_NE(qm::OwnersMissingText(T), "");
  const std::vector<std::string> Ages = qm::AgesTableLines(T);
  EXPECT_EQ(Ages.back(), qm::AgesMissingText(T));

  // Nothing to count: no notes either.
  const qm::TResultTables None = qm::CountResultTables(qm::TCompactResult(), 0);
  EXPECT_EQ(qm::AgesMissingText(None), "");
  EXPECT_TRUE(None.Types.empty());
}

TEST_F(ResultTablesTest, CommandLineLinesAreSizeFilesShareAndLabelUnderAHeading) {
  const qm::TScanResult R = qm::test::KindCaseResult();
  const qm::TResultTables T = qm::CountResultTables(R.Entries, qm::test::kKindCaseNow);
  const std::vector<std::string> Lines = qm::TypesTableLines(T);
  ASSERT_EQ(Lines.size(), 1 + 8 + 1 + 1 + 5u);
  EXPECT_EQ(Lines[0], "Size\tFiles\tShare\tCategory");
  EXPECT_EQ(Lines[9], "");
  EXPECT_EQ(Lines[10], "Size\tFiles\tShare\tType");
  const qm::test::TKindCaseRow First = qm::test::KindCaseRows(TKindTable::Types)[0];
  EXPECT_EQ(Lines[11], First[1] + '\t' + First[2] + '\t' + First[3] + '\t' + First[0]);
  EXPECT_EQ(qm::TypesTableLines(T, true)[11], "49152\t2\t" + First[3] + "\t.mp4") << "in bytes";
  EXPECT_EQ(qm::OwnersTableLines(T)[0], "Size\tFiles\tShare\tOwner");
  const std::vector<std::string> Ages = qm::AgesTableLines(T);
  EXPECT_EQ(Ages[0], "Size\tFiles\tShare\tMonth");
  EXPECT_EQ(Ages[14], "Size\tFiles\tShare\tYear");
}

// The list with a row chosen: of the largest entries, only the row's files, largest first; with
// "possible duplicates" too, only the duplicates among them.
TEST_F(ResultTablesTest, AFilterNarrowsTheListAndCombinesWithDuplicates) {
  const qm::TScanResult R = qm::test::KindCaseResult();
  const qm::TResultTables T = qm::CountResultTables(R.Entries, qm::test::kKindCaseNow);
  const auto Names = [&R](const std::vector<size_t>& Rows) {
    std::vector<std::string> Out;
    for (size_t I : Rows) Out.push_back(std::string(R.Entries.Name(I)));
    return Out;
  };
  const qm::TEntryFilter Mp4 = T.Types[0].Filter;
  EXPECT_EQ(Names(qm::LargestEntries(R.Entries, 100, false, Mp4)),
            (std::vector<std::string>{"movie.MP4", "clip.mp4"}));
  EXPECT_EQ(Names(qm::LargestEntries(R.Entries, 1, false, Mp4)),
            (std::vector<std::string>{"movie.MP4"}));
  const qm::TEntryFilter Year2026 = T.Years[0].Filter;
  EXPECT_EQ(Names(qm::LargestEntries(R.Entries, 100, false, Year2026)),
            (std::vector<std::string>{"movie.MP4", "libz.so.1.2.13", "song.mp3"}));
  // README and notes.txt have the same size but not the same name: no duplicates among them.
  EXPECT_TRUE(qm::LargestEntries(R.Entries, 100, true, T.Owners.back().Filter).empty());
  EXPECT_EQ(qm::LargestEntries(R.Entries, 100, false, qm::TEntryFilter()).size(), R.Entries.size());

  // Two files of one name and size, one of them of 2019: the duplicates filtered by year.
  TAllfilesArr Files;
  Files.push_back({qm::test::NativePath("/d/x/same.bin"), 4096, 1});
  Files.push_back({qm::test::NativePath("/d/y/same.bin"), 4096, 1});
  Files.push_back({qm::test::NativePath("/d/x/"), 8192, 1});
  Files.push_back({qm::test::NativePath("/d/y/"), 12288, 1});
  Files.push_back({qm::test::NativePath("/d/"), 24576, 2});
  qm::TCompactResult D = qm::TCompactResult::FromArray(Files);
  D[0].MTime = 1559347200;  // 2019
  D[1].MTime = 1796083200;  // 2026
  const qm::TResultTables DT = qm::CountResultTables(D, qm::test::kKindCaseNow);
  EXPECT_EQ(qm::LargestEntries(D, 100, true, qm::TEntryFilter()).size(), 2u);
  const std::vector<size_t> Only2019 = qm::LargestEntries(D, 100, true, DT.Years.back().Filter);
  ASSERT_EQ(Only2019.size(), 1u);
  EXPECT_EQ(Only2019[0], 0u);
}

}  // namespace
