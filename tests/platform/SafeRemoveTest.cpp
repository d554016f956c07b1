// Deleting and trashing entries of real trees: what goes, what stays (links' targets, mounts
// inside, everything outside the scanned directory), and what the outcome reports.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FdLimit.h"
#include "Mounted.h"
#include "Platform.h"
#include "SafeRemove.h"
#include "ScopedEnv.h"
#include "TempTree.h"
#include "TreeSnapshot.h"

namespace qm {
namespace {

// Uses lstat so that a link counts by itself: with stat, a dangling link that was left behind
// would look deleted.
bool Exists(const std::string& Path) {
  struct stat St {};
  return lstat(Path.c_str(), &St) == 0;
}

bool IsLink(const std::string& Path) {
  struct stat St {};
  return lstat(Path.c_str(), &St) == 0 && S_ISLNK(St.st_mode);
}

// A file that cannot be opened reads as "", just like an empty one, so the tests write some text
// wherever they later check that a file survived.
std::string Contents(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the text is written out and
// the file closed before the caller goes on.
void Write(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

// The entries of Dir itself and all below it, counted as a scan counts them: no link followed,
// no other mount entered.
int64_t EntriesBelow(const std::string& Dir, dev_t Device) {
  // Dir counts as one even if it cannot be opened. Names are appended to it directly, so it must
  // end in '/'. A directory holding a file and a subdirectory with one file gives 1 + 1 + 2 = 4.
  int64_t Count = 1;
  DIR* D = opendir(Dir.c_str());
  if (D == nullptr) return Count;
  while (const dirent* E = readdir(D)) {
    const std::string Name = E->d_name;
    if (Name == "." || Name == "..") continue;
    struct stat St {};
    // A directory on another device counts as one entry and is not entered. lstat keeps a link to
    // a directory from being taken for one.
    if (lstat((Dir + Name).c_str(), &St) == 0 && S_ISDIR(St.st_mode) && St.st_dev == Device)
      Count += EntriesBelow(Dir + Name + "/", Device);
    else
      ++Count;
  }
  closedir(D);
  return Count;
}

// What a scan of Root made now would say about Entry: the expectation a delete is checked by.
TRemoveExpect AsScanned(const std::string& Root, const std::string& Entry) {
  TRemoveExpect Expect;
  Expect.Root = DirectoryIdentity(Root);
  std::string Bare = Entry;
  // With a trailing slash lstat would follow a link and describe its target. The size check keeps
  // "/" from becoming empty.
  if (Bare.size() > 1 && Bare.back() == '/') Bare.pop_back();
  struct stat St {};
  // When nothing can be read at the path, the spelling decides: a name ending in '/' is expected
  // to be a directory, and its count is then 1.
  Expect.IsDir = lstat(Bare.c_str(), &St) == 0 ? S_ISDIR(St.st_mode) : Entry.ends_with('/');
  if (Expect.IsDir) Expect.EntryCount = EntriesBelow(Bare + '/', St.st_dev);
  return Expect;
}

// The two ways of opening directories: openat2, and one component at a time.
class SafeRemove : public testing::TestWithParam<bool> {
 protected:
  bool RelativeOpens() const { return GetParam(); }
};

// testing::Bool() supplies false and true, so each TEST_P below runs once per way of opening and
// has to give the same outcome in both.
INSTANTIATE_TEST_SUITE_P(Opens, SafeRemove, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) {
                           return Info.param ? "Openat2" : "Stepwise";
                         });

TEST_P(SafeRemove, RefusesTheRootAndAnythingNotStrictlyBelowIt) {
  TempTree T;
  TempTree Other;
  T.Dir("a");
  Write(T.Root() + "a/f", "keep");
  Write(Other.Root() + "f", "keep");
  const std::string Root = T.Root();
  const std::string Bare = Root.substr(0, Root.size() - 1);
  // Some of these name an existing file below the root, such as "a/../a/f" and "a//f", and are
  // still refused for their form. Bare + "x/f" lies in a sibling whose name merely starts with the
  // root's, which a comparison of prefixes without the slash would let through.
  const std::string Cases[] = {
      Root,          Bare,
      Bare + "/./",  Root + ".",
      Root + "a/..", Root + "a/../a/f",
      Root + "a//f", Other.Root() + "f",
      Bare + "x/f",  "",
      "a/f",
  };
  const auto Before = Snapshot(Root);
  for (const std::string& Entry : Cases) {
    for (const bool ToTrash : {false, true}) {
      const TRemoveOutcome Out =
          ToTrash ? MoveToTrash(Root, Entry, AsScanned(Root, Entry), RelativeOpens())
                  : DeletePermanently(Root, Entry, AsScanned(Root, Entry), RelativeOpens());
      EXPECT_EQ(Out.Code, EINVAL) << Entry;
      EXPECT_FALSE(Out.Removed) << Entry;
      EXPECT_EQ(Out.FailedPath, Entry);
      // Empty means that there is nothing to rescan, because the refusal comes before the disk is
      // changed.
      EXPECT_EQ(Out.DeepestExisting, "");
    }
  }
  EXPECT_EQ(DeletePermanently("", Root + "a/f", AsScanned("", Root + "a/f"), RelativeOpens()).Code,
            EINVAL);
  EXPECT_EQ(Snapshot(Root), Before);
  EXPECT_EQ(Contents(Other.Root() + "f"), "keep");
}

TEST_P(SafeRemove, DeletesFilesDirectoriesAndLinksButNeverWhatLinksPointTo) {
  TempTree Outside;
  Outside.Dir("dir");
  Write(Outside.Root() + "file", "outside file\n");
  Write(Outside.Root() + "dir/inner", "outside dir\n");
  const auto OutsideBefore = Snapshot(Outside.Root());

  TempTree T;
  T.Dir("keep");
  Write(T.Root() + "keep/k", "stays");
  Write(T.Root() + "file", "x");
  T.Dir("empty");
  T.Dir("tree");
  T.Dir("tree/sub");
  T.Dir("tree/sub/subsub");
  Write(T.Root() + "tree/a", "a");
  Write(T.Root() + "tree/sub/b", "b");
  T.Symlink(Outside.Root() + "file", "tree/to-file");
  T.Symlink(Outside.Root() + "dir", "tree/sub/to-dir");
  T.Symlink(Outside.Root() + "dir/", "tree/sub/subsub/to-dir-slash");
  T.Symlink("/nonexistent", "tree/dangling");
  T.Symlink(Outside.Root() + "dir", "dirlink");
  T.Symlink(Outside.Root() + "file", "filelink");
  // A fifo has to be unlinked without a blocking open for reading, which would wait for a writer
  // and hang the test.
  mkfifo((T.Root() + "tree/fifo").c_str(), 0600);
  T.Chain("tree", "wide", 3);

  struct Case {
    std::string Entry;  // below the root, as the scan names it (a directory with '/')
    std::string Gone;   // what must be gone afterwards
  };
  // The order matters: tree/sub/subsub goes while its parents still exist, and tree/ then takes
  // the rest. One directory is named without its slash, so the outcome may not depend on the
  // spelling.
  const Case Cases[] = {
      {"file", "file"},  {"empty/", "empty"},    {"tree/sub/subsub", "tree/sub/subsub"},
      {"tree/", "tree"}, {"dirlink", "dirlink"}, {"filelink", "filelink"},
  };
  for (const Case& C : Cases) {
    const TRemoveOutcome Out = DeletePermanently(
        T.Root(), T.Root() + C.Entry, AsScanned(T.Root(), T.Root() + C.Entry), RelativeOpens());
    EXPECT_EQ(Out.Code, 0) << C.Entry << ": " << Out.FailedPath;
    EXPECT_TRUE(Out.Removed) << C.Entry;
    EXPECT_FALSE(Exists(T.Root() + C.Gone)) << C.Entry;
    // The parent of what went is the deepest directory left: "tree/sub/subsub" gives "tree/sub/",
    // and a name without a slash gives the root itself.
    const size_t Slash = C.Gone.rfind('/');
    EXPECT_EQ(Out.DeepestExisting,
              T.Root() + (Slash == std::string::npos ? "" : C.Gone.substr(0, Slash + 1)));
  }
  EXPECT_EQ(Snapshot(T.Root()),
            (std::map<std::string, std::string>{{"keep/", ""}, {"keep/k", "stays"}}));
  EXPECT_EQ(Snapshot(Outside.Root()), OutsideBefore);
}

TEST_P(SafeRemove, DeletesTreesThousandsOfLevelsDeepWithFewDescriptors) {
  TempTree T;
  T.Dir("deep");
  constexpr int kLevels = 3000;  // its paths far longer than PATH_MAX
  T.Chain("deep", "d", kLevels);
  Write(T.Root() + "beside", "stays");
  TRemoveExpect Expect = AsScanned(T.Root(), T.Root() + "deep/");
  // Set by hand because EntriesBelow opens directories by their full path and fails once that is
  // too long. Its count would be too low, and the delete would be refused as a changed directory.
  // Here it is 1 + 2 * 3000 = 6001.
  Expect.EntryCount = 1 + 2 * kLevels;  // each level a directory and a file
  TRemoveOutcome Out;
  {
    // A handful more than the test's own, whatever the depth.
    const int Lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(Lowest);
    // open returned the lowest free descriptor, so this leaves about 24 numbers from there on.
    // Holding one descriptor per level would run out long before level 3000. The inner block ends
    // the limit's life before the checks below open files again.
    const FdLimit Limit(static_cast<rlim_t>(Lowest) + 24);
    Out = DeletePermanently(T.Root(), T.Root() + "deep/", Expect, RelativeOpens());
  }
  EXPECT_EQ(Out.Code, 0) << Out.FailedPath.substr(0, 200);
  EXPECT_TRUE(Out.Removed);
  EXPECT_FALSE(Exists(T.Root() + "deep"));
  EXPECT_EQ(Contents(T.Root() + "beside"), "stays");
}

TEST_P(SafeRemove, ParentSwappedForALinkLeadsNowhereOutside) {
  TempTree Outside;
  Outside.Dir("b");
  Write(Outside.Root() + "b/file", "outside");
  Outside.Dir("b/c");
  Write(Outside.Root() + "b/c/deeper", "outside too");
  const auto OutsideBefore = Snapshot(Outside.Root());

  struct Case {
    std::string Entry;
    std::string Swapped;  // the directory replaced by a link into the outside tree
    std::string Target;   // where in the outside tree the link points
    std::string Deepest;  // what is left to rescan
  };
  // Followed through the link, each entry would reach something that exists outside: with x/a/b
  // pointing to the outside b, x/a/b/c/deeper becomes b/c/deeper there. What is left to rescan is
  // the directory that holds the link, here x/a/.
  const Case Cases[] = {
      {"a/b/file", "a", "", ""},
      {"a/b/c/", "a", "", ""},
      {"x/a/b/file", "x/a", "", "x/"},
      {"x/a/b/c/deeper", "x/a/b", "b", "x/a/"},
  };
  for (const bool ToTrash : {false, true}) {
    for (const Case& C : Cases) {
      TempTree T;
      ScopedEnv Data("XDG_DATA_HOME", T.Dir("data"));
      T.Dir("x");
      T.Dir("x/a");
      T.Dir("x/a/b");
      T.Dir("x/a/b/c");
      T.Dir("a");
      // Scanned as a tree, then a directory on the way is swapped for a link.
      ASSERT_EQ(rename((T.Root() + C.Swapped).c_str(), (T.Root() + "moved").c_str()), 0);
      T.Symlink(Outside.Root() + C.Target, C.Swapped);
      // The expectation is taken after the swap, and lstat follows links in the middle of a path,
      // so it describes the outside entry and would match it. What stops the removal must
      // therefore be the opening of the directories on the way, not the comparison with the scan.
      const TRemoveOutcome Out =
          ToTrash ? MoveToTrash(T.Root(), T.Root() + C.Entry,
                                AsScanned(T.Root(), T.Root() + C.Entry), RelativeOpens())
                  : DeletePermanently(T.Root(), T.Root() + C.Entry,
                                      AsScanned(T.Root(), T.Root() + C.Entry), RelativeOpens());
      // A link that may not be followed is reported as ELOOP, or as ENOTDIR where a directory was
      // asked for, so either code will do.
      EXPECT_TRUE(Out.Code == ELOOP || Out.Code == ENOTDIR) << C.Entry << ": " << Out.Code;
      EXPECT_FALSE(Out.Removed) << C.Entry;
      EXPECT_EQ(Out.DeepestExisting, T.Root() + C.Deepest) << C.Entry;
      EXPECT_EQ(Snapshot(Outside.Root()), OutsideBefore) << C.Entry;
    }
  }
}

TEST_P(SafeRemove, EntrySwappedForALinkGoesAsTheLink) {
  TempTree Outside;
  Write(Outside.Root() + "file", "outside");
  const auto OutsideBefore = Snapshot(Outside.Root());
  TempTree T;
  T.Dir("entry");
  // Once a link, the entry goes as the link.
  ASSERT_EQ(rmdir((T.Root() + "entry").c_str()), 0);
  T.Symlink(Outside.Root(), "entry");
  // The path still ends in '/', which would make a system call resolve the link. The expectation
  // is taken after the swap and says that this is no directory; had the scan seen a directory, the
  // link would be refused, as a later test checks.
  const TRemoveOutcome Out = DeletePermanently(
      T.Root(), T.Root() + "entry/", AsScanned(T.Root(), T.Root() + "entry/"), RelativeOpens());
  EXPECT_EQ(Out.Code, 0);
  EXPECT_TRUE(Out.Removed);
  EXPECT_FALSE(Exists(T.Root() + "entry"));
  EXPECT_EQ(Snapshot(Outside.Root()), OutsideBefore);
}

TEST_P(SafeRemove, MountsInsideStayWithEverythingInThem) {
  TempTree Source;
  Write(Source.Root() + "bound-file", "bound");
  struct Case {
    const char* Name;
    const char* Source;
    const char* Type;
    unsigned long Flags;
  };
  // A bind mount can have the same device number as the tree around it, so comparing devices alone
  // would not find its border. The tmpfs has a device of its own.
  const Case Cases[] = {
      {"tmpfs", "qm-test", "tmpfs", 0},
      {"bind", Source.Root().c_str(), nullptr, MS_BIND},
  };
  for (const Case& C : Cases) {
    TempTree T;
    T.Dir("top");
    T.Dir("top/a");
    Write(T.Root() + "top/a/f", "gone");
    T.Dir("top/mnt");
    const Mounted Fs(C.Source, T.Root() + "top/mnt", C.Type, C.Flags);
    if (!Fs.Ok()) GTEST_SKIP() << "mounting needs privileges this machine does not give";
    // Written after mounting, as an earlier file would lie hidden beneath the mount. In the bind
    // case this file also appears in Source.
    Write(T.Root() + "top/mnt/inside", "stays");
    const auto MountBefore = Snapshot(T.Root() + "top/mnt/");

    // The first round removes what it can of top/ and must leave the mount point; the second names
    // the mount point itself. Both blame the mount, and both leave the entry they were given in
    // place.
    for (const std::string& Entry : {T.Root() + "top/", T.Root() + "top/mnt/"}) {
      const TRemoveOutcome Out =
          DeletePermanently(T.Root(), Entry, AsScanned(T.Root(), Entry), RelativeOpens());
      EXPECT_EQ(Out.Code, EBUSY) << C.Name;
      EXPECT_EQ(Out.FailedPath, T.Root() + "top/mnt/") << C.Name;
      EXPECT_FALSE(Out.Removed) << C.Name;
      EXPECT_EQ(Out.DeepestExisting, Entry) << C.Name;
    }
    // The mount does not stop the rest of the work: what lies beside it is gone although the
    // delete as a whole reports EBUSY.
    EXPECT_FALSE(Exists(T.Root() + "top/a")) << C.Name;
    EXPECT_EQ(Snapshot(T.Root() + "top/mnt/"), MountBefore) << C.Name;
  }
  EXPECT_EQ(Contents(Source.Root() + "bound-file"), "bound");
}

TEST_P(SafeRemove, FailuresGiveTheSystemsReasonAndWhatIsLeft) {
  TempTree T;
  T.Dir("d");
  // A name that changed since the scan.
  TRemoveOutcome Out = DeletePermanently(T.Root(), T.Root() + "d/gone",
                                         AsScanned(T.Root(), T.Root() + "d/gone"), RelativeOpens());
  EXPECT_EQ(Out.Code, ENOENT);
  EXPECT_EQ(Out.FailedPath, T.Root() + "d/gone");
  EXPECT_EQ(Out.DeepestExisting, T.Root() + "d/");
  Out = DeletePermanently(T.Root(), T.Root() + "d/no/such/file",
                          AsScanned(T.Root(), T.Root() + "d/no/such/file"), RelativeOpens());
  EXPECT_EQ(Out.Code, ENOENT);
  // The failed path is the parent that could not be opened, not the file asked for, and the
  // deepest existing directory lies further up because "no" is missing too.
  EXPECT_EQ(Out.FailedPath, T.Root() + "d/no/such/");
  EXPECT_EQ(Out.DeepestExisting, T.Root() + "d/");

  // A read-only volume.
  const std::string Ro = T.Dir("ro");
  // The lambda fills the volume while it can still be written; from then on unlinking in it fails
  // with EROFS.
  const auto Fs = ReadOnlyVolume(Ro, [&] {
    T.Dir("ro/sub");
    Write(Ro + "sub/f", "kept");
    T.Dir("ro/many");
    for (const char* Name : {"a", "b", "c"}) {
      T.Dir(std::string("ro/many/") + Name);
      Write(Ro + "many/" + Name + "/f", "kept");
    }
  });
  if (!Fs) GTEST_SKIP() << "mounting needs privileges this machine does not give";
  // Deleting the directory fails on the same file as deleting the file itself, because contents go
  // before the directory that holds them. That is why the two entries share one set of
  // expectations.
  for (const std::string& Entry : {Ro + "sub/f", Ro + "sub/"}) {
    Out = DeletePermanently(Ro, Entry, AsScanned(Ro, Entry), RelativeOpens());
    EXPECT_EQ(Out.Code, EROFS) << Entry;
    EXPECT_EQ(Out.FailedPath, Ro + "sub/f") << Entry;
    EXPECT_FALSE(Out.Removed);
    EXPECT_EQ(Out.DeepestExisting, Ro + "sub/") << Entry;
    EXPECT_EQ(Out.MoreFailures, 0) << Entry;
  }
  EXPECT_EQ(Contents(Ro + "sub/f"), "kept");
  // Each entry that could not go is counted once; the directories that hold them stay because
  // of them, not as failures of their own.
  Out = DeletePermanently(Ro, Ro + "many/", AsScanned(Ro, Ro + "many/"), RelativeOpens());
  EXPECT_EQ(Out.Code, EROFS);
  // Three files cannot go. The first is reported in Code and the other two are counted here; the
  // directories a, b, c and many add nothing.
  EXPECT_EQ(Out.MoreFailures, 2);
}

// The disk no longer agrees with what the result says about the scanned directory or the entry:
// nothing is deleted or moved, inside the tree or outside it, and the outcome says so.
TEST_P(SafeRemove, WhatChangedSinceTheScanIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* Name;
    const char* Entry;  // below the scanned directory "root/"
    // Changes the tree of Base (holding root/ and elsewhere/) after the scan.
    std::function<void(const TempTree& Base)> Change;
    TDiskChange Changed;
    // Null stands for an empty DeepestExisting, used when the root itself was replaced; "" stands
    // for the root.
    const char* Deepest;  // below root/
  };
  const auto Files = [](const std::string& Dir, int N) {
    // Writes N files of 100 bytes named f0, f1 and so on. Dir must exist and end in '/'.
    for (int I = 0; I < N; ++I) Write(Dir + "f" + std::to_string(I), std::string(100, 'x'));
  };
  const Case Cases[] = {
      {"root replaced by a link to a tree outside", "victim/",
       [](const TempTree& Base) {
         // The rename frees the name for the link. A failed ASSERT in these lambdas leaves just
         // the lambda, so the test body would still go on to the removal.
         ASSERT_EQ(rename((Base.Root() + "root").c_str(), (Base.Root() + "root.old").c_str()), 0);
         Base.Symlink(Base.Root() + "elsewhere", "root");
       },
       TDiskChange::Root, nullptr},
      {"root replaced by a directory of the same shape", "victim/",
       [&](const TempTree& Base) {
         // The new victim has the same names, sizes and count as the old one, so just the identity
         // of the root can tell them apart. The old root lives on as root.old, so its inode number
         // cannot be given to the new one.
         ASSERT_EQ(rename((Base.Root() + "root").c_str(), (Base.Root() + "root.old").c_str()), 0);
         Base.Dir("root");
         Base.Dir("root/victim");
         Files(Base.Root() + "root/victim/", 2);
       },
       TDiskChange::Root, nullptr},
      {"file now a directory", "data.bin",
       [&](const TempTree& Base) {
         ASSERT_EQ(unlink((Base.Root() + "root/data.bin").c_str()), 0);
         Base.Dir("root/data.bin");
         Files(Base.Root() + "root/data.bin/", 54);
       },
       TDiskChange::Entry, ""},
      {"directory now a file", "victim/",
       [&](const TempTree& Base) {
         // rmdir takes only an empty directory, so both files have to go first.
         for (const char* F : {"f0", "f1"})
           ASSERT_EQ(unlink((Base.Root() + "root/victim/" + F).c_str()), 0);
         ASSERT_EQ(rmdir((Base.Root() + "root/victim").c_str()), 0);
         Write(Base.Root() + "root/victim", "a file now");
       },
       TDiskChange::Entry, ""},
      {"directory now a link to a tree outside", "victim/",
       [&](const TempTree& Base) {
         for (const char* F : {"f0", "f1"})
           ASSERT_EQ(unlink((Base.Root() + "root/victim/" + F).c_str()), 0);
         ASSERT_EQ(rmdir((Base.Root() + "root/victim").c_str()), 0);
         Base.Symlink(Base.Root() + "elsewhere/victim", "root/victim");
       },
       TDiskChange::Entry, ""},
      {"directory with entries added deep inside", "victim/",
       [&](const TempTree& Base) {
         // The scan counted victim, f0 and f1, which makes 3. With new and the file in it there
         // are 5, more than was confirmed.
         Base.Dir("root/victim/new");
         Files(Base.Root() + "root/victim/new/", 1);
       },
       TDiskChange::Entry, ""},
  };
  for (const Case& C : Cases) {
    for (const bool ToTrash : {false, true}) {
      TempTree Base;
      TempTree Home;
      // The trash lies outside Base, so a trash directory made there cannot disturb the comparison
      // of Base before and after.
      const ScopedEnv Data("XDG_DATA_HOME", Home.Root() + "data");
      const std::string Root = Base.Dir("root");
      Base.Dir("root/victim");
      Files(Root + "victim/", 2);
      Write(Root + "data.bin", std::string(300, 'd'));
      Base.Dir("elsewhere");
      Base.Dir("elsewhere/victim");
      Files(Base.Root() + "elsewhere/victim/", 8);
      const std::string Entry = Root + C.Entry;
      // Taken before the change, since the difference between this and the disk is what the test
      // is about. The snapshot follows the change, so that it shows what the removal did and not
      // what the change did.
      const TRemoveExpect Expect = AsScanned(Root, Entry);
      C.Change(Base);
      const auto Before = Snapshot(Base.Root());
      const TRemoveOutcome Out = ToTrash ? MoveToTrash(Root, Entry, Expect, RelativeOpens())
                                         : DeletePermanently(Root, Entry, Expect, RelativeOpens());
      const std::string What = std::string(C.Name) + (ToTrash ? " (trash)" : " (delete)");
      EXPECT_EQ(Out.Changed, C.Changed) << What;
      // A refusal for a changed tree is no system error: Code stays 0, so a caller must look at
      // Changed and Removed as well and not take 0 for success.
      EXPECT_EQ(Out.Code, 0) << What;
      EXPECT_FALSE(Out.Removed) << What;
      EXPECT_EQ(Out.DeepestExisting, C.Deepest == nullptr ? "" : Root + C.Deepest) << What;
      EXPECT_EQ(Snapshot(Base.Root()), Before) << What;
      EXPECT_FALSE(Exists(Home.Root() + "data/Trash/files/victim")) << What;
    }
  }
}

// The confirmation's count is the most that goes: a directory with fewer entries than the scan
// saw goes, and one that reaches the count exactly goes too.
TEST_P(SafeRemove, DirectoryWithNoMoreEntriesThanConfirmedGoes) {
  TempTree T;
  T.Dir("d");
  T.Dir("d/sub");
  Write(T.Root() + "d/sub/a", "a");
  Write(T.Root() + "d/b", "b");
  const TRemoveExpect Expect = AsScanned(T.Root(), T.Root() + "d/");
  // d, d/sub, d/sub/a and d/b make 4. After the unlink 3 are left, which is within what was
  // confirmed.
  EXPECT_EQ(Expect.EntryCount, 4);
  ASSERT_EQ(unlink((T.Root() + "d/b").c_str()), 0);
  const TRemoveOutcome Out = DeletePermanently(T.Root(), T.Root() + "d/", Expect, RelativeOpens());
  EXPECT_EQ(Out.Code, 0);
  EXPECT_EQ(Out.Changed, TDiskChange::None);
  EXPECT_TRUE(Out.Removed);
  EXPECT_FALSE(Exists(T.Root() + "d"));
}

// The trash: a home trash in a temporary data directory, and volumes' own trashes.
class Trash : public testing::Test {
 protected:
  // The order of the members matters: the other three are initialized from Home_. They are also
  // destroyed before it, so the variable's object goes before the directory it names. "data" is
  // not created here, so the first move into the trash has to make it.
  TempTree Home_;
  ScopedEnv Data_{"XDG_DATA_HOME", Home_.Root() + "data"};
  std::string Files_ = Home_.Root() + "data/Trash/files/";
  std::string Info_ = Home_.Root() + "data/Trash/info/";
};

// The fields of an info file, checked for form.
void ExpectInfo(const std::string& InfoFile, const std::string& Path) {
  const std::string Text = Contents(InfoFile);
  // '.' does not match a newline and the whole text has to match, so a path written with a raw
  // newline fails here.
  const std::regex Form(
      "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  // The match refers into Text, which therefore has to be a named string that outlives it. A
  // failed ASSERT below returns from this helper but not from the test that called it.
  std::smatch Match;
  ASSERT_TRUE(std::regex_match(Text, Match, Form)) << Text;
  EXPECT_EQ(Match[1].str(), Path);
}

TEST_F(Trash, EntriesGoInWithTheirOriginRecordedEncoded) {
  TempTree T;
  T.Dir("dir");
  Write(T.Root() + "dir/inner", "in dir");
  struct Case {
    std::string Name;
    std::string Encoded;
  };
  // Encoding works byte by byte: an accented letter of two bytes becomes two escapes, and bytes
  // that are no valid UTF-8 are kept in the same way, so the original name can be restored
  // exactly.
  const Case Cases[] = {
      {"plain.txt", "plain.txt"},
      {"sp ace%#?&=+", "sp%20ace%25%23%3F%26%3D%2B"},
      {"new\nline", "new%0Aline"},
      {"bad\xFF\xFE", "bad%FF%FE"},
      {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
      {"dir", "dir"},
  };
  for (const Case& C : Cases) {
    if (C.Name != "dir") Write(T.Root() + C.Name, "content of " + C.Name);
    const auto Before = Snapshot(T.Root());
    const TRemoveOutcome Out =
        MoveToTrash(T.Root(), T.Root() + C.Name, AsScanned(T.Root(), T.Root() + C.Name));
    EXPECT_EQ(Out.Code, 0) << C.Encoded << ": " << Out.FailedPath;
    EXPECT_TRUE(Out.Removed);
    EXPECT_EQ(Out.DeepestExisting, T.Root());
    EXPECT_FALSE(Exists(T.Root() + C.Name));
    if (C.Name == "dir")
      EXPECT_EQ(Contents(Files_ + "dir/inner"), "in dir");
    else
      EXPECT_EQ(Contents(Files_ + C.Name), "content of " + C.Name);
    // Just the recorded path is encoded. The info file's own name is the raw name of the entry
    // plus the suffix.
    ExpectInfo(Info_ + C.Name + ".trashinfo", T.Root() + C.Encoded);
  }
  struct stat St {};
  ASSERT_EQ(stat(Files_.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);
}

TEST_F(Trash, LinkGoesInAsTheLink) {
  TempTree Outside;
  Outside.Dir("dir");
  Write(Outside.Root() + "dir/f", "outside");
  const auto OutsideBefore = Snapshot(Outside.Root());
  TempTree T;
  T.Symlink(Outside.Root() + "dir", "link");
  // The entry is given with a trailing slash, as for a directory, yet the link itself has to move
  // and not the directory it points to.
  const TRemoveOutcome Out =
      MoveToTrash(T.Root(), T.Root() + "link/", AsScanned(T.Root(), T.Root() + "link/"));
  EXPECT_EQ(Out.Code, 0);
  EXPECT_TRUE(Out.Removed);
  EXPECT_FALSE(Exists(T.Root() + "link"));
  ASSERT_TRUE(IsLink(Files_ + "link"));
  EXPECT_EQ(Snapshot(Files_),
            (std::map<std::string, std::string>{{"link", "-> " + Outside.Root() + "dir"}}));
  EXPECT_EQ(Snapshot(Outside.Root()), OutsideBefore);
}

TEST_F(Trash, NameClashesGetNamesOfTheirOwn) {
  TempTree T;
  for (const char* Dir : {"a", "b", "c"}) {
    T.Dir(Dir);
    Write(T.Root() + Dir + "/same", Dir);
  }
  // This first move also creates the info directory, without which the stale file below could not
  // be written.
  ASSERT_EQ(
      MoveToTrash(T.Root(), T.Root() + "a/same", AsScanned(T.Root(), T.Root() + "a/same")).Code, 0);
  // A leftover info file without its entry keeps its name taken.
  Write(Info_ + "same.2.trashinfo", "stale");
  // "same" is taken by the first move and "same.2" by the stale info file, so this one becomes
  // "same.3" and the next "same.4". Looking for a free name in files/ alone would have chosen
  // "same.2" and overwritten the stale record.
  ASSERT_EQ(
      MoveToTrash(T.Root(), T.Root() + "b/same", AsScanned(T.Root(), T.Root() + "b/same")).Code, 0);
  ASSERT_EQ(
      MoveToTrash(T.Root(), T.Root() + "c/same", AsScanned(T.Root(), T.Root() + "c/same")).Code, 0);
  EXPECT_EQ(Contents(Files_ + "same"), "a");
  EXPECT_FALSE(Exists(Files_ + "same.2"));
  EXPECT_EQ(Contents(Info_ + "same.2.trashinfo"), "stale");
  EXPECT_EQ(Contents(Files_ + "same.3"), "b");
  EXPECT_EQ(Contents(Files_ + "same.4"), "c");
  ExpectInfo(Info_ + "same.trashinfo", T.Root() + "a/same");
  ExpectInfo(Info_ + "same.3.trashinfo", T.Root() + "b/same");
  ExpectInfo(Info_ + "same.4.trashinfo", T.Root() + "c/same");
}

// A name near the length limit leaves no room for ".trashinfo": it is shortened in the trash, on
// a character's boundary, and the info file keeps the whole original path.
TEST_F(Trash, NamesTooLongForTheirInfoFileAreShortened) {
  TempTree T;
  std::string Accents;
  for (int K = 0; K < 127; ++K) Accents += "\xC3\xA9";  // 254 bytes
  // 255 bytes is the longest name Linux file systems commonly allow, so the entry can exist while
  // its info file under the full name cannot.
  const std::string Plain(255, 'a');
  for (const char* Dir : {"x", "y"}) {
    T.Dir(Dir);
    Write(T.Root() + Dir + "/" + Plain, Dir);
    Write(T.Root() + Dir + "/" + Accents, Dir);
  }
  // x goes before y, so the entries from x get the plain shortened names and those from y clash
  // with them and need a number.
  for (const char* Dir : {"x", "y"}) {
    for (const std::string& Name : {Plain, Accents}) {
      const TRemoveOutcome Out = MoveToTrash(T.Root(), T.Root() + Dir + "/" + Name,
                                             AsScanned(T.Root(), T.Root() + Dir + "/" + Name));
      EXPECT_EQ(Out.Code, 0) << Out.FailedPath;
      EXPECT_TRUE(Out.Removed);
    }
  }
  // ".trashinfo" takes 10 of the 255 bytes, which leaves 245. The number ".2" takes two more,
  // which leaves 243.
  EXPECT_EQ(Contents(Files_ + std::string(245, 'a')), "x");
  EXPECT_EQ(Contents(Files_ + std::string(243, 'a') + ".2"), "y");
  EXPECT_EQ(Contents(Files_ + Accents.substr(0, 244)), "x");  // 122 whole characters
  // 243 bytes would cut a two-byte character in half, so 242 are kept, or 121 characters.
  EXPECT_EQ(Contents(Files_ + Accents.substr(0, 242) + ".2"), "y");
  ExpectInfo(Info_ + std::string(245, 'a') + ".trashinfo", T.Root() + "x/" + Plain);
  ExpectInfo(Info_ + Accents.substr(0, 242) + ".2.trashinfo",
             T.Root() + "y/" + TrashInfoPath(Accents));
}

TEST_F(Trash, OtherVolumeUsesItsOwnTrashAtItsTop) {
  const std::string Uid = std::to_string(geteuid());
  struct Case {
    const char* Name;
    mode_t SharedMode;  // of a .Trash made beforehand; 0 for none
    bool Blocked;       // a file where the user's directory in it would go
    std::string Inside;
  };
  // A shared .Trash is used just when it has the sticky bit and the user's directory in it can be
  // had. Otherwise the trash falls back to .Trash-<uid> at the volume's top, and the move still
  // succeeds.
  const Case Cases[] = {
      {"no shared trash", 0, false, ".Trash-" + Uid},
      {"shared trash", 01777, false, ".Trash/" + Uid},
      {"shared trash without sticky bit", 0777, false, ".Trash-" + Uid},
      {"shared trash that cannot be used", 01777, true, ".Trash-" + Uid},
  };
  for (const Case& C : Cases) {
    TempTree T;
    const std::string Vol = T.Dir("vol");
    // The volume is a file system apart from the home trash. A rename cannot cross that border, so
    // the entry has to stay on its own volume.
    const Mounted Fs("qm-test", Vol, "tmpfs", 0);
    if (!Fs.Ok()) GTEST_SKIP() << "mounting needs privileges this machine does not give";
    if (C.SharedMode != 0) {
      ASSERT_EQ(mkdir((Vol + ".Trash").c_str(), 0700), 0);
      // mkdir applies the umask to its mode, so chmod sets the exact bits, the sticky bit among
      // them.
      ASSERT_EQ(chmod((Vol + ".Trash").c_str(), C.SharedMode), 0);
      if (C.Blocked) Write(Vol + ".Trash/" + Uid, "not a directory");
    }
    T.Dir("vol/sub");
    Write(Vol + "sub/f", "on the volume");
    // Asked before the move, while the trash may not exist yet. Scanned from Vol it lies inside,
    // so the space stays in the scan; scanned from sub/ it lies outside, because it sits at the
    // volume's top.
    EXPECT_NE(TrashDirInsideScan(Vol, Vol + "sub/f"), "") << C.Name;
    EXPECT_EQ(TrashDirInsideScan(Vol + "sub/", Vol + "sub/f"), "") << C.Name;
    const TRemoveOutcome Out = MoveToTrash(Vol, Vol + "sub/f", AsScanned(Vol, Vol + "sub/f"));
    EXPECT_EQ(Out.Code, 0) << C.Name << ": " << Out.FailedPath;
    EXPECT_TRUE(Out.Removed) << C.Name;
    EXPECT_EQ(Out.TrashDirInScan, Vol + C.Inside + "/") << C.Name;
    EXPECT_EQ(Contents(Vol + C.Inside + "/files/f"), "on the volume") << C.Name;
    // Recorded from the volume's top, so that it holds wherever the volume is mounted.
    ExpectInfo(Vol + C.Inside + "/info/f.trashinfo", "sub/f");
    struct stat St {};
    ASSERT_EQ(lstat((Vol + C.Inside).c_str(), &St), 0) << C.Name;
    // The user's own directory is private even where the .Trash around it is open to everyone.
    // lstat makes sure that the mode is not that of a link's target.
    EXPECT_EQ(St.st_mode & 0777, 0700u) << C.Name;
    EXPECT_FALSE(Exists(Files_ + "f")) << C.Name;
  }
}

// A trash whose files/ or info/ is a link is not used, and the refusal names that link.
TEST_F(Trash, LinkInPlaceOfItsFilesIsRefusedByName) {
  TempTree T;
  TempTree Outside;
  Write(T.Root() + "f", "stays");
  for (const char* Name : {"files", "info"}) {
    const TempTree Home;
    // Replaces the fixture's data directory for this round, so that each name starts with an
    // otherwise empty trash.
    const ScopedEnv Data("XDG_DATA_HOME", Home.Root() + "data");
    Home.Dir("data");
    Home.Dir("data/Trash");
    Home.Symlink(Outside.Root(), std::string("data/Trash/") + Name);
    const auto OutsideBefore = Snapshot(Outside.Root());
    const TRemoveOutcome Out =
        MoveToTrash(T.Root(), T.Root() + "f", AsScanned(T.Root(), T.Root() + "f"));
    // Just a failure is demanded, not a certain code; what a user needs is the path of the link,
    // checked below.
    EXPECT_NE(Out.Code, 0) << Name;
    EXPECT_FALSE(Out.Removed) << Name;
    EXPECT_EQ(Out.FailedPath, Home.Root() + "data/Trash/" + Name + "/") << Name;
    EXPECT_EQ(Contents(T.Root() + "f"), "stays") << Name;
    EXPECT_EQ(Snapshot(Outside.Root()), OutsideBefore) << Name;
  }
}

TEST_F(Trash, TrashDirInsideScanTellsWhereTheSpaceStays) {
  TempTree T;
  Write(T.Root() + "f", "x");
  EXPECT_EQ(TrashDirInsideScan(T.Root(), T.Root() + "f"), "");
  // The home trash inside the scanned tree.
  const ScopedEnv Inside("XDG_DATA_HOME", T.Root() + "data");
  // The answer names the trash although nothing has created it, so it can be given before an entry
  // is moved.
  EXPECT_EQ(TrashDirInsideScan(T.Root(), T.Root() + "f"), T.Root() + "data/Trash/");
  // The scanned directory itself gives "", in line with MoveToTrash, which refuses it as an entry.
  EXPECT_EQ(TrashDirInsideScan(T.Root(), T.Root()), "");
}

}  // namespace
}  // namespace qm
