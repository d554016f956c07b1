// A file system mounted for a test, unmounted however the test ends.
#pragma once

#include <sys/mount.h>

#include <functional>
#include <memory>
#include <string>

class Mounted {
 public:
  Mounted(const char* Source, const std::string& Target, const char* Type, unsigned long Flags)
      : Target_(Target), Ok_(mount(Source, Target.c_str(), Type, Flags, nullptr) == 0) {}
  ~Mounted() {
    if (Ok_) umount2(Target_.c_str(), MNT_DETACH);
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  bool Ok() const { return Ok_; }

 private:
  std::string Target_;
  bool Ok_;
};

// A tmpfs mounted at Target, filled by Fill and then made read-only, for refusals that hold for
// root too; null where mounting is not allowed.
inline std::unique_ptr<Mounted> ReadOnlyVolume(const std::string& Target,
                                               const std::function<void()>& Fill) {
  auto Fs = std::make_unique<Mounted>("qm-test", Target, "tmpfs", 0);
  if (!Fs->Ok()) return nullptr;
  Fill();
  if (mount(nullptr, Target.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return nullptr;
  return Fs;
}
