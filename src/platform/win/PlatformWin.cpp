// The Win32 side of the OS layer: listings, volume queries, the tick counter, the system's
// message texts, the drive list and the locale. Paths are UTF-8 here and UTF-16 for the system
// (WinText.h), so that a name outside the ANSI code page is listed and reached as it is.
#include <io.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "PathRulesWin.h"
#include "Platform.h"
#include "WinText.h"

#include "Win32.h"

#include <shellapi.h>

namespace qm {

// ERROR_NOT_SAME_DEVICE. Never produced by a listing: a directory, junctions included, is
// descended like any other, so a scan may cross into another volume. Deleting and reaching a
// directory below the scanned one (SafeRemoveWin.cpp) stop there with it.
const int32_t kCrossVolumeCode = 17;

namespace {

static_assert(kNoMoreFiles == ERROR_NO_MORE_FILES);

// A failed call always yields a non-zero code, so that it is never taken for an entry.
int32_t LastErrorCode() {
  const DWORD Code = GetLastError();
  return Code == ERROR_SUCCESS ? static_cast<int32_t>(ERROR_GEN_FAILURE)
                               : static_cast<int32_t>(Code);
}

// Seconds since 1970 of a FILETIME (100-nanosecond steps since 1601), rounded down; negative
// before 1970.
int64_t SecondsSince1970(const FILETIME& Time) {
  constexpr uint64_t kStepsPerSecond = 10000000;
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  const uint64_t Steps = (static_cast<uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
  // Whole seconds since 1601 before the shift, so that a time before 1970 still rounds down.
  return static_cast<int64_t>(Steps / kStepsPerSecond) - kSecondsFrom1601To1970;
}

class WinListing final : public DirListing {
 public:
  explicit WinListing(const std::string& Pattern) : pattern_(win::WideFromUtf8(Pattern)) {}
  ~WinListing() override {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  WinListing(const WinListing&) = delete;
  WinListing& operator=(const WinListing&) = delete;

  int32_t Next(DirEntry& Entry) override {
    if (ended_ != 0) return ended_;
    if (!started_) {
      started_ = true;
      handle_ = FindFirstFileW(pattern_.c_str(), &data_);
      if (handle_ == INVALID_HANDLE_VALUE) return ended_ = LastErrorCode();
    } else if (!FindNextFileW(handle_, &data_)) {
      return ended_ = LastErrorCode();
    }
    name_ = win::Utf8FromWide(data_.cFileName);
    Entry.Name = name_;
    Entry.IsDir = (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    Entry.Length = static_cast<int64_t>((static_cast<uint64_t>(data_.nFileSizeHigh) << 32) |
                                        data_.nFileSizeLow);
    // The find data has no link count nor file ID, and a handle per file to ask for them would
    // cost more than the listing: every link is counted as a file of its own (docs/WINDOWS.md).
    Entry.LinkCount = 1;
    // Every entry's time, "." included (a drive root has none); the owner is in the security
    // descriptor, which a listing does not give.
    Entry.MTime = SecondsSince1970(data_.ftLastWriteTime);
    Entry.Owner = DirEntry::kNoOwner;
    return 0;
  }

 private:
  std::wstring pattern_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data_{};
  std::string name_;
  bool started_ = false;
  int32_t ended_ = 0;
};

class WinScanSession final : public DirScanSession {
 public:
  std::unique_ptr<DirListing> Open(const std::string& DirPath) override {
    return std::make_unique<WinListing>(DirPath + "*.*");
  }
};

class WinLister final : public DirLister {
 public:
  std::unique_ptr<DirScanSession> BeginScan(const std::string& /*RootPath*/) override {
    return std::make_unique<WinScanSession>();
  }
};

}  // namespace

std::shared_ptr<DirLister> DefaultDirLister() {
  static const std::shared_ptr<DirLister> Lister = std::make_shared<WinLister>();
  return Lister;
}

std::shared_ptr<DirLister> PlainDirLister() {
  return DefaultDirLister();
}

// FindFirstFile listings stay on the scanning thread here; reading ahead is Linux's for now.
std::shared_ptr<DirLister> PrefetchDirLister(unsigned /*Threads*/) {
  return DefaultDirLister();
}

bool DirectoryTimeAndOwner(const std::string& DirPath, int64_t& MTime, uint32_t& Owner) {
  // The listing's first entry is "." where the directory has one: the time a scan takes.
  WIN32_FIND_DATAW Data{};
  const HANDLE Find = FindFirstFileW(win::WideFromUtf8(DirPath + "*.*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return false;
  FindClose(Find);
  if (std::wstring_view(Data.cFileName) != L".") return false;
  MTime = SecondsSince1970(Data.ftLastWriteTime);
  Owner = DirEntry::kNoOwner;
  return true;
}

uint32_t TickCount() {
  return GetTickCount();
}

std::string SysErrorMessage(int32_t Code) {
  wchar_t* Buffer = nullptr;
  const DWORD Len = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(Code), 0, reinterpret_cast<LPWSTR>(&Buffer), 0, nullptr);
  if (Len == 0 || Buffer == nullptr) return {};
  std::string Text = win::TrimSysMessage(win::Utf8FromWide(std::wstring_view(Buffer, Len)));
  LocalFree(Buffer);
  return Text;
}

std::string OsErrorText(int32_t Code) {
  if (Code == 0) return "A call to an OS function failed";
  return "System Error.  Code: " + std::to_string(Code) + ".\r\n" + SysErrorMessage(Code);
}

void VolumeSpace(const std::string& Path, int64_t& TotalBytes, int64_t& FreeBytes) {
  OSVERSIONINFOA Version{};
  Version.dwOSVersionInfoSize = sizeof(Version);
  if (!GetVersionExA(&Version)) throw OsError(static_cast<int32_t>(GetLastError()), "");
  if (Version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
      (Version.dwBuildNumber & 0xFFFF) <= 1000) {
    // The consumer family before its 64-bit space query: clusters times cluster size.
    DWORD SectorsPerCluster = 0, BytesPerSector = 0, FreeClusters = 0, TotalClusters = 0;
    if (!GetDiskFreeSpaceW(win::WideFromUtf8(Path).c_str(), &SectorsPerCluster, &BytesPerSector,
                           &FreeClusters, &TotalClusters))
      throw OsError(static_cast<int32_t>(GetLastError()), "");
    const uint32_t Cluster = SectorsPerCluster * BytesPerSector;
    TotalBytes = static_cast<int64_t>(Cluster) * TotalClusters;
    FreeBytes = static_cast<int64_t>(Cluster) * FreeClusters;
    return;
  }
  ULARGE_INTEGER Available{}, Total{}, Free{};
  if (!GetDiskFreeSpaceExW(win::WideFromUtf8(Path).c_str(), &Available, &Total, &Free))
    throw OsError(static_cast<int32_t>(GetLastError()), " (GetDiskFreeSpaceEx)");
  TotalBytes = static_cast<int64_t>(Total.QuadPart);
  FreeBytes = static_cast<int64_t>(Free.QuadPart);
}

std::string VolumeRoot(const std::string& Path) {
  return win::VolumeRoot(Path, CP_UTF8);
}

std::string VolumeFileSystem(const std::string& Root) {
  wchar_t VolumeName[1024] = {};
  wchar_t FileSystem[1024] = {};
  DWORD Serial = 0, MaxComponent = 0, Flags = 0;
  if (!GetVolumeInformationW(win::WideFromUtf8(Root).c_str(), VolumeName, 1023, &Serial,
                             &MaxComponent, &Flags, FileSystem, 1023))
    throw OsError(static_cast<int32_t>(GetLastError()), " (GetVolumeInformation)");
  return win::Utf8FromWide(FileSystem);
}

int32_t VolumeClusterSize(const std::string& Root) {
  DWORD SectorsPerCluster = 0, BytesPerSector = 0, FreeClusters = 0, TotalClusters = 0;
  if (!GetDiskFreeSpaceW(win::WideFromUtf8(Root).c_str(), &SectorsPerCluster, &BytesPerSector,
                         &FreeClusters, &TotalClusters))
    throw OsError(static_cast<int32_t>(GetLastError()), " (GetDiskFreeSpace)");
  return static_cast<int32_t>(SectorsPerCluster * BytesPerSector);
}

std::vector<std::string> DriveRoots() {
  std::vector<std::string> Roots;
  for (char Letter = 'A'; Letter <= 'Z'; ++Letter) {
    const std::string Root{Letter, ':', '\\'};
    const UINT Type = GetDriveTypeA(Root.c_str());
    if (Type != DRIVE_UNKNOWN && Type != DRIVE_NO_ROOT_DIR) Roots.push_back(Root);
  }
  return Roots;
}

char DecimalSeparator() {
  char Buffer[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, Buffer, sizeof(Buffer)) < 2) return '.';
  return Buffer[0];
}

int32_t DirectoryError(const std::string& Path) {
  const DWORD Attributes = GetFileAttributesW(win::WideFromUtf8(Path).c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD Code = GetLastError();
    return static_cast<int32_t>(Code != ERROR_SUCCESS ? Code : ERROR_PATH_NOT_FOUND);
  }
  return (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : static_cast<int32_t>(ERROR_DIRECTORY);
}

std::string HostName() {
  wchar_t Name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD Size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(Name, &Size)) return {};
  return win::Utf8FromWide(std::wstring_view(Name, Size));
}

bool EndsWithPathDelim(std::string_view Path) {
  return win::EndsWithBackslash(Path, CP_UTF8);
}

std::size_t LastDelimiterPos(std::string_view Path) {
  return win::LastDelimiterPos(Path, CP_UTF8);
}

namespace {

UINT ConsoleCodePageBefore = 0;

void RestoreConsoleCodePage() {
  SetConsoleOutputCP(ConsoleCodePageBefore);
}

}  // namespace

ProgramArgs::ProgramArgs(int Argc, char** Argv) {
  int Count = 0;
  LPWSTR* Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
  if (Wide != nullptr) {
    for (int I = 0; I < Count; ++I) {
      text_.push_back(win::Utf8FromWide(Wide[I]));
      // A quoted path that ends with a backslash ("C:\", as Explorer passes a drive) arrives
      // with its closing quote read as an escaped one: C:". No Windows name holds a quote, so
      // a final one is the backslash it was.
      if (I > 0 && text_.back().ends_with('"')) text_.back().back() = '\\';
    }
    LocalFree(Wide);
  } else {
    text_.assign(Argv, Argv + Argc);
  }
  for (std::string& A : text_) values_.push_back(A.data());
  values_.push_back(nullptr);
  // Once per program, given back at its end: the console is the user's.
  const UINT Before = GetConsoleOutputCP();
  if (ConsoleCodePageBefore == 0 && Before != 0 && Before != CP_UTF8 &&
      SetConsoleOutputCP(CP_UTF8)) {
    ConsoleCodePageBefore = Before;
    std::atexit(RestoreConsoleCodePage);
  }
}

ReadOnlyFile::~ReadOnlyFile() {
  if (Handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(Handle_));
}

int32_t ReadOnlyFile::Open(const std::string& Path) {
  // Others may go on writing, renaming or deleting it; a named pipe without a free instance
  // fails at once rather than waiting.
  const HANDLE H = CreateFileW(FsPath(Path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (H == INVALID_HANDLE_VALUE) return static_cast<int32_t>(GetLastError());
  BY_HANDLE_FILE_INFORMATION Info{};
  if (GetFileType(H) != FILE_TYPE_DISK || !GetFileInformationByHandle(H, &Info) ||
      (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(H);
    return kNotRegularFileCode;
  }
  Handle_ = reinterpret_cast<intptr_t>(H);
  Size_ = static_cast<int64_t>((uint64_t{Info.nFileSizeHigh} << 32) | Info.nFileSizeLow);
  return 0;
}

long long ReadOnlyFile::Read(char* Data, std::size_t Size) {
  DWORD Got = 0;
  const DWORD Ask = static_cast<DWORD>(std::min<std::size_t>(Size, DWORD{1} << 30));
  if (!ReadFile(reinterpret_cast<HANDLE>(Handle_), Data, Ask, &Got, nullptr)) {
    LastError_ = static_cast<int32_t>(GetLastError());
    return -1;
  }
  return Got;
}

std::filesystem::path FsPath(const std::string& Path) {
  return std::filesystem::path(win::WideFromUtf8(Path));
}

bool IsTerminal(int Fd) {
  return _isatty(Fd) != 0;
}

// The console's width is not asked for: the progress line keeps to the usual 80 columns.
std::size_t TerminalColumns(int /*Fd*/) {
  return 0;
}

long long WriteSome(int Fd, const char* Data, std::size_t Size) {
  return _write(Fd, Data, static_cast<unsigned>(Size));
}

}  // namespace qm
