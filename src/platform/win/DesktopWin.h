// What a Windows window asks of the desktop, with the engine's UTF-8 paths.
#pragma once

#include <cstdint>
#include <string>

namespace qm::win {

// Opens Path with the program the user chose for it (the shell's "open" verb, the path as the
// file argument, never a command line). 0, or the system's error code.
int ShellOpen(const std::string& Path);

// The full path of the running program's file.
std::string ProgramFilePath();

// A verb on Explorer's menu for the current user only: the key Key below
// HKEY_CURRENT_USER\Software\Classes ("Directory\shell\NAME") with the menu's Text as its
// default value and an Icon value, and Command as the default value of its "command" subkey.
// 0, or the system's error code.
int32_t SetUserShellVerb(const std::string& Key, const std::string& Text, const std::string& Icon,
                         const std::string& Command);
// Deletes such a key with everything below it, and the keys above it that this leaves empty:
// 0, ERROR_FILE_NOT_FOUND when there is none, or the system's error code.
int32_t DeleteUserShellVerb(const std::string& Key);

}  // namespace qm::win
