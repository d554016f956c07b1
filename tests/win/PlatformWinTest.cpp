/*
 * Runs the platform functions against the real system: directory listings, volume queries, error
 * texts, drive roots and opening through the shell. A listing is reached in steps: the default
 * lister begins a scan, the session opens a directory, and Next() hands out entries until it
 * returns a code other than 0. Volume queries report failure by throwing qm::OsError instead, with
 * the code and the name of the call that failed. Files and directories are made in a WinTempTree,
 * while the failure cases use a drive letter that must be unassigned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "Platform.h"
#include "WinTempTree.h"
#include "win/DesktopWin.h"

namespace {

struct Seen {
  bool IsDir;
  int64_t Length;
};

// Reads a whole listing; returns the code that ended it.
int32_t ReadAll(const std::string& Dir, std::map<std::string, Seen>& Entries) {
  // Session is declared before Listing and so outlives it. One DirEntry is filled again for each
  // entry, which is why name, kind and length are copied into the map before the next call.
  auto Session = qm::DefaultDirLister()->BeginScan(Dir);
  auto Listing = Session->Open(Dir);
  qm::DirEntry E;
  int32_t Code = 0;
  while ((Code = Listing->Next(E)) == 0) Entries[std::string(E.Name)] = {E.IsDir, E.Length};
  // The code is never 0 here: a complete listing ends with kNoMoreFiles, and any other value is a
  // failure.
  return Code;
}

TEST(WinListing, ListsEveryEntryWithDirectoryBitAndFullLength) {
  WinTempTree T;
  T.Dir("sub");
  T.File("empty.txt", 0);
  T.File("ten.bin", 10);
  // 5 GiB is 2^32 + 2^30, so losing the high half would give 1073741824.
  T.File("big.bin", 5 * (int64_t{1} << 30));  // needs the high half
  T.File("sub\\inner.txt", 3);
  ASSERT_TRUE(SetFileAttributesA((T.Root() + "ten.bin").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

  std::map<std::string, Seen> Entries;
  EXPECT_EQ(ReadAll(T.Root(), Entries), qm::kNoMoreFiles);
  // The six are ".", "..", sub and the three files; inner.txt is absent because a listing does not
  // go down into subdirectories.
  ASSERT_EQ(Entries.size(), 6u);
  EXPECT_TRUE(Entries.at(".").IsDir);
  EXPECT_TRUE(Entries.at("..").IsDir);
  EXPECT_TRUE(Entries.at("sub").IsDir);
  EXPECT_FALSE(Entries.at("ten.bin").IsDir);
  EXPECT_EQ(Entries.at("empty.txt").Length, 0);
  EXPECT_EQ(Entries.at("ten.bin").Length, 10);
  EXPECT_EQ(Entries.at("big.bin").Length, 5 * (int64_t{1} << 30));
}

// Seconds since 1970 as a FILETIME, plus Extra steps of 100 ns.
FILETIME FileTimeOf(int64_t Seconds, int64_t Extra = 0) {
  // A FILETIME counts from 1601, which is 11644473600 seconds before 1970, in steps of 100 ns,
  // 10000000 to the second. The first cast keeps the low 32 bits and the shift gives the high
  // ones.
  const auto Steps = static_cast<uint64_t>((Seconds + 11644473600) * 10000000 + Extra);
  return FILETIME{static_cast<DWORD>(Steps), static_cast<DWORD>(Steps >> 32)};
}

bool SetWriteTime(const std::string& Path, const FILETIME& Time) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory; without it the call for
  // "sub" would fail. FILE_WRITE_ATTRIBUTES is all the access SetFileTime needs.
  const HANDLE H = CreateFileW(qm::win::WideFromUtf8(Path).c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (H == INVALID_HANDLE_VALUE) return false;
  // The null pointers leave the creation and last access times as they are.
  const bool Ok = SetFileTime(H, nullptr, nullptr, &Time) != 0;
  CloseHandle(H);
  return Ok;
}

// Every entry's last write time in seconds since 1970 (a part of a second dropped), "." with the
// directory's own; no owner, which a listing does not give.
TEST(WinListing, EntriesCarryTheirLastWriteTimeAndNoOwner) {
  WinTempTree T;
  T.Dir("sub");
  T.File("sub\\f.txt", 3);
  // 9'999'999 steps are 100 ns short of a full second, so rounding instead of dropping the
  // fraction would give 1500000001.
  ASSERT_TRUE(SetWriteTime(T.Root() + "sub\\f.txt", FileTimeOf(1'500'000'000, 9'999'999)));
  // Set only after f.txt exists, because creating a file in a directory renews that directory's
  // write time.
  ASSERT_TRUE(SetWriteTime(T.Root() + "sub", FileTimeOf(1'400'000'000)));
  auto Session = qm::DefaultDirLister()->BeginScan(T.Root());
  std::map<std::string, std::pair<int64_t, uint32_t>> Got;
  for (const std::string& Dir : {T.Root(), T.Root() + "sub\\"}) {
    auto Listing = Session->Open(Dir);
    for (qm::DirEntry E; Listing->Next(E) == 0;)
      Got[Dir + std::string(E.Name)] = {E.MTime, E.Owner};
  }
  constexpr uint32_t kNoOwner = qm::DirEntry::kNoOwner;
  EXPECT_EQ(Got.at(T.Root() + "sub\\f.txt"), std::pair(int64_t{1'500'000'000}, kNoOwner));
  EXPECT_EQ(Got.at(T.Root() + "sub\\."), std::pair(int64_t{1'400'000'000}, kNoOwner));
  // The same directory seen from its parent and as "." from inside must show one time.
  EXPECT_EQ(Got.at(T.Root() + "sub"), std::pair(int64_t{1'400'000'000}, kNoOwner));
  int64_t MTime = 0;
  uint32_t Owner = 0;
  ASSERT_TRUE(qm::DirectoryTimeAndOwner(T.Root() + "sub\\", MTime, Owner));
  EXPECT_EQ(MTime, 1'400'000'000);
  EXPECT_EQ(Owner, kNoOwner);
  EXPECT_FALSE(qm::DirectoryTimeAndOwner(T.Root() + "gone\\", MTime, Owner));
}

TEST(WinListing, FailureToOpenIsReportedByTheFirstCallAndStays) {
  WinTempTree T;
  auto Session = qm::DefaultDirLister()->BeginScan(T.Root());
  auto Listing = Session->Open(T.Root() + "missing\\");
  qm::DirEntry E;
  // Open() itself reports nothing; the failure comes out of Next(). Asking again must give the
  // same code, not kNoMoreFiles, or a caller could take the directory for an empty one.
  const int32_t Code = Listing->Next(E);
  EXPECT_TRUE(Code == ERROR_PATH_NOT_FOUND || Code == ERROR_FILE_NOT_FOUND) << Code;
  EXPECT_EQ(Listing->Next(E), Code);
}

// The script that runs these tests makes this directory unreadable and drops root's override.
TEST(WinListing, DirectoryWithoutPermissionAnswersAccessDenied) {
  const std::string Locked = LockedDir();
  if (Locked.empty()) GTEST_SKIP() << "QM_WIN_LOCKED_DIR not set";
  auto Session = qm::DefaultDirLister()->BeginScan(Locked);
  auto Listing = Session->Open(Locked);
  qm::DirEntry E;
  EXPECT_EQ(Listing->Next(E), ERROR_ACCESS_DENIED);
}

TEST(WinVolume, DriveOfTheTemporaryFolderIsProbed) {
  WinTempTree T;
  const std::string Root = qm::VolumeRoot(T.Root());
  // A drive root is exactly three characters, such as "C:\".
  ASSERT_EQ(Root.size(), 3u);
  EXPECT_EQ(Root.substr(1), ":\\");
  int64_t Total = 0, Free = 0;
  qm::VolumeSpace(T.Root(), Total, Free);
  EXPECT_GT(Total, 0);
  EXPECT_GE(Free, 0);
  EXPECT_LE(Free, Total);
  EXPECT_GT(qm::VolumeClusterSize(Root), 0);
  // Wine reports its drives as NTFS, so the per-entry rule applies there.
  EXPECT_EQ(qm::VolumeFileSystem(Root), "NTFS");
}

// The system's texts differ between Windows and Wine: only the format around them is checked.
void ExpectOsError(const qm::OsError& E, const std::string& Suffix) {
  const std::string Text = E.what();
  // The expected text is built from the exception's own code, so the check holds whatever language
  // or wording the system uses.
  const std::string Head = "System Error.  Code: " + std::to_string(E.ErrorCode) + ".\r\n";
  EXPECT_NE(E.ErrorCode, 0);
  EXPECT_EQ(Text, Head + qm::SysErrorMessage(E.ErrorCode) + Suffix);
}

TEST(WinVolume, FailuresCarryTheCodeTheSystemTextAndTheCallName) {
  const std::string NoDrive = "Q:\\";
  // Checked first because the three calls below can fail as expected only while no drive Q:
  // exists.
  ASSERT_EQ(GetDriveTypeA(NoDrive.c_str()), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  try {
    (void)qm::VolumeFileSystem(NoDrive);
    ADD_FAILURE() << "no error";
  } catch (const qm::OsError& E) {
    ExpectOsError(E, " (GetVolumeInformation)");
  }
  try {
    (void)qm::VolumeClusterSize(NoDrive);
    ADD_FAILURE() << "no error";
  } catch (const qm::OsError& E) {
    ExpectOsError(E, " (GetDiskFreeSpace)");
  }
  try {
    int64_t Total = 0, Free = 0;
    // The space query is given a directory, not a root, and still has to name its own call in the
    // error.
    qm::VolumeSpace(NoDrive + "dir\\", Total, Free);
    ADD_FAILURE() << "no error";
  } catch (const qm::OsError& E) {
    ExpectOsError(E, " (GetDiskFreeSpaceEx)");
  }
}

TEST(WinErrors, TextsAreTrimmedAndFormatted) {
  // Code 0 means no error was recorded, so a fixed sentence without a number takes the place of
  // the usual format.
  EXPECT_EQ(qm::OsErrorText(0), "A call to an OS function failed");
  const std::string Text = qm::SysErrorMessage(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(Text.empty());
  // The cast matters where char is signed: a last byte above 0x7F would be negative and wrongly
  // fail the comparison with a blank.
  const auto Last = static_cast<unsigned char>(Text.back());
  EXPECT_GT(Last, ' ');
  EXPECT_NE(Last, '.');
  EXPECT_EQ(qm::OsErrorText(5), "System Error.  Code: 5.\r\n" + Text);
  // A code without a message gets an empty text, not a placeholder.
  EXPECT_EQ(qm::SysErrorMessage(0x20001234), "");
}

TEST(WinDrives, RootsAreExistingDrivesInLetterOrder) {
  const auto Roots = qm::DriveRoots();
  ASSERT_FALSE(Roots.empty());
  EXPECT_NE(std::find(Roots.begin(), Roots.end(), "C:\\"), Roots.end());
  EXPECT_TRUE(std::is_sorted(Roots.begin(), Roots.end()));
  for (const auto& R : Roots) {
    ASSERT_EQ(R.size(), 3u);
    EXPECT_TRUE(R[0] >= 'A' && R[0] <= 'Z') << R;
    EXPECT_EQ(R.substr(1), ":\\");
    EXPECT_TRUE(qm::DirectoryExists(R)) << R;
  }
  EXPECT_EQ(std::find(Roots.begin(), Roots.end(), "Q:\\"), Roots.end());
}

TEST(WinDrives, DirectoryExistsOnlyForDirectories) {
  WinTempTree T;
  T.File("f.txt", 1);
  EXPECT_TRUE(qm::DirectoryExists(T.Root()));
  // Accepted with and without the trailing backslash.
  EXPECT_TRUE(qm::DirectoryExists(T.Root().substr(0, T.Root().size() - 1)));
  EXPECT_FALSE(qm::DirectoryExists(T.Root() + "f.txt"));
  EXPECT_FALSE(qm::DirectoryExists(T.Root() + "missing\\"));
  // DirectoryError gives 0 for a directory and otherwise says why not: a file in its place and a
  // missing name have different codes.
  EXPECT_EQ(qm::DirectoryError(T.Root()), 0);
  EXPECT_EQ(qm::DirectoryError(T.Root() + "f.txt"), static_cast<int32_t>(ERROR_DIRECTORY));
  EXPECT_EQ(qm::DirectoryError(T.Root() + "missing"), static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
}

// Opening goes to the shell with the path as the file argument: a name that is not there is
// refused with the system's code, whatever script it is written in.
TEST(WinShell, OpeningAMissingFileGivesTheSystemsCode) {
  WinTempTree T;
  // The second name begins with a Greek alpha in UTF-8, a letter the Western code page does not
  // have.
  for (const std::string& Name :
       {std::string("missing.txt"), std::string("\xCE\xB1 missing.txt")}) {
    const int Code = qm::win::ShellOpen(T.Root() + Name);
    EXPECT_TRUE(Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND)
        << Name << ": " << Code;
  }
}

}  // namespace
