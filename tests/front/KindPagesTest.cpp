// The Types and Ages pages' model: bars against each table's largest row, the colours of the
// categories, the notes, and the marks of the diagram's blocks.
#include <gtest/gtest.h>

#include <set>

#include "KindCases.h"
#include "KindPages.h"

namespace {

using qm::TKindTable;

// Counts one ready-made result into tables, fills the pages from them, and checks the rows' bars
// and colours, the notes and the filters' texts. SetUp sets the time zone first and passes a fixed
// current time, because files are sorted into months and years by their modification times and the
// rows must not depend on the machine or the day. Each test gets a Result and Pages of its own,
// and expects rows at positions which that result's data fix.
class KindPagesTest : public testing::Test {
 protected:
  void SetUp() override {
    qm::test::UseUtc();
    Result = qm::test::KindCaseResult();
    Pages.Fill(qm::CountResultTables(Result.Entries, qm::test::kKindCaseNow));
  }
  qm::TScanResult Result;
  qm::TKindPages Pages;
};

TEST_F(KindPagesTest, BarsMeasureEachRowAgainstItsTablesLargest) {
  for (const qm::TKindTableRow& Table : qm::kKindTables) {
    const std::vector<qm::TKindRow>& Rows = Pages.Rows(Table.Table);
    ASSERT_FALSE(Rows.empty()) << Table.Control;
    // The bounds alone would also pass for a table whose bars were all too short, so the longest
    // bar is kept and has to be full.
    double Largest = 0;
    for (const qm::TKindRow& R : Rows) {
      EXPECT_GE(R.Bar, 0.0);
      EXPECT_LE(R.Bar, 1.0);
      Largest = std::max(Largest, R.Bar);
    }
    EXPECT_DOUBLE_EQ(Largest, 1.0) << Table.Control;
  }
  // .mp4 is the largest type; .so is 12288 of its 49152 bytes.
  EXPECT_DOUBLE_EQ(Pages.Rows(TKindTable::Types)[1].Bar, 0.25);
  // A category without any bytes still has its row, with an empty bar.
  EXPECT_DOUBLE_EQ(Pages.Rows(TKindTable::Categories).back().Bar, 0.0);
}

TEST_F(KindPagesTest, CategoriesHaveColoursOfTheirOwnThatTheirTypesShare) {
  // A set drops duplicates, so its size matches the number of categories only if no two of them
  // have the same colour.
  std::set<TColor> Colors;
  for (size_t C = 0; C < qm::kFileCategoryCount; ++C)
    Colors.insert(qm::CategoryColor(static_cast<qm::TFileCategory>(C)));
  EXPECT_EQ(Colors.size(), qm::kFileCategoryCount);
  for (const qm::TKindRow& R : Pages.Rows(TKindTable::Types))
    EXPECT_EQ(R.Color, qm::CategoryColor(qm::CategoryOf(R.Filter.Type))) << R.Label;
  for (const qm::TKindRow& R : Pages.Rows(TKindTable::Categories))
    EXPECT_EQ(R.Color, qm::CategoryColor(R.Filter.Category)) << R.Label;
  // The last row of the years holds the files whose time is not known, and its colour sets it
  // apart from the dated rows.
  EXPECT_EQ(Pages.Rows(TKindTable::Years).back().Color, qm::kNotKnownColor);
  EXPECT_EQ(Pages.Rows(TKindTable::Years).front().Color, qm::kTimeColor);
}

TEST_F(KindPagesTest, NotesSayHowManyFilesAndWhyATableIsEmpty) {
  EXPECT_EQ(Pages.TypesNote(),
            "6 files in 5 types; choose a row to show only its files on the List page.");
  EXPECT_EQ(Pages.AgesNote(),
            "6 files by when they were last modified; choose a row to show only its files on the "
            "List page.");
  qm::TKindPages Bare;
  TAllfilesArr Files;
  // These entries carry no modification time and no owner, so each note has to name what is
  // missing. The path that ends in a separator is the folder, not a file to count.
  Files.push_back({qm::test::NativePath("/t/a"), 4096, 1});
  Files.push_back({qm::test::NativePath("/t/"), 8192, 1});
  Bare.Fill(qm::CountResultTables(qm::TCompactResult::FromArray(Files), qm::test::kKindCaseNow));
  EXPECT_NE(Bare.AgesNote().find("modification time"), std::string::npos);
  EXPECT_NE(Bare.OwnersNote().find("owner"), std::string::npos);
  qm::TKindPages Empty;
  Empty.Fill(qm::CountResultTables(qm::TCompactResult(), 0));
  EXPECT_EQ(Empty.TypesNote(), "No files to count.");
}

TEST_F(KindPagesTest, FilterTextsNameTheRowChosen) {
  const struct {
    TKindTable Table;
    // Rows are picked by position, counted from 0, so a change to the result's files or to a
    // table's order moves them.
    size_t Row;
    const char* Text;
  } kCases[] = {
      {TKindTable::Categories, 0, "Only files of the category Video"},
      {TKindTable::Types, 0, "Only files of type .mp4"},
      {TKindTable::Types, 3, "Only files without an extension"},
      {TKindTable::Months, 1, "Only files modified in 2026-11"},
      {TKindTable::Years, 8, "Only files whose modification time is not known"},
      {TKindTable::Owners, 2, "Only files whose owner is not known"},
  };
  for (const auto& C : kCases) {
    const qm::TKindRow& R = Pages.Rows(C.Table)[C.Row];
    EXPECT_EQ(qm::FilterText(R.Filter, R.Label), C.Text);
    // The way back: the filter alone has to lead to its own row, so no earlier row of the table
    // may answer to it.
    EXPECT_EQ(Pages.RowOf(C.Table, R.Filter), C.Row);
  }
  // A default filter leaves no entry out, so there is no choice to describe.
  EXPECT_EQ(qm::FilterText(qm::TEntryFilter(), ""), "");
  const qm::TKindRow& Owner = Pages.Rows(TKindTable::Owners)[1];
  EXPECT_EQ(qm::FilterText(Owner.Filter, Owner.Label), "Only files owned by 4000000");
}

}  // namespace
