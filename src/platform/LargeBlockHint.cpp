// The large-page hint for big arrays, in one place for every system: Linux asks for transparent
// huge pages on the whole 2 MiB pages inside the block; other systems have nothing to do.
#include "Platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <malloc.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/syscall.h>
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

void PopulateBlock(void* Data, size_t Bytes) {
#ifdef __linux__
  constexpr uintptr_t kPage = 4096;
  const uintptr_t First = (reinterpret_cast<uintptr_t>(Data) + kPage - 1) & ~(kPage - 1);
  const uintptr_t End = (reinterpret_cast<uintptr_t>(Data) + Bytes) & ~(kPage - 1);
  // Older kernels refuse the advice (EINVAL): the pages are then made on first write as usual.
  if (End > First) madvise(reinterpret_cast<void*>(First), End - First, MADV_POPULATE_WRITE);
#else
  (void)Data;
  (void)Bytes;
#endif
}

struct HeapAhead::State {
  std::atomic<bool> Stop{false};
  std::thread Thread;
};

#if defined(__linux__) && defined(__GLIBC__)
namespace {

constexpr size_t kHeapStep = size_t{32} << 20;
constexpr size_t kDefaultTopPad = size_t{128} << 10;  // glibc's own

uintptr_t HeapEnd() {
  return static_cast<uintptr_t>(syscall(SYS_brk, 0));
}

}  // namespace

HeapAhead::HeapAhead() : State_(std::make_unique<State>()) {
  // Each growth of the heap now takes a step this large; what is not used yet stays free at
  // its end, and the thread below makes it resident ahead of the allocations.
  mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
  try {
    State_->Thread = std::thread([S = State_.get()] {
      uintptr_t Done = HeapEnd();
      while (!S->Stop.load()) {
        const uintptr_t End = HeapEnd();
        if (End <= Done) {
          Done = std::min(Done, End);  // the heap shrank
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          continue;
        }
        const size_t Step = std::min<uintptr_t>(End - Done, uintptr_t{2} << 20);
        // Advice that changes no content: harmless if the heap shrank below it meanwhile.
        PopulateBlock(reinterpret_cast<void*>(Done), Step);
        Done += Step;
      }
    });
  } catch (const std::system_error&) {
  }
}

HeapAhead::~HeapAhead() {
  State_->Stop.store(true);
  if (State_->Thread.joinable()) State_->Thread.join();
  mallopt(M_TOP_PAD, static_cast<int>(kDefaultTopPad));
}
#else
HeapAhead::HeapAhead() = default;
HeapAhead::~HeapAhead() = default;
#endif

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
