// The settings store on Linux: HKEY_CURRENT_USER is the REGEDIT4 file
// ${XDG_CONFIG_HOME:-$HOME/.config}/quarrymap2/registry.reg. Every write re-reads the file and
// replaces it atomically under an advisory lock, so two running windows lose nothing; where the
// file is a symbolic link, the file it leads to is replaced. Damaged files are kept beside it.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>

#include "SettingsStore.h"
#include "SettingsStoreRegFile.h"
#include "UniqueFd.h"

namespace qm {
namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

std::optional<std::string> ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    return std::string(pw->pw_dir) + "/.config";
  }
  return std::nullopt;
}

// "\Software\Quarrymap2" -> "HKEY_CURRENT_USER\Software\Quarrymap2".
std::optional<std::string> SectionOf(std::string_view keyPath) {
  while (!keyPath.empty() && keyPath.front() == '\\') keyPath.remove_prefix(1);
  while (!keyPath.empty() && keyPath.back() == '\\') keyPath.remove_suffix(1);
  for (char c : keyPath) {
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  std::string section(kRoot);
  if (!keyPath.empty()) section.append("\\").append(keyPath);
  return section;
}

constexpr char kFileName[] = "registry.reg";

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadWhole(int dirFd, const std::string& name, std::string& out) {
  out.clear();
  UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadStatus::Failed;
    if (n == 0) return ReadStatus::Ok;
    out.append(buf, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool MakeDirs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash))) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Creates a file that must not exist yet (a link in its place counts as existing, so none is
// followed), writes it and flushes it to disk. Returns 0 or the error number.
int WriteNewFile(int dirFd, const std::string& name, std::string_view text,
                 std::optional<mode_t> mode) {
  UniqueFd fd(::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.Get() < 0) return errno;
  bool ok = (!mode || ::fchmod(fd.Get(), *mode) == 0) && WriteAll(fd.Get(), text) &&
            ::fsync(fd.Get()) == 0;
  ok = fd.Close() && ok;
  if (ok) return 0;
  const int error = errno ? errno : EIO;
  ::unlinkat(dirFd, name.c_str(), 0);
  return error;
}

// Keeps text as registry.reg.bad, or registry.reg.bad.1, .2 ... when that name is taken: a copy
// kept earlier is never replaced.
bool SetAside(int dirFd, std::string_view text, std::optional<mode_t> mode) {
  for (int n = 0; n < 10000; ++n) {
    std::string name = std::string(kFileName) + ".bad";
    if (n > 0) name += "." + std::to_string(n);
    const int error = WriteNewFile(dirFd, name, text, mode);
    if (error != EEXIST) return error == 0;
  }
  return false;
}

// The file that a write replaces: the settings file itself, or the file that its symbolic link
// leads to (people keep their dotfiles in a repository and link them), so that the link stays.
struct Target {
  UniqueFd Dir;  // the folder that holds the file
  std::string Name;
};

std::optional<Target> ResolveTarget(int dirFd, std::string name) {
  UniqueFd dir(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
  for (int hops = 0; dir.Get() >= 0 && hops < 40; ++hops) {
    struct stat st {};
    if (::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return std::nullopt;
      return Target{std::move(dir), std::move(name)};  // a link that leads nowhere yet
    }
    if (!S_ISLNK(st.st_mode)) return Target{std::move(dir), std::move(name)};
    std::string link(static_cast<size_t>(st.st_size) + 1, '\0');
    ssize_t n = ::readlinkat(dir.Get(), name.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) return std::nullopt;
    link.resize(static_cast<size_t>(n));
    // A relative link leads on from the folder that holds it.
    size_t slash = link.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : link.substr(0, slash + 1);
    name = slash == std::string::npos ? link : link.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    dir = UniqueFd(::openat(dir.Get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  return std::nullopt;
}

// Write a temporary file beside the target, flush it to disk, rename it over the target.
bool ReplaceFile(int dirFd, const std::string& name, std::string_view text,
                 std::optional<mode_t> mode) {
  std::string tmp = name + ".tmp";
  ::unlinkat(dirFd, tmp.c_str(), 0);  // a leftover of a crash; we hold the lock
  if (WriteNewFile(dirFd, tmp, text, mode) != 0) return false;
  if (::renameat(dirFd, tmp.c_str(), dirFd, name.c_str()) != 0) {
    ::unlinkat(dirFd, tmp.c_str(), 0);
    return false;
  }
  ::fsync(dirFd);  // makes the rename itself durable; the data is already in place
  return true;
}

// Holds an exclusive advisory lock on a file of its own; the settings file itself is replaced
// by every write, so it cannot carry the lock.
class FileLock {
 public:
  FileLock(int dirFd, const std::string& name)
      : fd_(::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666)) {
    while (fd_.Get() >= 0 && !locked_) {
      if (::flock(fd_.Get(), LOCK_EX) == 0) {
        locked_ = true;
      } else if (errno != EINTR) {
        break;
      }
    }
  }
  bool Locked() const { return locked_; }  // released when fd_ closes

 private:
  UniqueFd fd_;
  bool locked_ = false;
};

}  // namespace

struct SettingsStore::Impl {
  std::string Dir;      // the folder that holds the file
  std::string Section;  // the open key, as its section name
  bool Open = false;
  bool KeepCopy = false;  // keep the file as it is before the next write changes it

  // Read, change and write back the file under the lock. A file that does not parse is kept
  // aside (as is any file when KeepCopy is set) and replaced by a fresh one.
  bool Update(const std::function<bool(regfile::RegFile&)>& change) {
    if (!MakeDirs(Dir)) return false;
    UniqueFd dir(::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) return false;
    FileLock lock(dir.Get(), std::string(kFileName) + ".lock");
    if (!lock.Locked()) return false;
    std::optional<Target> target = ResolveTarget(dir.Get(), kFileName);
    if (!target) return false;
    std::string text;
    ReadStatus status = ReadWhole(target->Dir.Get(), target->Name, text);
    if (status == ReadStatus::Failed) return false;
    std::optional<mode_t> mode;
    if (struct stat st{}; ::fstatat(target->Dir.Get(), target->Name.c_str(), &st, 0) == 0) {
      mode = st.st_mode & 07777;
    }
    std::optional<regfile::RegFile> file;
    if (status == ReadStatus::Ok) file = regfile::Parse(text);
    const bool keep = status == ReadStatus::Ok && (KeepCopy || !file);
    if (!file) file = regfile::Empty();
    if (!change(*file)) return false;
    std::string updated = regfile::Format(*file);
    if (status == ReadStatus::Ok && updated == text) return true;
    if (keep && !SetAside(dir.Get(), text, mode)) return false;
    KeepCopy = false;
    return ReplaceFile(target->Dir.Get(), target->Name, updated, mode);
  }

  std::optional<regfile::RegFile> Load() const {
    std::string text;
    if (ReadWhole(AT_FDCWD, Dir + "/" + kFileName, text) != ReadStatus::Ok) return std::nullopt;
    return regfile::Parse(text);
  }
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}

SettingsStore::~SettingsStore() {
  CloseKey();
}

bool SettingsStore::OpenKey(const std::string& KeyPath, bool CanCreate) {
  CloseKey();
  std::optional<std::string> home = ConfigHome();
  std::optional<std::string> section = SectionOf(KeyPath);
  if (!home || !section) return false;
  impl_->Dir = *home + "/quarrymap2";
  impl_->Section = *section;
  if (CanCreate) {
    impl_->Open = impl_->Update([&](regfile::RegFile& file) {
      regfile::AddKey(file, impl_->Section);
      return true;
    });
  } else {
    std::optional<regfile::RegFile> file = impl_->Load();
    impl_->Open = file && regfile::HasKey(*file, impl_->Section);
  }
  return impl_->Open;
}

int32_t SettingsStore::ReadInteger(const std::string& Name) {
  std::optional<regfile::RegFile> file;
  if (impl_->Open) file = impl_->Load();
  const regfile::Entry* value = file ? regfile::FindValue(*file, impl_->Section, Name) : nullptr;
  if (!value || value->Data.size() > 4) {
    throw SettingsError("Failed to get data for '" + Name + "'");
  }
  if (value->Type != regfile::kRegDword) {
    throw SettingsError("Invalid data type for '" + Name + "'");
  }
  uint32_t v = 0;  // a dword shorter than 4 bytes reads as zero-extended
  for (size_t i = 0; i < value->Data.size(); ++i) {
    v |= static_cast<uint32_t>(static_cast<unsigned char>(value->Data[i])) << (8 * i);
  }
  return static_cast<int32_t>(v);
}

bool SettingsStore::ValueExists(const std::string& Name) {
  std::optional<regfile::RegFile> file;
  if (impl_->Open) file = impl_->Load();
  return file && regfile::FindValue(*file, impl_->Section, Name) != nullptr;
}

void SettingsStore::WriteInteger(const std::string& Name, int32_t Value) {
  bool ok = impl_->Open && impl_->Update([&](regfile::RegFile& file) {
    return regfile::SetDword(file, impl_->Section, Name, static_cast<uint32_t>(Value));
  });
  if (!ok) throw SettingsError("Failed to set data for '" + Name + "'");
}

void SettingsStore::KeepCopyBeforeWriting() {
  impl_->KeepCopy = true;
}

void SettingsStore::CloseKey() {
  impl_->Open = false;
}

}  // namespace qm
