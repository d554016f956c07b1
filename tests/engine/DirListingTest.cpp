// The Linux lister on real directories.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <thread>

#include "Platform.h"
#include "ScanHelpers.h"
#include "TempTree.h"

using testing::UnorderedElementsAre;

namespace {

// An entry copied out of the DirEntry that ReadAll reuses for every call, with a string of its
// own, so that it can be kept and compared whole.
struct Listed {
  std::string Name;
  bool IsDir;
  int64_t Length;
  bool operator==(const Listed&) const = default;
};

// GoogleTest finds this by argument lookup. PrintToString escapes unprintable bytes, which keeps
// odd names readable in a failure message.
void PrintTo(const Listed& L, std::ostream* Os) {
  *Os << testing::PrintToString(L.Name) << (L.IsDir ? " dir " : " file ") << L.Length;
}

// Reads a listing to its end; returns the entries and the code that ended it.
std::pair<std::vector<Listed>, int32_t> ReadAll(qm::DirScanSession& Session,
                                                const std::string& Dir) {
  std::vector<Listed> Out;
  // The listing is used without a check, because a directory that cannot be opened shows up as the
  // first code from Next. The tests of failures therefore read the errno value from the second
  // half of the pair.
  const std::unique_ptr<qm::DirListing> L = Session.Open(Dir);
  qm::DirEntry E;
  for (;;) {
    const int32_t Code = L->Next(E);
    if (Code != 0) return {Out, Code};
    // A directory's length is replaced by 0, so the expected lists do not depend on what the file
    // system reports for it.
    Out.push_back(Listed{std::string(E.Name), E.IsDir, E.IsDir ? 0 : E.Length});
  }
}

TEST(DirListingTest, ListsEveryEntryByteForByteWithoutFollowingLinks) {
  TempTree T;
  const std::string Odd = "a\nb\xff\x01";
  T.File(Odd, 123456789);
  T.File(".hidden", 7);
  T.Dir("sub");
  T.Symlink("sub", "tosub");
  T.Symlink("/dev/null", "tonull");
  const auto Session = qm::DefaultDirLister()->BeginScan(T.Root());
  const auto [Entries, End] = ReadAll(*Session, T.Root());
  EXPECT_EQ(End, qm::kNoMoreFiles);
  // Links are listed as files as long as their target text: "sub" gives 3 and "/dev/null" gives 9.
  EXPECT_THAT(Entries, UnorderedElementsAre(Listed{".", true, 0}, Listed{"..", true, 0},
                                            Listed{Odd, false, 123456789},
                                            Listed{".hidden", false, 7}, Listed{"sub", true, 0},
                                            Listed{"tosub", false, 3}, Listed{"tonull", false, 9}));
}

TEST(DirListingTest, LargeDirectoryIsReadWhole) {
  TempTree T;
  for (int K = 0; K < 3000; ++K) T.File("file-with-a-longish-name-" + std::to_string(K), K);
  const auto Session = qm::DefaultDirLister()->BeginScan(T.Root());
  auto [Entries, End] = ReadAll(*Session, T.Root());
  EXPECT_EQ(End, qm::kNoMoreFiles);
  // The 3000 files plus "." and "..".
  ASSERT_EQ(Entries.size(), 3002u);
  int64_t Sum = 0;
  for (const Listed& L : Entries) Sum += L.Length;
  // The lengths run from 0 to 2999 and the two directories add 0, so an entry lost and another one
  // doubled would change the sum even though the count still fits.
  EXPECT_EQ(Sum, int64_t{2999} * 3000 / 2);
}

// Every name length the system allows, each ending at another place in its record's padding,
// comes back whole.
TEST(DirListingTest, NamesOfEveryLengthComeBackWhole) {
  TempTree T;
  std::vector<Listed> Expected{{".", true, 0}, {"..", true, 0}};
  for (int Length = 1; Length <= 255; ++Length) {
    std::string Name(static_cast<size_t>(Length), static_cast<char>('a' + Length % 26));
    // The last byte differs from the rest, so a name cut short at its end cannot pass. The file's
    // size equals its name's length, which also ties each name to its own entry.
    Name.back() = '\xfe';
    T.File(Name, Length);
    Expected.push_back({Name, false, Length});
  }
  const auto Session = qm::DefaultDirLister()->BeginScan(T.Root());
  const auto [Entries, End] = ReadAll(*Session, T.Root());
  EXPECT_EQ(End, qm::kNoMoreFiles);
  EXPECT_THAT(Entries, testing::UnorderedElementsAreArray(Expected));
}

TEST(DirListingTest, FailuresToOpenAreErrnoValues) {
  TempTree T;
  T.File("plain", 1);
  T.Dir("real");
  T.Symlink("real", "link");
  const auto Session = qm::DefaultDirLister()->BeginScan(T.Root());
  EXPECT_EQ(ReadAll(*Session, T.Root() + "gone/").second, ENOENT);
  EXPECT_EQ(ReadAll(*Session, T.Root() + "plain/").second, ENOTDIR);
  // Below the scanned directory a link is never entered, even when asked for by name.
  const int32_t LinkCode = ReadAll(*Session, T.Root() + "link/").second;
  // Linux refuses a link with either code, depending on the flags of the open call.
  EXPECT_TRUE(LinkCode == ELOOP || LinkCode == ENOTDIR) << LinkCode;
  EXPECT_NE(qm::kNoMoreFiles, ENOENT);
  // The end code is negative and errno values are positive, so a normal end cannot be mistaken for
  // a failure.
  EXPECT_GT(0, qm::kNoMoreFiles);
}

TEST(DirListingTest, ScannedDirectoryMayBeALinkTheUserTyped) {
  TempTree T;
  T.Dir("real");
  T.File("real/f", 5);
  T.Symlink("real", "link");
  const auto Session = qm::DefaultDirLister()->BeginScan(T.Root() + "link/");
  const auto [Entries, End] = ReadAll(*Session, T.Root() + "link/");
  EXPECT_EQ(End, qm::kNoMoreFiles);
  // These are ".", ".." and "f", so the link was followed to the directory behind it.
  EXPECT_EQ(Entries.size(), 3u);
}

TEST(DirListingTest, AnotherFileSystemBelowTheRootIsCrossVolume) {
  TempTree T;
  const std::string Inner = T.Dir("inner");
  // Mounting a tmpfs gives the inner directory another device number than the root has.
  if (mount("qm-test", Inner.c_str(), "tmpfs", 0, nullptr) != 0)
    GTEST_SKIP() << "mounting needs privileges this machine does not give";
  const auto Session = qm::DefaultDirLister()->BeginScan(T.Root());
  const int32_t Code = ReadAll(*Session, Inner).second;
  // Scanned on its own, the mounted file system lists normally.
  const auto Own = qm::DefaultDirLister()->BeginScan(Inner);
  const int32_t OwnCode = ReadAll(*Own, Inner).second;
  // Unmounted before the checks and before T goes away, since a mount point cannot be removed.
  // MNT_DETACH succeeds even while something still holds the directory open.
  umount2(Inner.c_str(), MNT_DETACH);
  EXPECT_EQ(Code, qm::kCrossVolumeCode);
  EXPECT_EQ(qm::kCrossVolumeCode, EXDEV);
  EXPECT_EQ(OwnCode, qm::kNoMoreFiles);
}

// A listing's "." carries the directory's own time and owner (its subdirectories' names carry
// none: that would cost a call each), and DirectoryTimeAndOwner reads the same as it does.
TEST(DirListingTest, DotCarriesTheDirectorysOwnTimeAndOwner) {
  TempTree T;
  T.Dir("sub");
  T.File("sub/f", 1);
  T.SetMTime("sub/f", 1'500'000'000);
  // This has to follow the creation of sub/f, because adding an entry sets the directory's time to
  // now.
  T.SetMTime("sub", 1'400'000'000);
  T.Symlink("sub", "link");
  const auto Session = qm::DefaultDirLister()->BeginScan(T.Root());
  std::map<std::string, std::pair<int64_t, uint32_t>> Seen;
  for (const std::string& Dir : {T.Root(), T.Root() + "sub/"}) {
    const std::unique_ptr<qm::DirListing> L = Session->Open(Dir);
    // The key joins directory and name, so the same directory is kept apart as "sub" seen from the
    // root, "sub/." seen from inside and "sub/..", its parent.
    for (qm::DirEntry E; L->Next(E) == 0;) Seen[Dir + std::string(E.Name)] = {E.MTime, E.Owner};
  }
  const auto Unknown = std::pair(qm::DirEntry::kNoMTime, qm::DirEntry::kNoOwner);
  EXPECT_EQ(Seen.at(T.Root() + "sub/."), std::pair(int64_t{1'400'000'000}, getuid()));
  EXPECT_EQ(Seen.at(T.Root() + "sub/f"), std::pair(int64_t{1'500'000'000}, getuid()));
  EXPECT_EQ(Seen.at(T.Root() + "sub"), Unknown);
  EXPECT_EQ(Seen.at(T.Root() + "sub/.."), Unknown);

  int64_t MTime = 0;
  uint32_t Owner = 0;
  ASSERT_TRUE(qm::DirectoryTimeAndOwner(T.Root() + "sub/", MTime, Owner));
  EXPECT_EQ(MTime, 1'400'000'000);
  EXPECT_EQ(Owner, getuid());
  // The scanned directory may be a link the user typed: it is followed, as the scan follows it.
  MTime = 0;
  // MTime was set back to 0 first, so the value left by the call above cannot satisfy the next
  // check.
  ASSERT_TRUE(qm::DirectoryTimeAndOwner(T.Root() + "link/", MTime, Owner));
  EXPECT_EQ(MTime, 1'400'000'000);
  // Gone or no directory: false, and nothing is changed.
  for (const std::string& Bad : {T.Root() + "gone/", T.Root() + "sub/f"}) {
    // Marker values, set anew for each path, show whether a failed call wrote to its outputs.
    MTime = 7;
    Owner = 8;
    EXPECT_FALSE(qm::DirectoryTimeAndOwner(Bad, MTime, Owner)) << Bad;
    EXPECT_EQ(std::pair(MTime, Owner), std::pair(int64_t{7}, uint32_t{8}));
  }
}

TEST(DirListingTest, ListingsMayOutliveEachOtherInAnyOrder) {
  TempTree T;
  T.Dir("a");
  T.File("a/x", 1);
  auto Session = qm::DefaultDirLister()->BeginScan(T.Root());
  auto Outer = Session->Open(T.Root());
  auto Inner = Session->Open(T.Root() + "a/");
  // The session goes first, while both listings are open, so a listing must keep alive whatever it
  // still needs for reading.
  Session.reset();
  qm::DirEntry E;
  int Count = 0;
  while (Inner->Next(E) == 0) ++Count;
  // The entries are ".", ".." and "x", all read after the session was released.
  EXPECT_EQ(Count, 3);
  // The listing of the parent directory is released before that of its child, the reverse of the
  // usual nesting.
  Outer.reset();
  Inner.reset();
}

TEST(TickCountTest, IsMonotonicMilliseconds) {
  const uint32_t Start = qm::TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Unsigned subtraction stays right when the counter wraps: from 4294967286 to 20 it gives 30.
  const uint32_t Elapsed = qm::TickCount() - Start;
  // The bounds leave a millisecond of slack below and room for a busy machine above. They also
  // hold the unit: seconds would give 0 or 1, microseconds at least 30000.
  EXPECT_GE(Elapsed, 29u);
  EXPECT_LT(Elapsed, 5000u);
}

}  // namespace
