// A file system mounted for a test, unmounted however the test ends.
#pragma once

#include <sys/mount.h>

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
