// Runs the built quarrymap2-scan on real temporary trees.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pty.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <sstream>

#include "DoSearchU.h"
#include "JsonReader.h"
#include "Platform.h"
#include "ResultTables.h"
#include "ScanFile.h"
#include "ScanHelpers.h"
#include "ScanHistory.h"
#include "ScanReport.h"
#include "ScopedEnv.h"
#include "TempTree.h"

// Handed to posix_spawn, so a variable the test sets in its own environment reaches the scanner.
extern char** environ;

namespace qm {
namespace {

namespace fs = std::filesystem;

// Exit stays -1 when no child could be started. Otherwise it is the exit code, or 128 plus the
// signal number for a child that was killed.
struct RunResult {
  int Exit = -1;
  std::string Out, Err;
};

// Binary mode keeps each byte as written. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// A final line feed adds no empty element, but empty lines in between are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

// The list part of the output: the lines after the last empty line.
std::vector<std::string> ListLines(const std::string& Out) {
  const std::vector<std::string> Lines = SplitLines(Out);
  // Walks back from the end to the nearest empty line. Output without an empty line counts as list
  // from its first line on.
  size_t First = Lines.size();
  while (First > 0 && !Lines[First - 1].empty()) --First;
  return {Lines.begin() + static_cast<std::ptrdiff_t>(First), Lines.end()};
}

// Each test gets two fresh directories: Tree is what is scanned, Scratch takes output, exports and
// history. Keeping them apart matters, because a file written into Tree would change the sizes and
// counts of the next scan.
class ScanCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    Tree = MakeTempDir();
    Scratch = MakeTempDir();
    Cluster = VolumeClusterSize(Tree);
    // TearDown runs after a skip here as well, so the two directories made above are still
    // removed.
    if (VolumeFileSystem(Tree).find("NTFS") != std::string::npos)
      GTEST_SKIP() << "the expected sizes assume a volume other than NTFS";
  }
  void TearDown() override {
    fs::remove_all(Tree);
    fs::remove_all(Scratch);
  }

  static std::string MakeTempDir() {
    char Template[] = "/tmp/qm_cli_XXXXXX";
    // mkdtemp fills in the X's in place, hence the writable array. EXPECT is used because ASSERT
    // cannot leave a function that returns a value.
    EXPECT_NE(mkdtemp(Template), nullptr);
    return Template;
  }

  // Gives the file its length without writing data, so it is sparse. The expected sizes are still
  // the length rounded up to whole clusters: 2 * C - 100 bytes count as 2 * C.
  void MakeFile(const std::string& Rel, int64_t Length) {
    fs::create_directories(fs::path(Tree + "/" + Rel).parent_path());
    std::ofstream(Tree + "/" + Rel) << "";
    fs::resize_file(Tree + "/" + Rel, static_cast<uintmax_t>(Length));
  }

  // The pointers lead into the strings of All, which must stay alive and unchanged until the child
  // has been started. The null at the end is what exec needs to find the end of the arguments.
  static std::vector<char*> ArgvOf(std::vector<std::string>& All) {
    std::vector<char*> Argv;
    for (std::string& A : All) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    return Argv;
  }

