// Windows path rules under a given code page: the program's paths are UTF-8 (CP_UTF8), and
// under a double-byte ANSI code page a trail byte is part of its character and never counts as a
// backslash or colon. Exposed for tests, which check the double-byte cases under a code page of
// their choice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::win {

// Whether byte I of S is the second byte of a double-byte character of code page CodePage.
bool IsTrailByteAt(std::string_view S, std::size_t I, unsigned CodePage);

// Whether S ends with a backslash that is a character of its own.
bool EndsWithBackslash(std::string_view S, unsigned CodePage);

// Position of the last backslash or colon that is a character of its own, or npos.
std::size_t LastDelimiterPos(std::string_view S, unsigned CodePage);

// The root of the volume that holds Path: its drive part ("C:", or "\\server\share") followed
// by a backslash, or a lone backslash (the current drive's root) when it has none.
std::string VolumeRoot(std::string_view Path, unsigned CodePage);

// The system's message text with trailing blanks, control characters and full stops removed.
std::string TrimSysMessage(std::string_view Text);

}  // namespace qm::win
