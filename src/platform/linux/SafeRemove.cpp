// Deleting and trashing entries of a scanned tree on Linux. Every step works relative to a
// directory descriptor reached from the scanned directory the way the scan reaches it
// (ScanRoot): no path is resolved again after a check, so a directory swapped for a symbolic
// link, or a mount inside the tree, never leads a delete outside of it.
#include "SafeRemove.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "DirReader.h"
#include "EntryBelow.h"
#include "MountInfo.h"
#include "PlatformLinux.h"
#include "UniqueFd.h"

namespace qm {

namespace {

// How many directories of a deep tree keep their descriptors during a delete; those above are
// opened again by name when the walk comes back up to them.
constexpr size_t kKeptDirs = 16;

// How many names a clash in the trash tries before it gives up.
constexpr int kMaxTrashNames = 10000;

// Where an entry lies below the scanned directory.
struct EntryPlace {
  std::string Root;       // the scanned directory, ending with '/'
  std::string ParentRel;  // the parent below the root, no '/' at its ends; empty for the root
  std::string Name;       // the entry's own name
  std::string Path;       // the entry's full path, without a trailing '/'

  std::string ParentPath() const { return ParentRel.empty() ? Root : Root + ParentRel + '/'; }
};

// 0, or EINVAL when EntryPath is not made of plain names strictly below RootPath.
int PlaceEntry(const std::string& RootPath, const std::string& EntryPath, EntryPlace& Place) {
  const auto Names = NamesBelow(RootPath, EntryPath, '/');
  if (!Names) return EINVAL;
  Place.Root = RootPath;
  if (Place.Root.back() != '/') Place.Root += '/';
  // The names follow each other in EntryPath, one separator apart.
  const char* First = Names->front().data();
  const std::string_view Last = Names->back();
  Place.ParentRel = Names->size() == 1 ? std::string() : std::string(First, Last.data() - 1);
  Place.Name = Last;
  Place.Path = Place.Root + std::string(First, Last.data() + Last.size());
  return 0;
}

// The entry's parent opened by the scan's rule (the root itself when it is the parent), or
// -errno.
int OpenParent(const ScanRoot& Root, const EntryPlace& Place) {
  if (Root.Fd() < 0) return Root.Fd();
  if (Place.ParentRel.empty()) {
    const int Fd = ::fcntl(Root.Fd(), F_DUPFD_CLOEXEC, 0);
    return Fd >= 0 ? Fd : -errno;
  }
  return Root.OpenRelative(Root.Fd(), Place.ParentRel);
}

// The deepest directory from the entry's parent up to the root that the scan's rule still
// reaches, ending with '/'.
std::string DeepestReachable(const ScanRoot& Root, const EntryPlace& Place) {
  if (Root.Fd() < 0) return Place.Root;
  std::string_view Rel = Place.ParentRel;
  while (!Rel.empty()) {
    const int Fd = Root.OpenRelative(Root.Fd(), Rel);
    if (Fd >= 0) {
      ::close(Fd);
      return Place.Root + std::string(Rel) + '/';
    }
    const size_t Slash = Rel.rfind('/');
    Rel = Slash == std::string_view::npos ? std::string_view() : Rel.substr(0, Slash);
  }
  return Place.Root;
}

// The identity of the file open as Fd; not Known when it cannot be looked at.
TFileIdentity IdentityOf(int Fd) {
  struct stat St {};
  if (Fd < 0 || ::fstat(Fd, &St) != 0) return {};
  return TFileIdentity{static_cast<uint64_t>(St.st_dev), static_cast<uint64_t>(St.st_ino), true};
}

// Removes one directory with everything below it, depth first, without recursion and with at
// most kKeptDirs descriptors of its own whatever the depth. It counts the entries as it reads
// them, the directory itself included, and stops before anything beyond Limit would go: what
// goes is never more than the confirmation named, even when the tree grows meanwhile. With
// CountOnly it only counts, entering what the scan enters, and removes nothing.
class TreeRemover {
 public:
  TreeRemover(const ScanRoot& Root, int ParentFd, const std::string& EntryPath, TRemoveOutcome& Out,
              int64_t Limit, bool CountOnly = false)
      : Root_(Root),
        ParentFd_(ParentFd),
        EntryPath_(EntryPath),
        Out_(Out),
        Limit_(Limit),
        CountOnly_(CountOnly) {}

