// Opening the directories below a scanned root: relative to the root with the kernel refusing
// links and mount crossings, and one component at a time with a mount comparison where that is
// not available. Both ways must give the same answer for every kind of directory the walk can
// meet, at any depth.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "DirReader.h"
#include "Mounted.h"
#include "Platform.h"
#include "TempTree.h"
#include "gtest/gtest.h"

namespace {

// Opens Rel below the root; the descriptor's directory is told by its inode.
struct Opened {
  int Code = 0;  // 0 or the errno of the failure
  ino_t Inode = 0;
};

Opened OpenBelow(const qm::ScanRoot& Root, const std::string& DirPath) {
  qm::OpenCursor Cursor;
  const int Fd = Root.OpenBelow(DirPath, Cursor);
  if (Fd < 0) return {-Fd, 0};
  struct stat St {};
  fstat(Fd, &St);
  close(Fd);
  return {0, St.st_ino};
}

// Opens a directory of a path of any length one component at a time; -1 when it cannot.
int OpenDeep(const std::string& Path) {
  int Fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t Pos = 1; Fd >= 0 && Pos < Path.size();) {
    const size_t Slash = Path.find('/', Pos);
    const std::string Name = Path.substr(Pos, Slash - Pos);
    const int Next = openat(Fd, Name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(Fd);
    Fd = Next;
    Pos = Slash == std::string::npos ? Path.size() : Slash + 1;
  }
  return Fd;
}

ino_t InodeOf(const std::string& Path) {
  const int Fd = OpenDeep(Path);
  struct stat St {};
  const bool Ok = Fd >= 0 && fstat(Fd, &St) == 0;
  if (Fd >= 0) close(Fd);
  return Ok ? St.st_ino : 0;
}

TEST(ScanRootTest, BothWaysOfOpeningAgreeOnEveryKindOfDirectory) {
  TempTree T;
  T.Dir("plain");
  T.Dir("plain/inner");
  T.File("file", 1);
  T.Symlink("plain", "link");
  // Far past PATH_MAX, with a link on the way down at the bottom.
  const std::string Deep = T.Chain("plain", std::string(200, 'n'), 25);
  {
    const int Fd = OpenDeep(Deep);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(symlinkat("..", Fd, "up"), 0);
    close(Fd);
  }
  const std::string Tmpfs = T.Dir("tmpfs");
  const std::string Bind = T.Dir("bind");
  const Mounted Fs("qm-test", Tmpfs, "tmpfs", 0);
  if (!Fs.Ok()) GTEST_SKIP() << "mounting needs privileges this machine does not give";
  const Mounted Bound((T.Root() + "plain").c_str(), Bind, nullptr, MS_BIND);
  ASSERT_TRUE(Bound.Ok());
  T.Dir("tmpfs/below");

  // Missing directories around the system's limit are just missing.
  std::string AtLimit = T.Root() + "plain";
  while (PATH_MAX - AtLimit.size() > 102) AtLimit += "/" + std::string(100, 'x');
  AtLimit += "/" + std::string(PATH_MAX - AtLimit.size() - 1, 'x');
  const std::string UnderLimit = AtLimit.substr(0, AtLimit.size() - 1);

  struct Case {
    std::string Path;
    int Code;
    ino_t Inode;
  };
  const Case Cases[] = {
      {T.Root() + "plain/", 0, InodeOf(T.Root() + "plain")},
      {T.Root() + "plain/inner/", 0, InodeOf(T.Root() + "plain/inner")},
      {Tmpfs, qm::kCrossVolumeCode, 0},
      {Tmpfs + "below/", qm::kCrossVolumeCode, 0},
      {Bind, qm::kCrossVolumeCode, 0},
      {Deep, 0, InodeOf(Deep)},
      {T.Root() + "link/", ENOTDIR, 0},
      {T.Root() + "link/inner/", ELOOP, 0},
      {Deep + "up/", ENOTDIR, 0},
      {Deep + "up/" + std::string(200, 'n') + "/", ELOOP, 0},
      {T.Root() + "file/", ENOTDIR, 0},
      {T.Root() + "missing/", ENOENT, 0},
      {UnderLimit + "/", ENOENT, 0},
      {AtLimit + "/", ENOENT, 0},
  };
  for (const bool Relative : {true, false}) {
    const qm::ScanRoot Root(T.Root(), Relative);
    for (const Case& C : Cases) {
      SCOPED_TRACE((Relative ? "relative " : "by path ") + C.Path.substr(0, 80));
      const Opened O = OpenBelow(Root, C.Path);
      EXPECT_EQ(O.Code, C.Code);
      EXPECT_EQ(O.Inode, C.Inode);
    }
  }
}

// The root itself may be reached through a link; what lies below it is opened either way.
TEST(ScanRootTest, RootReachedThroughALink) {
  TempTree T;
  T.Dir("real");
  T.Dir("real/sub");
  T.Symlink("real", "link");
  for (const bool Relative : {true, false}) {
    const qm::ScanRoot Root(T.Root() + "link/", Relative);
    const Opened O = OpenBelow(Root, T.Root() + "link/sub/");
    EXPECT_EQ(O.Code, 0);
    EXPECT_EQ(O.Inode, InodeOf(T.Root() + "real/sub"));
  }
}

}  // namespace
