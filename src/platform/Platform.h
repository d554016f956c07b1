// The operating-system layer under the engine: one implementation per OS, chosen by the build.
// No Qt here; the window reaches the desktop through Qt itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// kNoMoreFiles (the listing's normal end, distinct from every error code), kPathDelim, and the
// path rules: EndsWithPathDelim, LastDelimiterPos and IsCurrentDriveRoot.
#include "PlatformOs.h"

namespace qm {

// One entry of a listing. Name stays valid until the next call on the same listing.
struct DirEntry {
  std::string_view Name;
  bool IsDir = false;
  int64_t Length = 0;
  // A file's hard links (1 where the listing cannot tell, as on Windows); Device and Inode
  // name its data, set only when LinkCount is above 1, so that a scan counts it once.
  uint32_t LinkCount = 1;
  uint64_t Device = 0;
  uint64_t Inode = 0;
  // When it was last modified, in seconds since 1970 (UTC), and its owner's user number, where
  // the listing gives them. The "." entry carries the listed directory's own.
  static constexpr int64_t kNoMTime = INT64_MIN;
  static constexpr uint32_t kNoOwner = UINT32_MAX;
  int64_t MTime = kNoMTime;
  uint32_t Owner = kNoOwner;  // not known on Windows, where owners are in security descriptors
};

// An open listing of one directory, read like FindFirst/FindNext; destroying it closes it.
class DirListing {
 public:
  virtual ~DirListing() = default;
  // Returns 0 and fills Entry, or returns an error code: kNoMoreFiles at the normal end.
  // The first call reports a failure to open the directory.
  virtual int32_t Next(DirEntry& Entry) = 0;
};

// The listings of one scan. Any background work belongs to the session and ends with it.
class DirScanSession {
 public:
  virtual ~DirScanSession() = default;
  // DirPath ends with the separator. Never returns null.
  virtual std::unique_ptr<DirListing> Open(const std::string& DirPath) = 0;
};

class DirLister {
 public:
  virtual ~DirLister() = default;
  // RootPath (ending with the separator) is the scanned directory; subdirectories on another
  // volume than the root's are reported by Open as failing with kCrossVolumeCode.
  virtual std::unique_ptr<DirScanSession> BeginScan(const std::string& RootPath) = 0;
};

// The platform's default lister (shared, stateless between scans).
std::shared_ptr<DirLister> DefaultDirLister();

// The plain lister: each directory is read by the scanning thread when the walk opens it.
std::shared_ptr<DirLister> PlainDirLister();

// A lister that reads directories ahead of the walk on background threads (Threads 0 picks a
// count for the machine) and hands them out in the order the walk asks for them; the entries
// are the plain lister's. Where the platform has none, this is the plain lister.
std::shared_ptr<DirLister> PrefetchDirLister(unsigned Threads = 0);

// A hint that the freshly allocated block at Data is about to be filled: where the system
// gives large pages on request (Linux), the block gets them, which saves most of its page
// faults. Does nothing elsewhere.
void AdviseLargeBlock(void* Data, size_t Bytes);

// For a program that allocates a small block per entry of a scan: where the C library gives its
// heap large pages only when told so in the environment at start (glibc on Linux), starts the
// program again with that setting added, the same arguments and nothing else changed; returns
// only where that is not done (already set, another system, or the restart failed).
void RestartWithLargeHeapPages(char** Argv);

// Error code recorded for a directory on another volume (EXDEV on Linux).
extern const int32_t kCrossVolumeCode;

// Monotonic milliseconds that wrap in 32 bits.
uint32_t TickCount();

// The system's text for an error code: trailing blanks, control characters and full stops
// removed; empty when the system has none.
std::string SysErrorMessage(int32_t Code);

// The name of the user with the number Uid on this system (the password database on Linux);
// empty where it has no such user, or no user numbers (Windows).
std::string OwnerName(uint32_t Uid);

// "System Error.  Code: %d.\r\n%s", or "A call to an OS function failed" for code 0.
std::string OsErrorText(int32_t Code);

// Thrown by the platform's volume queries: the OS error text plus the call name suffix.
class OsError : public std::runtime_error {
 public:
  OsError(int32_t Code, const std::string& CallSuffix)
      : std::runtime_error(OsErrorText(Code) + CallSuffix), ErrorCode(Code) {}
  int32_t ErrorCode;
};

// The modification time and owner of the directory DirPath (ending with the separator, a link
// in its place followed as a scan's own directory is), as a listing of it gives them for its "."
// entry: for the result of a scan to stay what a new scan gives after the directory has changed.
// False, with MTime and Owner untouched, when they cannot be read.
bool DirectoryTimeAndOwner(const std::string& DirPath, int64_t& MTime, uint32_t& Owner);

// Volume facts, in the order the probe asks for them. Each throws OsError on failure, with
// the suffix " (GetDiskFreeSpaceEx)", " (GetVolumeInformation)" or " (GetDiskFreeSpace)".
void VolumeSpace(const std::string& Path, int64_t& TotalBytes, int64_t& FreeBytes);
std::string VolumeRoot(const std::string& Path);
std::string VolumeFileSystem(const std::string& Root);
int32_t VolumeClusterSize(const std::string& Root);

// The roots offered in the directory box, in display order, each ending with the separator.
std::vector<std::string> DriveRoots();

// The decimal separator of the user's locale.
char DecimalSeparator();

// 0 when Path names an existing directory (links followed, as the user typed it), else the
// system's error code for why it does not: the query's own failure, or the code for "not a
// directory" when it names something else.
int32_t DirectoryError(const std::string& Path);

inline bool DirectoryExists(const std::string& Path) {
  return DirectoryError(Path) == 0;
}

// This machine's name on the network, as the system gives it; empty when it has none.
std::string HostName();

// The code Open gives for something that is not a regular file.
inline constexpr int32_t kNotRegularFileCode = -2;

// A file opened for reading only when it is a regular file (a link is followed to one): a FIFO,
// a device or a directory is refused without waiting, as opening a FIFO would for a writer.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // 0 when opened, else the system's error code or kNotRegularFileCode.
  int32_t Open(const std::string& Path);
  // Up to Size bytes into Data: the count read, 0 at the end, or -1 (the code in LastError).
  long long Read(char* Data, std::size_t Size);
  int32_t LastError() const { return LastError_; }
  // The file's length when it was opened.
  int64_t Size() const { return Size_; }

