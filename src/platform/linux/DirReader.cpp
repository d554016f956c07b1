#include "DirReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

DirReader::DirReader(std::string RootPath, BeforeOpenHook Hook)
    : RootPath_(std::move(RootPath)), Hook_(std::move(Hook)) {
  HasRootMount_ = ReadMountKey(AT_FDCWD, RootPath_.c_str(), 0, RootMount_);
}

int32_t DirReader::Read(const std::string& DirPath, ListingBuffers& Out,
                        const std::atomic<bool>* Stop) {
  Out.Names.clear();
  Out.Entries.clear();
  if (Hook_) {
    if (const int32_t Code = Hook_(DirPath); Code != 0) return Code;
  }
  // The scanned directory may be a link the user typed; below it links are never followed. A
  // trailing '/' would make the kernel follow a link, so it is dropped for O_NOFOLLOW. Opening
  // by the full path keeps one descriptor per reader whatever the depth, and a path past the
  // system's limit fails here with ENAMETOOLONG.
  const bool IsRoot = DirPath == RootPath_;
  const char* OpenPath = DirPath.c_str();
  int Flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (!IsRoot) {
    Flags |= O_NOFOLLOW;
    PathBuf_.assign(DirPath, 0, DirPath.size() > 1 ? DirPath.size() - 1 : DirPath.size());
    OpenPath = PathBuf_.c_str();
  }
  UniqueFd Fd(::open(OpenPath, Flags));
  if (Fd.Get() < 0) return errno;
  if (HasRootMount_ && !IsRoot) {
    MountKey Key;
    if (!ReadMountKey(Fd.Get(), "", AT_EMPTY_PATH, Key)) return errno;
    if (!SameMount(Key, RootMount_)) return kCrossVolumeCode;
  }
  if (DentBuf_.empty()) DentBuf_.resize(32 * 1024);
  for (;;) {
    const ssize_t N = ::getdents64(Fd.Get(), DentBuf_.data(), DentBuf_.size());
    if (N == 0) return kNoMoreFiles;
    if (N < 0) return errno;
    for (ssize_t Off = 0; Off < N;) {
      const auto* D = reinterpret_cast<const dirent64*>(DentBuf_.data() + Off);
      Off += D->d_reclen;
      if (const int32_t Code = AddEntry(Fd.Get(), D->d_name, D->d_type, Out); Code != 0)
        return Code;
      if (Stop != nullptr && Out.Entries.size() % kStopCheckEvery == 0 &&
          Stop->load(std::memory_order_relaxed))
        return ECANCELED;
    }
  }
}

// Appends one entry; returns 0 or the errno that ends the listing.
int32_t DirReader::AddEntry(int DirFd, const char* Name, unsigned char Type, ListingBuffers& Out) {
  bool IsDir = Type == DT_DIR;
  int64_t Length = 0;
  if (!IsDir) {
    struct statx Stx {};
    if (statx(DirFd, Name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
              STATX_TYPE | STATX_MODE | STATX_SIZE, &Stx) != 0) {
      // Deleted since the names were read: it is no longer there to be counted.
      if (errno == ENOENT) return 0;
      return errno;
    }
    IsDir = S_ISDIR(Stx.stx_mode);
    if (!IsDir) Length = static_cast<int64_t>(Stx.stx_size);
  }
  const size_t NameLength = std::strlen(Name);
  Out.Entries.push_back(EntryRec{static_cast<uint32_t>(Out.Names.size()),
                                 static_cast<uint32_t>(NameLength), IsDir, Length});
  Out.Names.append(Name, NameLength);
  return 0;
}

}  // namespace qm
