// What a window says about a saved scan, and when its entry menu may change files.
#include "SavedScan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>

#include "EntryActions.h"
#include "Platform.h"
#include "ScanHelpers.h"
#include "ScanHistory.h"
#include "ScanReport.h"
#include "ScopedEnv.h"
#include "TempTree.h"

namespace qm {
namespace {

// A tree below the temporary one, so that a test can take it away.
TScanResult SampleScan(const TempTree& T) {
  T.Dir("top");
  T.Dir("top/d");
  T.File("top/d/a", 5000);
  T.File("top/b", 100);
  return ScanResultOf(T.Root() + "top/", Volume(4096, "ext4"));
}

TSavedScan WrittenAndRead(const TScanResult& R, int64_t Timestamp) {
  std::ostringstream Out;
  WriteScanFile(Out, R, "quarrymap2-scan", "2.1.0", Timestamp);
  return ReadScanBytes(Out.str(), "mem");
}

// Local time, whatever zone the machine is in: the zone is set for the test.
struct TZoneScope {
  ScopedEnv Tz{"TZ", "UTC-2"};  // POSIX sign: two hours east of UTC
  TZoneScope() { tzset(); }
  ~TZoneScope() { tzset(); }
};

TEST(SavedScan, SummarySaysWhereItCameFromThenTheVolumeAndTheCounts) {
  TempTree T;
  const TScanResult R = SampleScan(T);
  const TZoneScope Zone;
  const TSavedScan Saved = WrittenAndRead(R, 1'800'000'000);  // 2027-01-15 08:00:00 UTC
  const TScanOrigin Origin = OriginOf("/home/u/scan.json.zst", Saved);
  EXPECT_EQ(SavedScanSummaryText(Origin, Saved.Result),
            "Saved scan: /home/u/scan.json.zst\r\n"
            "Made by: quarrymap2-scan 2.1.0\r\n"
            "Made on: 2027-01-15 10:00:00\r\n" +
                FsSummaryText(R.FsInfo) +
                "\r\nFiles: 3\r\nDirectories: 2\r\nUsed: " + SizeToStr(R.TotalSize) + "\r\n");
}

TEST(SavedScan, SummaryLeavesOutWhatTheFileDoesNotSay) {
  TempTree T;
  const TScanResult R = SampleScan(T);
  struct TCase {
    const char* Name;
    TScanOrigin Origin;
    std::string Head;
  };
  const TCase Cases[] = {
      {"NothingKnown", {"f.json", "", "", 0, false, ""}, "Saved scan: f.json\r\n"},
      {"ProgramOnly",
       {"f.json", "ncdu", "", 0, false, ""},
       "Saved scan: f.json\r\nMade by: ncdu\r\n"},
      {"VersionOnly", {"f.json", "", "v5", 0, false, ""}, "Saved scan: f.json\r\nMade by: v5\r\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(SavedScanSummaryText(C.Origin, R),
              C.Head + ScanSummaryText(R.FileCount, R.DirCount, R.TotalSize, false));
  }
  EXPECT_EQ(LocalTimeText(INT64_MAX), "") << "beyond what the system can express";
}

TEST(SavedScan, ChangesOnlyOnThisMachineWhileTheScannedDirectoryExists) {
  TempTree T;
  const TScanResult R = SampleScan(T);
  const TSavedScan Saved = WrittenAndRead(R, 1);
  ASSERT_EQ(Saved.Host, HostName());
  const TScanOrigin Here = OriginOf("s.json", Saved);
  EXPECT_TRUE(SavedScanEditable(Here, Saved.Result, HostName()));
  EXPECT_FALSE(SavedScanEditable(Here, Saved.Result, "another-machine"));
  TScanOrigin Unknown = Here;
  Unknown.Host.clear();
  EXPECT_FALSE(SavedScanEditable(Unknown, Saved.Result, "")) << "another program's file";
  EXPECT_FALSE(SavedScanEditable(Here, TScanResult{}, HostName())) << "an empty result";

  std::filesystem::remove_all(T.Root() + "top");
  EXPECT_FALSE(SavedScanEditable(Here, Saved.Result, HostName())) << "the tree is gone";
}

// The window's save names the window program as the file's maker, which the summary of the file
// opened later shows.
TEST(SavedScan, WindowsSaveNamesTheWindowProgram) {
  TempTree T;
  T.File("f", 10);
  SaveWindowScan(T.Root() + "s.json", ScanResultOf(T.Root(), Volume(4096, "ext4")));
  const TSavedScan Saved = ReadScanFile(T.Root() + "s.json");
  EXPECT_EQ(Saved.ProgName, "quarrymap2");
  EXPECT_FALSE(Saved.ProgVer.empty());

  // So does its save into the history, in the user's state folder.
  const ScopedEnv State("XDG_STATE_HOME", T.Root() + "state");
  const TScanResult Scanned = ScanResultOf(T.Root(), Volume(4096, "ext4"));
  const std::string File = SaveWindowScanToHistory(Scanned);
  const std::vector<THistoryScan> History = ListHistory(HistoryRoot(), T.Root());
  ASSERT_EQ(History.size(), 1u);
  EXPECT_EQ(History[0].FileName, File);
  EXPECT_EQ(File.rfind(T.Root() + "state/quarrymap2/history/", 0), 0u) << File;
  const TSavedScan FromHistory = ReadScanFile(File);
  EXPECT_EQ(FromHistory.ProgName, "quarrymap2");
  ExpectSameResult(FromHistory.Result, Scanned);
}

// The host name is easily copied into any file: the scanned directory must also be the one the
// file names by its identity, and each entry the file describes is checked on disk before it goes.
TEST(SavedScan, ChangesOnlyWhereTheFileNamesTheScannedDirectoryItself) {
  TempTree T;
  T.Dir("top");
  T.File("top/data.bin", 10);
  const TScanResult R = ScanResultOf(T.Root() + "top/", Volume(4096, "ext4"));
  std::ostringstream Out;
  WriteScanFile(Out, R, "quarrymap2-scan", "2.1.0", 1);
  const std::string Text = Out.str();
  const TSavedScan Saved = ReadScanBytes(Text, "mem");
  EXPECT_TRUE(Saved.Result.RootId.Known);
  EXPECT_EQ(Saved.Result.RootId, DirectoryIdentity(T.Root() + "top/"));
  const TScanOrigin Here = OriginOf("s.json", Saved);
  EXPECT_TRUE(SavedScanEditable(Here, Saved.Result, HostName()));

  // The same file without the identity: its word alone is not enough.
  const size_t At = Text.find(",\"root_id\":");
  ASSERT_NE(At, std::string::npos);
  const std::string Without = Text.substr(0, At) + Text.substr(Text.find('"', At + 12) + 1);
  const TSavedScan Unchecked = ReadScanBytes(Without, "mem");
  EXPECT_EQ(Unchecked.Host, HostName());
  EXPECT_FALSE(SavedScanEditable(OriginOf("s.json", Unchecked), Unchecked.Result, HostName()));

  // data.bin, a 10-byte file in the file, is a directory of 200 files on disk: it stays.
  std::filesystem::remove(T.Root() + "top/data.bin");
  T.Dir("top/data.bin");
  for (int I = 0; I < 200; ++I) T.File("top/data.bin/" + std::to_string(I), 100);
  TScanResult Edited = Saved.Result;
  TSearchedDrive Drive;
  const TActionOutcome Done = DeleteEntry(Edited, Drive, T.Root() + "top/data.bin");
  EXPECT_THAT(Done.ErrorText, testing::HasSubstr("data.bin: it has changed since the scan."));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(T.Root() + "top/data.bin"),
                          std::filesystem::directory_iterator()),
            200);

  // The scanned directory replaced by another one at the same path.
  std::filesystem::rename(T.Root() + "top", T.Root() + "top.old");
  T.Dir("top");
  EXPECT_FALSE(SavedScanEditable(Here, Saved.Result, HostName())) << "another directory now";
}

}  // namespace
}  // namespace qm
