// Exports written by the peers people keep their scans with, ncdu and gdu as Debian ships them,
// of a real tree, read back and compared with our own scan of the same tree: each entry's size
// is what that program measured on disk, by its own rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "HardLinks.h"
#include "ResultEdit.h"
#include "ScanFile.h"
#include "ScanHelpers.h"
#include "TempTree.h"

namespace qm {
namespace {

bool Installed(const std::string& Program) {
  return std::system(("command -v " + Program + " >/dev/null 2>&1").c_str()) == 0;
}

void WriteBytes(const std::string& Path, size_t Count) {
  std::ofstream(Path, std::ios::binary) << std::string(Count, 'x');
}

// Program's ("ncdu" or "gdu") export of the tree Root (ncdu's with its extended fields: times and
// owners), written into Dir and read back; nothing,
// with the failure recorded, when the program is missing or fails.
std::optional<TSavedScan> PeerExport(const std::string& Program, const std::string& Root,
                                     const std::string& Dir) {
  if (!Installed(Program)) {
    ADD_FAILURE() << Program << " is not installed (scripts/lib.sh installs it)";
    return std::nullopt;
  }
  const std::string File = Dir + Program + ".json";
  const std::string Command = Program == "ncdu"
                                  ? "ncdu -e -x -o '" + File + "' '" + Root + "'"
                                  : "gdu -n -o '" + File + "' '" + Root + "' >/dev/null";
  if (std::system(Command.c_str()) != 0) {
    ADD_FAILURE() << Command << " failed";
    return std::nullopt;
  }
  return ReadScanFile(File);
}

std::map<std::string, TAllfilesRec> ByPath(const TAllfilesArr& Entries) {
  std::map<std::string, TAllfilesRec> Map;
  for (const TAllfilesRec& E : Entries) Map[E.Path] = E;
  return Map;
}

TEST(PeerExports, NcduAndGduExportsReadAsTheyMeasured) {
  TempTree T;
  T.Dir("docs");
  T.Dir("docs/old");
  T.Dir("empty");
  WriteBytes(T.Root() + "docs/report", 300000);
  WriteBytes(T.Root() + "docs/old/notes", 5000);
  WriteBytes(T.Root() + "big", 1 << 20);
  WriteBytes(T.Root() + "tiny", 1);
  WriteBytes(T.Root() + "name with space", 4097);
  std::ofstream(T.Root() + "zero");
  TFsInfoRec Info;
  GetFsInfo(T.Root(), Info);
  if (Info.ClusterSize != 4096 || Info.FileSystem != "ext4")
    GTEST_SKIP() << "the peers' sizes match ours by rule on ext4 with 4 K blocks only";
  const TScanResult Ours = ScanResultOf(T.Root(), Info);
  const auto OurEntries = ByPath(Ours.Entries.ToArray());

  struct Peer {
    const char* Program;
    bool DirsOwnSize;  // ncdu counts a directory's own blocks, gdu does not
  };
  TempTree Out;
  const Peer Peers[] = {{"ncdu", true}, {"gdu", false}};
  for (const Peer& P : Peers) {
    SCOPED_TRACE(P.Program);
    const std::optional<TSavedScan> Read = PeerExport(P.Program, T.Root(), Out.Root());
    if (!Read) continue;
    const TSavedScan& Saved = *Read;
    EXPECT_EQ(Saved.ProgName, P.Program);
    EXPECT_EQ(Saved.Result.Entries.RootPath(), T.Root());
    const auto Theirs = ByPath(Saved.Result.Entries.ToArray());
    ASSERT_EQ(Theirs.size(), OurEntries.size());
    for (const auto& [Path, Our] : OurEntries) {
      SCOPED_TRACE(Path);
      const auto It = Theirs.find(Path);
      ASSERT_NE(It, Theirs.end());
      const TAllfilesRec& Their = It->second;
      if (Path.back() != '/') {
        // A file's blocks are its clusters here; its length is its data.
        EXPECT_EQ(Their.Size, Our.Size);
        EXPECT_EQ(Their.DataSize, Our.DataSize);
        continue;
      }
      int64_t Dirs = 0;  // the directory and those below it, each with its own 4 K
      for (const auto& [Other, Unused] : OurEntries)
        if (Other.back() == '/' && Other.starts_with(Path)) ++Dirs;
      EXPECT_EQ(Their.Size, P.DirsOwnSize ? Our.Size : Our.Size - 4096 * Dirs);
    }
    EXPECT_EQ(Saved.Result.FileCount, Ours.FileCount);
    EXPECT_EQ(Saved.Result.DirCount, Ours.DirCount);
    EXPECT_TRUE(Saved.Result.Errors.empty());
  }
}

// Times set on disk and an owner of its own: ncdu's export has every entry's time and owner as
// our scan has them; gdu's has no owners, and the times of files (a directory's is the newest of
// what it holds there, not its own).
TEST(PeerExports, ExportsHaveTheTimesAndOwnersOfOurScan) {
  TempTree T;
  T.Dir("d");
  T.Dir("d/e");
  WriteBytes(T.Root() + "d/e/f", 10);
  WriteBytes(T.Root() + "d/g", 10);
  T.Symlink("d", "l");
  const std::pair<const char*, int64_t> Times[] = {{"d/e/f", 1'500'000'000}, {"d/g", 1'000'000'000},
                                                   {"l", 1'200'000'000},     {"d/e", 1'400'000'000},
                                                   {"d", 1'300'000'000},     {"", 1'100'000'000}};
  for (const auto& [Rel, Seconds] : Times) T.SetMTime(Rel, Seconds);
  // Another owner where the tests may give one.
  if (geteuid() == 0) {
    ASSERT_EQ(lchown((T.Root() + "d/g").c_str(), 4242, 4242), 0);
  }
  TFsInfoRec Info;
  GetFsInfo(T.Root(), Info);
  const TScanResult Ours = ScanResultOf(T.Root(), Info);
  ASSERT_EQ(Ours.Entries[Ours.Entries.Find(T.Root() + "d/")].MTime, 1'300'000'000u);
  TempTree Out;
  for (const char* Program : {"ncdu", "gdu"}) {
    SCOPED_TRACE(Program);
    const std::optional<TSavedScan> Read = PeerExport(Program, T.Root(), Out.Root());
    if (!Read) continue;
    const TCompactResult& Theirs = Read->Result.Entries;
    const bool Ncdu = std::string(Program) == "ncdu";
    ASSERT_EQ(Theirs.size(), Ours.Entries.size());
    for (size_t K = 0; K < Ours.Entries.size(); ++K) {
      const std::string Path = Ours.Entries.Path(K);
      SCOPED_TRACE(Path);
      const size_t Their = Theirs.Find(Path);
      ASSERT_NE(Their, TCompactResult::kNotFound);
      if (Ncdu || !Ours.Entries.IsDir(K)) {
        EXPECT_EQ(Theirs[Their].MTime, Ours.Entries[K].MTime);
      }
      EXPECT_EQ(Theirs[Their].Owner, Ncdu ? Ours.Entries[K].Owner : TCompactResult::kNoOwner);
    }
  }
}

// Five links to one file (one in a subdirectory) and a file whose other link is outside the
// tree: ncdu's and gdu's exports of it count each file once, as our scan does.
TEST(PeerExports, ExportsWithHardLinksCountEachFileOnce) {
  TempTree T;
  TempTree Outside;
  T.Dir("sub");
  WriteBytes(T.Root() + "a", 1 << 20);
  for (const char* Name : {"a2", "a3", "a4", "sub/s"})
    ASSERT_EQ(link((T.Root() + "a").c_str(), (T.Root() + Name).c_str()), 0);
  WriteBytes(Outside.Root() + "far", 3000);
  ASSERT_EQ(link((Outside.Root() + "far").c_str(), (T.Root() + "sub/y").c_str()), 0);
  TFsInfoRec Info;
  GetFsInfo(T.Root(), Info);
  if (Info.ClusterSize != 4096 || Info.FileSystem != "ext4")
    GTEST_SKIP() << "the peers' sizes match ours by rule on ext4 with 4 K blocks only";
  const TScanResult Ours = ScanResultOf(T.Root(), Info);
  ASSERT_EQ(Ours.Entries.back().Size, 2 * 4096 + (1 << 20) + 4096);
  TempTree Out;
  struct Peer {
    const char* Program;
    int64_t Size;  // ncdu counts a directory's own blocks, gdu does not
  };
  const Peer Peers[] = {{"ncdu", Ours.Entries.back().Size},
                        {"gdu", Ours.Entries.back().Size - 2 * 4096}};
  for (const Peer& P : Peers) {
    SCOPED_TRACE(P.Program);
    const std::optional<TSavedScan> Read = PeerExport(P.Program, T.Root(), Out.Root());
    if (!Read) continue;
    const TScanResult& R = Read->Result;
    EXPECT_EQ(R.Entries.back().Size, P.Size);
    EXPECT_EQ(R.TotalSize, P.Size);
    size_t Extra = 0;
    for (size_t K = 0; K < R.Entries.size(); ++K) Extra += IsExtraLink(R, K);
    EXPECT_EQ(Extra, 4u);
    EXPECT_EQ(R.FileCount, Ours.FileCount);
  }
}

}  // namespace
}  // namespace qm
