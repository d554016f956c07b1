#include "DirReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "UniqueFd.h"

namespace qm {

namespace {

bool ReadMountKey(int DirFd, const char* Name, int Flags, MountKey& Key) {
  struct statx Stx {};
  if (statx(DirFd, Name, Flags | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MNT_ID, &Stx) != 0)
    return false;
  Key.HasMountId = (Stx.stx_mask & STATX_MNT_ID) != 0;
  Key.MountId = Stx.stx_mnt_id;
  Key.Dev = (static_cast<uint64_t>(Stx.stx_dev_major) << 32) | Stx.stx_dev_minor;
  return true;
}

bool SameMount(const MountKey& A, const MountKey& B) {
  if (A.HasMountId && B.HasMountId) return A.MountId == B.MountId;
  return A.Dev == B.Dev;
}

// How many entries are measured between two looks at the stop flag.
constexpr size_t kStopCheckEvery = 64;

}  // namespace

ScanRoot::ScanRoot(std::string Path, bool RelativeOpens) : Path_(std::move(Path)) {
  HasMount_ = ReadMountKey(AT_FDCWD, Path_.c_str(), 0, Mount_);
  if (RelativeOpens) Fd_ = ::open(Path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (Fd_ < 0) Relative_.store(false);
}

ScanRoot::~ScanRoot() {
  if (Fd_ >= 0) ::close(Fd_);
}

int ScanRoot::OpenBelow(const std::string& DirPath, std::string& PathBuf) const {
  // The limit is the full path's, as for any other use of the path the scan reports.
  if (DirPath.size() - 1 >= PATH_MAX) return -ENAMETOOLONG;
  if (Relative_.load(std::memory_order_relaxed)) {
    PathBuf.assign(DirPath, Path_.size(), DirPath.size() - Path_.size() - 1);
    open_how How{};
    How.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    How.resolve = RESOLVE_NO_XDEV;
    const long Fd = ::syscall(SYS_openat2, Fd_, PathBuf.c_str(), &How, sizeof How);
    if (Fd >= 0) return static_cast<int>(Fd);
    if (errno == EXDEV) return -kCrossVolumeCode;
    // Kernels before 5.6, and sandboxes that forbid the call, get the lookup of the mount.
    if (errno != ENOSYS && errno != EPERM) return -errno;
    if (errno == ENOSYS) Relative_.store(false, std::memory_order_relaxed);
  }
  return OpenByPath(DirPath, PathBuf);
}

int ScanRoot::OpenByPath(const std::string& DirPath, std::string& PathBuf) const {
  PathBuf.assign(DirPath, 0, DirPath.size() - 1);
  const int Fd = ::open(PathBuf.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (Fd < 0) return -errno;
  UniqueFd Owned(Fd);
  if (HasMount_) {
    MountKey Key;
    if (!ReadMountKey(Fd, "", AT_EMPTY_PATH, Key)) return -errno;
    if (!SameMount(Key, Mount_)) return -kCrossVolumeCode;
  }
  Owned.Release();
  return Fd;
}

DirReader::DirReader(const ScanRoot& Root, BeforeOpenHook Hook)
    : Root_(Root), Hook_(std::move(Hook)) {}

int32_t DirReader::Read(const std::string& DirPath, ListingBuffers& Out,
                        const std::atomic<bool>* Stop) {
  Out.Names.clear();
  Out.Entries.clear();
  if (Hook_) {
    if (const int32_t Code = Hook_(DirPath); Code != 0) return Code;
  }
  // The scanned directory may be a link the user typed; below it links are never followed.
  // Each reader holds one descriptor at a time (besides the root's), whatever the depth.
  int RawFd = -1;
  if (DirPath == Root_.Path()) {
    RawFd = ::open(DirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (RawFd < 0) return errno;
  } else {
    RawFd = Root_.OpenBelow(DirPath, PathBuf_);
    if (RawFd < 0) return -RawFd;
  }
  UniqueFd Fd(RawFd);
  if (DentBuf_.empty()) DentBuf_.resize(32 * 1024);
  for (;;) {
    const ssize_t N = ::getdents64(Fd.Get(), DentBuf_.data(), DentBuf_.size());
    if (N == 0) return kNoMoreFiles;
    if (N < 0) return errno;
    for (ssize_t Off = 0; Off < N;) {
      const auto* D = reinterpret_cast<const dirent64*>(DentBuf_.data() + Off);
      Off += D->d_reclen;
      if (const int32_t Code = AddEntry(Fd.Get(), *D, Out); Code != 0) return Code;
      if (Stop != nullptr && Out.Entries.size() % kStopCheckEvery == 0 &&
          Stop->load(std::memory_order_relaxed))
        return ECANCELED;
    }
  }
}

namespace {

// The length of a record's name: the record ends with the name, its terminating zero and at
// most seven more bytes of padding to a multiple of eight, so only its last bytes are searched.
size_t NameLength(const dirent64& D) {
  const size_t Room = D.d_reclen - offsetof(dirent64, d_name);
  const size_t Skip = Room > 8 ? Room - 8 : 0;
  return Skip + strnlen(D.d_name + Skip, Room - Skip);
}

}  // namespace

// Appends one entry; returns 0 or the errno that ends the listing.
int32_t DirReader::AddEntry(int DirFd, const dirent64& D, ListingBuffers& Out) {
  const char* Name = D.d_name;
  bool IsDir = D.d_type == DT_DIR;
  int64_t Length = 0;
  if (!IsDir) {
    struct statx Stx;  // filled by the kernel: zeroing it first costs more than it seems
    if (statx(DirFd, Name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
              STATX_TYPE | STATX_MODE | STATX_SIZE, &Stx) != 0) {
      // Deleted since the names were read: it is no longer there to be counted.
      if (errno == ENOENT) return 0;
      return errno;
    }
    IsDir = S_ISDIR(Stx.stx_mode);
    if (!IsDir) Length = static_cast<int64_t>(Stx.stx_size);
  }
  const size_t Len = NameLength(D);
  Out.Entries.push_back(
      EntryRec{static_cast<uint32_t>(Out.Names.size()), static_cast<uint32_t>(Len), IsDir, Length});
  Out.Names.append(Name, Len);
  return 0;
}

}  // namespace qm
