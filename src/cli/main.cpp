// quarrymap2-scan: scans a directory tree and prints what the window's Search and List pages
// show, for scripts and for checking the engine from a shell.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "DoSearchU.h"
#include "HardLinks.h"
#include "ListFilter.h"
#include "Platform.h"
#include "ProgramNames.h"
#include "ProgressLine.h"
#include "ResultEdit.h"
#include "ResultTables.h"
#include "ScanCommand.h"
#include "ScanCompare.h"
#include "ScanFile.h"
#include "ScanHistory.h"
#include "ScanPath.h"
#include "ScanReport.h"
#include "SpinText.h"
#include "TerminalText.h"
#include "WindowArgs.h"
#include "WindowSettings.h"

namespace {

const std::string kProgram(qm::kScanProgram);
// The list's length as the window's List box takes it: its default and its range.
constexpr int64_t kDefaultLimit = qm::kDefaultListFiles;
constexpr int64_t kMinLimit = qm::kSpinMinValue;
constexpr int64_t kMaxLimit = qm::kSpinMaxValue;
const std::string kLimitRange = std::to_string(kMinLimit) + " to " + std::to_string(kMaxLimit);

// Where the history is kept, as the help names it.
std::string HistoryPlace() {
  try {
    return qm::HistoryRoot();
  } catch (const EQmError&) {
    return "none here";
  }
}

// The help: the usage forms, then the options.
std::string UsageText() {
  std::string Text;
  for (const char* Form : {" [--list N] [--duplicates] [--export FILE] [--history] PATH\n",
                           " [--list N] [--duplicates] [--export FILE] --import FILE\n",
                           " [--types] [--ages] [--owners] [--export FILE] PATH | --import FILE\n",
                           " [--list N] --compare OLD NEW\n"})
    Text += (Text.empty() ? "Usage: " : "       ") + kProgram + Form;
  Text +=
      "Scans the directory tree below PATH and prints the volume summary, the directories\n"
      "that had to be skipped and the largest entries, largest first, with the space each\n"
      "takes on the volume.\n"
      "\n";
  Text += "  --list N       list at most N entries (" + kLimitRange + ", default " +
          std::to_string(kDefaultLimit) + "; 0 lists one)\n";
  return Text +
         "  --duplicates   list only possible duplicates: entries next to an entry of the same\n"
         "                 size, data size and file name in size order\n"
         "  --export FILE  also write the whole scan to FILE in ncdu's JSON export format\n"
         "                 (browse it with ncdu -f FILE); - writes it to standard output\n"
         "                 instead of the summary and the list; a name ending in .gz or .zst\n"
         "                 is compressed with gzip or zstd\n"
         "  --history      also save the scan, compressed, into the history of PATH in the\n"
         "                 user's state folder (" +
         HistoryPlace() +
         "),\n"
         "                 as the window's History page shows it, and thin out old scans there\n"
         "                 (all of the last week, one a week for 13 weeks, one a month after);\n"
         "                 the file saved is named on standard error\n"
         "  --types        print the files' space by category and by extension instead of the\n"
         "                 summary and the list: size, files, share of the space used, and the\n"
         "                 category or extension, largest first\n"
         "  --ages         the same by month of last modification for the last twelve months,\n"
         "                 and by year, newest first\n"
         "  --owners       the same by owner: the user's name where this system knows it, else\n"
         "                 the number\n"
         "  --bytes        print sizes as whole numbers of bytes\n"
         "  --import FILE  print the same from a saved scan instead of scanning: an export of\n"
         "                 this program, ncdu or gdu, plain or compressed with gzip or zstd\n"
         "  --compare OLD NEW\n"
         "                 print what changed from OLD to NEW, each a saved scan or a directory\n"
         "                 to scan now: the size change, the new size, new, gone or changed, and\n"
         "                 the path, largest change first, then the total change; directories\n"
         "                 skipped on either side are listed and left out, with all they hold\n"
         "  --help         show this help and exit\n"
         "  --version      show the version and exit\n";
}

struct Options {
  int64_t Limit = kDefaultLimit;
  bool DuplicatesOnly = false;
  std::optional<std::string> ExportFile;
  bool History = false;
  bool Types = false;
  bool Ages = false;
  bool Owners = false;
  bool Bytes = false;
  std::optional<std::string> ImportFile;

