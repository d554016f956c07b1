// The large-page hint for big arrays, in one place for every system: Linux asks for transparent
// huge pages on the whole 2 MiB pages inside the block; other systems have nothing to do.
#include "Platform.h"

#ifdef __linux__
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#endif

namespace qm {

void AdviseLargeBlock(void* Data, size_t Bytes) {
#ifdef __linux__
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t Start = reinterpret_cast<uintptr_t>(Data);
  const uintptr_t First = (Start + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t End = (Start + Bytes) & ~(kHuge - 1);
  // Advice only: a system without huge pages refuses it and nothing changes.
  if (End > First) madvise(reinterpret_cast<void*>(First), End - First, MADV_HUGEPAGE);
#else
  (void)Data;
  (void)Bytes;
#endif
}

void RestartWithLargeHeapPages(char** Argv) {
#if defined(__linux__) && defined(__GLIBC__)
  // A privileged start drops the setting, which would restart the program endlessly; the
  // marker makes sure of one restart at most whatever the C library does with the setting.
  constexpr const char* kMarker = "QUARRYMAP2_RESTARTED";
  if (std::getenv(kMarker) != nullptr) {
    unsetenv(kMarker);
    return;
  }
  if (getauxval(AT_SECURE) != 0) return;
  constexpr const char* kSetting = "glibc.malloc.hugetlb=1";
  const char* Old = std::getenv("GLIBC_TUNABLES");
  std::string Tunables = kSetting;
  if (Old != nullptr && *Old != '\0') {
    if (std::string(Old).find("glibc.malloc.hugetlb") != std::string::npos) return;
    Tunables = std::string(Old) + ':' + kSetting;
  }
  const std::string Saved = Old != nullptr ? Old : "";
  if (setenv("GLIBC_TUNABLES", Tunables.c_str(), 1) != 0) return;
  if (setenv(kMarker, "1", 1) != 0) return;
  execv("/proc/self/exe", Argv);
  unsetenv(kMarker);
  // Not restarted: go on as started, with the environment as it was.
  if (Old != nullptr) {
    setenv("GLIBC_TUNABLES", Saved.c_str(), 1);
  } else {
    unsetenv("GLIBC_TUNABLES");
  }
#else
  (void)Argv;
#endif
}

}  // namespace qm
