// A file descriptor closed when it goes out of scope.
#pragma once

#include <unistd.h>

namespace qm {

class UniqueFd {
 public:
  explicit UniqueFd(int Fd) : Fd_(Fd) {}
  ~UniqueFd() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& Other) noexcept : Fd_(Other.Release()) {}
  UniqueFd& operator=(UniqueFd&& Other) noexcept {
    if (this != &Other) {
      Close();
      Fd_ = Other.Release();
    }
    return *this;
  }
  int Get() const { return Fd_; }
  // Closes the descriptor held, if any, and holds Fd instead.
  void Reset(int Fd) {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = Fd;
  }
  // Gives the descriptor up without closing it.
  int Release() {
    const int Fd = Fd_;
    Fd_ = -1;
    return Fd;
  }
  // Closes now and says whether the close succeeded (it can report a late write error).
  bool Close() {
    const int Fd = Fd_;
    Fd_ = -1;
    return Fd < 0 || ::close(Fd) == 0;
  }

 private:
  int Fd_;
};

}  // namespace qm
