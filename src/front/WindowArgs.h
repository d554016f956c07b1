// The window program's command line, read before the toolkit starts: help and version answer
// without a display, and one path names a directory to scan or a saved scan to open; two are
// compared, the first the older side.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramNames.h"

namespace qm {

struct TWindowArgs {
  enum class TAction { Run, Help, Version, RegisterExplorer, UnregisterExplorer, Error };
  TAction Action = TAction::Run;
  std::string Path;        // the path given (the newer of two), or empty
  std::string OlderPath;   // the first of two paths: the older side of a comparison, or empty
  std::string QtPlatform;  // the toolkit's own "-platform NAME", or empty
  std::string ErrorText;   // for Error, one line
};

// Args are the program's arguments after its name. The toolkit's own options (-platform NAME,
// -style NAME, -reverse, ...) are passed over, as the toolkit reads them itself; "--" ends the
// options. Help and version win over everything else on the line. --register-explorer and
// --unregister-explorer stand alone, and only where Explorer is (Windows); elsewhere they are
// an error that says so.
TWindowArgs ParseWindowArgs(const std::vector<std::string>& Args);

std::string WindowHelpText();
// "quarrymap2 VERSION", with a line feed.
std::string WindowVersionText(std::string_view Version);

// The key of "Analyze with Quarrymap 2" for one of Explorer's classes, below the classes' root
// ("Directory\\shell\\Quarrymap2"), and the command Explorer runs: the program, quoted, and the
// class's placeholder for the path, quoted.
std::string ExplorerVerbKey(const TExplorerClass& Class);
std::string ExplorerVerbCommand(const std::string& ProgramPath, const TExplorerClass& Class);
// The verb's icon: the program's own.
std::string ExplorerVerbIcon(const std::string& ProgramPath);

// Where --register-explorer writes: the user's own classes, which Explorer reads before the
// machine's.
inline constexpr std::string_view kUserClassesRoot = "HKEY_CURRENT_USER\\Software\\Classes";

// What --register-explorer (Register) or --unregister-explorer changed, for the message box:
// the verb, the keys (below kUserClassesRoot), and how to undo it. Keys is empty when an
// unregister found none.
std::string ExplorerChangedText(bool Register, const std::vector<std::string>& Keys,
                                const std::string& ProgramPath);
// Why it stopped at Key; what it changed before stays, and the text says how to remove it.
std::string ExplorerFailedText(bool Register, const std::string& Key, const std::string& Reason);

// "quarrymap2: no display available (set DISPLAY or WAYLAND_DISPLAY, or use quarrymap2-scan)"
std::string NoDisplayText();

// The value of an environment variable, or nothing when it is not set.
using TEnvLookup = std::function<std::optional<std::string>(const char* Name)>;

// The one line for a display that is named but cannot be reached (none running there, or no
// access to it), naming the variables that point to it: "quarrymap2: cannot connect to the
// display (DISPLAY=:99); check that it is running, or use quarrymap2-scan".
std::string DisplayUnreachableText(const TEnvLookup& Env);

// Whether the window surely cannot open for want of a display: on a system whose windows need
// one named in the environment, every display platform the toolkit would try (QtPlatform, else
// QT_QPA_PLATFORM, else the default) lacks its variable. Platforms without a display of their
// own (offscreen, vnc, ...) always can open.
bool DisplayMissing(std::string_view QtPlatform, const TEnvLookup& Env);

// A path from the command line as the window shows and scans it: a relative one joined to the
// current directory Cwd, its "." parts and repeated separators dropped ("..", which a link may
// make mean something else, stays). An absolute path is only tidied the same way.
std::string AbsoluteArgPath(const std::string& Path, const std::string& Cwd);

// What a path given to the window names: a directory is scanned, anything else is read as a
// saved scan (whose reader then says what is wrong with it).
enum class TPathTarget { Directory, SavedScan };
TPathTarget TargetOfPath(const std::string& Path);

}  // namespace qm
