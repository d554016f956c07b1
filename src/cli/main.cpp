// quarrymap2-scan: scans a directory tree and prints what the window's Search and List pages
// show, for scripts and for checking the engine from a shell.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "DoSearchU.h"
#include "ListFilter.h"
#include "Platform.h"
#include "ProgressLine.h"
#include "ScanFile.h"
#include "ScanPath.h"
#include "ScanReport.h"
#include "TerminalText.h"

#ifndef QM_VERSION
#error "QM_VERSION must be defined by the build"
#endif

namespace {

constexpr std::string_view kProgram = "quarrymap2-scan";
constexpr int64_t kDefaultLimit = 1000;
constexpr int64_t kMaxLimit = 999999999;
constexpr uint32_t kProgressInterval = 200;

constexpr std::string_view kUsage =
    "Usage: quarrymap2-scan [--list N] [--duplicates] [--export FILE] PATH\n"
    "Scans the directory tree below PATH and prints the volume summary, the directories\n"
    "that had to be skipped and the largest entries, largest first, with the space each\n"
    "takes on the volume.\n"
    "\n"
    "  --list N       list at most N entries (0 to 999999999, default 1000; 0 lists one)\n"
    "  --duplicates   list only possible duplicates: entries next to an entry of the same\n"
    "                 size, data size and file name in size order\n"
    "  --export FILE  also write the whole scan to FILE in ncdu's JSON export format\n"
    "                 (browse it with ncdu -f FILE); - writes it to standard output\n"
    "                 instead of the summary and the list\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n";

struct Options {
  int64_t Limit = kDefaultLimit;
  bool DuplicatesOnly = false;
  std::optional<std::string> ExportFile;
  std::string Path;
};

int UsageError(std::string_view Message) {
  std::cerr << kProgram << ": " << Message << "\nTry '" << kProgram << " --help'.\n";
  return 2;
}

bool ParseLimit(std::string_view Text, int64_t& Limit) {
  const char* End = Text.data() + Text.size();
  const auto [Ptr, Ec] = std::from_chars(Text.data(), End, Limit);
  return !Text.empty() && Ec == std::errc() && Ptr == End && Limit >= 0 && Limit <= kMaxLimit;
}

// Returns -1 to go on, or the exit code.
int ParseArgs(int Argc, char** Argv, Options& Opt) {
  bool HavePath = false, OptionsEnded = false;
  for (int I = 1; I < Argc; ++I) {
    const std::string_view Arg = Argv[I];
    if (!OptionsEnded && Arg == "--") {
      OptionsEnded = true;
    } else if (!OptionsEnded && (Arg == "--help" || Arg == "-h")) {
      std::cout << kUsage;
      return 0;
    } else if (!OptionsEnded && Arg == "--version") {
      std::cout << kProgram << ' ' << QM_VERSION << '\n';
      return 0;
    } else if (!OptionsEnded && Arg == "--duplicates") {
      Opt.DuplicatesOnly = true;
    } else if (!OptionsEnded && (Arg == "--list" || Arg.starts_with("--list="))) {
      std::string_view Value;
      if (Arg == "--list") {
        if (++I == Argc) return UsageError("--list needs a number");
        Value = Argv[I];
      } else {
        Value = Arg.substr(7);
      }
      if (!ParseLimit(Value, Opt.Limit))
        return UsageError("--list needs a number from 0 to 999999999");
    } else if (!OptionsEnded && (Arg == "--export" || Arg.starts_with("--export="))) {
      if (Arg == "--export") {
        if (++I == Argc) return UsageError("--export needs a file name");
        Opt.ExportFile = Argv[I];
      } else {
        Opt.ExportFile = std::string(Arg.substr(9));
      }
      if (Opt.ExportFile->empty()) return UsageError("--export needs a file name");
    } else if (!OptionsEnded && Arg.size() > 1 && Arg[0] == '-') {
      return UsageError("unknown option '" + std::string(Arg) + "'");
    } else if (HavePath) {
      return UsageError("only one PATH can be scanned");
    } else {
      Opt.Path = Arg;
      HavePath = true;
    }
  }
  if (!HavePath) return UsageError("missing PATH");
  return -1;
}

// Paths go out raw to a pipe or file, escaped to a terminal.
class PathShower {
 public:
  explicit PathShower(bool Terminal) : Terminal_(Terminal) {}
  std::string operator()(std::string_view P) const {
    return Terminal_ ? qm::EscapeForTerminal(P) : std::string(P);
  }

