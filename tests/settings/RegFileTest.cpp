// The REGEDIT4 model on its own: what it accepts, that it keeps every byte, how it edits.
#include <gtest/gtest.h>

#include "SettingsStoreRegFile.h"

namespace rf = qm::regfile;

namespace {

constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\Quarrymap2";

std::string Roundtrip(const std::string& text) {
  auto file = rf::Parse(text);
  return file ? rf::Format(*file) : "<rejected>";
}

}  // namespace

TEST(RegFile, KeepsEveryByteOfWhatItAccepts) {
  const char* texts[] = {
      "REGEDIT4\n",
      "REGEDIT4",
      "REGEDIT4  \r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"A\"=dword:00000001\r\n",
      "REGEDIT4\n\n; a comment\n[K]\n  \"sp\" = \"x\"  \n@=\"default\"\n\n\n[K2]\n",
      "REGEDIT4\n\n[K]\n\"bin\"=hex:01,02,\\\n  "
      "03,04\n\"none\"=hex:\n\"q\"=hex(b):01,00,00,00,00,00,00,00",
      "REGEDIT4\n\n[K]\n\"esc \\\"q\\\" "
      "\\\\\"=\"C:\\\\dir\\\\\"\n\"x\"=DWORD:ABC\n\"e\"=HEX(2):41,00\n",
      "REGEDIT4\n\n[-HKEY_CURRENT_USER\\Gone]\n[K]\n\"lone\\backslash\"=\"a\\b\"\n",
      "\xEF\xBB\xBFREGEDIT4\r\n\r\n[K]\r\n\"A\"=dword:1\r\n",  // as some editors save it
  };
  for (const char* text : texts) EXPECT_EQ(Roundtrip(text), text) << text;
}

TEST(RegFile, RejectsWhatItCannotKeepIntact) {
  const char* texts[] = {
      "",
      "REGEDIT5\n",
      "Windows Registry Editor Version 5.00\r\n",
      "\xEF\xBB\xBF\xEF\xBB\xBFREGEDIT4\n",  // one byte order mark at most
      "REGEDIT4\xEF\xBB\xBF\n",
      "REGEDIT4\n\"A\"=dword:00000001\n",  // a value outside every section
      "REGEDIT4\n\n[]\n",
      "REGEDIT4\n\n[K\n",
      "REGEDIT4\n\n[K]\n\"A=dword:00000001\n",
      "REGEDIT4\n\n[K]\n\"A\"=dword:123456789\n",
      "REGEDIT4\n\n[K]\n\"A\"=dword:\n",
      "REGEDIT4\n\n[K]\n\"A\"=dword:12x\n",
      "REGEDIT4\n\n[K]\n\"A\"=dword:1 ; note\n",
      "REGEDIT4\n\n[K]\n\"A\"=hex:01,\n",
      "REGEDIT4\n\n[K]\n\"A\"=hex:0g\n",
      "REGEDIT4\n\n[K]\n\"A\"=hex:123\n",
      "REGEDIT4\n\n[K]\n\"A\"=hex(:01\n",
      "REGEDIT4\n\n[K]\n\"A\"=hex(4:01\n",
      "REGEDIT4\n\n[K]\n\"A\"=hex:01,\\\n",  // continued past the end
      "REGEDIT4\n\n[K]\n\"A\"=-\n",
      "REGEDIT4\n\n[K]\n\"A\"=\"text\" more\n",
      "REGEDIT4\n\n[K]\n\"A\"=\"open\n",
      "REGEDIT4\n\n[K]\n\"A\" dword:00000001\n",
      "REGEDIT4\n\n[K]\nA=dword:00000001\n",
      "REGEDIT4\n\n[K]\n\"A\"=\n",
  };
  for (const char* text : texts) EXPECT_FALSE(rf::Parse(text)) << text;
}

