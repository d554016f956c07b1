/*
 * Checks that EscapeForTerminal leaves printable UTF-8 as it is and turns control characters,
 * backslashes and bytes that are not valid UTF-8 into visible escapes. Doubling the backslash
 * keeps a name that contains "\n" as two characters apart from one with a real line break.
 */
#include <gtest/gtest.h>

#include "TerminalText.h"

namespace qm {
namespace {

TEST(TerminalText, ControlsAndInvalidBytesBecomeEscapes) {
  struct Case {
    std::string_view In, Out;
  };
  // The NUL case gives its length, as a view made from a plain literal would end at the NUL. The
  // literal before "2J" is split because the 2 would otherwise be read as part of the hex escape.
  const Case Cases[] = {
      {"/home/me/plain name.txt", "/home/me/plain name.txt"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81"},
      {"new\nline\ttab\rcr", "new\\nline\\ttab\\rcr"},
      {"\x1B[31mred\x1B]0;title\x07", "\\x1B[31mred\\x1B]0;title\\x07"},
      {std::string_view("nul\0end", 7), "nul\\x00end"},
      {"del\x7F", "del\\x7F"},
      {"back\\slash\\n", "back\\\\slash\\\\n"},
      {"c1 \xC2\x9B"
       "2J",
       "c1 \\xC2\\x9B2J"},  // CSI as a UTF-8 character
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
      {"latin1 \xE9t\xE9", "latin1 \\xE9t\\xE9"},
      {"raw csi \x9B", "raw csi \\x9B"},
      {"cut \xE2\x82", "cut \\xE2\\x82"},
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
      {"overlong \xE0\x80\xAF", "overlong \\xE0\\x80\\xAF"},
      {"overlong \xF0\x80\x80\xAF", "overlong \\xF0\\x80\\x80\\xAF"},
      {"no lead \xF5\x80\x80\x80", "no lead \\xF5\\x80\\x80\\x80"},
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
      {"too big \xF4\x90\x80\x80", "too big \\xF4\\x90\\x80\\x80"},
      {"", ""},
  };
  for (const Case& C : Cases) EXPECT_EQ(EscapeForTerminal(C.In), C.Out) << C.Out;
}

}  // namespace
}  // namespace qm
