/*
 * Checks the volume and directory queries of the platform layer against the running Linux system,
 * so the expectations are relations and well-known mounts rather than fixed sizes. The fixture
 * gives each of its tests a fresh directory under /tmp, and the tests add links or ask for missing
 * paths there. One test feeds an edited copy of the process's mount table to the lookup that takes
 * the table as text, which covers a driver the machine need not have. The drive list is tested
 * without the fixture, on the real table alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "MountInfo.h"
#include "Platform.h"
#include "PlatformLinux.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char Template[] = "/tmp/qm_volume_XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    Dir = std::string(Template) + "/";
    std::ofstream(Dir + "file") << "x";
  }
  // remove_all deletes symbolic links without following them; the tests rely on this, since they
  // leave links to /proc and to Dir itself.
  void TearDown() override { fs::remove_all(Dir); }

  static std::string MountTable() {
    std::ifstream In("/proc/self/mountinfo");
    return std::string(std::istreambuf_iterator<char>(In), {});
  }

  // Ends in a slash, so tests append names directly and can compare it with VolumeRoot's result.
  std::string Dir;
};

TEST_F(VolumeTest, SpaceAndClusterSizeArePlausible) {
  // Both start at -1, so a call that left either one unset would fail the range checks.
  int64_t Total = -1, Free = -1;
  VolumeSpace(Dir, Total, Free);
  const int32_t Cluster = VolumeClusterSize(VolumeRoot(Dir));
  EXPECT_GT(Total, 0);
  EXPECT_GE(Free, 0);
  EXPECT_LE(Free, Total);
  // Fatal, because a zero would divide by zero in the remainder below.
  ASSERT_GE(Cluster, 1);
  // A power of two shares no bit with its predecessor: 4096 & 4095 is 0, while 6144 & 6143 is
  // 4096.
  EXPECT_EQ(Cluster & (Cluster - 1), 0) << "block sizes are powers of two: " << Cluster;
  EXPECT_EQ(Total % Cluster, 0);
  EXPECT_EQ(VolumeRoot(Dir), Dir);
}

TEST_F(VolumeTest, FileSystemIsThatOfTheMountHoldingThePath) {
  // The temporary directory lies on some real volume; /proc and /sys are mounts of their own.
  const std::string Here = VolumeFileSystem(Dir);
  EXPECT_FALSE(Here.empty());
  EXPECT_NE(Here, "proc");
  EXPECT_EQ(VolumeFileSystem("/proc/"), "proc");
  EXPECT_EQ(VolumeFileSystem("/proc/self/"), "proc");
  EXPECT_EQ(VolumeFileSystem("/sys/"), "sysfs");
  // A link is followed to the mount it leads to, as the user meant.
  ASSERT_EQ(symlink("/proc", (Dir + "to-proc").c_str()), 0);
  EXPECT_EQ(VolumeFileSystem(Dir + "to-proc/"), "proc");
}

TEST_F(VolumeTest, NtfsDriverOfTheHoldingMountIsReportedAsNtfs) {
  // The real table, with the type of the mount that holds the directory changed to ntfs3.
  const std::string Table = MountTable();
  const std::string Here = FileSystemOfPath(Dir, Table);
  std::istringstream In(Table);
  std::string Out, Line;
  bool Changed = false;
  while (std::getline(In, Line)) {
    // The number of optional fields before the separator varies, so the type is found by
    // searching: in "shared:1 - ext4 /dev/sda1" it runs from Sep + 3 to the next space.
    const size_t Sep = Line.find(" - ");
    ASSERT_NE(Sep, std::string::npos);
    const size_t TypeEnd = Line.find(' ', Sep + 3);
    // Every mount of this type is rewritten, not just the one holding Dir; proc keeps its type
    // because the rest of the line is copied unchanged and only matching types are touched.
    if (Line.substr(Sep + 3, TypeEnd - Sep - 3) == Here) {
      Line = Line.substr(0, Sep + 3) + "ntfs3" + Line.substr(TypeEnd);
      Changed = true;
    }
    Out += Line + "\n";
  }
  ASSERT_TRUE(Changed);
  EXPECT_EQ(FileSystemOfPath(Dir, Out), "NTFS");
  EXPECT_EQ(FileSystemOfPath("/proc/", Out), "proc");
}

TEST_F(VolumeTest, FailuresCarryTheCallNames) {
  struct Case {
    std::string Path;
    int32_t Code;
    std::string_view Text;
  };
  const Case Cases[] = {
      {Dir + "missing/", 2, "No such file or directory"},
      {Dir + "file/sub/", 20, "Not a directory"},
  };
  using Query = std::function<void(const std::string&)>;
  const std::pair<Query, std::string_view> Queries[] = {
      {[](const std::string& P) {
         int64_t T, F;
         VolumeSpace(P, T, F);
       },
       " (GetDiskFreeSpaceEx)"},
      {[](const std::string& P) { VolumeFileSystem(P); }, " (GetVolumeInformation)"},
      {[](const std::string& P) { VolumeClusterSize(P); }, " (GetDiskFreeSpace)"},
  };
  for (const Case& C : Cases) {
    for (const auto& [Call, Suffix] : Queries) {
      try {
        Call(C.Path);
        // Non-fatal, so the remaining pairs of path and query still run.
        ADD_FAILURE() << "no error for " << C.Path << Suffix;
      } catch (const OsError& E) {
        EXPECT_EQ(E.ErrorCode, C.Code);
        EXPECT_EQ(std::string(E.what()), "System Error.  Code: " + std::to_string(C.Code) +
                                             ".\r\n" + std::string(C.Text) + std::string(Suffix));
      }
    }
  }
}

TEST_F(VolumeTest, DirectoryExistsFollowsLinksAndRefusesEverythingElse) {
  ASSERT_EQ(symlink(Dir.c_str(), (Dir + "self").c_str()), 0);
  ASSERT_EQ(symlink((Dir + "nowhere").c_str(), (Dir + "dangling").c_str()), 0);
  EXPECT_TRUE(DirectoryExists(Dir));
  EXPECT_TRUE(DirectoryExists(Dir.substr(0, Dir.size() - 1)));
  EXPECT_TRUE(DirectoryExists(Dir + "self/"));
  EXPECT_TRUE(DirectoryExists("/"));
  EXPECT_FALSE(DirectoryExists(Dir + "file"));
  EXPECT_FALSE(DirectoryExists(Dir + "file/"));
  EXPECT_FALSE(DirectoryExists(Dir + "dangling/"));
  EXPECT_FALSE(DirectoryExists(Dir + "missing/"));
  EXPECT_FALSE(DirectoryExists(""));
  // Why not: the system's code, or "not a directory" for what is something else.
  EXPECT_EQ(DirectoryError(Dir), 0);
  EXPECT_EQ(DirectoryError(Dir + "file"), ENOTDIR);
  EXPECT_EQ(DirectoryError(Dir + "file/"), ENOTDIR);
  EXPECT_EQ(DirectoryError(Dir + "dangling/"), ENOENT);
  EXPECT_EQ(DirectoryError(""), ENOENT);
}

TEST(DriveRoots, RealTableStartsWithRootAndIsOrderedAndUnique) {
  const std::vector<std::string> Roots = DriveRoots();
  ASSERT_FALSE(Roots.empty());
  EXPECT_EQ(Roots[0], "/");
  for (size_t I = 1; I < Roots.size(); ++I) {
    EXPECT_EQ(Roots[I].back(), '/') << Roots[I];
    EXPECT_NE(Roots[I], "/");
    // Strictly less, which proves order and uniqueness at once; the pair with "/" is left to the
    // check above.
    if (I > 1) {
      EXPECT_LT(Roots[I - 1], Roots[I]);
    }
    // With start position 0, rfind can match only at the beginning, so 0 means the prefix is
    // present; a root such as "/process/" would fail too.
    EXPECT_NE(Roots[I].rfind("/proc", 0), 0u) << Roots[I];
    EXPECT_NE(Roots[I].rfind("/sys", 0), 0u) << Roots[I];
  }
}

}  // namespace
}  // namespace qm
