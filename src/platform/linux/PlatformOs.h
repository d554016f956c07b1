// Linux's constants and inline path rules, included by Platform.h. Each OS folder under
// src/platform has a PlatformOs.h of its own; the build puts the chosen one on the include path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm {

// The listing's normal end; errno values are positive.
inline constexpr int32_t kNoMoreFiles = -1;
inline constexpr char kPathDelim = '/';

// The program's own folder inside the user's folders (UserStateDirectory): lower case, as
// programs name their folders here.
inline constexpr std::string_view kAppFolderName = "quarrymap2";

// File names are bytes in no fixed encoding: a file URL is built from the bytes themselves.
inline constexpr bool kNamesAreRawBytes = true;

// The system gives an allocation large pages when asked (see AdviseLargeBlock).
inline constexpr bool kHasLargePages = true;

// Windows reach their display through one named in the environment (X11's DISPLAY, Wayland's
// WAYLAND_DISPLAY): without it the window cannot open.
inline constexpr bool kDisplayFromEnvironment = true;

// No Explorer menu to register with: the file managers' actions come with the installed package.
inline constexpr bool kHasExplorerMenu = false;

// ':' is an ordinary character; only '/' separates.
inline bool EndsWithPathDelim(std::string_view Path) {
  return !Path.empty() && Path.back() == kPathDelim;
}
inline std::size_t LastDelimiterPos(std::string_view Path) {
  return Path.rfind(kPathDelim);
}

// "/" is the root directory itself.
inline bool IsCurrentDriveRoot(std::string_view /*Path*/) {
  return false;
}

}  // namespace qm
