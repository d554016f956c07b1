// The list's file-name rule with Windows paths: the name follows the last backslash or colon.
#include <gtest/gtest.h>

#include "ListFilter.h"

namespace {

TEST(WinListFilter, FileNameFollowsTheLastBackslashOrColon) {
  EXPECT_EQ(qm::EntryFileName("C:\\a\\b\\c.txt"), "c.txt");
  EXPECT_EQ(qm::EntryFileName("C:\\a\\b\\"), "");
  EXPECT_EQ(qm::EntryFileName("C:x.txt"), "x.txt");
  EXPECT_EQ(qm::EntryFileName("\\\\srv\\share\\d/e"), "d/e");
}

TEST(WinListFilter, DuplicatesCompareNamesAcrossDirectories) {
  const TAllfilesArr Files = {
      {"C:\\a\\y.bin", 8192, 5000}, {"D:y.bin", 8192, 5000},  // same name after the colon
      {"C:\\b\\", 12288, 0},  // directories: names empty, sizes equal
      {"C:\\c\\", 12288, 0},        {"C:\\c\\Y.BIN", 16384, 1},  // case differs from its neighbour
      {"C:\\d\\y.bin", 16384, 1},
  };
  EXPECT_TRUE(qm::IsPossibleDuplicate(Files, 0));
  EXPECT_TRUE(qm::IsPossibleDuplicate(Files, 1));
  EXPECT_TRUE(qm::IsPossibleDuplicate(Files, 2));
  EXPECT_TRUE(qm::IsPossibleDuplicate(Files, 3));
  EXPECT_FALSE(qm::IsPossibleDuplicate(Files, 4));
  EXPECT_FALSE(qm::IsPossibleDuplicate(Files, 5));
}

}  // namespace
