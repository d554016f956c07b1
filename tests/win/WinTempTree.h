// A directory tree made for one test below the system's temporary folder, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "win/Win32.h"

class WinTempTree {
 public:
  WinTempTree() {
    char Temp[MAX_PATH + 1] = {};
    const DWORD Len = GetTempPathA(MAX_PATH + 1, Temp);
    EXPECT_GT(Len, 0u);
    static int Serial = 0;
    root_ = std::string(Temp) + "qmwin-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++Serial) + "\\";
    EXPECT_TRUE(CreateDirectoryA(root_.c_str(), nullptr)) << root_;
  }
  ~WinTempTree() {
    std::error_code Ignored;
    std::filesystem::remove_all(std::filesystem::path(root_), Ignored);
  }
  WinTempTree(const WinTempTree&) = delete;
  WinTempTree& operator=(const WinTempTree&) = delete;

  // The root, ending with a backslash.
  const std::string& Root() const { return root_; }

  void Dir(const std::string& Rel) const {
    ASSERT_TRUE(CreateDirectoryA((root_ + Rel).c_str(), nullptr)) << Rel;
  }

  // A file of the given length; long lengths are set without writing data.
  void File(const std::string& Rel, int64_t Length) const {
    HANDLE H = CreateFileA((root_ + Rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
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
