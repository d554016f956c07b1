// How a typed path becomes the directory a scan starts from, shared by the window and the
// command-line scanner so that both refuse the same paths; and how entry paths nest.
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

// Path without its one trailing separator, if it has one (a directory entry's).
inline std::string_view DropTrailingDelim(std::string_view Path) {
  if (EndsWithPathDelim(Path)) Path.remove_suffix(1);
  return Path;
}

// The directory holding the entry Path: one trailing separator dropped, then everything up to
// and including the last separator; empty when there is none. A prefix of Path.
inline std::string_view ParentPath(std::string_view Path) {
  const size_t Pos = LastDelimiterPos(DropTrailingDelim(Path));
  return Pos == std::string_view::npos ? std::string_view() : Path.substr(0, Pos + 1);
}

// The entry's own name: the last component of Path, one trailing separator dropped; the whole
// Path when that is empty (a root directory such as "/").
inline std::string_view EntryName(std::string_view Path) {
  const std::string_view Trimmed = DropTrailingDelim(Path);
  const size_t Pos = LastDelimiterPos(Trimmed);
  const std::string_view Name = Pos == std::string_view::npos ? Trimmed : Trimmed.substr(Pos + 1);
  return Name.empty() ? Path : Name;
}

}  // namespace qm
