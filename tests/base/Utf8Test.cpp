#include <gtest/gtest.h>

#include "Utf8.h"

#include <string>
#include <string_view>

namespace qm {
namespace {

TEST(Utf8, DecodesWellFormedSequencesAndRefusesTheRest) {
  struct Case {
    std::string_view In;
    char32_t Code;
    size_t Length;  // 0: refused
  };
  const Case Cases[] = {
      {"a", U'a', 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xC3\xA9tail", 0xE9, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xED\xA0\x80", 0xD800, 3},  // a surrogate's form, read as the surrogate
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"", 0, 0},
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xC0\xAF", 0, 0},          // overlong
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x80\x80", 0, 0},      // overlong
      {"\xF0\x80\x80\x80", 0, 0},  // overlong
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},  // no such lead byte
      {"\xFF", 0, 0},              // no such lead byte
      {"\xE2\x82", 0, 0},          // cut off
      {"\xE2(\xAC", 0, 0},         // a missing continuation byte
      {"\xF0\x9F\x93", 0, 0},      // cut off
  };
  for (const Case& C : Cases) {
    const TUtf8Char Char = DecodeUtf8(C.In);
    EXPECT_EQ(Char.Length, C.Length) << testing::PrintToString(std::string(C.In));
    if (C.Length != 0) {
      EXPECT_EQ(Char.Code, C.Code) << testing::PrintToString(std::string(C.In));
    }
  }
}

TEST(Utf8, EveryLengthsEdgesReadBackAsWritten) {
  for (const char32_t Code : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xD800u, 0xDFFFu,
                              0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string Text;
    AppendUtf8(Text, Code);
    const TUtf8Char Char = DecodeUtf8(Text);
    EXPECT_EQ(Char.Code, Code);
    EXPECT_EQ(Char.Length, Text.size());
  }
}

}  // namespace
}  // namespace qm
