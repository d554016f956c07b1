// quarrymap2-scan.exe run as a user would, on real trees in the prefix's drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DoSearchU.h"
#include "Platform.h"
#include "ScanHistory.h"
#include "WinTempTree.h"

namespace {

struct RunResult {
  DWORD Exit = 0;
  std::string Out;
  std::string Err;
};

std::string ReadAll(HANDLE H) {
  std::string Text;
  char Buffer[4096];
  DWORD Got = 0;
  while (ReadFile(H, Buffer, sizeof(Buffer), &Got, nullptr) && Got > 0) Text.append(Buffer, Got);
  return Text;
}

// The build names the program by its Unix path under Wine, which drive Z: maps.
std::string ScanExe() {
  std::string Exe = QM_SCAN_EXE;
  if (!Exe.empty() && Exe[0] == '/') Exe = "Z:" + Exe;
  for (char& C : Exe)
    if (C == '/') C = '\\';
  return Exe;
}

RunResult RunScan(const std::string& Args) {
  SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE OutRead = nullptr, OutWrite = nullptr, ErrRead = nullptr, ErrWrite = nullptr;
  EXPECT_TRUE(CreatePipe(&OutRead, &OutWrite, &Inherit, 0));
  EXPECT_TRUE(CreatePipe(&ErrRead, &ErrWrite, &Inherit, 0));
  SetHandleInformation(OutRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(ErrRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof(Startup);
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  Startup.hStdOutput = OutWrite;
  Startup.hStdError = ErrWrite;
  PROCESS_INFORMATION Process{};
  // UTF-8, as every path of the program; the system's command line is UTF-16.
  const std::string Command = "\"" + ScanExe() + "\" " + Args;
  std::wstring Wide = qm::win::WideFromUtf8(Command);
  const BOOL Started = CreateProcessW(nullptr, Wide.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &Startup, &Process);
  CloseHandle(OutWrite);
  CloseHandle(ErrWrite);
  RunResult R;
  EXPECT_TRUE(Started) << Command;
  if (Started) {
    R.Out = ReadAll(OutRead);
    R.Err = ReadAll(ErrRead);
    WaitForSingleObject(Process.hProcess, INFINITE);
    GetExitCodeProcess(Process.hProcess, &R.Exit);
    CloseHandle(Process.hProcess);
    CloseHandle(Process.hThread);
  }
  CloseHandle(OutRead);
  CloseHandle(ErrRead);
  return R;
}

// The argument is quoted; a backslash before the closing quote would escape it.
std::string Quoted(std::string Path) {
  if (!Path.empty() && Path.back() == '\\') Path.pop_back();
  return "\"" + Path + "\"";
}

TEST(WinScanCommand, PrintsSummaryAndLargestEntries) {
  WinTempTree T;
  T.Dir("s");
  T.File("f", 10);
  T.File("s\\g", 5000);
  TFsInfoRec Info;
  GetFsInfo(T.Root(), Info);
  TSearchedDrive Drive;
  const TAllfilesArr Expected = Drive.Search(T.Root(), 200, nullptr, Info);

  const RunResult R = RunScan(Quoted(T.Root()));
  EXPECT_EQ(R.Exit, 0u) << R.Err;
  EXPECT_EQ(R.Err, "");
  EXPECT_NE(R.Out.find("File system: NTFS"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("Files: 3"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("Directories: 2"), std::string::npos) << R.Out;
  // Largest first, the scanned directory at the top; text mode ends lines with CR LF.
  std::string Listing;
  for (auto It = Expected.rbegin(); It != Expected.rend(); ++It)
    Listing += SizeToStr(It->Size) + "\t" + It->Path + "\r\n";
  ASSERT_GE(R.Out.size(), Listing.size());
  EXPECT_EQ(R.Out.substr(R.Out.size() - Listing.size()), Listing) << R.Out;
}

// Explorer quotes a drive with its backslash ("C:\"), which the system's splitting of the
// command line reads as an escaped quote: the path still names the directory.
TEST(WinScanCommand, ReadsAQuotedPathThatEndsWithABackslash) {
  WinTempTree T;
  T.File("f", 10);
  ASSERT_TRUE(T.Root().ends_with('\\'));
  const RunResult R = RunScan("\"" + T.Root() + "\"");
  EXPECT_EQ(R.Exit, 0u) << R.Err;
  EXPECT_EQ(R.Err, "");
  EXPECT_NE(R.Out.find("\t" + T.Root() + "f\r\n"), std::string::npos) << R.Out;
}

// The window's text, then the path as given with the system's reason; a lone backslash has no
// reason of its own.
TEST(WinScanCommand, RefusesWhatIsNotADirectory) {
  WinTempTree T;
  T.File("f", 1);
  const std::string Incorrect = "Incorrect drive or directory, or no disk in drive\r\n";
  for (const std::string& Path : {T.Root() + "f", T.Root() + "missing", std::string("\\")}) {
    std::string Reason;
    if (Path != "\\") {
      const int32_t Code = qm::DirectoryError(Path + "\\");
      EXPECT_NE(Code, 0) << Path;
      Reason =
          Path + ": " + qm::SysErrorMessage(Code) + " (error " + std::to_string(Code) + ")\r\n";
    }
    const RunResult R = RunScan(Path == "\\" ? Path : Quoted(Path));
    EXPECT_EQ(R.Exit, 1u) << Path;
    EXPECT_EQ(R.Err, Incorrect + Reason) << Path;
    EXPECT_EQ(R.Out, "") << Path;
  }
}

// A path that the ANSI code page cannot spell, given on the command line: scanned with every
// directory entered, shown exactly, and saved to and read back from a file so named.
TEST(WinScanCommand, NamesOutsideTheAnsiCodePageAreScannedShownAndSaved) {
  WinTempTree T;
  const std::string Greek = "\xCE\xB1\xCE\xB2\xCE\xB3";
  const std::string Cyrillic = "\xD0\xB6\xD1\x83\xD0\xBA.txt";
  const std::string Cjk = "\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9";
  T.Dir(Greek);
  T.Dir(Greek + "\\" + Cjk);
  T.File(Greek + "\\" + Cjk + "\\" + Cyrillic, 10);
  const std::string Dir = T.Root() + Greek + "\\";
  const std::string File = Dir + Cjk + "\\" + Cyrillic;
  const std::string Saved = T.Root() + "\xF0\x9F\x93\x81 saved.json";

  RunResult R = RunScan("--export " + Quoted(Saved) + " " + Quoted(Dir));
  EXPECT_EQ(R.Exit, 0u) << R.Err;
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(R.Out.find("Skipped directories"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("\t" + File + "\r\n"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("\t" + Dir + Cjk + "\\\r\n"), std::string::npos) << R.Out;

  const RunResult Read = RunScan("--import " + Quoted(Saved));
  EXPECT_EQ(Read.Exit, 0u) << Read.Err;
  EXPECT_NE(Read.Out.find("\t" + File + "\r\n"), std::string::npos) << Read.Out;
}

TEST(WinScanCommand, HistorySavesIntoTheLocalApplicationDataFolder) {
  WinTempTree T;
  const std::string Dir = T.Root() + "\xCE\xB1\xCE\xB2\xCE\xB3\\";
  T.Dir("\xCE\xB1\xCE\xB2\xCE\xB3");
  T.File("\xCE\xB1\xCE\xB2\xCE\xB3\\f", 10);
  const std::string Folder = qm::HistoryFolder(qm::HistoryRoot(), Dir);
  const RunResult R = RunScan("--history " + Quoted(Dir));
  EXPECT_EQ(R.Exit, 0u) << R.Err;
  const std::vector<qm::THistoryScan> Scans = qm::ListHistory(qm::HistoryRoot(), Dir);
  ASSERT_EQ(Scans.size(), 1u);
  EXPECT_EQ(Scans[0].FileName.substr(0, Folder.size()), Folder);
  EXPECT_TRUE(Scans[0].FileName.ends_with(".json.gz")) << "no zstd in this build";
  EXPECT_EQ(R.Err, "Saved to history: " + Scans[0].FileName + "\r\n") << "the path as it is";
  RemoveTree(Folder);
}

// This build reads and writes gzip but has no zstd: the message names the one that is missing.
TEST(WinScanCommand, NamesTheCompressionThisBuildLacks) {
  WinTempTree T;
  T.File("f", 10);
  const std::string Zstd = T.Root() + "old.json.zst";
  {
    // [1,0,{},[{"name":"x"}]] as zstd writes it
    static constexpr unsigned char kFrame[] = {
        0x28, 0xb5, 0x2f, 0xfd, 0x04, 0x58, 0xb9, 0x00, 0x00, 0x5b, 0x31, 0x2c,
        0x30, 0x2c, 0x7b, 0x7d, 0x2c, 0x5b, 0x7b, 0x22, 0x6e, 0x61, 0x6d, 0x65,
        0x22, 0x3a, 0x22, 0x78, 0x22, 0x7d, 0x5d, 0x5d, 0x89, 0xea, 0xe9, 0x39};
    std::ofstream Out(std::filesystem::path(WinTempTree::W(Zstd)), std::ios::binary);
    Out.write(reinterpret_cast<const char*>(kFrame), sizeof kFrame);
  }
  const std::string Lacking = "zstd-compressed scan files are not supported in this build";
  RunResult R = RunScan("--import " + Quoted(Zstd));
  EXPECT_EQ(R.Exit, 1u);
  EXPECT_EQ(R.Err, "quarrymap2-scan: " + Zstd + ":1:1: " + Lacking + "\r\n");
  R = RunScan("--compare " + Quoted(Zstd) + " " + Quoted(T.Root()));
  EXPECT_EQ(R.Exit, 1u);
  EXPECT_NE(R.Err.find(Lacking), std::string::npos) << R.Err;
  R = RunScan("--export " + Quoted(T.Root() + "new.json.zst") + " " + Quoted(T.Root()));
  EXPECT_NE(R.Err.find(Lacking), std::string::npos) << R.Err;

  const std::string Gzip = T.Root() + "new.json.gz";
  R = RunScan("--export " + Quoted(Gzip) + " " + Quoted(T.Root()));
  EXPECT_EQ(R.Exit, 0u) << R.Err;
  R = RunScan("--import " + Quoted(Gzip));
  EXPECT_EQ(R.Exit, 0u) << R.Err;
  EXPECT_NE(R.Out.find("\t" + T.Root() + "f\r\n"), std::string::npos) << R.Out;
}

TEST(WinScanCommand, ListsADirectoryWithoutPermissionAsSkipped) {
  const std::string Locked = LockedDir();
  if (Locked.empty()) GTEST_SKIP() << "QM_WIN_LOCKED_DIR not set";
  const std::string Parent = ParentDir(Locked);
  const RunResult R = RunScan(Quoted(Parent));
  EXPECT_EQ(R.Exit, 0u) << R.Err;
  const std::string Line = Locked + " - " + qm::SysErrorMessage(5) + " (error 5)\r\n";
  EXPECT_NE(R.Out.find("\r\nSkipped directories\r\n" + Line), std::string::npos) << R.Out;
}

}  // namespace
