// Directory listings on Linux: each directory is opened, read whole with getdents64, measured
// with one statx per non-directory relative to its descriptor, and closed before the first entry
// is handed out. At most one descriptor is open at a time, so a tree of any depth fits under
// the lowest descriptor limit; depth is bounded only by PATH_MAX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Platform.h"

namespace qm {

const int32_t kCrossVolumeCode = EXDEV;

uint32_t TickCount() {
  timespec Ts{};
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  const uint64_t Ms =
      static_cast<uint64_t>(Ts.tv_sec) * 1000u + static_cast<uint64_t>(Ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(Ms);  // wraps after 49.7 days, like the Windows counter
}

namespace {

// Which mounted file system a descriptor lies on: the mount id where the kernel reports one
// (it also tells bind mounts apart), else the device.
struct MountKey {
  bool HasMountId = false;
  uint64_t MountId = 0;
  uint64_t Dev = 0;
};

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

struct EntryRec {
  uint32_t NameOffset;
  uint32_t NameLength;
  bool IsDir;
  int64_t Length;
};

// The storage of one listing. Released buffers go back to a pool shared by the session and its
// listings (in either order of destruction), so a scan reuses a handful of them instead of
// allocating per directory. Used from the scanning thread only.
struct ListingBuffers {
  std::string Names;
  std::vector<EntryRec> Entries;
};

class BufferPool {
 public:
  ListingBuffers Take() {
    if (Free_.empty()) return {};
    ListingBuffers B = std::move(Free_.back());
    Free_.pop_back();
    return B;
  }
  void Give(ListingBuffers&& B) {
    B.Names.clear();
    B.Entries.clear();
    Free_.push_back(std::move(B));
  }

 private:
  std::vector<ListingBuffers> Free_;
};

class LinuxListing final : public DirListing {
 public:
  LinuxListing(std::shared_ptr<BufferPool> Pool, ListingBuffers&& Buffers, int32_t EndCode)
      : Pool_(std::move(Pool)), Buffers_(std::move(Buffers)), EndCode_(EndCode) {}
  ~LinuxListing() override { Pool_->Give(std::move(Buffers_)); }
  LinuxListing(const LinuxListing&) = delete;
  LinuxListing& operator=(const LinuxListing&) = delete;

  int32_t Next(DirEntry& Entry) override {
    if (Pos_ >= Buffers_.Entries.size()) return EndCode_;
    const EntryRec& R = Buffers_.Entries[Pos_++];
    Entry.Name = std::string_view(Buffers_.Names).substr(R.NameOffset, R.NameLength);
    Entry.IsDir = R.IsDir;
    Entry.Length = R.Length;
    return 0;
  }

 private:
  std::shared_ptr<BufferPool> Pool_;
  ListingBuffers Buffers_;
  int32_t EndCode_;
  size_t Pos_ = 0;
};

class FdGuard {
 public:
  explicit FdGuard(int Fd) : Fd_(Fd) {}
  ~FdGuard() { Close(); }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  void Close() {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
  }
  int Get() const { return Fd_; }

 private:
  int Fd_;
};

class LinuxScanSession final : public DirScanSession {
 public:
  explicit LinuxScanSession(const std::string& RootPath) : RootPath_(RootPath) {
    HasRootMount_ = ReadMountKey(AT_FDCWD, RootPath.c_str(), 0, RootMount_);
  }

  std::unique_ptr<DirListing> Open(const std::string& DirPath) override {
    ListingBuffers Buffers = Pool_->Take();
    const int32_t EndCode = ReadAll(DirPath, Buffers);
    return std::make_unique<LinuxListing>(Pool_, std::move(Buffers), EndCode);
  }

 private:
  // Fills Buffers with every entry of DirPath and returns how the listing ends: kNoMoreFiles, or
  // the errno of the failure after the entries read before it.
  int32_t ReadAll(const std::string& DirPath, ListingBuffers& Buffers) {
    // The scanned directory may be a link the user typed; below it links are never followed.
    // A trailing '/' would make the kernel follow a link, so it is dropped for O_NOFOLLOW.
    const char* OpenPath = DirPath.c_str();
    int Flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (DirPath != RootPath_) {
      Flags |= O_NOFOLLOW;
      PathBuf_.assign(DirPath, 0, DirPath.size() > 1 ? DirPath.size() - 1 : DirPath.size());
      OpenPath = PathBuf_.c_str();
    }
    FdGuard Fd(::open(OpenPath, Flags));
    if (Fd.Get() < 0) return errno;
    if (HasRootMount_ && DirPath != RootPath_) {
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
        const int32_t Code = AddEntry(Fd.Get(), D->d_name, D->d_type, Buffers);
        if (Code != 0) return Code;
      }
    }
  }

  // Appends one entry; returns 0 or the errno that ends the listing.
  static int32_t AddEntry(int DirFd, const char* Name, unsigned char Type,
                          ListingBuffers& Buffers) {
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
    Buffers.Entries.push_back(EntryRec{static_cast<uint32_t>(Buffers.Names.size()),
                                       static_cast<uint32_t>(NameLength), IsDir, Length});
    Buffers.Names.append(Name, NameLength);
    return 0;
  }

  std::string RootPath_;
  bool HasRootMount_ = false;
  MountKey RootMount_;
  std::string PathBuf_;
  std::vector<char> DentBuf_;
  std::shared_ptr<BufferPool> Pool_ = std::make_shared<BufferPool>();
};

class LinuxDirLister final : public DirLister {
 public:
  std::unique_ptr<DirScanSession> BeginScan(const std::string& RootPath) override {
    return std::make_unique<LinuxScanSession>(RootPath);
  }
};

}  // namespace

std::shared_ptr<DirLister> DefaultDirLister() {
  static const std::shared_ptr<DirLister> Lister = std::make_shared<LinuxDirLister>();
  return Lister;
}

}  // namespace qm