  // Runs the scanner with stdout and stderr in files (stdout to OutFile when given).
  RunResult Run(const std::vector<std::string>& Args, const std::string& OutFile = "") {
    const std::string OutName = OutFile.empty() ? Scratch + "/out" : OutFile;
    const std::string ErrName = Scratch + "/err";
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // The child opens the files as its descriptors 1 and 2, so the test's own streams are never
    // redirected.
    posix_spawn_file_actions_addopen(&Actions, 1, OutName.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&Actions, 2, ErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    RunResult R = Spawn(Args, &Actions);
    posix_spawn_file_actions_destroy(&Actions);
    // A named OutFile is not read back: /dev/full, for one, delivers zero bytes without end.
    if (OutFile.empty()) R.Out = ReadFile(OutName);
    R.Err = ReadFile(ErrName);
    return R;
  }

  // Starts the scanner with the given descriptor set-up and waits for it. Out and Err stay empty;
  // collecting them is the caller's part.
  static RunResult Spawn(const std::vector<std::string>& Args,
                         const posix_spawn_file_actions_t* Actions) {
    std::vector<std::string> All = {QM_SCAN_EXE};
    All.insert(All.end(), Args.begin(), Args.end());
    std::vector<char*> Argv = ArgvOf(All);
    pid_t Pid;
    RunResult R;
    // posix_spawn returns the error itself, so any value but 0 means there is no child to wait
    // for.
    if (posix_spawn(&Pid, QM_SCAN_EXE, Actions, nullptr, Argv.data(), environ) != 0) return R;
    int Status = 0;
    waitpid(Pid, &Status, 0);
    // The shell's convention keeps a crash apart from an ordinary failure: death by SIGPIPE (13)
    // reads as 141, not as 1.
    R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    return R;
  }

  // Runs the scanner as a user would: root's override of file permissions is dropped from the
  // child's bounding set, which an exec keeps. Exit 125: it could not be dropped.
  RunResult RunAsUser(const std::vector<std::string>& Args) {
    // Everything that allocates is done before the fork. Another thread may hold the allocator's
    // lock at that moment, and in the child nobody would release it.
    std::vector<std::string> All = {QM_SCAN_EXE};
    All.insert(All.end(), Args.begin(), Args.end());
    std::vector<char*> Argv = ArgvOf(All);
    const std::string OutName = Scratch + "/out", ErrName = Scratch + "/err";
    const bool Root = geteuid() == 0;
    RunResult R;
    const pid_t Pid = fork();
    if (Pid < 0) return R;
    if (Pid == 0) {  // only calls that are safe after fork in a process with threads
      // Both capabilities have to go, as either one lets root list a directory whose mode forbids
      // it. A user other than root has no such override and skips the step, which would fail
      // without the right to change the set.
      if (Root && (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                   prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
        _exit(125);
      const int Out = open(OutName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int Err = open(ErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // Codes 125, 126 and 127 tell apart a failed drop, failed redirection and failed exec.
      if (Out < 0 || Err < 0 || dup2(Out, 1) < 0 || dup2(Err, 2) < 0) _exit(126);
      execv(QM_SCAN_EXE, Argv.data());
      // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
      // the stream buffers copied from the test process.
      _exit(127);
    }
    int Status = 0;
    waitpid(Pid, &Status, 0);
    R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    R.Out = ReadFile(OutName);
    R.Err = ReadFile(ErrName);
    return R;
  }

  // Runs the scanner on a pseudo-terminal, as a user at a terminal would.
  static RunResult RunOnTerminal(const std::vector<std::string>& Args) {
    std::vector<std::string> All = {QM_SCAN_EXE};
    All.insert(All.end(), Args.begin(), Args.end());
    std::vector<char*> Argv = ArgvOf(All);
    int Master = -1;
    RunResult R;
    // The child's standard input, output and error are all the terminal, so error messages arrive
    // in Out too and Err stays empty.
    const pid_t Pid = forkpty(&Master, nullptr, nullptr, nullptr);
    if (Pid < 0) return R;
    if (Pid == 0) {
      execv(QM_SCAN_EXE, Argv.data());
      _exit(127);
    }
    char Buffer[4096];
    // Reads until the child's side is closed, which Linux reports on the master as an error, not
    // as end of file. The wait comes afterwards: a child with more output than the terminal
    // buffers would otherwise block for good.
    for (ssize_t Got; (Got = read(Master, Buffer, sizeof Buffer)) > 0;)
      R.Out.append(Buffer, static_cast<size_t>(Got));
    close(Master);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    // This also removes any carriage return the scanner writes itself, so texts compared with Out
    // must not contain one.
    std::erase(R.Out, '\r');  // the terminal turns each line feed into CR LF
    return R;
  }

  // The list line expected for an entry. Rel is "" for the tree itself and ends in '/' for a
  // directory, as the list shows them.
  std::string Line(int64_t Size, const std::string& Rel) const {
    return SizeToStr(Size) + "\t" + Tree + "/" + Rel;
  }

  // Neither path ends in a separator; the tests add it.
  std::string Tree, Scratch;
  // Allocation unit in bytes of the volume that holds Tree. Expected sizes are multiples of it, so
  // the tests do not depend on one block size.
  int64_t Cluster = 0;
};

TEST_F(ScanCommand, PrintsSummaryThenLargestEntriesFirst) {
  const int64_t C = Cluster;
  MakeFile("big", 5 * C);
  // Deliberately not a multiple of the cluster: it must be rounded up to 2 * C.
  MakeFile("d/mid", 2 * C - 100);
  fs::create_directory(Tree + "/e");
  const RunResult R = Run({Tree});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  EXPECT_EQ(R.Err, "");
  int64_t Total = 0, Free = 0;
  VolumeSpace(Tree + "/", Total, Free);
  const std::vector<std::string> Lines = SplitLines(R.Out);
  // Each directory adds one cluster of its own: d/ is 2 + 1 = 3 clusters, e/ is 1, and the tree is
  // 5 + 3 + 1 + 1 = 10.
  const std::vector<std::string> Expected = {
      "",
      "File system: " + VolumeFileSystem(Tree + "/"),
      "Disk size: " + SizeToStr(Total),
      "Free space: ",  // changes while the machine works: prefix only
      "Cluster size: " + SizeToStr(C),
      "",
      "Files: 4",
      "Directories: 3",
      "Used: " + SizeToStr(10 * C),
      "",
      Line(10 * C, ""),
      Line(5 * C, "big"),
      Line(3 * C, "d/"),
      Line(2 * C, "d/mid"),
      Line(C, "e/"),
  };
  // Must stop the test on a mismatch, since the loop below indexes both vectors with one counter.
  ASSERT_EQ(Lines.size(), Expected.size()) << R.Out;
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I == 3)
      EXPECT_EQ(Lines[I].rfind(Expected[I], 0), 0u) << Lines[I];
    else
      EXPECT_EQ(Lines[I], Expected[I]);
  }
  // With or without the trailing separator the scan is the same.
  EXPECT_EQ(ListLines(Run({Tree + "/"}).Out), ListLines(R.Out));
}

// Five links to one file: the summary counts its data once, and the list notes the links
// counted elsewhere, after the path so that the first two columns keep their form.
TEST_F(ScanCommand, HardLinksCountOnceAndAreNotedInTheList) {
  const int64_t C = Cluster;
  MakeFile("a", 10 * C);
  for (const char* Name : {"a2", "a3", "a4", "a5"})
    ASSERT_EQ(link((Tree + "/a").c_str(), (Tree + "/" + Name).c_str()), 0);
  const RunResult R = Run({Tree});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  // Ten clusters for the shared data and one for the directory; counted per name it would be 51.
  EXPECT_NE(R.Out.find("Used: " + SizeToStr(11 * C) + "\n"), std::string::npos) << R.Out;
  int Noted = 0;
  for (const std::string& L : ListLines(R.Out)) {
    if (!L.ends_with("\thard link, counted elsewhere")) continue;
    ++Noted;
    // Which of the five names keeps the size is left open. The prefix ends in "/a", so it fits
    // each of them, and a noted one must show size 0.
    EXPECT_EQ(L.rfind(SizeToStr(0) + "\t" + Tree + "/a", 0), 0u) << L;
  }
  EXPECT_EQ(Noted, 4);
}

TEST_F(ScanCommand, ListLimitCountsEntriesAndZeroListsOne) {
  MakeFile("a", Cluster);
  MakeFile("b", 2 * Cluster);
  // The tree holds three entries, a, b and itself, so a huge limit gives three lines. Limits 0 and
  // 1 both give one.
  const struct {
    std::vector<std::string> Args;
    size_t Lines;
  } Cases[] = {
      {{"--list", "0"}, 1},
      {{"--list", "1"}, 1},
      {{"--list=2"}, 2},
      {{"--list", "999999999"}, 3},
  };
  for (const auto& Case : Cases) {
    std::vector<std::string> Args = Case.Args;
    Args.push_back(Tree);
    const RunResult R = Run(Args);
    ASSERT_EQ(R.Exit, 0) << R.Err;
    const std::vector<std::string> List = ListLines(R.Out);
    ASSERT_EQ(List.size(), Case.Lines) << Case.Args[0];
    // 1 + 2 clusters of files and 1 for the directory.
    EXPECT_EQ(List[0], Line(4 * Cluster, ""));
  }
}

TEST_F(ScanCommand, DuplicatesListsOnlyEntriesMatchingANeighbour) {
  const int64_t C = Cluster;
  // One byte short of three clusters, so 3 * C on disk and 4 * C for the directory around it.
  MakeFile("a/same.bin", 3 * C - 1);
  MakeFile("b/same.bin", 3 * C - 1);
  MakeFile("c/other.bin", 7 * C);
  // Ascending: the two files (3C), a/ and b/ (4C each), other.bin, c/, the tree itself.
  const RunResult R = Run({"--duplicates", Tree});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  const std::vector<std::string> List = ListLines(R.Out);
  // a/ and b/ match each other as well: a directory has nothing after its last slash, so two of
  // equal sizes have equal names.
  ASSERT_EQ(List.size(), 4u) << R.Out;
  // Compared as sets because the order of entries of equal size is not what is tested here.
  EXPECT_EQ((std::set<std::string>{List[0], List[1]}),
            (std::set<std::string>{Line(4 * C, "a/"), Line(4 * C, "b/")}));
  EXPECT_EQ((std::set<std::string>{List[2], List[3]}),
            (std::set<std::string>{Line(3 * C, "a/same.bin"), Line(3 * C, "b/same.bin")}));
  const std::vector<std::string> One = ListLines(Run({"--duplicates", "--list", "1", Tree}).Out);
  ASSERT_EQ(One.size(), 1u);
  // The limit applies after filtering. Applied before, it would leave just the tree, which matches
  // no neighbour, and the list would be empty.
  EXPECT_EQ(One[0], List[0]);
}

// The window's text, then the path as given with the system's reason.
TEST_F(ScanCommand, WhatIsNoDirectoryIsRefusedWithTheSystemsReason) {
  MakeFile("file", 10);
  // The link itself exists but its target does not, so the reason must be that of the target.
  ASSERT_EQ(symlink((Tree + "/gone").c_str(), (Tree + "/dangling").c_str()), 0);
  const std::string NotDir = "Not a directory (error 20)";
  const std::string Missing = "No such file or directory (error 2)";
  const std::pair<std::string, std::string> Cases[] = {
      {Tree + "/file", NotDir},      {Tree + "/file/", NotDir},      {Tree + "/missing", Missing},
      {Tree + "/dangling", Missing}, {Tree + "/missing/x", Missing}, {"", Missing}};
  for (const auto& [Path, Reason] : Cases) {
    const RunResult R = Run({Path});
    EXPECT_EQ(R.Exit, 1) << Path;
    EXPECT_EQ(R.Err, std::string(kIncorrectPathText) + "\n" + Path + ": " + Reason + "\n");
    EXPECT_EQ(R.Out, "") << Path;
  }
  // On a terminal the path is escaped like every other path shown there.
  const RunResult Tty = RunOnTerminal({Tree + "/\x1B[2J"});
  EXPECT_EQ(Tty.Exit, 1);
  // The message went to standard error, which on the terminal ends up in Out.
  EXPECT_NE(Tty.Out.find(Tree + "/\\x1B[2J: " + Missing + "\n"), std::string::npos) << Tty.Out;
}

TEST_F(ScanCommand, OptionsHelpVersionAndUsageErrors) {
  const RunResult Version = Run({"--version"});
  EXPECT_EQ(Version.Exit, 0);
  EXPECT_EQ(Version.Out, std::string("quarrymap2-scan ") + QM_VERSION + "\n");
  const RunResult Help = Run({"--help"});
  EXPECT_EQ(Help.Exit, 0);
  // rfind from position 0 is a test for a prefix, so the rest of the help may change freely.
  EXPECT_EQ(
      Help.Out.rfind(
          "Usage: quarrymap2-scan [--list N] [--duplicates] [--export FILE] [--history] PATH\n", 0),
      0u);
  // Misuse of the command line exits with 2, a failure while running with 1. The value 1000000000
  // is the first one too large for --list; 999999999 is accepted in
  // ListLimitCountsEntriesAndZeroListsOne.
  const std::vector<std::vector<std::string>> Bad = {
      {},
      {"--list"},
      {"--list", "x", Tree},
      {"--list", "-1", Tree},
      {"--list", "1000000000", Tree},
      {"--list=", Tree},
      {"--frobnicate", Tree},
      {"--export"},
      {"--export=", Tree},
      {Tree, Tree},
      {"--import"},
      {"--import", Tree, Tree},
      {"--compare"},
      {"--compare", Tree},
      {"--compare", Tree, Tree, Tree},
      {"--compare", Tree, Tree, "--duplicates"},
      {"--compare", Tree, Tree, "--types"},
      {"--ages", "--export", "-", Tree},
      {"--owners"},
  };
  for (const auto& Args : Bad) {
    const RunResult R = Run(Args);
    // The empty case has no first argument to show, hence the check before Args[0].
    EXPECT_EQ(R.Exit, 2) << (Args.empty() ? "(none)" : Args[0]);
    EXPECT_EQ(R.Out, "");
    EXPECT_NE(R.Err.find("quarrymap2-scan: "), std::string::npos);
  }
  // After "--" a name that starts with a dash is a path.
  fs::create_directory(Tree + "/-dash");
  // The dash must be the first character of the argument, which needs a relative path. The child
  // inherits the working directory, so the whole test process moves there for one run.
  const fs::path Before = fs::current_path();
  fs::current_path(Tree);
  EXPECT_EQ(Run({"--", "-dash"}).Exit, 0);
  // The check above is an EXPECT, so this line is reached even if it fails and later tests do not
  // start in a removed directory.
  fs::current_path(Before);
}

TEST_F(ScanCommand, NamesAreEscapedOnATerminalAndRawInAPipe) {
  // Holds an escape sequence that clears a screen, a line feed and a backslash, the last because
  // it introduces the escapes themselves.
  const std::string Evil = "evil\x1B[2J\nname\\";
  MakeFile(Evil, 1);
  const RunResult Tty = RunOnTerminal({Tree});
  ASSERT_EQ(Tty.Exit, 0) << Tty.Out;
  // Covers everything written to the terminal, the progress line included, not just the list.
  EXPECT_EQ(Tty.Out.find('\x1B'), std::string::npos);
  EXPECT_NE(Tty.Out.find("\t" + Tree + "/evil\\x1B[2J\\nname\\\\\n"), std::string::npos) << Tty.Out;
  const RunResult Pipe = Run({Tree});
  ASSERT_EQ(Pipe.Exit, 0);
  // Raw output keeps the line feed, so this one entry spans two lines.
  EXPECT_NE(Pipe.Out.find("\t" + Tree + "/" + Evil + "\n"), std::string::npos);
}

TEST_F(ScanCommand, DirectoriesOnOtherVolumesAreListedAsSkipped) {
  struct stat Dev {
  }, Pts{};
  // Equal device numbers mean both directories are on one volume, and then nothing would be
  // skipped.
  if (stat("/dev", &Dev) != 0 || stat("/dev/pts", &Pts) != 0 || Dev.st_dev == Pts.st_dev)
    GTEST_SKIP() << "/dev/pts is no mount of its own here";
  const RunResult R = Run({"--list", "1", "/dev"});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  const std::string Section = "\nSkipped directories\n";
  const size_t At = R.Out.find(Section);
  ASSERT_NE(At, std::string::npos) << R.Out;
  // Searching from At ties the line to its section. The line feed at the start of the pattern may
  // be the one that ends the heading.
  EXPECT_NE(R.Out.find("\n/dev/pts/ - Invalid cross-device link (error 18)\n", At),
            std::string::npos)
      << R.Out;
  // The skipped directories come before the list with an empty line between, so they are not taken
  // for list entries.
  EXPECT_EQ(ListLines(R.Out).size(), 1u);
}

TEST_F(ScanCommand, WriteFailuresEndWithAnError) {
  MakeFile("f", 1);
  // Writes to /dev/full fail with "No space left on device", so no full disk is needed.
  const RunResult Full = Run({Tree}, "/dev/full");
  EXPECT_EQ(Full.Exit, 1);
  EXPECT_EQ(Full.Err, "quarrymap2-scan: write error: No space left on device\n");

  // A reader that has gone: with SIGPIPE ignored the write fails with EPIPE, quietly.
  int Fds[2];
  ASSERT_EQ(pipe(Fds), 0);
  // With its only read end closed, the pipe breaks on the first write.
  close(Fds[0]);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Fds[1], 1);
  // An ignored signal stays ignored across exec, while a handler would be reset to the default.
  const auto Old = std::signal(SIGPIPE, SIG_IGN);  // inherited by the child
  const RunResult Broken = Spawn({Tree}, &Actions);
  std::signal(SIGPIPE, Old);
  posix_spawn_file_actions_destroy(&Actions);
  close(Fds[1]);
  // Had the signal killed the scanner, this would be 128 + 13 = 141.
  EXPECT_EQ(Broken.Exit, 1);
}

// --history saves the scan the report shows into the directory's history, exactly as an export
// would, says where on standard error and leaves standard output as it is without it.
TEST_F(ScanCommand, HistorySavesTheScanIntoTheStateFolderAndSaysWhere) {
  // The name has a control character and a byte that is not valid UTF-8; both must survive the way
  // through the saved file.
  MakeFile("d/f\x01\xff", 3 * Cluster - 1);
  MakeFile("g", 10);
  // The scanner finds its state folder through this variable, so the history of whoever runs the
  // tests is not touched.
  const ScopedEnv State("XDG_STATE_HOME", Scratch + "/state");
  const std::string Root = Scratch + "/state/quarrymap2/history/";
  const std::string Export = Scratch + "/scan.json";
  const RunResult Saved = Run({"--history", "--export", Export, Tree});
  ASSERT_EQ(Saved.Exit, 0) << Saved.Err;
  const std::vector<THistoryScan> Scans = ListHistory(Root, Tree);
  ASSERT_EQ(Scans.size(), 1u);
  EXPECT_EQ(Scans[0].Error, "");
  EXPECT_EQ(Saved.Err, "Saved to history: " + Scans[0].FileName + "\n");
  // Only the lists are compared, because the free space in the summary can change between two
  // runs.
  EXPECT_EQ(ListLines(Saved.Out), ListLines(Run({Tree}).Out));
  const TSavedScan FromHistory = ReadScanFile(Scans[0].FileName);
  ExpectSameResult(FromHistory.Result, ReadScanFile(Export).Result);
  // The last entry is the tree itself, so its size is the total.
  EXPECT_EQ(Scans[0].TotalSize, FromHistory.Result.Entries.back().Size);
  EXPECT_EQ(FromHistory.ProgName, "quarrymap2-scan");

  // Standard output holds the export alone; a second scan in the same second has its own file.
  const RunResult ToStdout = Run({"--history", "--export=-", Tree + "/"});
  ASSERT_EQ(ToStdout.Exit, 0) << ToStdout.Err;
  // The whole of standard output must parse as one document; a single line of the report would
  // break it.
  EXPECT_EQ(JsonReader(ToStdout.Out).ReadDocument().A.size(), 4u);
  ASSERT_EQ(ListHistory(Root, Tree).size(), 2u);
  // The new scan is at index 1, after the older one. It was started with a trailing slash and
  // still joins the history of the same directory.
  EXPECT_EQ(ToStdout.Err, "Saved to history: " + ListHistory(Root, Tree)[1].FileName + "\n");

  // A history that cannot be made fails after the report, with the reason.
  const ScopedEnv Blocked("XDG_STATE_HOME", Export);
  // The state folder now lies below a regular file, so no directory can be made there.
  const RunResult Failed = Run({"--history", Tree});
  EXPECT_EQ(Failed.Exit, 1);
  EXPECT_EQ(Failed.Err.rfind("quarrymap2-scan: " + Export + "/quarrymap2/history/", 0), 0u)
      << Failed.Err;
  // --history goes with a scan of one directory; together with --import or --compare it is a usage
  // error.
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"--history", "--import", Export},
        std::vector<std::string>{"--compare", Tree, Tree, "--history"}}) {
    const RunResult R = Run(Args);
    EXPECT_EQ(R.Exit, 2) << Args[0];
    EXPECT_NE(R.Err.find("--history"), std::string::npos) << R.Err;
  }
}

