// Reading one directory whole on Linux, shared by the plain and the prefetching lister: the
// names come from getdents64 in large batches, each non-directory's length from one statx
// relative to the open descriptor, and the descriptor is closed before anything is handed out.
#pragma once

#include <dirent.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Platform.h"

namespace qm {

// Which mounted file system a directory lies on: the mount id where the kernel reports one (it
// also tells bind mounts apart), else the device.
struct MountKey {
  bool HasMountId = false;
  uint64_t MountId = 0;
  uint64_t Dev = 0;
};

// A test seam: called with a directory's path just before it is opened; a non-zero return is
// taken as the errno of a failed open. May be called from several threads at once.
using BeforeOpenHook = std::function<int32_t(const std::string& DirPath)>;

struct EntryRec {
  uint32_t NameOffset;
  uint32_t NameLength;
  bool IsDir;
  int64_t Length;
};

// Every entry of one directory: the names back to back, and a record per entry.
struct ListingBuffers {
  std::string Names;
  std::vector<EntryRec> Entries;

  size_t Bytes() const { return Names.capacity() + Entries.capacity() * sizeof(EntryRec); }
  std::string_view NameOf(const EntryRec& R) const {
    return std::string_view(Names).substr(R.NameOffset, R.NameLength);
  }
};

// The scanned directory, opened once per scan and shared by its readers: the directories below
// it are opened relative to it, with the kernel refusing to cross into another mount on the
// way, which spares a mount lookup for every directory.
class ScanRoot {
 public:
  // RelativeOpens false opens every directory by its full path and compares its mount with the
  // root's instead, as on kernels without openat2 (for tests of that way).
  explicit ScanRoot(std::string Path, bool RelativeOpens = true);
  ~ScanRoot();
  ScanRoot(const ScanRoot&) = delete;
  ScanRoot& operator=(const ScanRoot&) = delete;

  const std::string& Path() const { return Path_; }
  // Opens DirPath, a directory below the root (ending with '/'), without following a link in
  // its last part; returns the descriptor or -errno, -kCrossVolumeCode for another file system.
  int OpenBelow(const std::string& DirPath, std::string& PathBuf) const;

 private:
  int OpenByPath(const std::string& DirPath, std::string& PathBuf) const;

  std::string Path_;
  int Fd_ = -1;  // a path-only descriptor of the root, -1 when it could not be had
  mutable std::atomic<bool> Relative_{true};  // whether the kernel opens relative to Fd_
  bool HasMount_ = false;
  MountKey Mount_;
};

// Buffers of finished listings, kept for the next ones: a scan then reuses a handful of them
// instead of growing new ones for every directory, and buffers made by one thread are not freed
// by another (which costs the allocator far more than a lock here). Listings and their session
// may end in any order, so each holds the pool by a shared pointer. Safe from any thread.
class BufferPool : public std::enable_shared_from_this<BufferPool> {
 public:
  ListingBuffers Take() {
    std::lock_guard Lock(M_);
    if (Free_.empty()) return {};
    ListingBuffers B = std::move(Free_.back());
    Free_.pop_back();
    return B;
  }
  void Give(ListingBuffers&& B) {
    // The buffers of a huge directory are let go: kept, they would count as that much read
    // ahead with every small listing they hold.
    if (B.Bytes() > kMaxKeptBytes) return;
    std::lock_guard Lock(M_);
    Free_.push_back(std::move(B));
  }
  // What a listing calls with its buffers when it ends.
  std::function<void(ListingBuffers&&)> Returner() {
    return [Pool = shared_from_this()](ListingBuffers&& B) { Pool->Give(std::move(B)); };
  }

 private:
  static constexpr size_t kMaxKeptBytes = 64 * 1024;
  std::mutex M_;
  std::vector<ListingBuffers> Free_;
};

// Reads directories below one scanned root. One reader per thread: it keeps its own buffers.
class DirReader {
 public:
  DirReader(const ScanRoot& Root, BeforeOpenHook Hook);

  // Fills Out with every entry of DirPath (ending with '/') and returns how the listing ends:
  // kNoMoreFiles, or the errno of the failure after the entries read before it, or
  // kCrossVolumeCode for a directory on another file system than the root's. When Stop becomes
  // true the reading ends early with ECANCELED.
  int32_t Read(const std::string& DirPath, ListingBuffers& Out,
               const std::atomic<bool>* Stop = nullptr);

 private:
  int32_t AddEntry(int DirFd, const dirent64& D, ListingBuffers& Out);

  const ScanRoot& Root_;
  BeforeOpenHook Hook_;
  std::string PathBuf_;
  std::vector<char> DentBuf_;
};

// A listing handed out from buffers read beforehand.
class BufferedListing final : public DirListing {
 public:
  // Release gets the buffers back when the listing is destroyed (may be empty).
  using ReleaseFn = std::function<void(ListingBuffers&&)>;
  BufferedListing(ListingBuffers&& Buffers, int32_t EndCode, ReleaseFn Release = {})
      : Buffers_(std::move(Buffers)), EndCode_(EndCode), Release_(std::move(Release)) {}
  ~BufferedListing() override {
    if (Release_) Release_(std::move(Buffers_));
  }
  BufferedListing(const BufferedListing&) = delete;
  BufferedListing& operator=(const BufferedListing&) = delete;

  int32_t Next(DirEntry& Entry) override {
    if (Pos_ >= Buffers_.Entries.size()) return EndCode_;
    const EntryRec& R = Buffers_.Entries[Pos_++];
    Entry.Name = Buffers_.NameOf(R);
    Entry.IsDir = R.IsDir;
    Entry.Length = R.Length;
    return 0;
  }

 private:
  ListingBuffers Buffers_;
  int32_t EndCode_;
  ReleaseFn Release_;
  size_t Pos_ = 0;
};

// Listers with a test seam, for the tests of this layer.
std::shared_ptr<DirLister> MakePlainLister(BeforeOpenHook Hook);
// Threads 0 picks a count for the machine. ReadAheadBytes bounds the listings held ready ahead
// of the walk (0 picks the default).
std::shared_ptr<DirLister> MakePrefetchLister(unsigned Threads, BeforeOpenHook Hook,
                                              size_t ReadAheadBytes = 0);

// Worker threads of prefetching sessions still running, for tests that check none outlives
// its scan.
int LivePrefetchWorkers();

}  // namespace qm
