/*
 * Turns REGEDIT4 text into an ordered list of entries, looks values up in that list, and edits it
 * so that it can be turned back into text. The parser walks the text once and gives each entry
 * both its exact text and, for sections and values, the decoded meaning. Lookups use only the
 * decoded fields, while formatting uses only the exact text, so an edit has to change both
 * together. A value belongs to the nearest section entry before it, which makes the order of
 * entries part of the data.
 */
#include "SettingsStoreRegFile.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace qm::regfile {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  return TrimRight(TrimLeft(s));
}

// Works on ASCII only and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// Consumes a case-insensitive prefix.
bool TakePrefix(std::string_view& s, std::string_view prefix) {
  if (s.size() < prefix.size() || !EqualNoCase(s.substr(0, prefix.size()), prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// 1 to 8 hex digits, the whole of s.
std::optional<uint32_t> ParseHex32(std::string_view s) {
  // Eight digits fill 32 bits exactly, so the shift below cannot push out a digit that counts.
  if (s.empty() || s.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return v;
}

// A quoted text at the start of s (which begins with '"'); inside it \\ and \" stand for \ and ".
// Any other backslash is taken as it is. Consumes the closing quote.
std::optional<std::string> TakeQuoted(std::string_view& s) {
  std::string out;
  size_t i = 1;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return out;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out += s[i + 1];
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  // There was no closing quote; s is left as it was.
  return std::nullopt;
}

// "01,ff,0a" (blanks allowed around the bytes); an empty list is no bytes.
std::optional<std::string> ParseHexBytes(std::string_view s) {
  std::string out;
  s = Trim(s);
  if (s.empty()) return out;
  while (true) {
    // Without a comma, find gives npos and substr takes all that is left, which is the last byte.
    // A trailing comma as in "01," leads to one more round with an empty token, so the list is
    // refused.
    size_t comma = s.find(',');
    std::string_view token = Trim(s.substr(0, comma));
    if (token.empty() || token.size() > 2) return std::nullopt;
    std::optional<uint32_t> b = ParseHex32(token);
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
    if (comma == std::string_view::npos) return out;
    s.remove_prefix(comma + 1);
  }
}

std::string_view LineEnding(std::string_view raw) {
  if (raw.ends_with("\r\n")) return "\r\n";
  if (raw.ends_with("\n")) return "\n";
  return "";
}

// A line's text without its line ending.
std::string_view Content(std::string_view raw) {
  return raw.substr(0, raw.size() - LineEnding(raw).size());
}

// A single pass over text that the caller must keep alive during Run, since rest_ only views it.
// The entries own copies, so the result does not depend on that text.
class Parser {
 public:
  explicit Parser(std::string_view text) : rest_(text) {}

  std::optional<RegFile> Run() {
    RegFile file;
    if (rest_.empty()) return std::nullopt;
    std::string_view header = NextLine();
    // Some editors start a UTF-8 file with a byte order mark; it stays in the header's text.
    std::string_view headerText = Content(header);
    if (headerText.starts_with("\xEF\xBB\xBF")) headerText.remove_prefix(3);
    if (TrimRight(headerText) != "REGEDIT4") return std::nullopt;
    // The header becomes the first entry with its byte order mark and line ending; FileLineEnding
    // later takes the style for added lines from it.
    file.Entries.push_back({.Raw = std::string(header)});
    bool inSection = false;
    while (!rest_.empty()) {
      std::string_view raw = NextLine();
      std::string_view line = TrimLeft(Content(raw));
      Entry e;
      e.Raw = std::string(raw);
      // The test for an empty line has to come first, because front() needs at least one
      // character.
      if (TrimRight(line).empty() || line.front() == ';') {
        e.kind = Entry::Kind::Other;
      } else if (line.front() == '[') {
        line = TrimRight(line);
        if (line.size() < 3 || line.back() != ']') return std::nullopt;
        e.kind = Entry::Kind::Section;
        e.Name = std::string(line.substr(1, line.size() - 2));
        inSection = true;
      } else if (line.front() == '"' || line.front() == '@') {
        if (!inSection || !ParseValue(raw, e)) return std::nullopt;
      } else {
        // One line that is not understood refuses the whole text, so a caller never gets a file
        // with parts left out.
        return std::nullopt;
      }
      file.Entries.push_back(std::move(e));
    }
    return file;
  }

 private:
  std::string_view NextLine() {
    size_t end = rest_.find('\n');
    end = end == std::string_view::npos ? rest_.size() : end + 1;
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return line;
  }

  // Fills e from a value line and takes further lines from rest_ when hex data continues. On
  // false, e may be half filled and Run drops it together with the whole result.
  bool ParseValue(std::string_view raw, Entry& e) {
    std::string_view content = Content(raw);
    std::string_view s = TrimLeft(content);
    if (s.front() == '@') {
      s.remove_prefix(1);
    } else {
      std::optional<std::string> name = TakeQuoted(s);
      if (!name) return false;
      e.Name = std::move(*name);
    }
    e.kind = Entry::Kind::Value;
    // Counted from the start of the line, so leading blanks are included: two blanks before
    // "Color0" give 2 + 8 = 10. SetDword keeps that many characters, and so the indentation too.
    e.NameTokenLength = content.size() - s.size();
    s = TrimLeft(s);
    if (s.empty() || s.front() != '=') return false;
    s = TrimLeft(s.substr(1));
    if (!s.empty() && s.front() == '"') {
      std::optional<std::string> text = TakeQuoted(s);
      if (!text || !Trim(s).empty()) return false;
      e.Type = kRegSz;
      // The terminating NUL is part of the data, so the text abc gives 4 bytes.
      e.Data = std::move(*text) + '\0';
      return true;
    }
    if (TakePrefix(s, "dword:")) {
      std::optional<uint32_t> v = ParseHex32(TrimRight(s));
      if (!v) return false;
      e.Type = kRegDword;
      // Lowest byte first: dword:00000102 becomes the bytes 02 01 00 00.
      for (int i = 0; i < 4; ++i) e.Data += static_cast<char>(*v >> (8 * i) & 0xff);
      return true;
    }
    if (!TakePrefix(s, "hex")) return false;
    e.Type = kRegBinary;
    if (!s.empty() && s.front() == '(') {
      size_t close = s.find(')');
      if (close == std::string_view::npos) return false;
      std::optional<uint32_t> type = ParseHex32(s.substr(1, close - 1));
      if (!type) return false;
      e.Type = *type;
      s.remove_prefix(close + 1);
    }
    if (!TakePrefix(s, ":")) return false;
    // Long data goes on over lines that end with a backslash.
    std::string bytes;
    while (true) {
      std::string_view part = TrimRight(s);
      if (part.empty() || part.back() != '\\') {
        bytes += part;
        break;
      }
      // The pieces are joined before they are split at commas, so "01,\" followed by "  02" reads
      // as "01,  02"; ParseHexBytes trims the blanks.
      bytes += part.substr(0, part.size() - 1);
      if (rest_.empty()) return false;
      std::string_view next = NextLine();
      e.Raw += next;
      s = Content(next);
    }
    std::optional<std::string> data = ParseHexBytes(bytes);
    if (!data) return false;
    e.Data = std::move(*data);
    return true;
  }

  std::string_view rest_;
};

// The result views a string literal, not the entry, so it stays valid when Entries grows or a Raw
// is replaced.
std::string_view FileLineEnding(const RegFile& file) {
  std::string_view eol = file.Entries.empty() ? "" : LineEnding(file.Entries.front().Raw);
  return eol.empty() ? "\n" : eol;
}

void EndWithLineBreak(RegFile& file, std::string& raw) {
  if (LineEnding(raw).empty()) raw += FileLineEnding(file);
}

bool IsSection(const Entry& e, std::string_view section) {
  return e.kind == Entry::Kind::Section && EqualNoCase(e.Name, section);
}

// Index of the last section with this name, or none.
std::optional<size_t> LastSection(const RegFile& file, std::string_view section) {
  for (size_t i = file.Entries.size(); i-- > 0;) {
    if (IsSection(file.Entries[i], section)) return i;
  }
  return std::nullopt;
}

// Scans to the end instead of stopping at the first match, since a section may occur more than
// once. The pointer goes into Entries and is invalid once an entry is added.
const Entry* FindValueEntry(const RegFile& file, std::string_view section, std::string_view name) {
  const Entry* found = nullptr;
  bool inSection = false;
  for (const Entry& e : file.Entries) {
    if (e.kind == Entry::Kind::Section) {
      inSection = EqualNoCase(e.Name, section);
    } else if (inSection && e.kind == Entry::Kind::Value && EqualNoCase(e.Name, name)) {
      found = &e;
    }
  }
  return found;
}

void AppendSection(RegFile& file, std::string_view section) {
  std::string_view eol = FileLineEnding(file);
  if (!file.Entries.empty()) {
    Entry& last = file.Entries.back();
    EndWithLineBreak(file, last.Raw);
    // Sets the new section off with a blank line unless the file already ends in one.
    if (!TrimRight(Content(last.Raw)).empty()) {
      file.Entries.push_back({.Raw = std::string(eol)});
    }
  }
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about operator+ chains here.
  std::string raw = "[";
  raw.append(section).append("]").append(eol);
  file.Entries.push_back(
      {.kind = Entry::Kind::Section, .Raw = std::move(raw), .Name = std::string(section)});
}

std::string DwordText(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "dword:%08x", value);
  return buf;
}

// The reverse of TakeQuoted: a\b is written as "a\\b" and reads back as a\b.
std::string QuoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

std::optional<RegFile> Parse(std::string_view Text) {
  return Parser(Text).Run();
}

std::string Format(const RegFile& File) {
  std::string out;
  for (const Entry& e : File.Entries) out += e.Raw;
  return out;
}

RegFile Empty() {
  RegFile file;
  file.Entries.push_back({.Raw = "REGEDIT4\n"});
  file.Entries.push_back({.Raw = "\n"});
  return file;
}

// The character after the prefix must be a backslash: Software is found through
// Software\Quarrymap2, but Soft is not. The size test keeps that index in range.
bool HasKey(const RegFile& File, std::string_view Section) {
  return std::any_of(File.Entries.begin(), File.Entries.end(), [&](const Entry& e) {
    if (e.kind != Entry::Kind::Section) return false;
    if (EqualNoCase(e.Name, Section)) return true;
    return e.Name.size() > Section.size() && e.Name[Section.size()] == '\\' &&
           EqualNoCase(std::string_view(e.Name).substr(0, Section.size()), Section);
  });
}

const Entry* FindValue(const RegFile& File, std::string_view Section, std::string_view Name) {
  return FindValueEntry(File, Section, Name);
}

// Adds nothing when only a key below exists; SetDword appends the missing section itself when a
// value is written.
void AddKey(RegFile& File, std::string_view Section) {
  if (!HasKey(File, Section)) AppendSection(File, Section);
}

bool SetDword(RegFile& File, std::string_view Section, std::string_view Name, uint32_t Value) {
  // The explicit length is needed because a view made from the plain literal would end before the
  // NUL.
  if (Name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  std::string data;
  for (int i = 0; i < 4; ++i) data += static_cast<char>(Value >> (8 * i) & 0xff);
  // File itself is not const here, so writing through the found entry is allowed.
  if (auto* e = const_cast<Entry*>(FindValueEntry(File, Section, Name))) {
    // Copied before Raw is replaced. Hex data that ran over several lines shrinks to one line with
    // the last line's ending, and a final line without an ending stays without one.
    std::string eol(LineEnding(e->Raw));
    e->Raw = e->Raw.substr(0, e->NameTokenLength) + "=" + DwordText(Value) + eol;
    e->Type = kRegDword;
    e->Data = std::move(data);
    return true;
  }
  std::optional<size_t> at = LastSection(File, Section);
  if (!at) {
    AppendSection(File, Section);
    // AppendSection may add a blank line first, but the section is always the last entry.
    at = File.Entries.size() - 1;
  }
  // After the section's last value, so that blank lines and comments ahead of the next section
  // stay where they are.
  size_t pos = *at;
  // pos starts at the section line, so in a section without values the new line goes directly
  // below its heading.
  for (size_t i = pos + 1; i < File.Entries.size(); ++i) {
    if (File.Entries[i].kind == Entry::Kind::Section) break;
    if (File.Entries[i].kind == Entry::Kind::Value) pos = i;
  }
  // Otherwise a last line without an ending would run together with the new value on one line.
  EndWithLineBreak(File, File.Entries[pos].Raw);
  std::string quoted = Name.empty() ? "@" : QuoteName(Name);
  // NameTokenLength must match the start of Raw, as it does after parsing, so that a later
  // SetDword on this value cuts at the right place.
  Entry e{.kind = Entry::Kind::Value,
          .Raw = quoted + "=" + DwordText(Value) + std::string(FileLineEnding(File)),
          .Name = std::string(Name),
          .NameTokenLength = quoted.size(),
          .Type = kRegDword,
          .Data = std::move(data)};
  File.Entries.insert(File.Entries.begin() + static_cast<std::ptrdiff_t>(pos) + 1, std::move(e));
  return true;
}

}  // namespace qm::regfile