TEST_F(ScanCommand, ExportWritesNcduJsonBesideTheReportOrAloneToStandardOutput) {
  MakeFile("d/f\x01\xff", 3 * Cluster - 1);
  const std::string File = Scratch + "/scan.json";
  const RunResult ToFile = Run({"--export", File, Tree});
  ASSERT_EQ(ToFile.Exit, 0) << ToFile.Err;
  // Three clusters for the file and one each for d/ and the tree.
  EXPECT_EQ(ListLines(ToFile.Out).front(), Line(5 * Cluster, ""));
  const std::string Json = ReadFile(File);
  const JsonValue Doc = JsonReader(Json).ReadDocument();
  ASSERT_EQ(Doc.A.size(), 4u);
  EXPECT_EQ(Doc.A[2].O.at("progver").S, QM_VERSION);
  // In ncdu's format the elements are major version, minor version, metadata and tree. A directory
  // is an array whose element 0 describes the directory itself, with its contents from element 1
  // on.
  const JsonValue& Root = Doc.A[3];
  EXPECT_EQ(Root.A.at(0).O.at("name").S, Tree);
  const JsonValue& D = Root.A.at(1);
  EXPECT_EQ(D.A.at(0).O.at("name").S, "d");
  EXPECT_EQ(D.A.at(1).O.at("name").S, "f\x01\xff");
  // asize is the length in bytes, dsize the space on disk: one byte below three clusters against
  // three full ones.
  EXPECT_EQ(D.A.at(1).O.at("asize").N, 3 * Cluster - 1);
  EXPECT_EQ(D.A.at(1).O.at("dsize").N, 3 * Cluster);

  const RunResult ToStdout = Run({"--export=-", Tree});
  ASSERT_EQ(ToStdout.Exit, 0) << ToStdout.Err;
  const JsonValue Again = JsonReader(ToStdout.Out).ReadDocument();
  EXPECT_EQ(Again.A.at(3).A.size(), Root.A.size());

  // The option takes Tree as its FILE, which leaves no PATH to scan.
  EXPECT_EQ(Run({"--export", Tree}).Exit, 2);
}

