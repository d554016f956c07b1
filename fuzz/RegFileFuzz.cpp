// Feeds arbitrary bytes to the settings file parser. Whatever it accepts must come back byte
// for byte, and writing values into it must give a file that parses again, holds the values
// and keeps every other value as it was.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SettingsStoreRegFile.h"

namespace rf = qm::regfile;

namespace {

constexpr std::string_view kKey = "HKEY_CURRENT_USER\\Software\\Quarrymap2";

void Check(bool ok) {
  if (!ok) std::abort();
}

bool SameValue(const rf::Entry* a, const rf::Entry* b) {
  return a && b && a->Type == b->Type && a->Data == b->Data;
}

bool IsWritten(std::string_view section, std::string_view name) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  };
  return lower(section) == lower(kKey) && (lower(name) == "color0" || lower(name) == "q\"\\");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<rf::RegFile> file = rf::Parse(text);
  if (!file) return 0;
  Check(rf::Format(*file) == text);

  rf::RegFile edited = *file;
  rf::AddKey(edited, kKey);
  Check(rf::SetDword(edited, kKey, "Color0", 0x808080));
  Check(rf::SetDword(edited, kKey, "q\"\\", 0xfffffffb));
  std::string written = rf::Format(edited);
  std::optional<rf::RegFile> again = rf::Parse(written);
  Check(again.has_value());
  Check(rf::Format(*again) == written);
  Check(rf::HasKey(*again, kKey));
  const rf::Entry* color = rf::FindValue(*again, kKey, "COLOR0");
  Check(color && color->Type == rf::kRegDword && color->Data == std::string("\x80\x80\x80\0", 4));
  const rf::Entry* quoted = rf::FindValue(*again, kKey, "q\"\\");
  Check(quoted && quoted->Data == "\xfb\xff\xff\xff");

  std::string section;
  for (const rf::Entry& e : file->Entries) {
    if (e.kind == rf::Entry::Kind::Section) section = e.Name;
    if (e.kind != rf::Entry::Kind::Value || IsWritten(section, e.Name)) continue;
    Check(SameValue(rf::FindValue(*file, section, e.Name), rf::FindValue(*again, section, e.Name)));
  }
  return 0;
}
