// ReplaceFileWith on real files: what the replaced file keeps, what is written into as it is, and
// what a failure leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "NoPermissionOverride.h"
#include "Platform.h"
#include "TempTree.h"

namespace qm {
namespace {

std::string Contents(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void Put(const std::string& Name, const std::string& Text) {
  std::ofstream(Name, std::ios::binary) << Text;
}

const auto kNew = [](std::ostream& Out) { Out << "new"; };

// A new file gets the mode the umask gives, as any created file.
TEST(FileReplaceTest, NewFileFollowsTheUmask) {
  TempTree T;
  const mode_t Old = umask(027);
  ReplaceFileWith(T.Root() + "scan.json", kNew);
  umask(Old);
  struct stat St {};
  ASSERT_EQ(stat((T.Root() + "scan.json").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0640u);
}

// A failure while writing, the writer's own or the system's, leaves the file and no other.
TEST(FileReplaceTest, FailedWriteLeavesTheFileAsItWas) {
  TempTree T;
  const std::string Name = T.Root() + "scan.json";
  Put(Name, "old");
  EXPECT_THROW(ReplaceFileWith(Name,
                               [](std::ostream& Out) {
                                 Out << std::string(200000, 'x');
                                 throw std::runtime_error("the writer gave up");
                               }),
               std::runtime_error);
  EXPECT_EQ(Contents(Name), "old");
  EXPECT_EQ(T.Names(), std::vector<std::string>{"scan.json"});
}

// A folder the saver may not write to is named; nothing in it changes.
TEST(FileReplaceTest, FolderThatCannotBeWrittenIsNamed) {
  TempTree T;
  const std::string Dir = T.Dir("ro");
  Put(Dir + "scan.json", "old");
  ASSERT_EQ(chmod(Dir.c_str(), 0555), 0);
  {
    const NoPermissionOverride AsAUser;
    if (!AsAUser.Active()) GTEST_SKIP() << "permissions do not stop this process";
    EXPECT_EQ(ReplaceFileProblem(Dir + "scan.json"), Dir + ": Permission denied");
    try {
      ReplaceFileWith(Dir + "scan.json", kNew);
      ADD_FAILURE() << "written into a folder without permission";
    } catch (const FileReplaceError& E) {
      EXPECT_EQ(std::string(E.what()), Dir + ": Permission denied");
    }
  }
  chmod(Dir.c_str(), 0755);
  EXPECT_EQ(Contents(Dir + "scan.json"), "old");
  EXPECT_EQ(T.Names("ro"), std::vector<std::string>{"scan.json"});
}

// A pipe holds nothing to lose: it is written into, directly or through a link (a shell's
// process substitution, /dev/stdout), and stays a pipe.
TEST(FileReplaceTest, PipeIsWrittenIntoAsItIs) {
  TempTree T;
  const std::string Fifo = T.Root() + "fifo";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  T.Symlink(Fifo, "link");
  for (const std::string& Name : {Fifo, T.Root() + "link"}) {
    SCOPED_TRACE(Name);
    std::string Read;
    std::thread Reader([&] { Read = Contents(Fifo); });
    EXPECT_EQ(ReplaceFileProblem(Name), "");
    ReplaceFileWith(Name, kNew);
    Reader.join();
    EXPECT_EQ(Read, "new");
    struct stat St {};
    ASSERT_EQ(lstat(Fifo.c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
  }
  EXPECT_EQ(T.Names(), (std::vector<std::string>{"fifo", "link"}));
}

}  // namespace
}  // namespace qm
