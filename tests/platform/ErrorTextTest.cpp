/*
 * Pins the exact wording of system error messages, from trimming raw text through lookup by code
 * to the message an OsError carries.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "Platform.h"
#include "PlatformLinux.h"

namespace qm {
namespace {

TEST(ErrorText, TrimRemovesTrailingBlanksControlsAndFullStops) {
  struct Case {
    std::string_view In, Out;
  };
  // Trailing characters go in any mix: "Tab\t.\x7F" loses DEL, stop and tab. The last view states
  // its length, 4, because the bare literal would end before the NUL.
  const Case Cases[] = {
      {"No such file or directory", "No such file or directory"},
      {"Access is denied.\r\n", "Access is denied"},
      {"Wait...  ", "Wait"},
      {"Tab\t.\x7F", "Tab"},
      {"v1.2 inside. kept", "v1.2 inside. kept"},
      {" . \r\n.", ""},
      {"", ""},
      {std::string_view("Nul\0", 4), "Nul"},
  };
  for (const Case& C : Cases) EXPECT_EQ(TrimSystemText(C.In), C.Out) << C.In;
}

TEST(ErrorText, SystemTextIsStrerrorOrEmptyWhenTheSystemHasNone) {
  EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
  EXPECT_EQ(SysErrorMessage(EACCES), "Permission denied");
  EXPECT_EQ(SysErrorMessage(EXDEV), "Invalid cross-device link");
  // glibc's strerror gives "Unknown error 99999" here, so passing its text straight through would
  // fail.
  EXPECT_EQ(SysErrorMessage(99999), "");
  EXPECT_EQ(SysErrorMessage(kNoMoreFiles), "");
  EXPECT_EQ(SysErrorMessage(-5), "");
}

TEST(ErrorText, OsErrorTextFormat) {
  EXPECT_EQ(OsErrorText(0), "A call to an OS function failed");
  EXPECT_EQ(OsErrorText(2), "System Error.  Code: 2.\r\nNo such file or directory");
  EXPECT_EQ(OsErrorText(21), "System Error.  Code: 21.\r\nIs a directory");
  // With no system text, the message still ends in its line break.
  EXPECT_EQ(OsErrorText(99999), "System Error.  Code: 99999.\r\n");
  // The suffix is appended as given, so the caller supplies its leading space.
  const OsError E(2, " (GetVolumeInformation)");
  EXPECT_STREQ(E.what(),
               "System Error.  Code: 2.\r\nNo such file or directory (GetVolumeInformation)");
  EXPECT_EQ(E.ErrorCode, 2);
}

}  // namespace
}  // namespace qm
