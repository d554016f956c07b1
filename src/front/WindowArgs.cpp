/*
 * Turns the window program's command line into one action or up to two paths, and composes the
 * texts for help, version, the Explorer menu and display problems. Parsing collects all arguments
 * first and decides afterwards. The toolkit's own options are recognised and passed over, except
 * that the platform's value is kept, the kind of value DisplayMissing needs to judge whether a
 * display can be expected. The Explorer functions only build strings, and the environment is read
 * through the lookup the caller hands in.
 */
#include "WindowArgs.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "Platform.h"
#include "ProgramNames.h"
#include "TerminalText.h"

namespace qm {

namespace {

// The toolkit's options that take a value, and those that stand alone (without dashes).
constexpr std::array<std::string_view, 16> kQtValueOptions = {"platform",      "platformpluginpath",
                                                              "platformtheme", "plugin",
                                                              "qmljsdebugger", "qwindowgeometry",
                                                              "qwindowicon",   "qwindowtitle",
                                                              "session",       "display",
                                                              "name",          "title",
                                                              "visual",        "geometry",
                                                              "style",         "stylesheet"};
constexpr std::array<std::string_view, 5> kQtFlagOptions = {"reverse", "widgetcount", "nograb",
                                                            "dograb", "sync"};

template <size_t N>
bool IsOneOf(std::string_view Name, const std::array<std::string_view, N>& Names) {
  for (std::string_view N2 : Names)
    if (Name == N2) return true;
  return false;
}

std::string WindowProgram() {
  return std::string(kWindowProgram);
}

// Adds the program's name in front and the hint at --help behind, so callers pass only the middle
// of the message.
TWindowArgs Failed(std::string Text) {
  TWindowArgs Out;
  Out.Action = TWindowArgs::TAction::Error;
  Out.ErrorText =
      WindowProgram() + ": " + std::move(Text) + " (see " + WindowProgram() + " --help)";
  return Out;
}

}  // namespace

// Nothing is decided until every argument is read. Help then wins over version, version over the
// first error, and an error over registrations and paths, so "--bogus --version" still shows the
// version.
TWindowArgs ParseWindowArgs(const std::vector<std::string>& Args) {
  TWindowArgs Out;
  std::vector<std::string> Paths;
  std::string Error;
  bool Help = false, Version = false, OptionsEnded = false;
  std::vector<TWindowArgs::TAction> Registrations;
  std::string RegistrationOption;
  for (size_t K = 0; K < Args.size(); ++K) {
    const std::string& A = Args[K];
    // A lone "-" and an empty argument are shorter than two characters and so count as paths, as
    // does everything after "--", even a name that starts with a dash.
    if (OptionsEnded || A.size() < 2 || A[0] != '-') {
      Paths.push_back(A);
      continue;
    }
    if (A == "--") {
      OptionsEnded = true;
    } else if (A == "-h" || A == "--help") {
      Help = true;
    } else if (A == "--version") {
      Version = true;
    } else if (A == "--register-explorer" || A == "--unregister-explorer") {
      // Each occurrence is kept, because the count is what later refuses a repeated or
      // contradictory request. RegistrationOption holds the last one given, for the messages.
      Registrations.push_back(A == "--register-explorer"
                                  ? TWindowArgs::TAction::RegisterExplorer
                                  : TWindowArgs::TAction::UnregisterExplorer);
      RegistrationOption = A;
    } else {
      // The toolkit takes one dash or two, and a value after '=' or as the next argument.
      std::string_view Name(A);
      Name.remove_prefix(Name.starts_with("--") ? 2 : 1);
      const size_t Eq = Name.find('=');
      // Without '=' Eq is npos and Key is the whole name; "--platform=xcb" gives the key
      // "platform" and the value "xcb".
      const std::string_view Key = Name.substr(0, Eq);
      if (IsOneOf(Key, kQtValueOptions)) {
        std::string Value;
        if (Eq != std::string_view::npos) {
          Value = std::string(Name.substr(Eq + 1));
        } else if (K + 1 < Args.size()) {
          // The next argument is consumed whatever it looks like: "-title --help" sets a title and
          // asks for no help. Left unconsumed, the value would be taken for a path.
          Value = Args[++K];
        } else if (Error.empty()) {
          Error = "option '" + A + "' needs a value";
        }
        // The last platform given wins.
        if (Key == "platform") Out.QtPlatform = Value;
      } else if (Eq != std::string_view::npos || !IsOneOf(Key, kQtFlagOptions)) {
        if (Error.empty()) Error = "unknown option '" + A + "'";
      }
    }
  }
  if (Help) {
    Out.Action = TWindowArgs::TAction::Help;
  } else if (Version) {
    Out.Action = TWindowArgs::TAction::Version;
  } else if (!Error.empty()) {
    return Failed(Error);
  } else if (!Registrations.empty()) {
    if (!kHasExplorerMenu) return Failed("'" + RegistrationOption + "' is for Windows only");
    // Toolkit options may stand beside a registration, since they are in neither list; a path or a
    // second registration may not, even the same one again.
    if (Registrations.size() > 1 || !Paths.empty())
      return Failed("'" + RegistrationOption + "' goes alone on the command line");
    Out.Action = Registrations[0];
  } else if (Paths.size() > 2) {
    return Failed("two directories or saved scans at most");
  } else if (!Paths.empty()) {
    // Both paths are checked, so an empty one beside a good one is refused too. Whether a path
    // exists is not tested here.
    if (std::find(Paths.begin(), Paths.end(), std::string()) != Paths.end())
      return Failed("the path is empty");
    // The last path is the one to show: "OLD NEW" sets Path to NEW and OlderPath to OLD.
    Out.Path = Paths.back();
    if (Paths.size() == 2) Out.OlderPath = Paths.front();
  }
  return Out;
}

// The Explorer options are listed under the same constant by which ParseWindowArgs accepts them,
// so help and parser agree on each platform.
std::string WindowHelpText() {
  const std::string Scanner(kScanProgram);
  return "Usage: " + WindowProgram() +
         " [DIRECTORY | SCAN-FILE]\n"
         "       " +
         WindowProgram() +
         " OLD NEW\n"
         "Shows what takes the space on a drive or in a directory: a list of the largest\n"
         "entries and a diagram of the tree.\n"
         "\n"
         "  DIRECTORY   scan this directory at once\n"
         "  SCAN-FILE   open a saved scan (.json, .json.gz, .json.zst) written by " +
         std::string(kProductName) + ",\n              " + Scanner +
         ", ncdu or gdu\n"
         "  OLD NEW     show NEW (each a directory or a saved scan) compared with OLD:\n"
         "              what grew, shrank, appeared or went since\n"
         "  -h, --help  show this help and exit\n"
         "  --version   show the version and exit\n" +
         (kHasExplorerMenu ? "  --register-explorer    add \"" + std::string(kExplorerVerbText) +
                                 "\" to Explorer's menu of folders\n"
                                 "                         and drives, for you only\n"
                                 "  --unregister-explorer  remove it again\n"
                           : std::string()) +
         "\n"
         "The window needs a display; " +
         Scanner + " scans from a terminal.\n";
}

// The key is relative: the root it belongs under is not part of it.
std::string ExplorerVerbKey(const TExplorerClass& Class) {
  return std::string(Class.Name) + "\\shell\\" + std::string(kExplorerVerb);
}

std::string ExplorerVerbCommand(const std::string& ProgramPath, const TExplorerClass& Class) {
  // Both parts are quoted so that a path with blanks arrives as one argument; split in two, it
  // would read as a comparison of two paths.
  return "\"" + ProgramPath + "\" \"" + std::string(Class.PathPlaceholder) + "\"";
}

std::string ExplorerVerbIcon(const std::string& ProgramPath) {
  // Windows reads the number after the comma as an icon index, 0 being the first icon in the
  // program's file.
  return ProgramPath + ",0";
}

// Keys may be empty only for a removal: that case is answered first, without looking at Register.
std::string ExplorerChangedText(bool Register, const std::vector<std::string>& Keys,
                                const std::string& ProgramPath) {
  const std::string Verb = "\"" + std::string(kExplorerVerbText) + "\"";
  const std::string Root(kUserClassesRoot);
  if (Keys.empty())
    return "Nothing to remove: " + Verb + " was not on Explorer's menu for you (no key below " +
           Root + ").";
  std::string Out;
  if (Register) {
    Out = "Added " + Verb +
          " to Explorer's menu of folders, drives and a folder's background, for you only. It "
          "starts:\n" +
          ProgramPath + "\n\nKeys written below " + Root + ":\n";
  } else {
    Out =
        "Removed " + Verb + " from Explorer's menu for you.\n\nKeys deleted below " + Root + ":\n";
  }
  for (const std::string& Key : Keys) Out += Key + "\n";
  if (Register) {
    Out += "\n" + WindowProgram() + " --unregister-explorer removes them.";
  } else {
    Out += "\nAn installed " + std::string(kProductName) +
           " keeps its own entry, for all users, until it is uninstalled.";
  }
  return Out;
}

// Key is expected without its root, which is put in front here. A failed addition may have written
// some keys already, hence the hint at the option that removes them.
std::string ExplorerFailedText(bool Register, const std::string& Key, const std::string& Reason) {
  const std::string Verb = "\"" + std::string(kExplorerVerbText) + "\"";
  return std::string(Register ? "Could not add " : "Could not remove ") + Verb +
         (Register ? " to" : " from") + " Explorer's menu: " + Reason + " (" +
         std::string(kUserClassesRoot) + "\\" + Key + ")." +
         (Register ? "\n" + WindowProgram() + " --unregister-explorer removes what was added."
                   : std::string());
}

std::string WindowVersionText(std::string_view Version) {
  return WindowProgram() + " " + std::string(Version) + "\n";
}

// Names only the variables that are set and not empty: DISPLAY=:0 alone gives " (DISPLAY=:0)". The
// values come from outside the program, so they are escaped before they reach a terminal.
std::string DisplayUnreachableText(const TEnvLookup& Env) {
  std::string Named;
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const std::optional<std::string> Value = Env(Name);
    if (!Value || Value->empty()) continue;
    Named += (Named.empty() ? " (" : ", ") + std::string(Name) + "=" + EscapeForTerminal(*Value);
  }
  if (!Named.empty()) Named += ")";
  return WindowProgram() + ": cannot connect to the display" + Named +
         "; check that it is running, or use " + std::string(kScanProgram);
}

