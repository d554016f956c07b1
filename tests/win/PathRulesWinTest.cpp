/*
 * Checks how Windows paths are taken apart into volume root, last delimiter and trailing
 * backslash, and how system messages are trimmed. The path functions in qm::win take the code page
 * as an argument, so the double-byte cases do not hang on the machine's own setting. The same
 * bytes are tried under two code pages, because 0x5C separates directories only when it is not the
 * second half of a character. The qm functions without that argument are tried on ASCII paths
 * only.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform.h"
#include "win/PathRulesWin.h"

namespace {

constexpr unsigned kWestern = 1252;
constexpr unsigned kShiftJis = 932;  // 0x95 0x5C is one character whose second byte is '\'

struct RootCase {
  std::string Path;
  unsigned CodePage;
  std::string Root;
};

TEST(WinPathRules, VolumeRootTakesTheDrivePart) {
  // The result always ends in a backslash, added where the path has none. A path with neither
  // drive nor server gives "\" alone, and "D:relative\dir" still gives the root of D:.
  const RootCase Cases[] = {
      {"C:\\Windows\\System32\\", kWestern, "C:\\"},
      {"c:", kWestern, "c:\\"},
      {"D:relative\\dir", kWestern, "D:\\"},
      {"\\\\server\\share\\dir\\", kWestern, "\\\\server\\share\\"},
      {"\\\\server\\share", kWestern, "\\\\server\\share\\"},
      {"\\\\server\\share\\", kWestern, "\\\\server\\share\\"},
      {"\\\\server", kWestern, "\\\\server\\"},
      {"\\dir\\sub\\", kWestern, "\\"},
      {"relative\\dir\\", kWestern, "\\"},
      {"", kWestern, "\\"},
      // A share name whose second byte is 0x5C: one character under Shift-JIS, two elsewhere.
      {"\\\\srv\\\x95\x5C\\dir\\", kShiftJis, "\\\\srv\\\x95\x5C\\"},
      {"\\\\srv\\\x95\x5C\\dir\\", kWestern, "\\\\srv\\\x95\\"},
      {"\\\\\x95\x5Csrv\\share\\x", kShiftJis, "\\\\\x95\x5Csrv\\share\\"},
      {"\\\\\x95\x5Csrv\\share\\x", kWestern, "\\\\\x95\\srv\\"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(qm::win::VolumeRoot(C.Path, C.CodePage), C.Root)
        << C.Path << " in code page " << C.CodePage;
  }
}

TEST(WinPathRules, TrailByteIsNeverABackslash) {
  // The bytes are C, :, \, a, 0x95, 0x5C at positions 0 to 5, so position 5 is a trail byte in
  // Shift-JIS and a real backslash in the Western page.
  const std::string Dbcs = "C:\\a\x95\x5C";
  EXPECT_TRUE(qm::win::IsTrailByteAt(Dbcs, 5, kShiftJis));
  EXPECT_FALSE(qm::win::IsTrailByteAt(Dbcs, 4, kShiftJis));
  EXPECT_FALSE(qm::win::IsTrailByteAt(Dbcs, 5, kWestern));

  EXPECT_FALSE(qm::win::EndsWithBackslash(Dbcs, kShiftJis));
  EXPECT_TRUE(qm::win::EndsWithBackslash(Dbcs, kWestern));
  EXPECT_TRUE(qm::win::EndsWithBackslash(Dbcs + "\\", kShiftJis));
  EXPECT_FALSE(qm::win::EndsWithBackslash("", kShiftJis));

  // With the trail byte passed over, the last delimiter is the backslash at 2; read as Western it
  // is the one at 5. A colon counts as well, and npos means there is none.
  EXPECT_EQ(qm::win::LastDelimiterPos(Dbcs, kShiftJis), 2u);
  EXPECT_EQ(qm::win::LastDelimiterPos(Dbcs, kWestern), 5u);
  EXPECT_EQ(qm::win::LastDelimiterPos("C:", kShiftJis), 1u);
  EXPECT_EQ(qm::win::LastDelimiterPos("name", kShiftJis), std::string::npos);
  // A lead byte at the very end has no trail byte to swallow.
  EXPECT_EQ(qm::win::LastDelimiterPos("\\a\x95", kShiftJis), 0u);
}

TEST(WinPathRules, PublicRulesUseBackslashAndColon) {
  EXPECT_TRUE(qm::EndsWithPathDelim("C:\\dir\\"));
  EXPECT_FALSE(qm::EndsWithPathDelim("C:\\dir"));
  // A forward slash is no delimiter under these rules, even at the end.
  EXPECT_FALSE(qm::EndsWithPathDelim("C:/dir/"));
  EXPECT_EQ(qm::LastDelimiterPos("C:\\A\\f.txt"), 4u);
  EXPECT_EQ(qm::LastDelimiterPos("C:f.txt"), 1u);
  EXPECT_EQ(qm::VolumeRoot("C:\\A\\B\\"), "C:\\");
}

TEST(WinPathRules, SystemMessagesLoseTrailingBlanksControlsAndFullStops) {
  // Trimming works from the end only and stops at the first character worth keeping, so the full
  // stop in "1.5" stays, while a text of nothing but stops and line ends becomes empty.
  const std::pair<std::string, std::string> Cases[] = {
      {"Access is denied.\r\n", "Access is denied"},
      {"Ends. . \t.\r\n\x7f", "Ends"},
      {"Keeps 1.5 inside", "Keeps 1.5 inside"},
      {"...\r\n", ""},
      {"", ""},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(qm::win::TrimSysMessage(In), Out) << In;
}

}  // namespace