 private:
  bool Terminal_;
};

bool IsTerminal(std::FILE* Stream) {
  return qm::IsTerminal(fileno(Stream));
}

int Finish() {
  std::cout.flush();
  if (std::cout) return 0;
  const int Err = errno;
  // A reader that went away (EPIPE) needs no message; it has all it wanted.
  if (Err != EPIPE)
    std::cerr << kProgram << ": write error: "
              << (Err != 0 ? std::generic_category().message(Err) : std::string("output failed"))
              << '\n';
  return 1;
}

// Tells why the export's file cannot be written; returns false.
bool CannotWrite(const std::string& Name, const std::string& Reason) {
  std::cerr << kProgram << ": cannot write " << qm::EscapeForTerminal(Name) << ": "
            << (Reason.empty() ? std::string("output failed") : Reason) << '\n';
  return false;
}

std::string ErrnoText(int Err) {
  return Err != 0 ? qm::SysErrorMessage(Err) : std::string();
}

// Opens the export's file before the scan, so that a name that cannot be written fails at once
// rather than after the whole scan. Opened to append, it is not emptied yet: a scan that fails
// leaves what the file held.
bool OpenExport(const std::string& Name, std::ofstream& File) {
  if (Name == "-") return true;
  errno = 0;
  File.open(Name, std::ios::binary | std::ios::app);
  return File ? true : CannotWrite(Name, ErrnoText(errno));
}

// Writes the export into the file that OpenExport opened; returns false after telling why it
// failed.
bool Export(const std::string& Name, std::ofstream& File, const TAllfilesArr& Files,
            const TAllfilesArr& Errors) {
  const int64_t Now = static_cast<int64_t>(std::time(nullptr));
  if (Name == "-") {
    qm::WriteNcduExport(std::cout, Files, Errors, QM_VERSION, Now);
    return true;  // standard output's failures are reported by Finish
  }
  // Only now is the old content dropped; a pipe or a device has none to drop.
  namespace fs = std::filesystem;
  std::error_code Ec;
  if (fs::is_regular_file(Name, Ec) && fs::file_size(Name, Ec) != 0) fs::resize_file(Name, 0, Ec);
  if (Ec) return CannotWrite(Name, Ec.message());
  errno = 0;
  qm::WriteNcduExport(File, Files, Errors, QM_VERSION, Now);
  if (File) File.close();
  return File ? true : CannotWrite(Name, ErrnoText(errno));
}

// Files receives the scan; it belongs to the caller so that it can outlive the report.
int Run(const Options& Opt, TAllfilesArr& Files) {
  // Asked before any output: isatty sets errno, which must still tell why a write failed.
  const PathShower Shown(IsTerminal(stdout));
  const bool ErrTerminal = IsTerminal(stderr);
  const bool Report = !(Opt.ExportFile && *Opt.ExportFile == "-");

  const std::string Path = qm::ScanRootPath(Opt.Path);
  const bool Refused = qm::IsRefusedScanRoot(Path);
  const int32_t PathError = Refused ? 0 : qm::DirectoryError(Path);
  if (Refused || PathError != 0) {
    // The window's text, then what the system says about the path as it was given.
    std::cerr << qm::kIncorrectPathText << '\n';
    if (PathError != 0)
      std::cerr << qm::RefusedPathLine(PathShower(ErrTerminal)(Opt.Path), PathError) << '\n';
    return 1;
  }

  std::ofstream ExportFile;
  if (Opt.ExportFile && !OpenExport(*Opt.ExportFile, ExportFile)) return 1;
  errno = 0;

  TFsInfoRec Info;
  TSearchedDrive Drive;
  try {
    GetFsInfo(Path, Info);
    if (Report) std::cout << qm::ToUnixLines(qm::FsSummaryText(Info));
    std::optional<qm::ProgressLine> Line;
    TScanProgressEvent OnProgress;
    if (ErrTerminal) {  // the progress line
      Line.emplace(fileno(stderr), Info.TotalBytes - Info.FreeBytes);
      OnProgress = [&Line](TSearchedDrive& Sender) { Line->Show(Sender); };
    }
    Files = Drive.Search(Path, kProgressInterval, OnProgress, Info);
  } catch (const std::exception& E) {
    std::cout.flush();
    std::cerr << qm::ToUnixLines(E.what()) << '\n';
    return 1;
  }

  if (Opt.ExportFile && !Export(*Opt.ExportFile, ExportFile, Files, Drive.Errors)) return 1;
  if (!Report) return Finish();

  std::cout << qm::ToUnixLines(qm::ScanSummaryText(Drive, Files.empty()));
  if (Files.empty()) {
    std::cout << '\n';  // the aborted-scan line has no break of its own
  } else if (!Drive.Errors.empty()) {
    std::cout << "\nSkipped directories\n";
    for (const TAllfilesRec& E : Drive.Errors) {
      std::cout << qm::SkippedDirLine(Shown(E.Path), E.Size) << '\n';
    }
  }

  const std::vector<size_t> Listed = qm::LargestEntries(Files, Opt.Limit, Opt.DuplicatesOnly);
  if (!Listed.empty()) std::cout << '\n';
  for (size_t I : Listed) {
    std::cout << SizeToStr(Files[I].Size) << '\t' << Shown(Files[I].Path) << '\n';
    if (!std::cout) break;
  }
  return Finish();
}

}  // namespace

int main(int Argc, char** Argv) {
  // A scan allocates a path per entry: on large pages that costs a few hundred page faults
  // instead of tens of thousands.
  qm::RestartWithLargeHeapPages(Argv);
  std::ios::sync_with_stdio(false);
  Options Opt;
  if (const int Code = ParseArgs(Argc, Argv, Opt); Code >= 0) return Code == 0 ? Finish() : Code;
  // The result is left to the end of the process rather than freed entry by entry, which would
  // only delay the exit (by a tenth of a second for two million entries).
  TAllfilesArr Files;
  std::exit(Run(Opt, Files));
}
