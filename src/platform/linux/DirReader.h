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
#include "UniqueFd.h"

namespace qm {

// Which mounted file system a directory lies on: the mount id where the kernel reports one (it
// also tells bind mounts apart), else the device.
struct MountKey {
  bool HasMountId = false;
  uint64_t MountId = 0;
  uint64_t Dev = 0;
};

// Reads the mount of Name relative to DirFd (Flags as for statx); false when the lookup fails.
bool ReadMountKey(int DirFd, const char* Name, int Flags, MountKey& Key);
bool SameMount(const MountKey& A, const MountKey& B);

// A test seam: called with a directory's path just before it is opened; a non-zero return is
// taken as the errno of a failed open. May be called from several threads at once.
using BeforeOpenHook = std::function<int32_t(const std::string& DirPath)>;

struct EntryRec {
  uint32_t NameOffset;
  uint32_t NameLength;
  bool IsDir;
  uint32_t LinkCount;  // in the record's padding: no room taken
  int64_t Length;
  int64_t MTime;   // DirEntry::kNoMTime when not known
  uint32_t Owner;  // DirEntry::kNoOwner when not known
};

// The data of a file with more than one hard link.
struct FileIdRec {
  uint64_t Device;
  uint64_t Inode;
};

// Every entry of one directory: the names back to back, a record per entry, and the identity
// of each entry with more than one link, in the same order.
struct ListingBuffers {
  std::string Names;
  std::vector<EntryRec> Entries;
  std::vector<FileIdRec> Ids;

  size_t Bytes() const {
    return Names.capacity() + Entries.capacity() * sizeof(EntryRec) +
           Ids.capacity() * sizeof(FileIdRec);
  }
  std::string_view NameOf(const EntryRec& R) const {
    return std::string_view(Names).substr(R.NameOffset, R.NameLength);
  }
};

// What one reader keeps between its opens: a scratch path, and the descriptor of the directory
// it read last. A directory below that one is opened from it instead of resolving its whole path
// again: a walk goes down from a directory into its first subdirectory next, so a chain thousands
// of levels deep costs one lookup a level.
struct OpenCursor {
  std::string PathBuf;
  UniqueFd Anchor{-1};
  std::string AnchorRel;  // the anchor's path below the root, without separators at its ends
  std::string OpenedRel;  // the same of the directory opened last
  // Whether an open from the anchor that is refused a descriptor is tried again from the root
  // without the anchor, or the refusal reported at once.
  bool RetryWithoutAnchor = true;

  // Takes Fd, the descriptor of the directory opened last, as the anchor.
  void KeepAsAnchor(int Fd);
};

// The scanned directory, opened once per scan and shared by its readers: the directories below
// it are opened relative to it, with no symbolic link followed on the way (a directory swapped
// for a link during the scan must not lead the walk out of the tree) and no mount crossed.
class ScanRoot {
 public:
  // RelativeOpens false opens one component at a time with O_NOFOLLOW and compares each one's
  // mount with the root's, as on kernels without openat2 (for tests of that way).
  explicit ScanRoot(std::string Path, bool RelativeOpens = true);
  ~ScanRoot();
  ScanRoot(const ScanRoot&) = delete;
  ScanRoot& operator=(const ScanRoot&) = delete;

  const std::string& Path() const { return Path_; }
  // Opens DirPath, a directory below the root (ending with '/'), however long its path; returns
  // the descriptor or -errno (ELOOP for a link on the way, ENOTDIR for one at its end),
  // -kCrossVolumeCode for another file system. Opens from the cursor's anchor where it can, else
  // from the root, and lets the anchor go. Meanwhile it holds one descriptor more than the root's
  // and the one it opens (the anchor, or a step on the way past PATH_MAX), or a few more going
  // one component at a time without openat2.
  int OpenBelow(const std::string& DirPath, OpenCursor& Cursor) const;
  // Opens Rel, one or more components below the directory At (the root or a directory reached
  // by these opens), by the same rule; returns the descriptor or -errno as OpenBelow does.
  int OpenRelative(int At, std::string_view Rel) const;
  // A path-only descriptor of the root, for calls relative to it; -errno when it failed to open.
  int Fd() const { return Fd_ >= 0 ? Fd_ : -RootError_; }

 private:
  int Open(int At, std::string_view Rel, std::string& PathBuf) const;
  static int OpenResolved(int At, std::string_view Rel, std::string& PathBuf);
  int OpenStepwise(int At, std::string_view Rel, std::string& PathBuf) const;
  int LeavesRootMount(int Fd) const;

  std::string Path_;
  int Fd_ = -1;                              // a path-only descriptor of the root
  int RootError_ = 0;                        // why Fd_ could not be had
  mutable std::atomic<bool> Openat2_{true};  // whether the kernel offers openat2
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
  // A worker's reader reports a refused descriptor at once: its lister then stops the workers,
  // which frees more descriptors than one reader letting its anchor go.
  DirReader(const ScanRoot& Root, BeforeOpenHook Hook, bool Worker = false);

  // Fills Out with every entry of DirPath (ending with '/') and returns how the listing ends:
  // kNoMoreFiles, or the errno of the failure after the entries read before it, or
  // kCrossVolumeCode for a directory on another file system than the root's. When Stop becomes
  // true the reading ends early with ECANCELED.
  int32_t Read(const std::string& DirPath, ListingBuffers& Out,
               const std::atomic<bool>* Stop = nullptr);
  // Closes the descriptor kept from the last listing, for a reader that is about to wait: a
  // reader holds a descriptor only while it works.
  void LetAnchorGo() { Cursor_.Anchor.Reset(-1); }

 private:
  int32_t ReadAll(int Fd, ListingBuffers& Out, const std::atomic<bool>* Stop);
  int32_t AddEntry(int DirFd, const dirent64& D, ListingBuffers& Out);

  const ScanRoot& Root_;
  BeforeOpenHook Hook_;
  OpenCursor Cursor_;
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
    Entry.LinkCount = R.LinkCount;
    Entry.MTime = R.MTime;
    Entry.Owner = R.Owner;
    if (R.LinkCount > 1 && IdPos_ < Buffers_.Ids.size()) {
      Entry.Device = Buffers_.Ids[IdPos_].Device;
      Entry.Inode = Buffers_.Ids[IdPos_].Inode;
      ++IdPos_;
    }
    return 0;
  }

 private:
  ListingBuffers Buffers_;
  int32_t EndCode_;
  ReleaseFn Release_;
  size_t Pos_ = 0;
  size_t IdPos_ = 0;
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
