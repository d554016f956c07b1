// Windows' constants and path rules, included by Platform.h. Each OS folder under src/platform
// has a PlatformOs.h of its own; the build puts the chosen one on the include path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm {

// ERROR_NO_MORE_FILES.
inline constexpr int32_t kNoMoreFiles = 18;
inline constexpr char kPathDelim = '\\';

// The program's own folder inside the user's folders (UserStateDirectory): capitalised, as
// programs name their folders here.
inline constexpr std::string_view kAppFolderName = "Quarrymap2";

// File names are text (UTF-8, converted to the system's UTF-16 at every call): a file URL is
// built from that text.
inline constexpr bool kNamesAreRawBytes = false;

// Every session has its desktop; nothing in the environment names it.
inline constexpr bool kDisplayFromEnvironment = false;

// Explorer's menu of folders and drives takes verbs from the registry (the window's
// --register-explorer).
inline constexpr bool kHasExplorerMenu = true;

// Large pages need a privilege the user seldom has; none are asked for.
inline constexpr bool kHasLargePages = false;

// Paths are UTF-8, so no byte inside a character is a backslash or colon; a colon ends a drive
// part.
bool EndsWithPathDelim(std::string_view Path);
// Position of the last separator or colon, or npos.
std::size_t LastDelimiterPos(std::string_view Path);

// A lone backslash names the root of whichever drive is current, not what the user meant.
inline bool IsCurrentDriveRoot(std::string_view Path) {
  return Path == "\\";
}

}  // namespace qm