// The export's file is opened before the scan: a name that cannot be written fails at once, and
// a file that is there is emptied only when the scan has a result for it.
TEST_F(ScanCommand, ExportFileIsOpenedBeforeTheScanAndReplacedAfterIt) {
  MakeFile("f", 1);
  // The reason names the directory that is missing, or the path itself when that is a directory.
  const struct {
    std::string Name, Reason;
  } Bad[] = {
      {Scratch + "/no/such/dir/x.json", Scratch + "/no/such/dir/: No such file or directory"},
      {Scratch, Scratch + " is a directory"}};
  for (const auto& B : Bad) {
    const RunResult R = Run({"--export", B.Name, Tree});
    EXPECT_EQ(R.Exit, 1);
    EXPECT_EQ(R.Err, "quarrymap2-scan: " + B.Name + ": cannot be written: " + B.Reason + "\n");
    EXPECT_EQ(R.Out, "") << "nothing of the scan comes before the refusal";
  }

  // A longer file is replaced as a whole.
  const std::string File = Scratch + "/old.json";
  // Far longer than the new export: if the old end stayed behind the new text, the parse below
  // would fail.
  std::ofstream(File) << std::string(100000, 'x');
  ASSERT_EQ(Run({"--export", File, Tree}).Exit, 0);
  EXPECT_EQ(JsonReader(ReadFile(File)).ReadDocument().A.size(), 4u);

  // A scan that fails (a file whose size overflows) leaves the file as it was.
  const std::unique_ptr<TempTree> Huge = TempTree::ForHugeFiles();
  if (!Huge) GTEST_SKIP() << "no tmpfs at /dev/shm for files of any length";
  // Rounding this length up to whole clusters goes beyond 64 bits, which stops the scan after the
  // export's name has been accepted.
  Huge->File("overflows", std::numeric_limits<int64_t>::max());
  std::ofstream(File) << "kept";
  const RunResult Failed = Run({"--export", File, Huge->Root()});
  EXPECT_EQ(Failed.Exit, 1);
  EXPECT_EQ(Failed.Err, "Assertion failure (DoSearchU, line 221)\n");
  EXPECT_EQ(ReadFile(File), "kept");
}

