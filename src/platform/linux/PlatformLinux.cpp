// The OS layer on Linux: error texts, volume facts, the drive list and the locale.
#include "PlatformLinux.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "MountInfo.h"
#include "Platform.h"

namespace qm {

namespace {

constexpr const char* kSpaceCall = " (GetDiskFreeSpaceEx)";
constexpr const char* kVolumeCall = " (GetVolumeInformation)";
constexpr const char* kClusterCall = " (GetDiskFreeSpace)";

int64_t SaturatedProduct(uint64_t A, uint64_t B) {
  uint64_t Product;
  if (__builtin_mul_overflow(A, B, &Product) || Product > static_cast<uint64_t>(INT64_MAX))
    return INT64_MAX;
  return static_cast<int64_t>(Product);
}

int64_t MountIdOf(const std::string& Path) {
#ifdef STATX_MNT_ID
  struct statx Stx {};
  if (statx(AT_FDCWD, Path.c_str(), 0, STATX_MNT_ID, &Stx) != 0) throw OsError(errno, kVolumeCall);
  if (Stx.stx_mask & STATX_MNT_ID) return static_cast<int64_t>(Stx.stx_mnt_id);
#else
  struct stat St {};
  if (stat(Path.c_str(), &St) != 0) throw OsError(errno, kVolumeCall);
#endif
  return 0;  // kernel too old to say: found by mount point instead
}

}  // namespace

bool ReadWholeFile(const char* FileName, std::string& Text) {
  std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen(FileName, "re"), &std::fclose);
  if (!File) return false;
  Text.clear();
  char Buffer[16384];
  size_t Got;
  while ((Got = std::fread(Buffer, 1, sizeof Buffer, File.get())) > 0) Text.append(Buffer, Got);
  if (std::ferror(File.get())) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

std::string TrimSystemText(std::string_view Text) {
  size_t End = Text.size();
  while (End > 0) {
    const auto C = static_cast<unsigned char>(Text[End - 1]);
    if (C > ' ' && C != '.' && C != 0x7F) break;
    --End;
  }
  return std::string(Text.substr(0, End));
}

std::string SysErrorMessage(int32_t Code) {
  // glibc invents "Unknown error N" for codes it has no text for; that is no system text.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
  if (Code != 0 && strerrorname_np(Code) == nullptr) return {};
#else
  if (Code < 0) return {};
#endif
  char Buffer[256];
  // The GNU variant returns the text, which need not be in Buffer.
  const char* Text = strerror_r(Code, Buffer, sizeof Buffer);
  return TrimSystemText(Text != nullptr ? Text : "");
}

std::string OsErrorText(int32_t Code) {
  if (Code == 0) return "A call to an OS function failed";
  return "System Error.  Code: " + std::to_string(Code) + ".\r\n" + SysErrorMessage(Code);
}

void VolumeSpace(const std::string& Path, int64_t& TotalBytes, int64_t& FreeBytes) {
  struct statvfs Vfs {};
  if (statvfs(Path.c_str(), &Vfs) != 0) throw OsError(errno, kSpaceCall);
  const uint64_t Unit = Vfs.f_frsize != 0 ? Vfs.f_frsize : Vfs.f_bsize;
  TotalBytes = SaturatedProduct(Vfs.f_blocks, Unit);
  FreeBytes = SaturatedProduct(Vfs.f_bfree, Unit);  // all free blocks, the reserved ones too
}

// Linux has no drive part in a path: any directory of a volume answers for the volume, so
// the queries are asked about the path itself (which also finds the right volume when the
// path lies below a mount point).
std::string VolumeRoot(const std::string& Path) {
  return Path;
}

std::string FileSystemOfPath(const std::string& Path, std::string_view MountInfoText) {
  const int64_t MountId = MountIdOf(Path);
  std::string Real;
  if (MountId == 0) {
    std::unique_ptr<char, void (*)(void*)> Resolved(realpath(Path.c_str(), nullptr), &std::free);
    if (!Resolved) throw OsError(errno, kVolumeCall);
    Real = Resolved.get();
  }
  const std::vector<MountEntry> Table = ParseMountInfo(MountInfoText);
  const MountEntry* Mount = FindMount(Table, MountId, Real);
  if (Mount == nullptr && MountId != 0) {
    // The mount vanished between the two looks; try once more by its path.
    std::unique_ptr<char, void (*)(void*)> Resolved(realpath(Path.c_str(), nullptr), &std::free);
    if (!Resolved) throw OsError(errno, kVolumeCall);
    Mount = FindMount(Table, 0, Resolved.get());
  }
  if (Mount == nullptr) throw OsError(ENOENT, kVolumeCall);
  std::string UdevType;
  if (Mount->FsType == "fuseblk") {
    std::string Record;
    if (ReadWholeFile(("/run/udev/data/b" + Mount->Device).c_str(), Record))
      UdevType = UdevFsTypeFrom(Record);
  }
  return FileSystemName(*Mount, UdevType);
}

std::string VolumeFileSystem(const std::string& Root) {
  std::string Text;
  if (!ReadWholeFile("/proc/self/mountinfo", Text)) throw OsError(errno, kVolumeCall);
  return FileSystemOfPath(Root, Text);
}

int32_t VolumeClusterSize(const std::string& Root) {
  struct statvfs Vfs {};
  if (statvfs(Root.c_str(), &Vfs) != 0) throw OsError(errno, kClusterCall);
  const uint64_t Unit = Vfs.f_frsize != 0 ? Vfs.f_frsize : Vfs.f_bsize;
  if (Unit == 0) return 1;
  return Unit > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(Unit);
}

std::vector<std::string> DriveRoots() {
  std::string Text;
  if (!ReadWholeFile("/proc/self/mountinfo", Text)) return {"/"};
  return DriveRootsFrom(ParseMountInfo(Text));
}

char DecimalSeparatorOf(const char* LocaleName) {
  const locale_t Loc = newlocale(LC_NUMERIC_MASK, LocaleName, static_cast<locale_t>(nullptr));
  if (Loc == static_cast<locale_t>(nullptr)) return '.';
  const char* Radix = nl_langinfo_l(RADIXCHAR, Loc);
  const char Sep = (Radix != nullptr && Radix[0] != '\0' && Radix[1] == '\0') ? Radix[0] : '.';
  freelocale(Loc);
  return Sep;
}

char DecimalSeparator() {
  // The environment's locale is fixed for the process; asked once, it is cheap to reuse.
  static const char Sep = DecimalSeparatorOf("");
  return Sep;
}

int32_t DirectoryError(const std::string& Path) {
  struct stat St {};
  if (stat(Path.c_str(), &St) != 0) return errno;  // an empty path gives ENOENT
  return S_ISDIR(St.st_mode) ? 0 : ENOTDIR;
}

std::string HostName() {
  // The longest name any system allows (HOST_NAME_MAX is 64 on Linux) plus the terminator.
  char Name[256] = {};
  if (gethostname(Name, sizeof Name - 1) != 0) return {};
  return Name;
}

ProgramArgs::ProgramArgs(int Argc, char** Argv) : text_(Argv, Argv + Argc) {
  for (std::string& A : text_) values_.push_back(A.data());
  values_.push_back(nullptr);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (Handle_ >= 0) ::close(static_cast<int>(Handle_));
}

int32_t ReadOnlyFile::Open(const std::string& Path) {
  // Without blocking: a FIFO would wait here for a writer. Regular files never block.
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) return errno;
  struct stat St {};
  if (fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    const int32_t Code = S_ISDIR(St.st_mode) ? EISDIR : kNotRegularFileCode;
    ::close(Fd);
    return Code;
  }
  Handle_ = Fd;
  Size_ = St.st_size;
  return 0;
}

long long ReadOnlyFile::Read(char* Data, std::size_t Size) {
  while (true) {
    const ssize_t Got = ::read(static_cast<int>(Handle_), Data, Size);
    if (Got >= 0 || errno != EINTR) {
      if (Got < 0) LastError_ = errno;
      return Got;
    }
  }
}

std::filesystem::path FsPath(const std::string& Path) {
  return std::filesystem::path(Path);
}

bool IsTerminal(int Fd) {
  return isatty(Fd) == 1;
}

std::size_t TerminalColumns(int Fd) {
  winsize Ws{};
  if (ioctl(Fd, TIOCGWINSZ, &Ws) == 0) return Ws.ws_col;
  return 0;
}

long long WriteSome(int Fd, const char* Data, std::size_t Size) {
  return ::write(Fd, Data, Size);
}

}  // namespace qm