TEST(RegFile, DecodesTypesAndData) {
  auto file = rf::Parse(
      "REGEDIT4\n\n[K]\n\"s\"=\"a\\\"b\\\\\"\n\"d\"=dword:fffffffb\n\"b\"=hex:01,\\\n 0A\n"
      "\"n\"=hex(b):01,00\n@=dword:7\n");
  ASSERT_TRUE(file);
  struct Case {
    const char* name;
    uint32_t type;
    std::string data;
  } cases[] = {
      {"s", rf::kRegSz, std::string("a\"b\\\0", 5)},
      {"d", rf::kRegDword, "\xfb\xff\xff\xff"},
      {"b", rf::kRegBinary, "\x01\x0a"},
      {"n", 0xb, std::string("\x01\0", 2)},
      {"", rf::kRegDword, std::string("\x07\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    const rf::Entry* e = rf::FindValue(*file, "k", c.name);
    ASSERT_TRUE(e) << c.name;
    EXPECT_EQ(e->Type, c.type) << c.name;
    EXPECT_EQ(e->Data, c.data) << c.name;
  }
}

TEST(RegFile, KeyExistsThroughItsSectionOrOneBelowIt) {
  auto file = rf::Parse("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2\\Sub]\n");
  ASSERT_TRUE(file);
  EXPECT_TRUE(rf::HasKey(*file, "hkey_current_user\\software\\quarrymap2"));
  EXPECT_TRUE(rf::HasKey(*file, "HKEY_CURRENT_USER"));
  EXPECT_FALSE(rf::HasKey(*file, "HKEY_CURRENT_USER\\Software\\Quarry"));
  EXPECT_FALSE(rf::HasKey(*file, "HKEY_CURRENT_USER\\Software\\Quarrymap2\\Sub\\Deeper"));
}

TEST(RegFile, EditsOnlyTheLinesOfValuesItWrites) {
  struct Case {
    const char* before;
    const char* name;
    uint32_t value;
    const char* after;
  } cases[] = {
      // A fresh file gets the section, then the value.
      {"REGEDIT4\n\n", "Color0", 0x808080,
       "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\"Color0\"=dword:00808080\n"},
      // Replaced in place, keeping the name as written and the line's CRLF.
      {"REGEDIT4\r\n\r\n[hkey_current_user\\software\\quarrymap2]\r\n  \"COLOR0\" =dword:1\r\n"
       "\"x\"=\"text\"\r\n",
       "Color0", 0xfffffffb,
       "REGEDIT4\r\n\r\n[hkey_current_user\\software\\quarrymap2]\r\n  "
       "\"COLOR0\"=dword:fffffffb\r\n"
       "\"x\"=\"text\"\r\n"},
      // Added after the section's last value, ahead of the blank line and the next section.
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\"A\"=hex:01,\\\n  02\n; c\n\n"
       "[Other]\n\"B\"=dword:00000002\n",
       "ListFiles", 1000,
       "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\"A\"=hex:01,\\\n  02\n"
       "\"ListFiles\"=dword:000003e8\n; c\n\n[Other]\n\"B\"=dword:00000002\n"},
      // A last line without a line break gets one; a new section is set off by a blank line.
      {"REGEDIT4\r\n\r\n[Other]\r\n\"B\"=\"b\"", "TreeFiles", 3000,
       "REGEDIT4\r\n\r\n[Other]\r\n\"B\"=\"b\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\r\n"
       "\"TreeFiles\"=dword:00000bb8\r\n"},
      // Of two lines with one name the later one counts, so that is the one written.
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\"A\"=dword:1\n"
       "[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\"a\"=dword:2\n",
       "A", 3,
       "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\"A\"=dword:1\n"
       "[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\"a\"=dword:00000003\n"},
      // Names are quoted with their escapes; an empty name is the default value.
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]", "q\"\\", 1,
       "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\"q\\\"\\\\\"=dword:00000001\n"},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n", "", 2,
       "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n@=dword:00000002\n"},
  };
  for (const Case& c : cases) {
    auto file = rf::Parse(c.before);
    ASSERT_TRUE(file) << c.before;
    ASSERT_TRUE(rf::SetDword(*file, kKey, c.name, c.value));
    EXPECT_EQ(rf::Format(*file), c.after) << c.before;
    auto again = rf::Parse(rf::Format(*file));
    ASSERT_TRUE(again);
    const rf::Entry* e = rf::FindValue(*again, kKey, c.name);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Type, rf::kRegDword);
  }
}

TEST(RegFile, RefusesNamesThatOneLineCannotHold) {
  rf::RegFile file = rf::Empty();
  EXPECT_FALSE(rf::SetDword(file, kKey, "a\nb", 1));
  EXPECT_FALSE(rf::SetDword(file, kKey, std::string("a\0b", 3), 1));
  EXPECT_EQ(rf::Format(file), "REGEDIT4\n\n");
}
