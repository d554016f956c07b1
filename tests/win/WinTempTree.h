// A directory tree made for one test below the system's temporary folder, removed afterwards.
// Paths are UTF-8, as the engine's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "win/Win32.h"
#include "win/WinText.h"

// Wine's name for a path on the Unix side; empty on Windows.
inline std::string WineUnixPath(const std::string& Path) {
  using Fn = char* (*)(const wchar_t*);
  const auto Get = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (Get == nullptr) return {};
  char* Unix = Get(qm::win::WideFromUtf8(Path).c_str());
  if (Unix == nullptr) return {};
  std::string Text = Unix;
  HeapFree(GetProcessHeap(), 0, Unix);
  return Text;
}

// Runs the shell script Script with Args as $1, $2 ... on the Unix side of Wine, which starts
// Unix programs itself and gives no handle to wait for: the script's status is written last to
// a file of its own, which is waited for. True when the script exits 0; false on Windows.
inline bool RunUnixScript(const std::string& Script, const std::vector<std::string>& Args) {
  wchar_t Temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, Temp);
  static int Serial = 0;
  const std::string Done = qm::win::Utf8FromWide(Temp) + "qm-unix-" +
                           std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++Serial);
  const std::string UnixDone = WineUnixPath(Done);
  if (UnixDone.empty()) return false;
  // Arguments in double quotes; a quote inside is escaped as the command line's rules say.
  const auto Quote = [](const std::string& A) {
    std::string Q = "\"";
    for (const char C : A) Q += C == '"' ? std::string("\\\"") : std::string(1, C);
    return Q + '"';
  };
  std::string Command = Quote("Z:/bin/sh") + " -c " +
                        Quote("(" + Script + "); echo $? > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"") +
                        " " + Quote(UnixDone);
  for (const std::string& A : Args) Command += " " + Quote(A);
  std::wstring Wide = qm::win::WideFromUtf8(Command);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!CreateProcessW(nullptr, Wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup,
                      &Process))
    return false;
  if (Process.hProcess != nullptr) CloseHandle(Process.hProcess);
  if (Process.hThread != nullptr) CloseHandle(Process.hThread);
  const std::wstring DoneW = qm::win::WideFromUtf8(Done);
  for (int Try = 0; Try < 6000; ++Try) {  // a minute at most, should the script never end
    const HANDLE H = CreateFileW(DoneW.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (H != INVALID_HANDLE_VALUE) {
      char Status[16] = {};
      DWORD Got = 0;
      ReadFile(H, Status, sizeof Status - 1, &Got, nullptr);
      CloseHandle(H);
      return std::string(Status, Got) == "0\n";
    }
    Sleep(10);
  }
  return false;
}

// Removes Path with all below it, never through a link: under Wine by the Unix side (links of
// the Unix side as links, read-only entries too), on Windows by the standard library.
inline void RemoveTree(const std::string& Path) {
  const std::string Unix = WineUnixPath(Path);
  if (!Unix.empty() && RunUnixScript("chmod -R u+w \"$1\"; rm -rf \"$1\"", {Unix})) return;
  std::error_code Ignored;
  std::filesystem::remove_all(std::filesystem::path(qm::win::WideFromUtf8(Path)), Ignored);
}

class WinTempTree {
 public:
  WinTempTree() {
    wchar_t Temp[MAX_PATH + 1] = {};
    const DWORD Len = GetTempPathW(MAX_PATH + 1, Temp);
    EXPECT_GT(Len, 0u);
    static int Serial = 0;
    root_ = qm::win::Utf8FromWide(Temp) + "qmwin-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++Serial) + "\\";
    EXPECT_TRUE(CreateDirectoryW(W(root_).c_str(), nullptr)) << root_;
  }
  ~WinTempTree() { RemoveTree(root_); }
  WinTempTree(const WinTempTree&) = delete;
  WinTempTree& operator=(const WinTempTree&) = delete;

  // A UTF-8 path as the system takes it.
  static std::wstring W(const std::string& Path) { return qm::win::WideFromUtf8(Path); }

  // The root, ending with a backslash.
  const std::string& Root() const { return root_; }

  void Dir(const std::string& Rel) const {
    ASSERT_TRUE(CreateDirectoryW(W(root_ + Rel).c_str(), nullptr)) << Rel;
  }

  // A file of the given length; long lengths are set without writing data.
  void File(const std::string& Rel, int64_t Length) const {
    HANDLE H = CreateFileW(W(root_ + Rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(H, INVALID_HANDLE_VALUE) << Rel;
    LARGE_INTEGER Pos{};
    Pos.QuadPart = Length;
    const bool Ok = SetFilePointerEx(H, Pos, nullptr, FILE_BEGIN) && SetEndOfFile(H);
    CloseHandle(H);
    ASSERT_TRUE(Ok) << Rel;
  }

 private:
  std::string root_;
};

// A symbolic link at Link to Target (a directory when Dir): under Wine a link of the Unix side,
// which Wine lists as a reparse point; on Windows the system's own.
inline bool MakeLink(const std::string& Target, const std::string& Link, bool Dir) {
  const std::string UnixTarget = WineUnixPath(Target);
  if (!UnixTarget.empty())
    return RunUnixScript("ln -s \"$1\" \"$2\"", {UnixTarget, WineUnixPath(Link)});
  return CreateSymbolicLinkW(WinTempTree::W(Link).c_str(), WinTempTree::W(Target).c_str(),
                             (Dir ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
}

inline bool IsLink(const std::string& Path) {
  const DWORD A = GetFileAttributesW(WinTempTree::W(Path).c_str());
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A directory without read permission inside a readable one, made by scripts/test-windows
// (which also drops root's override): its path, ending with a backslash, or empty.
inline std::string LockedDir() {
  const char* Env = std::getenv("QM_WIN_LOCKED_DIR");
  return Env == nullptr ? std::string() : std::string(Env);
}

// The directory that holds a directory path ending with a backslash.
inline std::string ParentDir(const std::string& Dir) {
  const std::size_t Delim = Dir.find_last_of('\\', Dir.size() - 2);
  return Dir.substr(0, Delim + 1);
}
