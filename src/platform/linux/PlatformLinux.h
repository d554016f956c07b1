// Linux helpers behind Platform.h that tests reach directly.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Reads a whole file; /proc files report no size, so read until the end. Sets errno on failure.
bool ReadWholeFile(const char* FileName, std::string& Text);

// Removes every trailing blank, control character and full stop.
std::string TrimSystemText(std::string_view Text);

// The decimal separator of the named locale ("" = the user's, from the environment);
// '.' when the locale is not installed or its separator is not a single byte.
char DecimalSeparatorOf(const char* LocaleName);

// The file-system name of the mount that holds Path (the volume query behind
// VolumeFileSystem), taken from the given mount table text.
std::string FileSystemOfPath(const std::string& Path, std::string_view MountInfoText);

}  // namespace qm
