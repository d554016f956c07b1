// The counting operator new and delete of HeapCount.h.
#include "HeapCount.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace qm {

// Replaces the global allocation operators: both forms of new pass their block through Counted,
// the deletes through Uncounted, and the two keep gHeapCount in step.
THeapCount gHeapCount;

}  // namespace qm

namespace {

void* Counted(void* P) {
  if (P == nullptr) throw std::bad_alloc();
  qm::THeapCount& C = qm::gHeapCount;
  const size_t Size = malloc_usable_size(P);
  C.Live += Size;
  C.Peak = std::max(C.Peak, C.Live);
  C.Asked += Size;
  ++C.Blocks;
  return P;
}

void Uncounted(void* P) noexcept {
  if (P == nullptr) return;
  // Measured before the free, while the block is still valid, and with the same call as in
  // Counted.
  qm::gHeapCount.Live -= malloc_usable_size(P);
  std::free(P);
}

}  // namespace

void* operator new(size_t N) {
  // malloc(0) may return null, which Counted would turn into bad_alloc.
  return Counted(std::malloc(N == 0 ? 1 : N));
}
void* operator new(size_t N, std::align_val_t A) {
  const size_t Align = static_cast<size_t>(A);
  // Rounds up to a multiple of the alignment: 100 bytes at 64 become 128.
  return Counted(std::aligned_alloc(Align, (N + Align - 1) / Align * Align));
}
void operator delete(void* P) noexcept {
  Uncounted(P);
}
void operator delete(void* P, size_t) noexcept {
  Uncounted(P);
}
void operator delete(void* P, std::align_val_t) noexcept {
  Uncounted(P);
}
void operator delete(void* P, size_t, std::align_val_t) noexcept {
  Uncounted(P);
}
