// Root opens directories whatever their permissions, so a test of unreadable directories run as
// root would never see one. While this guard lives, the calling thread (and every thread it
// starts) works without that override, as a user would; the override comes back at the end.
// Linux keeps capabilities per thread: start the guard before any thread that opens files.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class NoPermissionOverride {
 public:
  NoPermissionOverride() {
    if (!Get(Saved_)) return;
    Caps Dropped = Saved_;
    constexpr __u32 Override = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    Dropped.Data[0].effective &= ~Override;
    dropped_ = Set(Dropped);
  }
  ~NoPermissionOverride() {
    if (dropped_) Set(Saved_);
  }
  NoPermissionOverride(const NoPermissionOverride&) = delete;
  NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

  // Whether permissions now stop this thread: not root, or root without the override.
  bool Active() const { return geteuid() != 0 || dropped_; }

 private:
  struct Caps {
    __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct Data[_LINUX_CAPABILITY_U32S_3]{};
  };
  static bool Get(Caps& Out) { return syscall(SYS_capget, &Out.Header, Out.Data) == 0; }
  static bool Set(Caps& In) { return syscall(SYS_capset, &In.Header, In.Data) == 0; }

  Caps Saved_;
  bool dropped_ = false;
};