  bool Tables() const { return Types || Ages || Owners; }
  std::optional<std::pair<std::string, std::string>> Compare;
  std::string Path;
};

int UsageError(std::string_view Message) {
  std::cerr << kProgram << ": " << Message << "\nTry '" << kProgram << " --help'.\n";
  return 2;
}

bool ParseLimit(std::string_view Text, int64_t& Limit) {
  const char* End = Text.data() + Text.size();
  const auto [Ptr, Ec] = std::from_chars(Text.data(), End, Limit);
  return !Text.empty() && Ec == std::errc() && Ptr == End && Limit >= kMinLimit &&
         Limit <= kMaxLimit;
}

// The value of the option Name given as "Name VALUE" (I moves to the value; empty when there is
// none) or as "Name=VALUE"; nothing when Argv[I] is not that option.
std::optional<std::string> OptionValue(bool OptionsEnded, std::string_view Name, int Argc,
                                       char** Argv, int& I) {
  const std::string_view Arg = Argv[I];
  if (OptionsEnded || !Arg.starts_with(Name)) return std::nullopt;
  if (Arg.size() == Name.size()) return ++I < Argc ? std::string(Argv[I]) : std::string();
  if (Arg[Name.size()] == '=') return std::string(Arg.substr(Name.size() + 1));
  return std::nullopt;
}

// Returns -1 to go on, or the exit code.
int ParseArgs(int Argc, char** Argv, Options& Opt) {
  bool HavePath = false, OptionsEnded = false;
  for (int I = 1; I < Argc; ++I) {
    const std::string_view Arg = Argv[I];
    if (!OptionsEnded && Arg == "--") {
      OptionsEnded = true;
    } else if (!OptionsEnded && (Arg == "--help" || Arg == "-h")) {
      std::cout << UsageText();
      return 0;
    } else if (!OptionsEnded && Arg == "--version") {
      std::cout << kProgram << ' ' << qm::kProgramVersion << '\n';
      return 0;
    } else if (!OptionsEnded && Arg == "--duplicates") {
      Opt.DuplicatesOnly = true;
    } else if (!OptionsEnded && Arg == "--history") {
      Opt.History = true;
    } else if (!OptionsEnded && Arg == "--types") {
      Opt.Types = true;
    } else if (!OptionsEnded && Arg == "--ages") {
      Opt.Ages = true;
    } else if (!OptionsEnded && Arg == "--owners") {
      Opt.Owners = true;
    } else if (!OptionsEnded && Arg == "--bytes") {
      Opt.Bytes = true;
    } else if (!OptionsEnded && (Arg == "--list" || Arg.starts_with("--list="))) {
      std::string_view Value;
      if (Arg == "--list") {
        if (++I == Argc) return UsageError("--list needs a number");
        Value = Argv[I];
      } else {
        Value = Arg.substr(7);
      }
      if (!ParseLimit(Value, Opt.Limit))
        return UsageError("--list needs a number from " + kLimitRange);
    } else if (std::optional<std::string> File =
                   OptionValue(OptionsEnded, "--export", Argc, Argv, I)) {
      if (File->empty()) return UsageError("--export needs a file name");
      Opt.ExportFile = std::move(File);
    } else if (std::optional<std::string> Saved =
                   OptionValue(OptionsEnded, "--import", Argc, Argv, I)) {
      if (Saved->empty()) return UsageError("--import needs a file name");
      Opt.ImportFile = std::move(Saved);
    } else if (!OptionsEnded && Arg == "--compare") {
      if (I + 2 >= Argc) return UsageError("--compare needs two saved scans or directories");
      Opt.Compare.emplace(Argv[I + 1], Argv[I + 2]);
      I += 2;
    } else if (!OptionsEnded && Arg.size() > 1 && Arg[0] == '-') {
      return UsageError("unknown option '" + std::string(Arg) + "'");
    } else if (HavePath) {
      return UsageError("only one PATH can be scanned");
    } else {
      Opt.Path = Arg;
      HavePath = true;
    }
  }
  if (Opt.Compare) {
    if (HavePath || Opt.ImportFile || Opt.ExportFile || Opt.DuplicatesOnly || Opt.History ||
        Opt.Tables())
      return UsageError(
          "--compare takes no PATH, --import, --export, --duplicates, --history, --types, --ages "
          "or --owners");
    return -1;
  }
  if (Opt.Tables() && Opt.ExportFile && *Opt.ExportFile == "-")
    return UsageError("--export - writes the scan where --types, --ages and --owners print");
  if (Opt.ImportFile) {
    if (HavePath) return UsageError("--import takes the place of PATH");
    if (Opt.History) return UsageError("--history saves a scan of PATH, not an import");
    return -1;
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
bool CannotWrite(const qm::EScanFileError& E) {
  std::cerr << kProgram << ": " << qm::EscapeForTerminal(E.what()) << '\n';
  return false;
}

// Checks the export's file before the scan, so that a name that cannot be written fails at once
// rather than after the whole scan. Nothing is written yet: a scan that fails leaves the file.
bool CheckExport(const std::string& Name) {
  if (Name == "-") return true;
  try {
    qm::CheckScanFileWritable(Name);
  } catch (const qm::EScanFileError& E) {
    return CannotWrite(E);
  }
  return true;
}

// Writes the export, compressed by its name, replacing the file only once it is complete; returns
// false after telling why it failed.
bool Export(const std::string& Name, const qm::TScanResult& Result, int64_t Now) {
  if (Name == "-") {
    qm::WriteScanFile(std::cout, Result, kProgram, qm::kProgramVersion, Now);
    return true;  // standard output's failures are reported by Finish
  }
  try {
    qm::WriteScanFile(Name, Result, kProgram, qm::kProgramVersion, Now);
  } catch (const qm::EScanFileError& E) {
    return CannotWrite(E);
  }
  return true;
}

// Saves the scan into its directory's history and says where on standard error, so that
// standard output stays the report (or the export) that it is without --history; returns false
// after telling why it failed.
bool SaveHistory(const qm::TScanResult& Result, int64_t Now, const PathShower& ErrShown) {
  try {
    const std::string File =
        qm::SaveToHistory(qm::HistoryRoot(), Result, Now, kProgram, qm::kProgramVersion);
    std::cerr << "Saved to history: " << ErrShown(File) << '\n';
  } catch (const std::exception& E) {
    std::cerr << kProgram << ": " << qm::EscapeForTerminal(E.what()) << '\n';
    return false;
  }
  return true;
}

// A size as the options ask for it.
std::string SizeText(const Options& Opt, int64_t Size) {
  return Opt.Bytes ? std::to_string(Size) : SizeToStr(Size);
}

// Prints the summary, the skipped directories and the list of Result.
int PrintReport(const Options& Opt, const qm::TScanResult& Result, const PathShower& Shown) {
  const qm::TCompactResult& Files = Result.Entries;
  std::cout << qm::ToUnixLines(qm::ResultCountsText(Result));
  if (Files.empty()) {
    std::cout << '\n';  // the aborted-scan line has no break of its own
  } else if (qm::ShowsSkippedDirs(Result)) {
    std::cout << "\nSkipped directories\n";
    for (const std::string& Line : qm::SkippedDirLines(Result, Shown)) std::cout << Line << '\n';
  }

  const std::vector<size_t> Listed = qm::LargestEntries(Files, Opt.Limit, Opt.DuplicatesOnly);
  if (!Listed.empty()) std::cout << '\n';
  std::string Path;
  for (size_t I : Listed) {
    Path.clear();
    Files.Path(I, Path);
    std::cout << SizeText(Opt, Files[I].Size) << '\t' << Shown(Path);
    if (qm::IsExtraLink(Result, I)) std::cout << '\t' << qm::kExtraLinkText;
    std::cout << '\n';
    if (!std::cout) break;
  }
  return Finish();
}

// Prints the tables asked for instead of the summary and the list; Now ends the last month of
// the ages, and NameOwners says whether this system's user names belong to the result's owners.
int PrintTables(const Options& Opt, const qm::TScanResult& Result, int64_t Now, bool NameOwners,
                const PathShower& Shown) {
  const qm::TResultTables Tables = qm::CountResultTables(Result.Entries, Now, NameOwners);
  bool First = true;
  const auto Print = [&](bool Wanted, const std::vector<std::string>& Lines) {
    if (!Wanted) return;
    if (!First) std::cout << '\n';
    First = false;
    for (const std::string& Line : Lines) std::cout << Shown(Line) << '\n';
  };
  Print(Opt.Types, qm::TypesTableLines(Tables, Opt.Bytes));
  Print(Opt.Ages, qm::AgesTableLines(Tables, Opt.Bytes));
  Print(Opt.Owners, qm::OwnersTableLines(Tables, Opt.Bytes));
  return Finish();
}

// The directory to scan for the path Given; prints why it is refused and returns nothing.
std::optional<std::string> CheckScanRoot(const std::string& Given, bool ErrTerminal) {
  const qm::TScanRootCheck Check = qm::CheckScanRoot(Given);
  if (Check.Ok()) return Check.Root;
  for (const std::string& Line : qm::RefusedLines(Check, PathShower(ErrTerminal)(Given)))
    std::cerr << Line << '\n';
  return std::nullopt;
}

// Scans Path with the progress line on a terminal. With Exact, the result keeps the walk's
// order (for an export that reads back exactly, or a comparison); else it is the plain scan.
qm::TScanResult Scan(const std::string& Path, const TFsInfoRec& Info, bool Exact,
                     bool ErrTerminal) {
  TSearchedDrive Drive;
  std::optional<qm::ProgressLine> Line;
  TScanProgressEvent OnProgress;
  if (ErrTerminal) {
    Line.emplace(fileno(stderr), qm::UsedBytesOf(Info));
    OnProgress = [&Line](TSearchedDrive& Sender) { Line->Show(Sender); };
  }
  if (Exact) {
    std::optional<qm::TScanResult> Result =
        qm::ScanForEdits(Drive, Path, qm::kScanProgressInterval, OnProgress, Info);
    return Result ? std::move(*Result) : qm::TScanResult{};
  }
  // Kept compact and ordered by TakeScanResult rather than by Search: no path is stored, and the
  // walk's order tells the list which links are counted elsewhere.
  qm::TCompactResult Walked;
  Drive.SearchCompact(Path, qm::kScanProgressInterval, OnProgress, Info, Walked);
  return qm::TakeScanResult(Drive, std::move(Walked), Info);
}

// A side of a comparison: a directory is scanned now, anything else read as a saved scan, as the
// window takes the path it is given.
qm::TScanResult LoadSide(const std::string& Given, bool ErrTerminal) {
  if (qm::TargetOfPath(qm::ScanRootPath(Given)) == qm::TPathTarget::Directory) {
    const std::optional<std::string> Path = CheckScanRoot(Given, ErrTerminal);
    if (!Path) throw EQmError(qm::kIncorrectPathText);
    TFsInfoRec Info;
    GetFsInfo(*Path, Info);
    return Scan(*Path, Info, true, ErrTerminal);
  }
  return qm::ReadScanFile(Given).Result;
}

int Compare(const Options& Opt, const PathShower& Shown, bool ErrTerminal) {
  qm::TScanComparison Changes;
  qm::TScanResult Old, New;
  try {
    Old = LoadSide(Opt.Compare->first, ErrTerminal);
    New = LoadSide(Opt.Compare->second, ErrTerminal);
    Changes = qm::CompareScans(Old, New);
  } catch (const std::exception& E) {
    std::cerr << kProgram << ": " << qm::ToUnixLines(E.what()) << '\n';
    return 1;
  }
  const size_t Limit = static_cast<size_t>(std::max<int64_t>(Opt.Limit, 1));
  for (size_t K = 0; K < Changes.Changes.size() && K < Limit; ++K) {
    const qm::TEntryChange& C = Changes.Changes[K];
    std::cout << (Opt.Bytes ? (C.Change() > 0 ? "+" : "") + std::to_string(C.Change())
                            : qm::SignedSizeText(C.Change()))
              << '\t' << SizeText(Opt, C.NewSize) << '\t' << qm::ChangeKindText(C) << '\t'
              << Shown(C.Path) << '\n';
    if (!std::cout) return Finish();
  }
  if (!Changes.Changes.empty()) std::cout << '\n';
  // What could not be read is not gone: named as a scan names it, and left out of the sums.
  if (Changes.SkippedCount > 0) {
    std::cout << "Skipped directories, left out of the comparison\n";
    std::vector<std::string> Lines = qm::SkippedDirLines(Old, Shown);
    for (std::string& Line : qm::SkippedDirLines(New, Shown))  // a tree compared with itself
      if (std::find(Lines.begin(), Lines.end(), Line) == Lines.end()) Lines.push_back(Line);
    for (const std::string& Line : Lines) std::cout << Line << '\n';
    std::cout << '\n';
  }
  std::cout << qm::TotalChangeText(Changes) << '\n';
  return Finish();
}

// Result receives the scan; it belongs to the caller so that it can outlive the report.
int Run(const Options& Opt, qm::TScanResult& Result) {
  // Asked before any output: isatty sets errno, which must still tell why a write failed.
  const PathShower Shown(IsTerminal(stdout));
  const bool ErrTerminal = IsTerminal(stderr);
  const bool Report = !(Opt.ExportFile && *Opt.ExportFile == "-") && !Opt.Tables();
  if (Opt.Compare) return Compare(Opt, Shown, ErrTerminal);

  std::string Path;
  if (!Opt.ImportFile) {
    std::optional<std::string> Root = CheckScanRoot(Opt.Path, ErrTerminal);
    if (!Root) return 1;
    Path = std::move(*Root);
  }

  if (Opt.ExportFile && !CheckExport(*Opt.ExportFile)) return 1;
  errno = 0;

  // The ages of a saved scan count back from when it was made, its owners are named here only
  // when it was made here.
  int64_t TablesNow = 0;
  bool NameOwners = true;
  try {
    if (Opt.ImportFile) {
      qm::TSavedScan Saved = qm::ReadScanFile(*Opt.ImportFile);
      Result = std::move(Saved.Result);
      if (Saved.Timestamp > 0) TablesNow = Saved.Timestamp;
      NameOwners = Saved.Host.empty() || Saved.Host == qm::HostName();
      // Another program's export has no volume facts to show.
      if (Report && Saved.HasVolumeFacts)
        std::cout << qm::ToUnixLines(qm::FsSummaryText(Result.FsInfo));
    } else {
      TFsInfoRec Info;
      GetFsInfo(Path, Info);
      if (Report) std::cout << qm::ToUnixLines(qm::FsSummaryText(Info));
      Result = Scan(Path, Info, Opt.ExportFile.has_value() || Opt.History, ErrTerminal);
    }
  } catch (const std::exception& E) {
    std::cout.flush();
    std::cerr << (Opt.ImportFile ? kProgram + ": " : std::string()) << qm::ToUnixLines(E.what())
              << '\n';
    return 1;
  }

  const int64_t Now = static_cast<int64_t>(std::time(nullptr));
  if (TablesNow == 0) TablesNow = Now;
  if (Opt.ExportFile && !Export(*Opt.ExportFile, Result, Now)) return 1;
  const int Printed = Opt.Tables() ? PrintTables(Opt, Result, TablesNow, NameOwners, Shown)
                      : Report     ? PrintReport(Opt, Result, Shown)
                                   : 0;
  if (Opt.History && !SaveHistory(Result, Now, PathShower(ErrTerminal))) return 1;
  return Printed != 0 ? Printed : Finish();
}

}  // namespace

int main(int Argc, char** Argv) {
  // A scan allocates a path per entry: on large pages that costs a few hundred page faults
  // instead of tens of thousands.
  qm::RestartWithLargeHeapPages(Argv);
  std::ios::sync_with_stdio(false);
  qm::ProgramArgs Args(Argc, Argv);
  Options Opt;
  if (const int Code = ParseArgs(Args.Count(), Args.Values(), Opt); Code >= 0)
    return Code == 0 ? Finish() : Code;
  // The result is left to the end of the process rather than freed entry by entry, which would
  // only delay the exit (by a tenth of a second for two million entries).
  qm::TScanResult Result;
  std::exit(Run(Opt, Result));
}
