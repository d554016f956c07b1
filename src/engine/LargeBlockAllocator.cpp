#include "LargeBlockAllocator.h"

#include <new>

#include "Platform.h"

namespace qm {

namespace {

// Blocks from this size on are laid out for large pages (the 2 MiB pages of x86-64 and most
// 64-bit systems); where the system has none, the hint is ignored and only alignment is spent.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

bool IsLarge(std::size_t Bytes) {
  return kHasLargePages && Bytes >= kLargePage;
}

}  // namespace

void* AllocateLargeBlock(std::size_t Bytes) {
  if (!IsLarge(Bytes)) return ::operator new(Bytes);
  if (Bytes > static_cast<std::size_t>(-1) - kLargePage) throw std::bad_array_new_length();
  // The tail up to the next whole page is never touched by the array, so it costs address
  // space, not memory, unless a large page covers it.
  const std::size_t Whole = (Bytes + kLargePage - 1) & ~(kLargePage - 1);
  void* Block = ::operator new (Whole, std::align_val_t{kLargePage});
  AdviseLargeBlock(Block, Whole);
  return Block;
}

void FreeLargeBlock(void* Block, std::size_t Bytes) noexcept {
  if (!IsLarge(Bytes)) {
    ::operator delete(Block, Bytes);
    return;
  }
  ::operator delete (Block, std::align_val_t{kLargePage});
}

}  // namespace qm
