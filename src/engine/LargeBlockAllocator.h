// Storage for arrays that may grow to millions of elements (the scan's entries): large blocks
// start on a large-page boundary and span whole large pages, so that every page of them can be
// a large one. Otherwise the ends of each block, and every block below the large-page size,
// fault in page by page, thousands of times per scan.
#pragma once

#include <cstddef>

namespace qm {

void* AllocateLargeBlock(std::size_t Bytes);
void FreeLargeBlock(void* Block, std::size_t Bytes) noexcept;

template <class T>
struct LargeBlockAllocator {
  using value_type = T;

  LargeBlockAllocator() = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t N) { return static_cast<T*>(AllocateLargeBlock(N * sizeof(T))); }
  void deallocate(T* P, std::size_t N) noexcept { FreeLargeBlock(P, N * sizeof(T)); }

  template <class U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace qm
