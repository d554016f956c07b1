// A lower soft limit on open descriptors for one scope, restored however the scope ends.
#pragma once

#include <sys/resource.h>

class FdLimit {
 public:
  explicit FdLimit(rlim_t Soft) {
    getrlimit(RLIMIT_NOFILE, &Saved_);
    rlimit Low = Saved_;
    Low.rlim_cur = Soft;
    setrlimit(RLIMIT_NOFILE, &Low);
  }
  ~FdLimit() { setrlimit(RLIMIT_NOFILE, &Saved_); }
  FdLimit(const FdLimit&) = delete;
  FdLimit& operator=(const FdLimit&) = delete;

 private:
  rlimit Saved_{};
};
