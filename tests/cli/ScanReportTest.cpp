/*
 * Checks the report texts character for character: values set by hand go into free functions that
 * build the volume and scan summaries and the lines for unread paths, and the whole string is
 * compared. The summaries break lines with CR LF, which a last function turns into LF.
 */
#include <gtest/gtest.h>

#include "ScanReport.h"

namespace qm {
namespace {

TEST(ScanReport, SummaryTextsAsTheSearchPageShowsThem) {
  TFsInfoRec Info;
  Info.FileSystem = "ext4";
  Info.TotalBytes = int64_t{10} << 40;
  Info.FreeBytes = int64_t{5} << 30;
  Info.ClusterSize = 4096;
  Info.EntryOverhead = 4096;
  // 10 << 40 bytes are 10240 G, shown with three significant digits as 1.02E4, while 5 << 30 stays
  // a plain 5.
  EXPECT_EQ(FsSummaryText(Info),
            "\r\nFile system: ext4\r\nDisk size: 1.02E4 G\r\nFree space: 5 G\r\n"
            "Cluster size: 4 K\r\n");
  TSearchedDrive Drive;
  Drive.FileCount = 2;
  Drive.DirCount = 2;
  Drive.TotalSize = 12288;
  EXPECT_EQ(ScanSummaryText(Drive, false), "\r\nFiles: 2\r\nDirectories: 2\r\nUsed: 12 K\r\n");
  // The counts are still set, so the flag alone replaces them.
  EXPECT_EQ(ScanSummaryText(Drive, true), "\r\nScan aborted or empty drive");
}

TEST(ScanReport, SkippedDirectoryLine) {
  EXPECT_EQ(SkippedDirLine("/root/x/", 13), "/root/x/ - Permission denied (error 13)");
  EXPECT_EQ(SkippedDirLine("/mnt/", 18), "/mnt/ - Invalid cross-device link (error 18)");
  // The text belongs to the low 32 bits; the number shows the whole value.
  EXPECT_EQ(SkippedDirLine("/a/", (int64_t{1} << 32) + 2),
            "/a/ - No such file or directory (error 4294967298)");
  // A number without a known text leaves its place empty, hence two spaces.
  EXPECT_EQ(SkippedDirLine("/a/", 99999), "/a/ -  (error 99999)");
  // A refused path gives the same reason after a colon.
  EXPECT_EQ(RefusedPathLine("/a", 2), "/a: No such file or directory (error 2)");
  EXPECT_EQ(RefusedPathLine("/a/f", 20), "/a/f: Not a directory (error 20)");
}

TEST(ScanReport, UnixLinesDropTheCarriageReturnOfEachBreak) {
  EXPECT_EQ(ToUnixLines("\r\nA\r\nB\r\n"), "\nA\nB\n");
  EXPECT_EQ(ToUnixLines("lone\rcr\r"), "lone\rcr\r");
  EXPECT_EQ(ToUnixLines(""), "");
}

}  // namespace
}  // namespace qm
