// The REGEDIT4 text that holds the settings on systems without a registry. Parsing keeps every
// line's exact text, so values we do not touch (other keys, strings, binary data, comments) are
// written back byte for byte; only the lines of values we write are replaced or added.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::regfile {

// Registry value types as the .reg notation names them ("hex(N):" gives N directly).
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

struct Entry {
  enum class Kind { Other, Section, Value };  // Other: header, blank or comment line
  Kind kind = Kind::Other;
  std::string Raw{};           // the exact text, line ending(s) included
  std::string Name{};          // section name, or decoded value name ("" for the default value "@")
  size_t NameTokenLength = 0;  // a value: length of its name as written ("\"Color0\"" or "@")
  uint32_t Type = 0;           // a value: its registry type
  std::string Data{};          // a value: its data bytes as the registry holds them
};

struct RegFile {
  std::vector<Entry> Entries;
};

// Returns nothing when the text is not a REGEDIT4 file that we can keep intact. A UTF-8 byte
// order mark ahead of the header is accepted and kept.
std::optional<RegFile> Parse(std::string_view Text);
std::string Format(const RegFile& File);
// "REGEDIT4", a blank line, nothing else.
RegFile Empty();

// Section names and value names compare without regard to ASCII case, as in the registry.
// A key exists when its section or a section of a key below it does.
bool HasKey(const RegFile& File, std::string_view Section);
// The value as the registry sees it: where a name occurs twice, the later line wins.
const Entry* FindValue(const RegFile& File, std::string_view Section, std::string_view Name);
// Adds the section at the end when the key does not exist yet.
void AddKey(RegFile& File, std::string_view Section);
// Replaces the value's line (keeping its name as written) or adds one to the key's last section.
// Returns false for a name that one line cannot hold (line breaks, NUL).
bool SetDword(RegFile& File, std::string_view Section, std::string_view Name, uint32_t Value);

}  // namespace qm::regfile
