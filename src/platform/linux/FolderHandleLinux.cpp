// The user's state folder and a folder held open by its descriptor, on Linux: everything inside
// it is looked at and removed relative to that descriptor, with no link followed.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "Platform.h"
#include "UniqueFd.h"

namespace qm {

namespace {

// The folders a program makes for the user's own state are the user's alone.
constexpr mode_t kPrivateFolder = 0700;

int Fd(intptr_t Handle) {
  return static_cast<int>(Handle);
}

// Makes the folders of Path that are missing, from the top down. 0, or the code of the first
// failure that is not "already there".
int32_t MakeFolders(const std::string& Path) {
  for (size_t End = Path.find('/', 1);; End = Path.find('/', End + 1)) {
    const std::string Part = Path.substr(0, End);
    if (!Part.empty() && ::mkdir(Part.c_str(), kPrivateFolder) != 0 && errno != EEXIST)
      return errno;
    if (End == std::string::npos) return 0;
  }
}

TFolderItemKind KindOf(mode_t Mode) {
  if (S_ISREG(Mode)) return TFolderItemKind::File;
  if (S_ISDIR(Mode)) return TFolderItemKind::Folder;
  if (S_ISLNK(Mode)) return TFolderItemKind::Link;
  return TFolderItemKind::Other;
}

}  // namespace

std::string UserStateDirectory() {
  if (const char* State = std::getenv("XDG_STATE_HOME"); State != nullptr && State[0] == '/')
    return std::string(State) + (std::string_view(State).ends_with('/') ? "" : "/");
  if (const char* Home = std::getenv("HOME"); Home != nullptr && Home[0] == '/')
    return std::string(Home) + "/.local/state/";
  if (const passwd* Pw = getpwuid(getuid()); Pw != nullptr && Pw->pw_dir && Pw->pw_dir[0] == '/')
    return std::string(Pw->pw_dir) + "/.local/state/";
  return {};
}

FolderHandle::~FolderHandle() {
  if (Handle_ >= 0) ::close(Fd(Handle_));
}

int32_t FolderHandle::Open(const std::string& Parent, const std::string& Name, bool Create) {
  if (Name.empty() || Name == "." || Name == ".." || Name.find('/') != std::string::npos)
    return EINVAL;
  if (Create) {
    if (const int32_t Error = MakeFolders(Parent); Error != 0) return Error;
  }
  const UniqueFd Above(
      ::open(Parent.empty() ? "." : Parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (Above.Get() < 0) return errno;
  if (Create && ::mkdirat(Above.Get(), Name.c_str(), kPrivateFolder) != 0 && errno != EEXIST)
    return errno;
  // A link at Name fails here (ELOOP), whatever it leads to.
  UniqueFd Folder(
      ::openat(Above.Get(), Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (Folder.Get() < 0) return errno == ELOOP ? ENOTDIR : errno;
  if (Handle_ >= 0) ::close(Fd(Handle_));
  Handle_ = Folder.Release();
  return 0;
}

int32_t FolderHandle::List(std::vector<TFolderItem>& Out) const {
  if (Handle_ < 0) return EBADF;
  // A listing of its own (the descriptor's reading position is shared with every duplicate).
  const int Copy = ::openat(Fd(Handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Copy < 0) return errno;
  const std::unique_ptr<DIR, int (*)(DIR*)> Dir(::fdopendir(Copy), &::closedir);
  if (!Dir) {
    const int32_t Error = errno;
    ::close(Copy);
    return Error;
  }
  for (;;) {
    errno = 0;
    const dirent* E = ::readdir(Dir.get());
    if (E == nullptr) return errno;
    const std::string_view Name = E->d_name;
    if (Name == "." || Name == "..") continue;
    TFolderItem Item{std::string(Name), TFolderItemKind::Other, 0};
    struct stat St {};
    if (::fstatat(Fd(Handle_), E->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0) {
      Item.Kind = KindOf(St.st_mode);
      if (Item.Kind == TFolderItemKind::File) Item.Size = St.st_size;
    } else if (errno == ENOENT) {
      continue;  // gone since it was listed
    }
    Out.push_back(std::move(Item));
  }
}

int32_t FolderHandle::RemoveFile(const std::string& Name) const {
  if (Handle_ < 0) return EBADF;
  if (Name.empty() || Name.find('/') != std::string::npos) return EINVAL;
  struct stat St {};
  if (::fstatat(Fd(Handle_), Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISREG(St.st_mode)) return kNotRegularFileCode;
  // unlinkat never follows a link nor removes a folder: a name swapped meanwhile goes as itself
  // or stays.
  return ::unlinkat(Fd(Handle_), Name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace qm
