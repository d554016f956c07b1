// How a typed path becomes the directory a scan starts from; shared by the window and the
// command-line scanner, so that both refuse the same paths.
#pragma once

#include <string>
#include <string_view>

#include "Platform.h"

namespace qm {

// Typed with a separator added at its end where it has none; an empty path stays empty.
inline std::string ScanRootPath(std::string Typed) {
  if (!Typed.empty() && !EndsWithPathDelim(Typed)) Typed.push_back(kPathDelim);
  return Typed;
}

// Whether Root (from ScanRootPath) is refused before the system is asked about it: a path
// that names the current drive's root rather than what the user meant. An empty path is left
// to the system, which tells why it names no directory.
inline bool IsRefusedScanRoot(std::string_view Root) {
  return IsCurrentDriveRoot(Root);
}

}  // namespace qm