// On a volume with no room for the new export, the one saved before stays as it was.
TEST_F(ScanCommand, ExportThatDoesNotFitKeepsTheFileThatWasThere) {
  // 300 long names make an export far larger than the room left on the small volume.
  for (int K = 0; K < 300; ++K) MakeFile("file number " + std::to_string(K), K);
  const std::string Vol = Scratch + "/vol";
  fs::create_directory(Vol);
  if (mount("qm-test", Vol.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
  const std::string File = Vol + "/old.json";
  // The stream is closed at the end of this statement, so the old export is stored before the
  // volume is filled.
  std::ofstream(File) << "the export of last week";
  {
    std::ofstream Filler(Vol + "/filler", std::ios::binary);
    const std::string Block(4096, 'x');
    // The flush after each block makes a full volume show at once; without it the error could stay
    // hidden in the stream's buffer.
    while (Filler.write(Block.data(), static_cast<std::streamsize>(Block.size())).flush()) {
    }
  }
  const RunResult R = Run({"--export", File, Tree});
  const std::string Kept = ReadFile(File);
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(Vol)) Names.push_back(E.path().filename().string());
  // The results are gathered first and checked after this line, so a failed check cannot leave the
  // volume mounted when TearDown removes Scratch.
  umount2(Vol.c_str(), MNT_DETACH);
  EXPECT_EQ(R.Exit, 1);
  EXPECT_EQ(R.Err, "quarrymap2-scan: " + File + ": cannot be written: No space left on device\n");
  EXPECT_EQ(Kept, "the export of last week");
  std::sort(Names.begin(), Names.end());
  // No partly written temporary file may remain either. The names are sorted because a directory
  // is read in no fixed order.
  EXPECT_EQ(Names, (std::vector<std::string>{"filler", "old.json"}));
}

// A saved scan, plain or compressed, prints the report its scan printed, volume summary included,
// and the same tables of types, ages and owners.
TEST_F(ScanCommand, ImportPrintsTheReportOfTheScanThatSavedIt) {
  MakeFile("a", 1);
  MakeFile("b", 1);  // a tie with a
  MakeFile("d/x", 3 * Cluster);
  MakeFile("d/e/y", 1);
  MakeFile("new\nline", 2 * Cluster);
  fs::create_directory(Tree + "/empty");
  for (const char* Name : {"scan.json", "scan.json.gz", "scan.zst"}) {
    SCOPED_TRACE(Name);
    const std::string File = Scratch + "/" + Name;
    for (const std::vector<std::string>& Extra : {std::vector<std::string>{},
                                                  {"--list", "2"},
                                                  {"--duplicates"},
                                                  {"--types", "--ages", "--owners"},
                                                  {"--bytes", "--ages"}}) {
      // Both command lines start from the same options, so the two outputs can differ only through
      // the saved file.
      std::vector<std::string> Scan = Extra, Import = Extra;
      Scan.insert(Scan.end(), {"--export", File, Tree});
      Import.insert(Import.end(), {"--import", File});
      const RunResult Scanned = Run(Scan);
      ASSERT_EQ(Scanned.Exit, 0) << Scanned.Err;
      const RunResult Imported = Run(Import);
      ASSERT_EQ(Imported.Exit, 0) << Imported.Err;
      // The whole text is compared, free space included, so that figure has to come from the file
      // and not from the volume as it is now.
      EXPECT_EQ(Imported.Out, Scanned.Out);
      EXPECT_EQ(Imported.Err, "");
    }
  }
}

TEST_F(ScanCommand, ImportOfABadFileNamesItsLineAndColumnAndPrintsNothing) {
  MakeFile("f", 1);
  const std::string File = Scratch + "/scan.json";
  ASSERT_EQ(Run({"--export", File, Tree}).Exit, 0);
  const std::string Text = ReadFile(File);
  std::ofstream(File, std::ios::trunc) << Text.substr(0, Text.size() - 4);  // cut short
  const RunResult R = Run({"--import", File});
  EXPECT_EQ(R.Exit, 1);
  EXPECT_EQ(R.Out, "");
  const size_t Lines = static_cast<size_t>(std::count(Text.begin(), Text.end() - 4, '\n'));
  EXPECT_THAT(R.Err,
              testing::MatchesRegex("quarrymap2-scan: " + File + ":" + std::to_string(Lines + 1) +
                                    ":[0-9]+: .*it is cut short\\)\n"));
  const RunResult Missing = Run({"--import", Scratch + "/none.json"});
  EXPECT_EQ(Missing.Exit, 1);
  EXPECT_EQ(Missing.Err, "quarrymap2-scan: " + Scratch +
                             "/none.json: cannot be opened: No such file or directory\n");
  // A FIFO would wait for a writer that never comes.
  ASSERT_EQ(mkfifo((Scratch + "/fifo").c_str(), 0600), 0);
  const RunResult Fifo = Run({"--import", Scratch + "/fifo"});
  EXPECT_EQ(Fifo.Exit, 1);
  EXPECT_EQ(Fifo.Err,
            "quarrymap2-scan: " + Scratch + "/fifo: cannot be opened: it is not a regular file\n");
}

// A saved scan against the tree now, and two directories scanned now.
TEST_F(ScanCommand, CompareListsChangesLargestFirstThenTheTotal) {
  MakeFile("keep", 1);
  MakeFile("grows", 1);
  // gone/ is 5 + 1 = 6 clusters, and the tree with keep, grows and itself comes to 9.
  MakeFile("gone/f", 5 * Cluster);
  const std::string Old = Scratch + "/old.json.zst";
  ASSERT_EQ(Run({"--export", Old, Tree}).Exit, 0);
  fs::remove_all(Tree + "/gone");
  fs::resize_file(Tree + "/grows", static_cast<uintmax_t>(3 * Cluster));
  MakeFile("new", 1);
  const auto SizeOf = [](int64_t N) { return SizeToStr(N); };
  const RunResult R = Run({"--compare", Old, Tree});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  const std::string T = Tree + "/";
  // The order follows the amount without its sign: 6, 5, 2, 1. The tree's own change is not a line
  // but the total, 9 - 6 + 2 + 1 = 6 clusters.
  EXPECT_EQ(R.Out, "-" + SizeOf(6 * Cluster) + "\t" + SizeOf(0) + "\tgone\t" + T + "gone/\n" + "-" +
                       SizeOf(5 * Cluster) + "\t" + SizeOf(0) + "\tgone\t" + T + "gone/f\n" + "+" +
                       SizeOf(2 * Cluster) + "\t" + SizeOf(3 * Cluster) + "\tchanged\t" + T +
                       "grows\n" + "+" + SizeOf(Cluster) + "\t" + SizeOf(Cluster) + "\tnew\t" + T +
                       "new\n\nTotal change: -" + SizeOf(3 * Cluster) + " (from " +
                       SizeOf(9 * Cluster) + " to " + SizeOf(6 * Cluster) + ")\n");
  const RunResult One = Run({"--list", "1", "--compare", Old, Tree});
  EXPECT_EQ(ListLines(One.Out).size(), 1u);
  // One change, an empty line and the total. The limit shortens the list but not the sum.
  EXPECT_EQ(SplitLines(One.Out).size(), 3u);
  const RunResult Same = Run({"--compare", Tree, Tree});
  // Without changes there is no empty line before the total.
  EXPECT_EQ(Same.Out, "Total change: 0 bytes (from " + SizeOf(6 * Cluster) + " to " +
                          SizeOf(6 * Cluster) + ")\n");
  const RunResult Bad = Run({"--compare", Scratch + "/none", Tree});
  EXPECT_EQ(Bad.Exit, 1);
  EXPECT_EQ(Bad.Out, "");
}

// A directory that cannot be read now is not gone, nor what it held when it could be new: it is
// listed as a scan lists it and left out of the lines and the totals, whichever side it is on.
TEST_F(ScanCommand, CompareLeavesOutWhatCouldNotBeRead) {
  MakeFile("keep", 1);
  MakeFile("grows", 1);
  MakeFile("locked/big", 5 * Cluster);
  MakeFile("locked/sub/x", Cluster);
  const std::string Old = Scratch + "/old.json";
  // Saved while locked/ is still readable, so the old side knows its contents and the new side
  // will not.
  ASSERT_EQ(Run({"--export", Old, Tree}).Exit, 0);
  fs::resize_file(Tree + "/grows", static_cast<uintmax_t>(3 * Cluster));
  fs::permissions(Tree + "/locked", fs::perms::none);
  const RunResult Now = RunAsUser({Tree});
  const RunResult Forward = RunAsUser({"--compare", Old, Tree});
  const RunResult Back = RunAsUser({"--compare", Tree, Old});
  const RunResult Itself = RunAsUser({"--compare", Tree, Tree});
  // Rights are given back before the first check that can end the test; otherwise TearDown might
  // be unable to remove the directory.
  fs::permissions(Tree + "/locked", fs::perms::owner_all);
  if (Forward.Exit == 125) GTEST_SKIP() << "the override of file permissions cannot be dropped";

  const std::string Skipped =
      Tree + "/locked/ - " + SysErrorMessage(EACCES) + " (error " + std::to_string(EACCES) + ")\n";
  ASSERT_NE(Now.Out.find("\nSkipped directories\n" + Skipped), std::string::npos) << Now.Out;
  const std::string Section = "\nSkipped directories, left out of the comparison\n" + Skipped;
  const std::string Changed = "+" + SizeToStr(2 * Cluster) + "\t" + SizeToStr(3 * Cluster) +
                              "\tchanged\t" + Tree + "/grows\n";
  EXPECT_EQ(Forward.Exit, 0) << Forward.Err;
  EXPECT_EQ(Forward.Out.find("locked/big"), std::string::npos) << Forward.Out;
  EXPECT_EQ(Forward.Out.find("gone"), std::string::npos) << Forward.Out;
  // The one change comes first: grows went from 1 to 3 clusters. locked/ adds nothing, although
  // the old scan holds its files.
  EXPECT_THAT(Forward.Out, testing::StartsWith(Changed + Section + "\nTotal change: +" +
                                               SizeToStr(2 * Cluster) + " (from "));
  EXPECT_THAT(Forward.Out, testing::EndsWith(", without the skipped directories)\n"));

  EXPECT_EQ(Back.Exit, 0) << Back.Err;
  EXPECT_EQ(Back.Out.find("new"), std::string::npos) << Back.Out;
  // With the sides swapped the same change is negative, and what locked/ held must not appear as
  // new.
  EXPECT_NE(Back.Out.find(Section + "\nTotal change: -" + SizeToStr(2 * Cluster) + " (from "),
            std::string::npos)
      << Back.Out;
  // No change lines come before the section here, so its leading line feed is dropped.
  EXPECT_THAT(Itself.Out, testing::StartsWith(Section.substr(1) + "\nTotal change: 0 bytes"));
}

// Sparse files whose lengths add up beyond 64 bits: the summary, the list and the export stop
// at the largest value instead of turning negative, and the list still starts with the tree.
TEST_F(ScanCommand, SumsBeyondSixtyFourBitsStopAtTheLargestValue) {
  const std::unique_ptr<TempTree> T = TempTree::ForHugeFiles();
  if (!T) GTEST_SKIP() << "no tmpfs at /dev/shm for files of any length";
  constexpr int64_t Max = std::numeric_limits<int64_t>::max();
  constexpr int64_t Huge = int64_t{1} << 62;
  // Taken from this volume, which need not have the cluster size of Tree's.
  const int64_t C = VolumeClusterSize(T->Root());
  T->Dir("a");
  T->Dir("a/b");
  T->File("a/b/f1", Huge);
  // Together the two files need 2^63 + C bytes, just over the largest value of 2^63 - 1. Each one
  // alone still fits.
  T->File("a/b/f2", Huge + C);
  T->File("s", 10);
  const std::string Json = Scratch + "/huge.json";
  const RunResult R = Run({"--export", Json, T->Root()});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  EXPECT_NE(R.Out.find("\nUsed: " + SizeToStr(Max) + "\n"), std::string::npos) << R.Out;
  const std::string& Root = T->Root();
  // The tree, a/ and a/b/ all stop at the same value, and among these equals the parent must come
  // before what it holds.
  EXPECT_EQ(ListLines(R.Out),
            (std::vector<std::string>{
                SizeToStr(Max) + "\t" + Root, SizeToStr(Max) + "\t" + Root + "a/",
                SizeToStr(Max) + "\t" + Root + "a/b/", SizeToStr(Huge + C) + "\t" + Root + "a/b/f2",
                SizeToStr(Huge) + "\t" + Root + "a/b/f1", SizeToStr(C) + "\t" + Root + "s"}));
  // Every size in the export is one the scan gave, none negative.
  const std::string Text = ReadFile(Json);
  EXPECT_EQ(Text.find("size\":-"), std::string::npos) << Text;
  const JsonValue Doc = JsonReader(Text).ReadDocument();
  ASSERT_EQ(Doc.A.size(), 4u);
  // A directory's dsize is its own share without its contents. The tree and a/ both stand at the
  // largest value, so the difference is 0, and the cluster of s must not push it below.
  EXPECT_EQ(Doc.A[3].A.at(0).O.at("dsize").N, 0);  // nothing of the tree is left beside a/
}

TEST_F(ScanCommand, ProgressLineOnlyOnATerminalAndClearedAtTheEnd) {
  MakeFile("f", 1);
  const RunResult Tty = RunOnTerminal({"--list", "1", Tree});
  ASSERT_EQ(Tty.Exit, 0) << Tty.Out;
  // The number before the percent sign depends on how full the volume is, so it is left out.
  const std::string Shown = "% Current directory: " + Tree + "/";
  const size_t At = Tty.Out.rfind(Shown);
  ASSERT_NE(At, std::string::npos) << Tty.Out;
  // The line is blanked before the report: spaces only up to the first report line.
  const size_t Blank = At + Shown.size();
  const size_t Report = Tty.Out.find("\nFile system: ");
  ASSERT_NE(Report, std::string::npos);
  // The first character that is not a space must be the line feed before the report. This relies
  // on RunOnTerminal having removed the carriage returns.
  EXPECT_EQ(Tty.Out.find_first_not_of(' ', Blank), Report) << Tty.Out;
  EXPECT_EQ(Run({Tree}).Err, "");
}


// The tables take the report's place, each under its heading, in the order types, ages, owners
// whatever the order of the options, an empty line between two.
TEST_F(ScanCommand, TablesPrintInsteadOfTheReport) {
  MakeFile("a.txt", 1);
  MakeFile("d/b.TXT", 3 * Cluster);
  MakeFile("d/c", 1);
  const RunResult Types = Run({"--bytes", "--types", Tree});
  ASSERT_EQ(Types.Exit, 0) << Types.Err;
  const std::string C = std::to_string(Cluster);
  // The tree takes 7 clusters: 1 + 3 + 1 for the files and 2 for the directories, and the shares
  // are parts of that sum. Both spellings of the ending count as documents, and c, without one,
  // falls under Other. Empty categories are listed too.
  EXPECT_EQ(
      Types.Out.substr(0, Types.Out.find("\n\n")),
      "Size\tFiles\tShare\tCategory\n" + std::to_string(4 * Cluster) + "\t2\t" +
          qm::ShareText(4 * Cluster, 7 * Cluster) + "\tDocuments\n" + C + "\t1\t" +
          qm::ShareText(Cluster, 7 * Cluster) +
          "\tOther\n0\t0\t0.0 %\tArchives\n0\t0\t0.0 %\tAudio\n0\t0\t0.0 %\tImages\n"
          "0\t0\t0.0 %\tPrograms and libraries\n0\t0\t0.0 %\tSource code\n0\t0\t0.0 %\tVideo");
  EXPECT_NE(Types.Out.find("\nSize\tFiles\tShare\tType\n" + std::to_string(4 * Cluster) + "\t2\t"),
            std::string::npos);
  EXPECT_EQ(Types.Out.find("Files:"), std::string::npos) << "no report";

  const RunResult All = Run({"--owners", "--ages", "--types", Tree});
  ASSERT_EQ(All.Exit, 0) << All.Err;
  std::vector<std::string> Headings;
  std::istringstream In(All.Out);
  // Last starts as "\n", a value getline never returns, so a heading on the very first line can be
  // told from one that follows an empty line.
  for (std::string Line, Last = "\n"; std::getline(In, Line); Last = Line)
    if (Line.rfind("Size\tFiles\tShare\t", 0) == 0) {
      EXPECT_EQ(Last, Headings.empty() ? "\n" : "") << Line;
      Headings.push_back(Line.substr(Line.rfind('\t') + 1));
    }
  // --types and --ages give two tables each, --owners one.
  EXPECT_EQ(Headings, (std::vector<std::string>{"Category", "Type", "Month", "Year", "Owner"}));
}

}  // namespace
}  // namespace qm
