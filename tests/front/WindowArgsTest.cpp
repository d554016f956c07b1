// The window program's command line and its display check, without starting the toolkit.
#include "WindowArgs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TempTree.h"

namespace qm {
namespace {

using TAction = TWindowArgs::TAction;

// One command line and what parsing it must give. Path, Platform and Older are compared only when
// Action is not Error; an Error row is judged by its message alone.
struct TArgsCase {
  const char* Name;
  std::vector<std::string> Args;
  TAction Action;
  std::string Path;
  std::string Platform;
  std::string Error;  // part of the error line
  // The older side of a comparison. With two paths the first lands here and the second in Path, so
  // "old.json /d" gives Older "old.json" and Path "/d". The default lets rows with fewer paths
  // leave it out.
  std::string Older = "";
};

// Help is found even after a bad option or too many paths, but not behind "--", where "--help" is
// a plain path. An option that takes a value consumes the next argument, so "Fusion" after
// "-style" does not count as a path.
TEST(WindowArgs, ParsesPathsHelpVersionAndPassesTheToolkitsOptionsOver) {
  const TArgsCase Cases[] = {
      {"Nothing", {}, TAction::Run, "", "", ""},
      {"OnePath", {"/tmp/x"}, TAction::Run, "/tmp/x", "", ""},
      {"NameWithBlanks", {"my scan.json"}, TAction::Run, "my scan.json", "", ""},
      {"Help", {"--help"}, TAction::Help, "", "", ""},
      {"ShortHelp", {"-h"}, TAction::Help, "", "", ""},
      {"Version", {"--version"}, TAction::Version, "", "", ""},
      {"HelpWinsOverErrors", {"--bogus", "a", "b", "--help"}, TAction::Help, "", "", ""},
      {"HelpWinsOverVersion", {"--version", "-h"}, TAction::Help, "", "", ""},
      {"QtPlatform", {"-platform", "offscreen", "/d"}, TAction::Run, "/d", "offscreen", ""},
      {"QtPlatformEquals", {"--platform=vnc:size=9x9"}, TAction::Run, "", "vnc:size=9x9", ""},
      {"QtFlagAndStyle", {"-reverse", "-style", "Fusion", "/d"}, TAction::Run, "/d", "", ""},
      {"DashDashEndsOptions", {"--", "--help"}, TAction::Run, "--help", "", ""},
      {"DashAloneIsAPath", {"-"}, TAction::Run, "-", "", ""},
      {"UnknownOption", {"--bogus"}, TAction::Error, "", "", "unknown option '--bogus'"},
      {"FlagWithValue", {"-reverse=1"}, TAction::Error, "", "", "unknown option '-reverse=1'"},
      {"MissingValue", {"-style"}, TAction::Error, "", "", "option '-style' needs a value"},
      {"TwoPathsCompare", {"old.json", "/d"}, TAction::Run, "/d", "", "", "old.json"},
      {"ThreePaths",
       {"a", "b", "c"},
       TAction::Error,
       "",
       "",
       "two directories or saved scans at most"},
      {"EmptyPath", {""}, TAction::Error, "", "", "the path is empty"},
      {"EmptyOlderPath", {"", "b"}, TAction::Error, "", "", "the path is empty"},
      // Explorer's menu is Windows' (tests/win32 has its cases there).
      {"RegisterIsForWindows",
       {"--register-explorer"},
       TAction::Error,
       "",
       "",
       "'--register-explorer' is for Windows only"},
      {"UnregisterIsForWindows",
       {"--unregister-explorer"},
       TAction::Error,
       "",
       "",
       "'--unregister-explorer' is for Windows only"},
  };
  for (const TArgsCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TWindowArgs A = ParseWindowArgs(C.Args);
    EXPECT_EQ(A.Action, C.Action);
    // The whole line is compared, so "--bogus" must give "quarrymap2: unknown option '--bogus'
    // (see quarrymap2 --help)". The paths and platform left by a failed parse are not pinned down.
    if (C.Action == TAction::Error) {
      EXPECT_EQ(A.ErrorText, "quarrymap2: " + C.Error + " (see quarrymap2 --help)");
      continue;
    }
    EXPECT_EQ(A.Path, C.Path);
    EXPECT_EQ(A.OlderPath, C.Older);
    EXPECT_EQ(A.QtPlatform, C.Platform);
  }
}

TEST(WindowArgs, HelpNamesBothKindsOfPathAndVersionIsOneLine) {
  const std::string Help = WindowHelpText();
  // The line break is part of the match, so nothing may follow the two alternatives on the usage
  // line.
  EXPECT_TRUE(Help.starts_with("Usage: quarrymap2 [DIRECTORY | SCAN-FILE]\n"));
  for (const char* Part : {"--help", "--version", ".json.zst", "quarrymap2-scan"})
    EXPECT_NE(Help.find(Part), std::string::npos) << Part;
  // The search is case-sensitive: it catches the two explorer options, which are refused here and
  // so must not be advertised.
  EXPECT_EQ(Help.find("explorer"), std::string::npos);
  EXPECT_EQ(WindowVersionText("2.1.0"), "quarrymap2 2.1.0\n");
}

// ArgPlatform is the platform from the command line, empty when none was given. A variable left
// out of Env is unset, which the lookup tells apart from one set to an empty value.
struct TDisplayCase {
  const char* Name;
  std::string ArgPlatform;
  std::map<std::string, std::string> Env;
  bool Missing;
};

// Set variables are listed with DISPLAY first, and an empty one is left out together with its
// brackets. Control characters are written as escapes: a raw line break would split the message
// and a raw escape sequence would reach the terminal.
TEST(WindowArgs, UnreachableDisplayIsNamedInOneLine) {
  const std::pair<std::map<std::string, std::string>, std::string> Cases[] = {
      {{{"DISPLAY", ":99"}}, " (DISPLAY=:99)"},
      {{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}},
       " (DISPLAY=:1, WAYLAND_DISPLAY=wayland-0)"},
      {{{"DISPLAY", ":9\n\x1B[2J"}}, " (DISPLAY=:9\\n\\x1B[2J)"},
      {{{"DISPLAY", ""}}, ""},
  };
  for (const auto& [Vars, Named] : Cases) {
    // Holds Vars by reference, so it must not be used beyond this round of the loop.
    const TEnvLookup Env = [&](const char* Name) -> std::optional<std::string> {
      const auto It = Vars.find(Name);
      if (It == Vars.end()) return std::nullopt;
      return It->second;
    };
    EXPECT_EQ(DisplayUnreachableText(Env),
              "quarrymap2: cannot connect to the display" + Named +
                  "; check that it is running, or use quarrymap2-scan");
  }
}

// The argument is taken before QT_QPA_PLATFORM, and a named platform needs its own variable: xcb
// with only WAYLAND_DISPLAY set is still missing. In a list such as "wayland;xcb" one usable entry
// is enough, and options after a colon do not hide the name. With no platform named, a wayland
// session type suffices without a socket variable.
TEST(WindowArgs, DisplayIsMissingOnlyWhenNoPlatformTheToolkitTriesHasOne) {
  const TDisplayCase Cases[] = {
      {"NothingSet", "", {}, true},
      {"EmptyValues", "", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
      {"X11", "", {{"DISPLAY", ":0"}}, false},
      {"Wayland", "", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {"WaylandSessionDefaultSocket", "", {{"XDG_SESSION_TYPE", "wayland"}}, false},
      {"TtySession", "", {{"XDG_SESSION_TYPE", "tty"}}, true},
      {"Offscreen", "", {{"QT_QPA_PLATFORM", "offscreen"}}, false},
      {"XcbWithoutDisplay", "", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, true},
      {"WaylandWithoutSocket", "", {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, true},
      {"ListFallsBackToXcb", "", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, false},
      {"PlatformOptions", "", {{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":1"}}, false},
      {"ArgumentWinsOverEnv", "offscreen", {{"QT_QPA_PLATFORM", "xcb"}}, false},
      {"ArgumentXcb", "xcb", {{"QT_QPA_PLATFORM", "offscreen"}}, true},
  };
  for (const TDisplayCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TEnvLookup Env = [&](const char* Name) -> std::optional<std::string> {
      const auto It = C.Env.find(Name);
      if (It == C.Env.end()) return std::nullopt;
      return It->second;
    };
    EXPECT_EQ(DisplayMissing(C.ArgPlatform, Env), C.Missing);
  }
}

// The current directory is passed in, so the result does not depend on where the test runs. Empty
// and "." parts and a trailing slash are dropped: "./docs/./old/" becomes "/home/u/docs/old",
// while the root keeps its slash. A byte that is not valid UTF-8 passes through unchanged.
TEST(WindowArgs, RelativePathsJoinTheCurrentDirectoryWithoutDotParts) {
  const std::pair<std::string, std::string> Cases[] = {
      {".", "/home/u"},
      {"./", "/home/u"},
      {"docs", "/home/u/docs"},
      {"./docs/./old/", "/home/u/docs/old"},
      {"../x", "/home/u/../x"},  // a link on the way may make ".." lead elsewhere
      {"a//b", "/home/u/a/b"},
      {"/srv/./data", "/srv/data"},
      {"/", "/"},
      {"/.", "/"},
      {"scan.json.gz", "/home/u/scan.json.gz"},
      {"bad\xff", "/home/u/bad\xff"},
  };
  for (const auto& [Path, Expected] : Cases)
    EXPECT_EQ(AbsoluteArgPath(Path, "/home/u"), Expected) << Path;
}

// A path that does not exist counts as a saved scan too, so only an existing directory leads to a
// scan. A trailing slash makes no difference.
TEST(WindowArgs, ADirectoryIsScannedAnythingElseOpenedAsASavedScan) {
  TempTree T;
  T.Dir("d");
  T.File("scan.json", 10);
  EXPECT_EQ(TargetOfPath(T.Root() + "d"), TPathTarget::Directory);
  EXPECT_EQ(TargetOfPath(T.Root() + "d/"), TPathTarget::Directory);
  EXPECT_EQ(TargetOfPath(T.Root() + "scan.json"), TPathTarget::SavedScan);
  EXPECT_EQ(TargetOfPath(T.Root() + "missing"), TPathTarget::SavedScan);
}

}  // namespace
}  // namespace qm