std::string NoDisplayText() {
  return WindowProgram() + ": no display available (set DISPLAY or WAYLAND_DISPLAY, or use " +
         std::string(kScanProgram) + ")";
}

// Judges by the environment alone and tries no connection, so a DISPLAY that names a dead server
// still gives false. One usable platform in the list is enough for false.
bool DisplayMissing(std::string_view QtPlatform, const TEnvLookup& Env) {
  if (!kDisplayFromEnvironment) return false;
  const auto Set = [&](const char* Name) {
    const std::optional<std::string> V = Env(Name);
    return V && !V->empty();
  };
  const bool WaylandSession = Env("XDG_SESSION_TYPE").value_or("") == "wayland";
  std::string Platforms(QtPlatform);
  // A platform from the command line takes precedence; the variable counts only without one.
  if (Platforms.empty()) Platforms = Env("QT_QPA_PLATFORM").value_or("");
  // Without a choice the toolkit tries Wayland in a Wayland session (whose library falls back
  // to the usual socket), else X11.
  if (Platforms.empty()) return !Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !WaylandSession;
  // A list of platforms, tried in turn; each may carry ":options".
  size_t Start = 0;
  while (Start <= Platforms.size()) {
    // The min turns npos into the text's end. For "wayland;xcb" End is 7, then 11, and Start
    // becomes 12, which ends the loop.
    const size_t End = std::min(Platforms.find(';', Start), Platforms.size());
    std::string_view Name = std::string_view(Platforms).substr(Start, End - Start);
    Name = Name.substr(0, Name.find(':'));
    if (Name == "xcb") {
      if (Set("DISPLAY")) return false;
    } else if (Name.starts_with("wayland")) {
      // The prefix also covers names such as "wayland-egl". Unlike X11, a Wayland session is
      // enough without its display variable.
      if (Set("WAYLAND_DISPLAY") || WaylandSession) return false;
    } else if (!Name.empty()) {
      return false;  // offscreen, vnc, eglfs, ...: nothing in the environment to check
    }
    Start = End + 1;
  }
  return true;
}

