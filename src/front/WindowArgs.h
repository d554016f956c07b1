// The window program's command line, read before the toolkit starts: help and version answer
// without a display, and one path names a directory to scan or a saved scan to open; two are
// compared, the first the older side.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct TWindowArgs {
  enum class TAction { Run, Help, Version, Error };
  TAction Action = TAction::Run;
  std::string Path;        // the path given (the newer of two), or empty
  std::string OlderPath;   // the first of two paths: the older side of a comparison, or empty
  std::string QtPlatform;  // the toolkit's own "-platform NAME", or empty
  std::string ErrorText;   // for Error, one line
};

// Args are the program's arguments after its name. The toolkit's own options (-platform NAME,
// -style NAME, -reverse, ...) are passed over, as the toolkit reads them itself; "--" ends the
// options. Help and version win over everything else on the line.
TWindowArgs ParseWindowArgs(const std::vector<std::string>& Args);

std::string WindowHelpText();
// "quarrymap2 VERSION", with a line feed.
std::string WindowVersionText(std::string_view Version);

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
