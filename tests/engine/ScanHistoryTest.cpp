// The history on disk: scans saved into a temporary state folder read back as they were scanned,
// are listed from their names, thinned, and nothing that is not a saved scan of ours (a link, a
// folder, another name, an empty file) is ever deleted or followed.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScanFile.h"
#include "ScanFileCodec.h"
#include "ScanHelpers.h"
#include "ScanHistory.h"
#include "ScopedEnv.h"
#include "TempTree.h"

namespace qm {
namespace {

// Saves a small scan into a state folder of the test's own and checks what the history does with
// it: file names, listing order, modes, thinning and refusals. The fixture points XDG_STATE_HOME
// at that folder before it scans, so HistoryRoot, and through it Save and Listed, work inside it.
// A save also thins, so old files have to be in place before the save that is meant to drop them.
// Times are passed in as numbers, which lets names and ages be worked out from kNow.
constexpr int64_t kNow = 1797572529;  // 2026-12-18 05:42:09 UTC
// Ages are counted back from kNow in UTC: 200 days is 1 June 2026, 10 days is Tuesday 8 December.
// Another kNow can move a pair of files across a month or week boundary and so change what is
// thinned.
constexpr int64_t kDay = 86400;

// A file that cannot be opened gives an empty string, so a missing one fails the comparison with
// its expected text.
std::string Slurp(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

// The temporary stream closes at the end of the statement, so the text is on disk for the next
// call. The parent folder has to exist already, as a stream makes no folders.
void Put(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

// Uses lstat, so a link reports its own type and not its target's; the S_ISLNK check below depends
// on that.
mode_t ModeOf(const std::string& Path) {
  struct stat St {};
  EXPECT_EQ(::lstat(Path.c_str(), &St), 0) << Path;
  return St.st_mode;
}

// A scanned tree and a state folder of its own for the history.
struct HistoryFixture : ::testing::Test {
  TempTree Scanned;
  TempTree State;
  // Declared after State because its value is built from State.Root(), and members are initialised
  // in order of declaration.
  ScopedEnv StateHome{"XDG_STATE_HOME", State.Root() + "state"};
  TScanResult Result;

  HistoryFixture() {
    Scanned.Dir("d");
    Scanned.File("d/a", 5000);
    Scanned.File("b", 100);
    // The last entry is the scanned directory with the total: 8192 for d/a, 4096 for b and 4096
    // for each of the two directories make 20480, the size that the saved names carry.
    Result = ScanResultOf(Scanned.Root(), Volume(4096, "ext4"));
  }
  // Asked for afresh on each use, since HistoryRoot follows the environment of the moment.
  std::string Root() const { return HistoryRoot(); }
  std::string Folder() const { return HistoryFolder(Root(), Scanned.Root()); }
  std::string Save(int64_t Time) { return SaveToHistory(Root(), Result, Time, "qm-test", "1.0"); }
  // Cuts the folder off each name and appends the error, if there is one, so that one comparison
  // covers names, order and errors.
  std::vector<std::string> Listed() const {
    std::vector<std::string> Names;
    for (const THistoryScan& S : ListHistory(Root(), Scanned.Root()))
      Names.push_back(S.FileName.substr(Folder().size()) +
                      (S.Error.empty() ? "" : " ! " + S.Error));
    return Names;
  }
};

TEST_F(HistoryFixture, TheRootIsInTheStateFolderAndARelativeOneIsIgnored) {
  EXPECT_EQ(Root(), State.Root() + "state/quarrymap2/history/");
  const ScopedEnv Relative("XDG_STATE_HOME", "state");
  const ScopedEnv Home("HOME", State.Root() + "home");
  EXPECT_EQ(HistoryRoot(), State.Root() + "home/.local/state/quarrymap2/history/");
}

TEST_F(HistoryFixture, SavedScansReadBackAsScannedAndListOldestFirst) {
  EXPECT_TRUE(ListHistory(Root(), Scanned.Root()).empty()) << "no folder yet: no history";
  const std::string First = Save(kNow);
  const std::string Again = Save(kNow);  // the same second
  const std::string Later = Save(kNow + 60);
  const char* Ending = CompressionBuiltIn(TScanFileCompression::Zstd) ? ".json.zst" : ".json.gz";
  const std::string Size = std::to_string(Result.Entries.back().Size);
  EXPECT_EQ(First, Folder() + "20261218T054209Z-" + Size + Ending);
  EXPECT_EQ(Again, Folder() + "20261218T054209Z-" + Size + "-2" + Ending);
  EXPECT_EQ(Later, Folder() + "20261218T054309Z-" + Size + Ending);

  for (const std::string& File : {First, Again, Later}) {
    const TSavedScan Saved = ReadScanFile(File);
    ExpectSameResult(Saved.Result, Result);
    EXPECT_EQ(Saved.ProgName, "qm-test");
  }
  const std::vector<THistoryScan> Scans = ListHistory(Root(), Scanned.Root());
  ASSERT_EQ(Scans.size(), 3u);
  EXPECT_EQ(Scans[0].FileName, First);
  // Sorting by plain bytes would put Again first, since '-' comes before '.', so this order cannot
  // come from comparing the names as text.
  EXPECT_EQ(Scans[1].FileName, Again);
  EXPECT_EQ(Scans[2].FileName, Later);
  for (const THistoryScan& S : Scans) {
    EXPECT_EQ(S.TotalSize, Result.Entries.back().Size);
    EXPECT_EQ(S.Error, "");
  }
  EXPECT_EQ(Scans[2].Timestamp, kNow + 60);

  // The folder says whose it is, and is the user's alone, as is what it is made in.
  EXPECT_EQ(Slurp(Folder() + "scanned-directory.txt"),
            Scanned.Root().substr(0, Scanned.Root().size() - 1) + "\n");
  EXPECT_EQ(ModeOf(Folder()) & 0777, 0700u);
  EXPECT_EQ(ModeOf(State.Root() + "state/quarrymap2") & 0777, 0700u);
  // The same directory named without its separator has the same history.
  EXPECT_EQ(ListHistory(Root(), Scanned.Root().substr(0, Scanned.Root().size() - 1)).size(), 3u);
}

TEST_F(HistoryFixture, SavingThinsOldScansOfOursOnly) {
  const std::string F = Folder();
  const std::string Oldest = Save(kNow - 400 * kDay);  // alone in its month; makes the folder
  const std::string Kept[] = {
      HistoryFileName(kNow - 200 * kDay, 7, 1, TScanFileCompression::Zstd),  // its month's newest
      HistoryFileName(kNow - 10 * kDay, 7, 1, TScanFileCompression::None),   // its week's newest
      HistoryFileName(kNow - 2 * kDay, 7, 1, TScanFileCompression::Gzip),    // this week
  };
  // Each is slightly older than a kept file of the same period: 04:42 against 05:42 on 1 June, and
  // one minute earlier on 8 December.
  const std::string Dropped[] = {
      HistoryFileName(kNow - 200 * kDay - 3600, 7, 2, TScanFileCompression::Zstd),
      HistoryFileName(kNow - 10 * kDay - 60, 7, 1, TScanFileCompression::None),
  };
  // One byte will do: the listing below reports no error for the kept ones, so the contents are
  // not checked.
  for (const std::string& Name : Kept) Put(F + Name, "x");
  for (const std::string& Name : Dropped) Put(F + Name, "x");
  // Never a saved scan of ours: left as they are, however old their names say they are, and a
  // link is never followed.
  const TempTree Elsewhere;
  const std::string Target = Elsewhere.File("precious", 10);
  // The link, the folder and the empty file bear valid names dated 21, 20 and 19 February 2026.
  // Sharing a month, they would lose at least two of their number if names alone decided.
  const std::string Link = HistoryFileName(kNow - 300 * kDay, 7, 1, TScanFileCompression::None);
  ASSERT_EQ(::symlink(Target.c_str(), (F + Link).c_str()), 0);
  const std::string Dir = HistoryFileName(kNow - 301 * kDay, 7, 1, TScanFileCompression::None);
  ASSERT_EQ(::mkdir((F + Dir).c_str(), 0700), 0);
  Put(F + Dir + "/inside", "y");
  const std::string Empty = HistoryFileName(kNow - 302 * kDay, 7, 1, TScanFileCompression::None);
  Put(F + Empty, "");
  Put(F + "notes.txt", "mine");

  // This save does the thinning: the dropped names are gone from the listing without a call to
  // ThinHistoryFolder.
  const std::string New = Save(kNow);
  EXPECT_EQ(Listed(), (std::vector<std::string>{
                          "notes.txt ! not a saved scan's name",
                          Oldest.substr(F.size()),
                          Empty + " ! an empty file",
                          Dir + " ! a folder, not a saved scan",
                          Link + " ! a link, not a saved scan (never followed)",
                          Kept[0],
                          Kept[1],
                          Kept[2],
                          New.substr(F.size()),
                      }));
  EXPECT_EQ(Slurp(F + Dir + "/inside"), "y");
  EXPECT_EQ(Elsewhere.Names(), std::vector<std::string>{"precious"});
  EXPECT_TRUE(S_ISLNK(ModeOf(F + Link)));
  EXPECT_EQ(ThinHistoryFolder(F, kNow), 0) << "nothing more to thin";
  // By 28 March 2027 the files of 8, 16 and 18 December count as one month, so the first two go.
  // June 2026 and November 2025 have one scan each and lose nothing.
  EXPECT_EQ(ThinHistoryFolder(F, kNow + 100 * kDay), 2)
      << "the three of December are a month's now: its newest stays";
}

TEST_F(HistoryFixture, AFolderThatIsALinkIsNeitherWrittenNorListedThrough) {
  const TempTree Elsewhere;
  ASSERT_EQ(::mkdir((State.Root() + "state").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((State.Root() + "state/quarrymap2").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(Root().c_str(), 0700), 0);
  // The link's path is given without the final separator, because a name ending in one cannot be
  // created as a link.
  ASSERT_EQ(::symlink(Elsewhere.Root().c_str(), Folder().substr(0, Folder().size() - 1).c_str()),
            0);
  // Dated 9 and 10 September, so thinning through the link would delete the older one and leave
  // one name instead of two.
  Put(Elsewhere.Root() + HistoryFileName(kNow - 100 * kDay, 1, 1, TScanFileCompression::None), "x");
  Put(Elsewhere.Root() + HistoryFileName(kNow - 99 * kDay, 1, 1, TScanFileCompression::None), "x");
  try {
    Save(kNow);
    ADD_FAILURE() << "saved through a link";
  } catch (const EQmError& E) {
    EXPECT_NE(std::string(E.what()).find(Folder() + ": cannot be made: "), std::string::npos)
        << E.what();
  }
  EXPECT_EQ(Elsewhere.Names().size(), 2u) << "nothing written nor thinned there";
  const std::vector<THistoryScan> Scans = ListHistory(Root(), Scanned.Root());
  // The listing reports a folder it cannot open as a single entry with an error, where saving and
  // thinning throw.
  ASSERT_EQ(Scans.size(), 1u);
  EXPECT_EQ(Scans[0].FileName, Folder());
  EXPECT_NE(Scans[0].Error.find("cannot be opened"), std::string::npos) << Scans[0].Error;
  EXPECT_THROW(ThinHistoryFolder(Folder(), kNow), EQmError);
}

TEST_F(HistoryFixture, AFolderOfAnotherDirectoryIsRefused) {
  Save(kNow);
  // The recorded path decides whose folder it is: once it differs from the scanned directory, both
  // saving and listing refuse, although the folder's name still matches.
  Put(Folder() + "scanned-directory.txt", "/somewhere/else\n");
  EXPECT_THROW(Save(kNow + 1), EQmError);
  const std::vector<THistoryScan> Scans = ListHistory(Root(), Scanned.Root());
  ASSERT_EQ(Scans.size(), 1u);
  EXPECT_NE(Scans[0].Error.find("holds the history of another directory"), std::string::npos);
}

TEST_F(HistoryFixture, AnEmptyScanIsNotSaved) {
  EXPECT_THROW(SaveToHistory(Root(), TScanResult{}, kNow, "qm-test", "1.0"), EQmError);
  // The throw alone would not show that no file was left behind, so the listing is checked too.
  EXPECT_TRUE(ListHistory(Root(), Scanned.Root()).empty());
}

}  // namespace
}  // namespace qm