// Works on the text alone and never asks the disk about links. ".." is kept, because dropping it
// with the part before it could lead elsewhere when that part is a symbolic link. With "/" as
// delimiter, "./a//b/" in "/home/u" becomes "/home/u/a/b", and an empty Path gives Cwd.
std::string AbsoluteArgPath(const std::string& Path, const std::string& Cwd) {
  const std::string Joined =
      std::filesystem::path(Path).is_absolute() ? Path : Cwd + kPathDelim + Path;
  // Part by part; the first part keeps a drive or the root as it is.
  std::string Out;
  size_t Start = 0;
  while (Start <= Joined.size()) {
    size_t End = Joined.find(kPathDelim, Start);
    if (End == std::string::npos) End = Joined.size();
    const std::string_view Part = std::string_view(Joined).substr(Start, End - Start);
    if (Start == 0) {
      // A path that starts with the delimiter has an empty first part; the delimiter is then put
      // back before the next part.
      Out = Part;
    } else if (!Part.empty() && Part != ".") {
      if (Out.empty() || Out.back() != kPathDelim) Out += kPathDelim;
      Out += Part;
    }
    Start = End + 1;
  }
  // Only a path with no parts to keep, such as "/", is still empty here.
  if (Out.empty()) Out = std::string(1, kPathDelim);
  return Out;
}

// Whatever is not found to be a directory counts as a saved scan, so a mistyped path is not
// reported here.
TPathTarget TargetOfPath(const std::string& Path) {
  return DirectoryExists(Path) ? TPathTarget::Directory : TPathTarget::SavedScan;
}

}  // namespace qm
