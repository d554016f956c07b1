// Storage for arrays that may grow to millions of elements (the scan's entries): large blocks
// start on a large-page boundary and span whole large pages, so that every page of them can be
// a large one. Otherwise the ends of each block, and every block below the large-page size,
// fault in page by page, thousands of times per scan.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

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

// Makes the pages of a large block resident on a thread of its own, a little ahead of a writer
// that fills the block from its start, so that the system clears fresh pages on another core
// while the writer works. The writer reports how far it got; the thread never runs more than a
// few megabytes ahead, so a block reserved larger than it is filled costs little more. The
// block must stay allocated until this object is gone.
class TPagesAhead {
 public:
  TPagesAhead(void* Block, std::size_t Bytes);
  ~TPagesAhead();
  TPagesAhead(const TPagesAhead&) = delete;
  TPagesAhead& operator=(const TPagesAhead&) = delete;

  // The writer has filled the first Bytes of the block.
  void Reached(std::size_t Bytes) noexcept;

 private:
  void Run(char* Block, std::size_t Bytes);

  std::atomic<std::size_t> Reached_{0};
  std::atomic<bool> Stop_{false};
  std::thread Thread_;
};

}  // namespace qm
