// ReplaceFileWith on Linux: everything relative to the open folder that holds the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileReplace.h"
#include "Platform.h"
#include "UniqueFd.h"

namespace qm {
namespace {

enum class TargetKind { None, Regular, Link, Stream };

// The file's folder, opened, and what is at its name now.
struct Target {
  UniqueFd Dir{-1};
  std::string DirShown;  // the folder as errors name it, ending with the separator
  std::string Name;
  TargetKind Kind = TargetKind::None;
  struct stat St {};  // for a regular file
};

FileReplaceError Failure(const std::string& Where, int Err) {
  return FileReplaceError(Where + ": " + SysErrorMessage(Err));
}

bool IsStream(mode_t Mode) {
  return S_ISFIFO(Mode) || S_ISCHR(Mode);
}

Target Examine(const std::string& Path) {
  Target T;
  const size_t Slash = Path.rfind('/');
  T.DirShown = Slash == std::string::npos ? "./" : Path.substr(0, Slash + 1);
  T.Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
  if (T.Name.empty() || T.Name == "." || T.Name == "..")
    throw FileReplaceError(Path + " is a directory");
  T.Dir.Reset(::open(T.DirShown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (T.Dir.Get() < 0) throw Failure(T.DirShown, errno);
  if (::fstatat(T.Dir.Get(), T.Name.c_str(), &T.St, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) throw Failure(Path, errno);
    return T;
  }
  if (S_ISDIR(T.St.st_mode)) throw FileReplaceError(Path + " is a directory");
  if (S_ISREG(T.St.st_mode)) {
    T.Kind = TargetKind::Regular;
  } else if (S_ISLNK(T.St.st_mode)) {
    struct stat Led {};
    const bool ToStream =
        ::fstatat(T.Dir.Get(), T.Name.c_str(), &Led, 0) == 0 && IsStream(Led.st_mode);
    T.Kind = ToStream ? TargetKind::Stream : TargetKind::Link;
  } else if (IsStream(T.St.st_mode)) {
    T.Kind = TargetKind::Stream;
  } else {
    throw FileReplaceError(Path + " is not a regular file");
  }
  return T;
}

int32_t PutAll(int Fd, const char* Data, size_t Size) {
  while (Size != 0) {
    const ssize_t Done = ::write(Fd, Data, Size);
    if (Done < 0 && errno == EINTR) continue;
    if (Done <= 0) return Done < 0 ? errno : EIO;
    Data += Done;
    Size -= static_cast<size_t>(Done);
  }
  return 0;
}

// Runs Write into Fd; throws when a write failed.
void WriteInto(int Fd, const std::function<void(std::ostream&)>& Write) {
  WriteThrough([Fd](const char* Data, size_t Size) { return PutAll(Fd, Data, Size); }, Write, EIO);
}

// A pipe or a device: written as it is, nothing in it to keep.
void WriteStream(const std::string& Path, const Target& T,
                 const std::function<void(std::ostream&)>& Write) {
  UniqueFd Fd(::openat(T.Dir.Get(), T.Name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (Fd.Get() < 0) throw Failure(Path, errno);
  struct stat St {};
  if (::fstat(Fd.Get(), &St) != 0) throw Failure(Path, errno);
  // Swapped for a file since it was looked at: that file is not written through the old name.
  if (!IsStream(St.st_mode)) throw FileReplaceError(Path + " changed while it was opened");
  WriteInto(Fd.Get(), Write);
  if (!Fd.Close()) throw Failure(Path, errno);
}

// The replaced file's owner and group where the caller may set them (root, or a group the
// caller is in), then its mode; the set-ID bits only with the owner and group they went with.
void KeepOwnerAndMode(int Fd, const struct stat& Old) {
  mode_t Mode = Old.st_mode & 07777;
  if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0) {
    Mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    (void)::fchown(Fd, static_cast<uid_t>(-1), Old.st_gid);
  }
  (void)::fchmod(Fd, Mode);
}

// Removes the temporary file unless told it has become the target.
class TempFile {
 public:
  TempFile(int Dir, std::string Name) : Dir_(Dir), Name_(std::move(Name)) {}
  ~TempFile() {
    if (!Name_.empty()) ::unlinkat(Dir_, Name_.c_str(), 0);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  void Keep() { Name_.clear(); }

 private:
  int Dir_;
  std::string Name_;
};

constexpr int kNameTries = 8;

}  // namespace

void ReplaceFileWith(const std::string& Path, const std::function<void(std::ostream&)>& Write) {
  const Target T = Examine(Path);
  if (T.Kind == TargetKind::Stream) return WriteStream(Path, T, Write);
  // Private while it is written when it replaces a file, whose own mode is set at the end; a
  // new file gets the mode the user's umask gives.
  const mode_t Mode = T.Kind == TargetKind::Regular ? 0600 : 0666;
  std::string TempName;
  UniqueFd Fd(-1);
  for (int Try = 0; Try < kNameTries && Fd.Get() < 0; ++Try) {
    TempName = TempNameBeside(T.Name);
    Fd.Reset(::openat(T.Dir.Get(), TempName.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode));
    if (Fd.Get() < 0 && errno != EEXIST) throw Failure(T.DirShown, errno);
  }
  if (Fd.Get() < 0) throw Failure(T.DirShown, EEXIST);
  TempFile Temp(T.Dir.Get(), TempName);
  WriteInto(Fd.Get(), Write);
  if (T.Kind == TargetKind::Regular) KeepOwnerAndMode(Fd.Get(), T.St);
  if (::fsync(Fd.Get()) != 0 || !Fd.Close()) throw FileReplaceError(SysErrorMessage(errno));
  if (::renameat(T.Dir.Get(), TempName.c_str(), T.Dir.Get(), T.Name.c_str()) != 0) {
    const int Err = errno;
    if (Err == EISDIR) throw FileReplaceError(Path + " is a directory");
    throw Failure(Path, Err);
  }
  Temp.Keep();
  ::fsync(T.Dir.Get());  // makes the rename itself last; the data is already on disk
}

std::string ReplaceFileProblem(const std::string& Path) {
  try {
    const Target T = Examine(Path);
    if (T.Kind != TargetKind::Stream && ::faccessat(T.Dir.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
      return Failure(T.DirShown, errno).what();
  } catch (const FileReplaceError& E) {
    return E.what();
  }
  return {};
}

}  // namespace qm
