// The settings store on Linux: HKEY_CURRENT_USER is the REGEDIT4 file
// ${XDG_CONFIG_HOME:-$HOME/.config}/quarrymap2/registry.reg. Every write re-reads the file and
// replaces it atomically under an advisory lock, so two running windows lose nothing.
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

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadWhole(const std::string& path, std::string& out) {
  out.clear();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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

// Write a temporary file beside the target, flush it to disk, rename it over the target.
bool ReplaceFile(const std::string& dir, const std::string& path, std::string_view text) {
  std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());  // a leftover of a crash; we hold the lock, so it is no one else's
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.Get() < 0) return false;
  struct stat st {};
  bool ok = (::stat(path.c_str(), &st) != 0 || ::fchmod(fd.Get(), st.st_mode & 07777) == 0) &&
            WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0;
  ok = fd.Close() && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (UniqueFd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); d.Get() >= 0) {
    ::fsync(d.Get());  // makes the rename itself durable; the data is already in place
  }
  return true;
}

// Holds an exclusive advisory lock on a file of its own; the settings file itself is replaced
// by every write, so it cannot carry the lock.
class FileLock {
 public:
  explicit FileLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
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
  std::string Path;     // the settings file
  std::string Section;  // the open key, as its section name
  bool Open = false;

  // Read, change and write back the file under the lock. A file that does not parse is set
  // aside as registry.reg.bad and replaced by a fresh one, never overwritten.
  bool Update(const std::function<bool(regfile::RegFile&)>& change) const {
    if (!MakeDirs(Dir)) return false;
    FileLock lock(Path + ".lock");
    if (!lock.Locked()) return false;
    std::string text;
    ReadStatus status = ReadWhole(Path, text);
    if (status == ReadStatus::Failed) return false;
    std::optional<regfile::RegFile> file;
    if (status == ReadStatus::Ok) {
      file = regfile::Parse(text);
      if (!file && ::rename(Path.c_str(), (Path + ".bad").c_str()) != 0) return false;
    }
    if (!file) {
      file = regfile::Empty();
      status = ReadStatus::Missing;
    }
    if (!change(*file)) return false;
    std::string updated = regfile::Format(*file);
    if (status == ReadStatus::Ok && updated == text) return true;
    return ReplaceFile(Dir, Path, updated);
  }

  std::optional<regfile::RegFile> Load() const {
    std::string text;
    if (ReadWhole(Path, text) != ReadStatus::Ok) return std::nullopt;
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
  impl_->Path = impl_->Dir + "/registry.reg";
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

void SettingsStore::WriteInteger(const std::string& Name, int32_t Value) {
  bool ok = impl_->Open && impl_->Update([&](regfile::RegFile& file) {
    return regfile::SetDword(file, impl_->Section, Name, static_cast<uint32_t>(Value));
  });
  if (!ok) throw SettingsError("Failed to set data for '" + Name + "'");
}

void SettingsStore::CloseKey() {
  impl_->Open = false;
}

}  // namespace qm