  // Whether the directory held more than Limit entries; it then stays as far as not yet removed.
  bool TooMany() const { return Seen_ > Limit_; }

  // Removes the directory Name of the parent; true when it is gone.
  bool Run(const std::string& DirName) {
    const int Fd = Root_.OpenRelative(ParentFd_, DirName);
    if (Fd < 0) {
      Fail(OpenFailure(Fd), EntryPath_ + '/');
      return false;
    }
    Frames_.push_back(Frame{DirName, UniqueFd(Fd), {}, Failures_});
    ReadFrame(0);
    while (!Frames_.empty()) {
      if (TooMany()) return false;
      const size_t Depth = Frames_.size() - 1;
      if (!Frames_[Depth].SubDirs.empty()) {
        const std::string Sub = std::move(Frames_[Depth].SubDirs.back());
        Frames_[Depth].SubDirs.pop_back();
        const int At = FdOf(Depth);
        if (At < 0) return false;
        const int Child = Root_.OpenRelative(At, Sub);
        if (Child < 0) {
          Fail(OpenFailure(Child), PathIn(Depth, Sub) + '/');
          continue;
        }
        Frames_.push_back(Frame{Sub, UniqueFd(Child), {}, Failures_});
        if (Frames_.size() > kKeptDirs) Frames_[Frames_.size() - 1 - kKeptDirs].Fd.Reset(-1);
        ReadFrame(Depth + 1);
        continue;
      }
      // Everything below is gone or stays for a reason already reported: the directory goes.
      const std::string Name = std::move(Frames_[Depth].Name);
      // A directory that stays because something inside it failed is that failure, not one more.
      const bool FailedInside = Failures_ > Frames_[Depth].FailuresBefore;
      Frames_.pop_back();
      if (CountOnly_) continue;
      const int At = Depth == 0 ? ParentFd_ : FdOf(Depth - 1);
      if (At < 0) return false;
      if (::unlinkat(At, Name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        if (!FailedInside) Fail(errno, (Depth == 0 ? EntryPath_ : PathIn(Depth - 1, Name)) + '/');
        if (Depth == 0) return false;
      }
    }
    return true;
  }

 private:
  struct Frame {
    std::string Name;
    UniqueFd Fd;
    std::vector<std::string> SubDirs;  // still to go, as read when the directory was entered
    int64_t FailuresBefore = 0;        // the failures reported before it was entered
  };

  // A mount met inside stays with all it holds; rmdir would say it is busy.
  static int OpenFailure(int Fd) { return Fd == -kCrossVolumeCode ? EBUSY : -Fd; }

  void Fail(int Code, std::string Path) {
    ++Failures_;
    if (Out_.Code != 0) {
      ++Out_.MoreFailures;
      return;
    }
    Out_.Code = Code;
    Out_.FailedPath = std::move(Path);
  }

  // The path of Name inside the directory at Depth.
  std::string PathIn(size_t Depth, std::string_view Name) const {
    std::string Path = EntryPath_;
    for (size_t I = 1; I <= Depth; ++I) Path += '/' + Frames_[I].Name;
    Path += '/';
    Path += Name;
    return Path;
  }

  // The descriptor of the directory at Depth, opened again by name (with those just above it,
  // up to kKeptDirs) when it was let go; -1 after reporting a failure to reach it.
  int FdOf(size_t Depth) {
    if (Frames_[Depth].Fd.Get() >= 0) return Frames_[Depth].Fd.Get();
    size_t Open = Depth;  // the nearest directory above with a descriptor, or 0 for the parent
    while (Open > 0 && Frames_[Open - 1].Fd.Get() < 0) --Open;
    const size_t First = Depth + 1 > kKeptDirs + Open ? Depth + 1 - kKeptDirs : Open;
    std::string Rel;
    for (size_t I = Open; I <= First; ++I) Rel += (I == Open ? "" : "/") + Frames_[I].Name;
    int At = Open == 0 ? ParentFd_ : Frames_[Open - 1].Fd.Get();
    for (size_t I = First; I <= Depth; ++I) {
      const int Fd = Root_.OpenRelative(At, I == First ? std::string_view(Rel) : Frames_[I].Name);
      if (Fd < 0) {
        Fail(OpenFailure(Fd), (I == 0 ? EntryPath_ : PathIn(I - 1, Frames_[I].Name)) + '/');
        return -1;
      }
      Frames_[I].Fd.Reset(Fd);
      At = Fd;
    }
    return At;
  }

  // Reads the directory just entered whole, unlinks what is no directory (a link as the link)
  // and keeps the names of its subdirectories for later.
  void ReadFrame(size_t Depth) {
    const int Fd = Frames_[Depth].Fd.Get();
    struct Found {
      std::string Text;
      bool IsDir;
    };
    std::vector<Found> Names;
    if (Buf_.empty()) Buf_.resize(32 * 1024);
    for (;;) {
      const ssize_t N = ::getdents64(Fd, Buf_.data(), Buf_.size());
      if (N == 0) break;
      if (N < 0) {
        Fail(errno, PathIn(Depth, ""));
        break;
      }
      for (ssize_t Off = 0; Off < N;) {
        const auto* D = reinterpret_cast<const dirent64*>(Buf_.data() + Off);
        Off += D->d_reclen;
        const std::string_view Text(D->d_name);
        if (Text == "." || Text == "..") continue;
        bool IsDir = D->d_type == DT_DIR;
        if (D->d_type == DT_UNKNOWN) {
          struct stat St {};
          IsDir = ::fstatat(Fd, D->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode);
        }
        Names.push_back(Found{std::string(Text), IsDir});
      }
    }
    // Nothing of a directory goes before its names are counted.
    Seen_ += static_cast<int64_t>(Names.size());
    if (TooMany()) return;
    // Unlinked only after the whole listing is read, which some file systems need to list
    // every name once.
    for (Found& N : Names) {
      if (N.IsDir) {
        Frames_[Depth].SubDirs.push_back(std::move(N.Text));
      } else if (CountOnly_) {
        continue;
      } else if (::unlinkat(Fd, N.Text.c_str(), 0) != 0 && errno != ENOENT) {
        Fail(errno, PathIn(Depth, N.Text));
      }
    }
  }

  const ScanRoot& Root_;
  int ParentFd_;
  const std::string& EntryPath_;
  TRemoveOutcome& Out_;
  int64_t Limit_;
  bool CountOnly_;
  int64_t Seen_ = 1;  // the directory itself
  int64_t Failures_ = 0;
  std::vector<Frame> Frames_;
  std::vector<char> Buf_;
};

// The user's home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; empty when neither
// names an absolute directory.
std::string HomeTrashPath() {
  const char* Data = std::getenv("XDG_DATA_HOME");
  if (Data != nullptr && Data[0] == '/') return std::string(Data) + "/Trash";
  const char* Home = std::getenv("HOME");
  if (Home != nullptr && Home[0] == '/') return std::string(Home) + "/.local/share/Trash";
  return {};
}

// Path with its longest existing start resolved to the real directory and the rest appended.
std::string Resolved(const std::string& Path) {
  std::string Head = Path;
  std::string Tail;
  for (;;) {
    std::unique_ptr<char, void (*)(void*)> Real(realpath(Head.c_str(), nullptr), &std::free);
    if (Real) return std::string(Real.get()) + Tail;
    const size_t Slash = Head.rfind('/');
    if (Slash == std::string::npos || Head == "/") return Path;
    Tail = Head.substr(Slash) + Tail;
    Head = Slash == 0 ? "/" : Head.substr(0, Slash);
  }
}

// The mount of Path, or of the nearest directory above it where it does not exist yet.
bool MountOfNearest(std::string Path, MountKey& Key) {
  for (;;) {
    if (ReadMountKey(AT_FDCWD, Path.c_str(), 0, Key)) return true;
    const size_t Slash = Path.rfind('/');
    if ((errno != ENOENT && errno != ENOTDIR) || Slash == std::string::npos || Path == "/")
      return false;
    Path.resize(Slash == 0 ? 1 : Slash);
  }
}

// The name of the user's own trash at the top of a volume.
std::string OwnTrashName() {
  return ".Trash-" + std::to_string(::geteuid());
}

// Which trash takes an entry of the directory ParentFd.
struct TrashPlace {
  std::string Dir;         // the trash directory, holding files/ and info/
  std::string Topdir;      // the top of the entry's mount for a volume's own trash; empty for home
  std::string Inside;      // the trash's path below Topdir (".Trash/1000" or ".Trash-1000")
  MountKey Mount;          // the entry's mount
  std::string ParentReal;  // the parent's real path