 private:
  intptr_t Handle_ = -1;
  int64_t Size_ = 0;
  int32_t LastError_ = 0;
};

// Which file or directory a path led to when it was looked at: the device and inode on Linux,
// the volume's serial number and the file ID on Windows.
struct TFileIdentity {
  uint64_t Volume = 0;
  uint64_t File = 0;
  bool Known = false;  // false when it could not be had: nothing is then taken to match it
  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the directory Path, reached as a scan reaches it (a link in its place followed,
// as the user typed it); not Known when it is no directory or cannot be looked at.
TFileIdentity DirectoryIdentity(const std::string& Path);

// What a result says about an entry to be deleted or moved to the trash. Nothing happens unless
// the disk still agrees: the scanned directory is the one that was scanned, the entry is of the
// same kind, and a directory holds no more entries than the confirmation named.
struct TRemoveExpect {
  TFileIdentity Root;      // the scanned directory's identity when it was scanned
  bool IsDir = false;      // the entry is a directory
  int64_t EntryCount = 1;  // the entry with everything below it, as the confirmation counts them
};

// Why a removal was refused because the disk no longer agrees with the result.
enum class TDiskChange {
  None,
  Entry,  // the entry is of another kind now, or a directory holds more than the result says
  Root,   // the scanned directory is no longer the one that was scanned (moved or replaced)
};

// What a permanent delete or a move to the trash did on disk.
struct TRemoveOutcome {
  // 0, or the system's error code of the first failure (EBUSY for a mount point met inside a
  // directory, which stays with everything in it).
  int32_t Code = 0;
  std::string FailedPath;    // where that failure happened; a directory ends with the separator
  int64_t MoreFailures = 0;  // how many more entries failed after the first (each counted once)
  bool Removed = false;      // the entry itself is gone from its place
  // Not None when nothing was done because the disk no longer agrees with the expectation (Code
  // is then 0).
  TDiskChange Changed = TDiskChange::None;
  // The deepest directory on the entry's path (the entry itself when it is a directory that
  // still exists) that is still there, ending with the separator: after a failure the caller
  // scans it again, so that what it shows is what is on disk. Empty when the request was
  // refused before anything was looked at, or when the scanned directory itself changed.
  std::string DeepestExisting;
  // After a move into a trash that lies inside the scanned tree: that trash directory (holding
  // files/ and info/), as a path below RootPath ending with the separator. Empty otherwise.
  std::string TrashDirInScan;
};

// Removes EntryPath, a file, link or directory strictly below the scanned directory RootPath,
// with everything in it, when the disk agrees with Expect (else nothing happens and Changed says
// why). Works relative to open directories reached from RootPath the way the scan reaches them:
// a symbolic link is never followed (a link is removed as the link), another mount is never
// entered (a mount point stays, with all it holds), and RootPath and what lies above it are
// never touched. EINVAL when EntryPath is not strictly below RootPath.
TRemoveOutcome DeletePermanently(const std::string& RootPath, const std::string& EntryPath,
                                 const TRemoveExpect& Expect);

// Moves EntryPath (as above, checked against Expect the same way) into the user's trash: the
// home trash when it lies on the same mount, else that volume's own trash at the top of its
// mount. A link goes in as the link.
TRemoveOutcome MoveToTrash(const std::string& RootPath, const std::string& EntryPath,
                           const TRemoveExpect& Expect);

// The trash directory that MoveToTrash would use for EntryPath, as a path below RootPath ending
// with the separator, when it lies inside the scanned tree (and so on its volume): what is moved
// there then still takes its space until the trash is emptied. Empty when it lies elsewhere.
std::string TrashDirInsideScan(const std::string& RootPath, const std::string& EntryPath);

// 0 when DirPath, a directory strictly below the scanned directory RootPath, is reached from it
// the way the scan reaches directories (no symbolic link followed, no mount crossed); else the
// system's code for why not (a link on the way or in its place, gone, another volume's
// kCrossVolumeCode). A directory is scanned again from its path only after this check.
int32_t DirectoryBelowError(const std::string& RootPath, const std::string& DirPath);

// Why a file could not be replaced. what() names what is in the way ("/a/b.json is a directory",
// "/a/: Permission denied") or says what failed ("No space left on device").
class FileReplaceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the file Path with what Write puts into the stream, the one way every saved file is
// written. The new file is created beside Path, new, under a random name (created exclusively,
// no link followed, never reused), written, given the replaced file's mode (and its owner and
// group where the caller may set them), flushed to disk and renamed over Path: until then, and
// after any failure (the temporary file is removed), what was at Path stays as it was. A
// symbolic link at Path is replaced itself; what it leads to is never written. A pipe or a
// character device at Path (or where a link there leads) is written into directly, as it holds
// nothing to lose (Linux). Throws FileReplaceError, and passes on whatever Write throws.
void ReplaceFileWith(const std::string& Path, const std::function<void(std::ostream&)>& Write);

// Why ReplaceFileWith(Path) would fail at once (a directory in the way, a folder that is missing or
// cannot be written to), found without creating anything; empty when nothing is seen in the way.
std::string ReplaceFileProblem(const std::string& Path);

// The user's folder for what programs keep between runs (such as a history), ending with the
// separator: on Linux $XDG_STATE_HOME when it is an absolute path (a relative one is ignored, as
// the XDG base directory rules say), else ~/.local/state; on Windows the local application data
// folder. Empty when the system names none.
std::string UserStateDirectory();

// What a folder holds under one name, as the name itself is (a link is not followed).
enum class TFolderItemKind { File, Folder, Link, Other };

struct TFolderItem {
  std::string Name;
  TFolderItemKind Kind = TFolderItemKind::Other;
  int64_t Size = 0;  // a file's length in bytes; 0 for anything else
};

// A folder held open, reached without following a link at its own name, whose files are listed
// and removed relative to the open folder: a name swapped for a link or a folder meanwhile is
// never followed nor removed with what it holds.
class FolderHandle {
 public:
  FolderHandle() = default;
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  // Opens the folder Name (one name, no separator) inside the folder Parent. Parent is reached
  // as given (a link on its way followed: it is the user's own choice of place); Name never is:
  // a link there is refused. With Create, the folders of Parent that are missing and Name are
  // made first, readable by the user only. 0, or the system's error code.
  int32_t Open(const std::string& Parent, const std::string& Name, bool Create);
  // The folder's names (not "." and ".."), in no particular order. 0, or the system's code.
  int32_t List(std::vector<TFolderItem>& Out) const;
  // Removes Name from the folder when it is a regular file; anything else there (a link, a
  // folder, a pipe) stays and the answer is kNotRegularFileCode. 0, or the system's code.
  int32_t RemoveFile(const std::string& Name) const;

 private:
  intptr_t Handle_ = -1;
};

// The program's arguments as the engine spells paths, kept by the object: on Windows the
// command line's own UTF-16 text as UTF-8 (the char** a program is started with is in the ANSI
// code page, which cannot spell every name), elsewhere Argv as it is. On Windows a console that
// the program writes to also shows UTF-8 text until the program ends, and an argument's final
// quote is read as the backslash it was ("C:\" arrives as C:").
class ProgramArgs {
 public:
  ProgramArgs(int Argc, char** Argv);
  int Count() const { return static_cast<int>(text_.size()); }
  char** Values() { return values_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> values_;  // into text_, with a null pointer at the end as in main's Argv
};

// Path as the standard library's file functions take it: the engine's bytes are UTF-8 text on
// Windows, where a narrow path would be read in the ANSI code page.
std::filesystem::path FsPath(const std::string& Path);

// Whether Fd is a terminal.
bool IsTerminal(int Fd);

// The width in columns of the terminal on Fd, or 0 when it is not known.
std::size_t TerminalColumns(int Fd);

// Writes what it can of Data to Fd; returns the count written, or <= 0 on failure.
long long WriteSome(int Fd, const char* Data, std::size_t Size);

}  // namespace qm
