#include "DirReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "UniqueFd.h"

namespace qm {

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

namespace {

// How many entries are measured between two looks at the stop flag.
constexpr size_t kStopCheckEvery = 64;

}  // namespace

ScanRoot::ScanRoot(std::string Path, bool RelativeOpens)
    : Path_(std::move(Path)), Openat2_(RelativeOpens) {
  Fd_ = ::open(Path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (Fd_ < 0) {
    RootError_ = errno;
    return;
  }
  HasMount_ = ReadMountKey(Fd_, "", AT_EMPTY_PATH, Mount_);
}

ScanRoot::~ScanRoot() {
  if (Fd_ >= 0) ::close(Fd_);
}

int ScanRoot::OpenBelow(const std::string& DirPath, OpenCursor& Cursor) const {
  if (Fd_ < 0) return -RootError_;
  const std::string_view Rel =
      std::string_view(DirPath).substr(Path_.size(), DirPath.size() - Path_.size() - 1);
  const size_t Base = Cursor.AnchorRel.size();
  const bool FromAnchor = Cursor.Anchor.Get() >= 0 && Rel.size() > Base && Rel[Base] == '/' &&
                          Rel.starts_with(Cursor.AnchorRel) && Rel.size() - Base - 1 < PATH_MAX;
  int Fd = FromAnchor ? Open(Cursor.Anchor.Get(), Rel.substr(Base + 1), Cursor.PathBuf) : 0;
  // Without an anchor, or when the anchor's descriptor is the one too many, from the root.
  if (!FromAnchor || (Cursor.RetryWithoutAnchor && (Fd == -EMFILE || Fd == -ENFILE))) {
    Cursor.Anchor.Reset(-1);
    Fd = Open(Fd_, Rel, Cursor.PathBuf);
  }
  Cursor.Anchor.Reset(-1);
  if (Fd >= 0) Cursor.OpenedRel.assign(Rel);
  return Fd;
}

int ScanRoot::OpenRelative(int At, std::string_view Rel) const {
  std::string PathBuf;
  return Open(At, Rel, PathBuf);
}

void OpenCursor::KeepAsAnchor(int Fd) {
  Anchor.Reset(Fd);
  AnchorRel.swap(OpenedRel);
}

int ScanRoot::Open(int At, std::string_view Rel, std::string& PathBuf) const {
  if (Openat2_.load(std::memory_order_relaxed)) {
    const int Fd = OpenResolved(At, Rel, PathBuf);
    if (Fd == -EXDEV) return -kCrossVolumeCode;
    // Kernels before 5.6, and sandboxes that forbid the call, go one component at a time.
    if (Fd != -ENOSYS && Fd != -EPERM) return Fd;
    if (Fd == -ENOSYS) Openat2_.store(false, std::memory_order_relaxed);
  }
  return OpenStepwise(At, Rel, PathBuf);
}

// The kernel resolves the whole path, refusing links and mount crossings. It takes at most
// PATH_MAX bytes at once, so a deeper directory is reached in steps, each one from a descriptor
// of the directory that the step before reached.
int ScanRoot::OpenResolved(int At, std::string_view Rel, std::string& PathBuf) {
  open_how How{};
  How.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS;
  UniqueFd Step(-1);
  while (Rel.size() >= PATH_MAX) {
    const size_t Cut = Rel.rfind('/', PATH_MAX - 1);
    if (Cut == std::string_view::npos || Cut == 0) return -ENAMETOOLONG;
    PathBuf.assign(Rel.substr(0, Cut));
    How.flags = O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    const long Fd = ::syscall(SYS_openat2, At, PathBuf.c_str(), &How, sizeof How);
    if (Fd < 0) return -errno;
    Step.Reset(static_cast<int>(Fd));
    At = Step.Get();
    Rel.remove_prefix(Cut + 1);
  }
  PathBuf.assign(Rel);
  How.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
  const long Fd = ::syscall(SYS_openat2, At, PathBuf.c_str(), &How, sizeof How);
  return Fd >= 0 ? static_cast<int>(Fd) : -errno;
}

// Without openat2: every component opened with O_NOFOLLOW relative to the one before, its
// mount compared with the root's. Gives the same answers as the kernel's own resolution.
int ScanRoot::OpenStepwise(int At, std::string_view Rel, std::string& PathBuf) const {
  UniqueFd Step(-1);
  for (;;) {
    const size_t Slash = Rel.find('/');
    const bool Last = Slash == std::string_view::npos;
    PathBuf.assign(Rel.substr(0, Slash));
    const int Fd = ::openat(At, PathBuf.c_str(),
                            (Last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (Fd < 0) {
      const int Error = errno;
      struct stat St {};
      if (Error == ENOTDIR && !Last &&
          ::fstatat(At, PathBuf.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(St.st_mode))
        return -ELOOP;
      return -Error;
    }
    Step.Reset(Fd);
    if (const int Refused = LeavesRootMount(Fd); Refused != 0) return -Refused;
    if (Last) return Step.Release();
    At = Fd;
    Rel.remove_prefix(Slash + 1);
  }
}

// 0 when Fd lies on the root's mount, else kCrossVolumeCode or the errno of the lookup.
int ScanRoot::LeavesRootMount(int Fd) const {
  if (!HasMount_) return 0;
  MountKey Key;
  if (!ReadMountKey(Fd, "", AT_EMPTY_PATH, Key)) return errno;
  return SameMount(Key, Mount_) ? 0 : kCrossVolumeCode;
}

DirReader::DirReader(const ScanRoot& Root, BeforeOpenHook Hook, bool Worker)
    : Root_(Root), Hook_(std::move(Hook)) {
  Cursor_.RetryWithoutAnchor = !Worker;
}

int32_t DirReader::Read(const std::string& DirPath, ListingBuffers& Out,
                        const std::atomic<bool>* Stop) {
  Out.Names.clear();
  Out.Entries.clear();
  Out.Ids.clear();
  if (Hook_) {
    if (const int32_t Code = Hook_(DirPath); Code != 0) return Code;
  }
  // The scanned directory may be a link the user typed; below it links are never followed.
  int RawFd = -1;
  const bool Below = DirPath != Root_.Path();
  if (Below) {
    RawFd = Root_.OpenBelow(DirPath, Cursor_);
    if (RawFd < 0) return -RawFd;
  } else {
    RawFd = ::open(DirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (RawFd < 0) return errno;
  }
  UniqueFd Fd(RawFd);
  const int32_t EndCode = ReadAll(Fd.Get(), Out, Stop);
  // Each reader holds one descriptor besides the root's whatever the depth: the directory it
  // read last, kept as the anchor for the next one.
  if (Below && EndCode == kNoMoreFiles) Cursor_.KeepAsAnchor(Fd.Release());
  return EndCode;
}

int32_t DirReader::ReadAll(int Fd, ListingBuffers& Out, const std::atomic<bool>* Stop) {
  if (DentBuf_.empty()) DentBuf_.resize(32 * 1024);
  for (;;) {
    const ssize_t N = ::getdents64(Fd, DentBuf_.data(), DentBuf_.size());
    if (N == 0) return kNoMoreFiles;
    if (N < 0) return errno;
    for (ssize_t Off = 0; Off < N;) {
      const auto* D = reinterpret_cast<const dirent64*>(DentBuf_.data() + Off);
      Off += D->d_reclen;
      if (const int32_t Code = AddEntry(Fd, *D, Out); Code != 0) return Code;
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

// Takes the time and owner from Stx where it has them.
void TakeTimeAndOwner(const struct statx& Stx, int64_t& MTime, uint32_t& Owner) {
  if ((Stx.stx_mask & STATX_MTIME) != 0) MTime = Stx.stx_mtime.tv_sec;
  if ((Stx.stx_mask & STATX_UID) != 0) Owner = Stx.stx_uid;
}

}  // namespace

// Appends one entry; returns 0 or the errno that ends the listing.
int32_t DirReader::AddEntry(int DirFd, const dirent64& D, ListingBuffers& Out) {
  const char* Name = D.d_name;
  bool IsDir = D.d_type == DT_DIR;
  int64_t Length = 0;
  uint32_t Links = 1;
  int64_t MTime = DirEntry::kNoMTime;
  uint32_t Owner = DirEntry::kNoOwner;
  struct statx Stx;  // filled by the kernel: zeroing it first costs more than it seems
  if (!IsDir) {
    // The link count, the inode, the time and the owner come with the same call: they cost
    // nothing more to find.
    if (statx(DirFd, Name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
              STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_NLINK | STATX_INO | STATX_MTIME |
                  STATX_UID,
              &Stx) != 0) {
      // Deleted since the names were read: it is no longer there to be counted.
      if (errno == ENOENT) return 0;
      return errno;
    }
    IsDir = S_ISDIR(Stx.stx_mode);
    TakeTimeAndOwner(Stx, MTime, Owner);
    if (!IsDir) {
      Length = static_cast<int64_t>(Stx.stx_size);
      if ((Stx.stx_mask & STATX_NLINK) != 0 && (Stx.stx_mask & STATX_INO) != 0 &&
          Stx.stx_nlink > 1) {
        Links = Stx.stx_nlink;
        Out.Ids.push_back(FileIdRec{makedev(Stx.stx_dev_major, Stx.stx_dev_minor), Stx.stx_ino});
      }
    }
  } else if (Name[0] == '.' && Name[1] == '\0') {
    // The directory's own time and owner, one call per directory: the names give a directory
    // nothing else, and its parent's listing does not stat it. Not known when this fails.
    if (statx(DirFd, ".", AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_MTIME | STATX_UID,
              &Stx) == 0)
      TakeTimeAndOwner(Stx, MTime, Owner);
  }
  const size_t Len = NameLength(D);
  Out.Entries.push_back(EntryRec{static_cast<uint32_t>(Out.Names.size()),
                                 static_cast<uint32_t>(Len), IsDir, Links, Length, MTime, Owner});
  Out.Names.append(Name, Len);
  return 0;
}

bool DirectoryTimeAndOwner(const std::string& DirPath, int64_t& MTime, uint32_t& Owner) {
  struct statx Stx;
  if (statx(AT_FDCWD, DirPath.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MTIME | STATX_UID,
            &Stx) != 0 ||
      !S_ISDIR(Stx.stx_mode))
    return false;
  TakeTimeAndOwner(Stx, MTime, Owner);
  return true;
}

}  // namespace qm
