/*
 * Builds a throwaway directory tree for a test and takes it down again with plain Linux calls. The
 * constructor makes a unique directory and keeps its path in Root_ with a closing slash, so the
 * builders get a full path by joining Root_ and a relative name. A builder whose call fails throws
 * through Check, which ends the test's setup at that point. The destructor empties the tree with
 * RemoveBelow and then removes the root; it reports no errors, so what cannot be removed stays
 * behind.
 */
#include "TempTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

void Check(bool Ok, const std::string& What) {
  if (!Ok) throw std::runtime_error(What + " failed");
}

// Some file systems leave d_type as DT_UNKNOWN, and then the entry itself is examined. A link to a
// directory counts as no directory, so it is unlinked and its target is left alone.
bool IsDirAt(int Fd, const dirent64* D) {
  if (D->d_type != DT_UNKNOWN) return D->d_type == DT_DIR;
  struct stat St {};
  return fstatat(Fd, D->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode);
}

// Removes everything below the directory Fd (which it closes) without following a link, one
// descriptor at a time whatever the depth: it goes down into the first directory it meets and
// back up through ".." once a directory is empty.
void RemoveBelow(int Fd) {
  std::vector<char> Buf(32 * 1024);
  std::vector<std::string> Down;  // the names taken down from the top
  // Without this set the loop would pick the same failing directory on every pass and never end.
  std::set<std::string> Stuck;    // directories that could not be removed, by their names' path
  // With Down holding a and b, the name c gives "a/b/c", so equal names at different places stay
  // apart.
  const auto Key = [&Down](const std::string& Name) {
    std::string K;
    for (const std::string& N : Down) K += N + '/';
    return K + Name;
  };
  while (Fd >= 0) {
    std::string Sub;
    // The same descriptor is read again after a directory could not be entered, so each pass has
    // to start from the first entry.
    lseek(Fd, 0, SEEK_SET);
    for (ssize_t N; (N = getdents64(Fd, Buf.data(), Buf.size())) > 0;) {
      for (ssize_t Off = 0; Off < N;) {
        const auto* E = reinterpret_cast<const dirent64*>(Buf.data() + Off);
        Off += E->d_reclen;
        const std::string Name = E->d_name;
        if (Name == "." || Name == "..") continue;
        if (IsDirAt(Fd, E)) {
          // One pass unlinks the files but remembers just one directory to go down into; its
          // siblings are found when the parent is read again.
          if (Sub.empty() && !Stuck.contains(Key(Name))) Sub = Name;
        } else {
          unlinkat(Fd, Name.c_str(), 0);
        }
      }
    }
    if (!Sub.empty()) {
      const int Child = openat(Fd, Sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (Child >= 0) {
        close(Fd);
        Fd = Child;
        Down.push_back(Sub);
        continue;
      }
      Stuck.insert(Key(Sub));  // gives up on what cannot be entered
      continue;
    }
    if (Down.empty()) {
      close(Fd);
      return;
    }
    // The parent has to be opened while the child's descriptor is still there to resolve ".."
    // from. If this fails, Fd is negative and the loop ends.
    const int Parent = openat(Fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(Fd);
    Fd = Parent;
    const std::string Name = Down.back();
    // The name comes off before Key is used below, so the key is built from the parent's path, as
    // it is when the parent is read again.
    Down.pop_back();
    if (Fd >= 0 && unlinkat(Fd, Name.c_str(), AT_REMOVEDIR) != 0) Stuck.insert(Key(Name));
  }
}

}  // namespace

TempTree::TempTree() : TempTree("/tmp") {}

TempTree::TempTree(const std::string& Base) {
  std::string Pattern = Base + "/qm-engine-XXXXXX";
  // mkdtemp writes the chosen name over the X characters in place, so Pattern then holds the real
  // path.
  Check(mkdtemp(Pattern.data()) != nullptr, "mkdtemp");
  Root_ = Pattern + "/";
}

std::unique_ptr<TempTree> TempTree::ForHugeFiles() {
  const char* const Base = "/dev/shm";
  struct statfs Fs {};
  if (statfs(Base, &Fs) != 0 || Fs.f_type != TMPFS_MAGIC || access(Base, W_OK) != 0) return nullptr;
  return std::make_unique<TempTree>(Base);
}

TempTree::~TempTree() {
  // One descriptor at a time and no link following, so trees of any depth and odd names are
  // removed too.
  RemoveBelow(open(Root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Succeeds only on an empty directory, hence after RemoveBelow.
  rmdir(Root_.c_str());
}

std::string TempTree::Dir(const std::string& Rel) const {
  const std::string Path = Root_ + Rel;
  Check(mkdir(Path.c_str(), 0755) == 0, "mkdir " + Path);
  return Path + "/";
}

std::string TempTree::File(const std::string& Rel, int64_t Length) const {
  const std::string Path = Root_ + Rel;
  const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(Fd >= 0, "create " + Path);
  const bool Ok = ftruncate(Fd, static_cast<off_t>(Length)) == 0;
  // Closed before the check, so a refused length throws without leaking the descriptor.
  close(Fd);
  Check(Ok, "ftruncate " + Path);
  return Path;
}

// With the name d and 3 levels this makes d/f of length 0, d/d/f of length 1 and d/d/d/f of length
// 2. Path is passed to the system just once, for the starting directory; after that it merely
// grows as text for the return value.
std::string TempTree::Chain(const std::string& Rel, const std::string& Name, int Levels) const {
  std::string Path = Root_ + Rel;
  if (Path.back() != '/') Path += '/';
  int Fd = open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(Fd >= 0, "open " + Path);
  for (int Level = 0; Level < Levels && Fd >= 0; ++Level) {
    Check(mkdirat(Fd, Name.c_str(), 0755) == 0, "mkdir in chain");
    const int Child = openat(Fd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(Fd);
    Fd = Child;
    Check(Fd >= 0, "open in chain");
    const int F = openat(Fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    Check(F >= 0 && ftruncate(F, Level) == 0, "file in chain");
    close(F);
    Path += Name + "/";
  }
  close(Fd);
  return Path;
}

std::string TempTree::HardLink(const std::string& Target, const std::string& Rel) const {
  const std::string Path = Root_ + Rel;
  Check(link(Target.c_str(), Path.c_str()) == 0, "link " + Path);
  return Path;
}

std::string TempTree::Symlink(const std::string& Target, const std::string& Rel) const {
  const std::string Path = Root_ + Rel;
  Check(symlink(Target.c_str(), Path.c_str()) == 0, "symlink " + Path);
  return Path;
}

void TempTree::SetMTime(const std::string& Rel, int64_t Seconds) const {
  // The first entry is the access time, which UTIME_OMIT leaves as it is.
  const timespec Times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(Seconds), 0}};
  const std::string Path = Root_ + Rel;
  Check(utimensat(AT_FDCWD, Path.c_str(), Times, AT_SYMLINK_NOFOLLOW) == 0, "utimensat " + Path);
}

void TempTree::SetAllMTimes(int64_t Seconds) const {
  SetMTime("", Seconds);
  // The iterator lists links to directories without going into them, so nothing outside the tree
  // is touched.
  for (const auto& E : std::filesystem::recursive_directory_iterator(Root_))
    SetMTime(E.path().string().substr(Root_.size()), Seconds);
}

std::vector<std::string> TempTree::Names(const std::string& Rel) const {
  std::vector<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(Root_ + Rel))
    Names.push_back(E.path().filename().string());
  // Directory order is unspecified; sorting lets a test compare with a fixed list.
  std::sort(Names.begin(), Names.end());
  return Names;
}