  void UseInside(std::string Below) {
    Inside = std::move(Below);
    Dir = (Topdir == "/" ? "" : Topdir) + '/' + Inside;
  }
};

// 0, or the errno of why no trash can be found. Creates nothing.
int FindTrash(int ParentFd, TrashPlace& Place) {
  if (!ReadMountKey(ParentFd, "", AT_EMPTY_PATH, Place.Mount)) return errno;
  char Link[64];
  std::snprintf(Link, sizeof Link, "/proc/self/fd/%d", ParentFd);
  std::unique_ptr<char, void (*)(void*)> Real(realpath(Link, nullptr), &std::free);
  if (!Real) return errno;
  Place.ParentReal = Real.get();
  const std::string Home = HomeTrashPath();
  if (Home.empty()) return ENOENT;
  if (MountKey HomeMount; MountOfNearest(Home, HomeMount) && SameMount(HomeMount, Place.Mount)) {
    Place.Dir = Home;
    return 0;
  }
  std::string Table;
  if (!ReadWholeFile("/proc/self/mountinfo", Table)) return errno;
  const std::vector<MountEntry> Mounts = ParseMountInfo(Table);
  const MountEntry* Mount =
      FindMount(Mounts, Place.Mount.HasMountId ? static_cast<int64_t>(Place.Mount.MountId) : 0,
                Place.ParentReal);
  if (Mount == nullptr) return ENOENT;
  Place.Topdir = Mount->MountPoint;
  // A shared .Trash serves only when it is a real directory with the sticky bit.
  struct stat St {};
  const std::string Shared = (Place.Topdir == "/" ? "" : Place.Topdir) + "/.Trash";
  if (::lstat(Shared.c_str(), &St) == 0 && S_ISDIR(St.st_mode) && (St.st_mode & S_ISVTX) != 0)
    Place.UseInside(".Trash/" + std::to_string(::geteuid()));
  else
    Place.UseInside(OwnTrashName());
  return 0;
}

// Creates Path and the directories above it that are missing, each only for the user.
int MakeDirs(const std::string& Path) {
  for (size_t Pos = 1;; ++Pos) {
    Pos = Path.find('/', Pos);
    const std::string Part = Path.substr(0, Pos);
    if (::mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (Pos == std::string::npos) return 0;
  }
}

// Opens (creating it when missing) the directory Name of At, never through a link, and checks
// that it belongs to the user. Returns the descriptor or -errno.
int OpenOwnDir(int At, const char* Name) {
  if (::mkdirat(At, Name, 0700) != 0 && errno != EEXIST) return -errno;
  const int Fd = ::openat(At, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) return -errno;
  struct stat St {};
  if (::fstat(Fd, &St) != 0 || St.st_uid != ::geteuid()) {
    ::close(Fd);
    return -EACCES;
  }
  return Fd;
}

// Opens the trash's files/ and info/, creating what is missing; 0 or the errno, with Failed set
// to the directory that could not be had (ending with '/'). Place changes when a volume's shared
// trash cannot be used.
int OpenTrash(TrashPlace& Place, UniqueFd& Files, UniqueFd& Info, std::string& Failed) {
  Failed = Place.Dir + '/';
  UniqueFd Trash(-1);
  if (Place.Topdir.empty()) {
    if (const int Error = MakeDirs(Place.Dir); Error != 0) return Error;
    Trash.Reset(::open(Place.Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Trash.Get() < 0) return errno;
  } else {
    // The top of the mount, checked to be that mount: its path could have changed meanwhile.
    UniqueFd Top(::open(Place.Topdir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (Top.Get() < 0) return errno;
    MountKey TopMount;
    if (!ReadMountKey(Top.Get(), "", AT_EMPTY_PATH, TopMount)) return errno;
    if (!SameMount(TopMount, Place.Mount)) return EXDEV;
    int Fd = -ENOENT;
    if (const size_t Slash = Place.Inside.find('/'); Slash != std::string::npos) {
      const UniqueFd Shared(::openat(Top.Get(), Place.Inside.substr(0, Slash).c_str(),
                                     O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      Fd = Shared.Get() < 0 ? -errno
                            : OpenOwnDir(Shared.Get(), Place.Inside.substr(Slash + 1).c_str());
      // A shared trash that cannot hold the user's own directory gives way to the user's.
      if (Fd < 0) Place.UseInside(OwnTrashName());
    }
    if (Fd < 0) Fd = OpenOwnDir(Top.Get(), Place.Inside.c_str());
    if (Fd < 0) return -Fd;
    Trash.Reset(Fd);
  }
  for (auto [Name, Out] : {std::pair{"files", &Files}, std::pair{"info", &Info}}) {
    const int Fd = OpenOwnDir(Trash.Get(), Name);
    if (Fd < 0) {
      Failed = Place.Dir + '/' + Name + '/';
      return -Fd;
    }
    Out->Reset(Fd);
  }
  return 0;
}

bool WriteAll(int Fd, const std::string& Text) {
  for (size_t Done = 0; Done < Text.size();) {
    const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += static_cast<size_t>(N);
  }
  return true;
}

std::string LocalTimeNow() {
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  char Text[32];
  std::strftime(Text, sizeof Text, "%Y-%m-%dT%H:%M:%S", &Local);
  return Text;
}

// The name of the Try-th attempt in the trash: the entry's own name, then with ".2", ".3" and
// so on. A name too long for its info file (".trashinfo" added) is shortened, at a character's
// start where it is UTF-8, as the info file records the whole original path anyway.
std::string TrashName(const std::string& Name, int Try) {
  const std::string Suffix = Try == 1 ? std::string() : '.' + std::to_string(Try);
  constexpr size_t kNameMax = 255;
  const size_t Room = kNameMax - std::string_view(".trashinfo").size() - Suffix.size();
  size_t Keep = std::min(Name.size(), Room);
  if (Keep < Name.size())
    while (Keep > 1 && (static_cast<unsigned char>(Name[Keep]) & 0xC0) == 0x80) --Keep;
  return Name.substr(0, Keep) + Suffix;
}

// Moves the entry Name of ParentFd into the trash under a name of its own there, its info file
// written first so that the trash never holds an entry it cannot tell the origin of.
void MoveIntoTrash(int ParentFd, const EntryPlace& Entry, TRemoveOutcome& Out) {
  TrashPlace Place;
  UniqueFd Files(-1);
  UniqueFd Info(-1);
  std::string Failed;
  int Error = FindTrash(ParentFd, Place);
  if (Error == 0) Error = OpenTrash(Place, Files, Info, Failed);
  if (Error != 0) {
    Out.Code = Error;
    Out.FailedPath = Place.Dir.empty() ? Entry.Path : Failed;
    return;
  }
  Out.TrashDirInScan = Place.Dir;  // made relative to the scanned directory by the caller
  std::string Origin = (Place.ParentReal == "/" ? "" : Place.ParentReal) + '/' + Entry.Name;
  // A volume's own trash records paths from its top, so that they hold wherever it is mounted.
  if (!Place.Topdir.empty() && Place.Topdir != "/" && Origin.starts_with(Place.Topdir + '/'))
    Origin.erase(0, Place.Topdir.size() + 1);
  const std::string Text =
      "[Trash Info]\nPath=" + TrashInfoPath(Origin) + "\nDeletionDate=" + LocalTimeNow() + "\n";
  for (int Try = 1; Try <= kMaxTrashNames; ++Try) {
    const std::string Name = TrashName(Entry.Name, Try);
    const std::string InfoName = Name + ".trashinfo";
    UniqueFd InfoFile(::openat(Info.Get(), InfoName.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (InfoFile.Get() < 0) {
      if (errno == EEXIST) continue;
      Out.Code = errno;
      Out.FailedPath = Place.Dir + "/info/" + InfoName;
      return;
    }
    Error = 0;
    if (!WriteAll(InfoFile.Get(), Text) || !InfoFile.Close()) {
      Error = errno != 0 ? errno : EIO;
    } else if (::renameat2(ParentFd, Entry.Name.c_str(), Files.Get(), Name.c_str(),
                           RENAME_NOREPLACE) != 0) {
      Error = errno;
      // File systems without RENAME_NOREPLACE: the name was free a moment ago.
      struct stat St {};
      if (Error == EINVAL) {
        if (::fstatat(Files.Get(), Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0)
          Error = EEXIST;
        else if (::renameat(ParentFd, Entry.Name.c_str(), Files.Get(), Name.c_str()) == 0)
          Error = 0;
        else
          Error = errno;
      }
    }
    if (Error == 0) {
      Out.Removed = true;
      return;
    }
    ::unlinkat(Info.Get(), InfoName.c_str(), 0);
    if (Error == EEXIST) continue;
    Out.Code = Error;
    Out.FailedPath = Entry.Path;
    return;
  }
  Out.Code = EEXIST;
  Out.FailedPath = Entry.Path;
}

enum class Action { Delete, Trash };

// The directory Dir as the scan names it, below the root as the user gave it, with the
// separator; empty when it does not lie inside the scanned tree.
std::string BelowRoot(const ScanRoot& Root, const EntryPlace& Place, const std::string& Dir) {
  char Link[64];
  std::snprintf(Link, sizeof Link, "/proc/self/fd/%d", Root.Fd());
  std::string RealRoot = Resolved(Link);
  if (RealRoot.back() != '/') RealRoot += '/';
  const std::string RealDir = Resolved(Dir) + '/';
  if (!RealDir.starts_with(RealRoot)) return {};
  return Place.Root + RealDir.substr(RealRoot.size());
}

// Whether the entry Name of ParentFd (with lstat's St) is still what Expect says; sets
// Out.Changed when not.
bool AsExpected(const ScanRoot& Root, int ParentFd, const EntryPlace& Place, const struct stat& St,
                const TRemoveExpect& Expect, TRemoveOutcome& Out) {
  bool Same = S_ISDIR(St.st_mode) == Expect.IsDir;
  if (Same && Expect.IsDir) {
    TRemoveOutcome Ignored;
    TreeRemover Counter(Root, ParentFd, Place.Path, Ignored, Expect.EntryCount, true);
    Counter.Run(Place.Name);
    Same = !Counter.TooMany();
  }
  if (!Same) {
    Out.Changed = TDiskChange::Entry;
    Out.FailedPath = Expect.IsDir ? Place.Path + '/' : Place.Path;
  }
  return Same;
}

TRemoveOutcome Remove(const std::string& RootPath, const std::string& EntryPath, bool RelativeOpens,
                      const TRemoveExpect& Expect, Action What) {
  TRemoveOutcome Out;
  EntryPlace Place;
  if (const int Error = PlaceEntry(RootPath, EntryPath, Place); Error != 0) {
    Out.Code = Error;
    Out.FailedPath = EntryPath;
    return Out;
  }
  const ScanRoot Root(Place.Root, RelativeOpens);
  // A scanned directory moved away and replaced (by a link to elsewhere, say) is not walked into:
  // none of what lies there was scanned.
  if (Root.Fd() >= 0 && (!Expect.Root.Known || IdentityOf(Root.Fd()) != Expect.Root)) {
    Out.Changed = TDiskChange::Root;
    Out.FailedPath = Place.Root;
    return Out;
  }
  const int ParentFd = OpenParent(Root, Place);
  if (ParentFd < 0) {
    Out.Code = -ParentFd;
    Out.FailedPath = Place.ParentPath();
    Out.DeepestExisting = DeepestReachable(Root, Place);
    return Out;
  }
  const UniqueFd Parent(ParentFd);
  struct stat St {};
  if (::fstatat(ParentFd, Place.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) {
    Out.Code = errno;
    Out.FailedPath = Place.Path;
  } else if (!AsExpected(Root, ParentFd, Place, St, Expect, Out)) {
    // Nothing was done; the caller looks at the parent again.
  } else if (What == Action::Trash) {
    MoveIntoTrash(ParentFd, Place, Out);
    Out.TrashDirInScan = Out.Removed ? BelowRoot(Root, Place, Out.TrashDirInScan) : std::string();
  } else if (!S_ISDIR(St.st_mode)) {
    // Refused for a directory put in its place since the check: it goes only as what it was.
    Out.Removed = ::unlinkat(ParentFd, Place.Name.c_str(), 0) == 0;
    if (!Out.Removed) {
      Out.Code = errno;
      Out.FailedPath = Place.Path;
    }
  } else {
    TreeRemover Remover(Root, ParentFd, Place.Path, Out, Expect.EntryCount);
    Out.Removed = Remover.Run(Place.Name);
    if (Remover.TooMany()) Out.Changed = TDiskChange::Entry;
  }
  // What is left of a directory is scanned again from the directory itself; an entry that
  // changed from the directory above, which knows what it is now.
  Out.DeepestExisting = Place.ParentPath();
  if (!Out.Removed && Out.Changed == TDiskChange::None &&
      ::fstatat(ParentFd, Place.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode))
    Out.DeepestExisting = Place.Path + '/';
  return Out;
}

}  // namespace

std::string TrashInfoPath(std::string_view Path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string Out;
  for (const char C : Path) {
    const auto B = static_cast<unsigned char>(C);
    const bool Plain = (B >= 'a' && B <= 'z') || (B >= 'A' && B <= 'Z') || (B >= '0' && B <= '9') ||
                       std::string_view("-_.!~*'()/").find(C) != std::string_view::npos;
    if (Plain) {
      Out += C;
    } else {
      Out += '%';
      Out += kHex[B >> 4];
      Out += kHex[B & 15];
    }
  }
  return Out;
}

TRemoveOutcome DeletePermanently(const std::string& RootPath, const std::string& EntryPath,
                                 const TRemoveExpect& Expect, bool RelativeOpens) {
  return Remove(RootPath, EntryPath, RelativeOpens, Expect, Action::Delete);
}

TRemoveOutcome MoveToTrash(const std::string& RootPath, const std::string& EntryPath,
                           const TRemoveExpect& Expect, bool RelativeOpens) {
  return Remove(RootPath, EntryPath, RelativeOpens, Expect, Action::Trash);
}

TRemoveOutcome DeletePermanently(const std::string& RootPath, const std::string& EntryPath,
                                 const TRemoveExpect& Expect) {
  return DeletePermanently(RootPath, EntryPath, Expect, true);
}

TRemoveOutcome MoveToTrash(const std::string& RootPath, const std::string& EntryPath,
                           const TRemoveExpect& Expect) {
  return MoveToTrash(RootPath, EntryPath, Expect, true);
}

TFileIdentity DirectoryIdentity(const std::string& Path) {
  const UniqueFd Fd(::open(Path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return IdentityOf(Fd.Get());
}

std::string TrashDirInsideScan(const std::string& RootPath, const std::string& EntryPath) {
  EntryPlace Place;
  if (PlaceEntry(RootPath, EntryPath, Place) != 0) return {};
  const ScanRoot Root(Place.Root);
  const int ParentFd = OpenParent(Root, Place);
  if (ParentFd < 0) return {};
  const UniqueFd Parent(ParentFd);
  TrashPlace Trash;
  if (FindTrash(ParentFd, Trash) != 0) return {};
  return BelowRoot(Root, Place, Trash.Dir);
}

int32_t DirectoryBelowError(const std::string& RootPath, const std::string& DirPath) {
  EntryPlace Place;
  if (const int Error = PlaceEntry(RootPath, DirPath, Place); Error != 0) return Error;
  const ScanRoot Root(Place.Root);
  const std::string Rel = Place.ParentRel.empty() ? Place.Name : Place.ParentRel + '/' + Place.Name;
  const int Fd = Root.OpenRelative(Root.Fd(), Rel);
  if (Fd < 0) return -Fd;
  ::close(Fd);
  return 0;
}

}  // namespace qm
