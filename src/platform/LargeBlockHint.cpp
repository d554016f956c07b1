// The large-page hint for big arrays, in one place for every system: Linux asks for transparent
// huge pages on the whole 2 MiB pages inside the block; other systems have nothing to do.
#include "Platform.h"

#ifdef __linux__
#include <sys/mman.h>

#include <cstdint>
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

}  // namespace qm
