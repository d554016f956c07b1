// What a Windows window asks of the desktop, with the engine's UTF-8 paths.
#pragma once

#include <string>

namespace qm::win {

// Opens Path with the program the user chose for it (the shell's "open" verb, the path as the
// file argument, never a command line). 0, or the system's error code.
int ShellOpen(const std::string& Path);

}  // namespace qm::win
