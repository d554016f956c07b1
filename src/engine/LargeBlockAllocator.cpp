#include "LargeBlockAllocator.h"

#include <algorithm>
#include <new>
#include <system_error>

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

TPagesAhead::TPagesAhead(void* Block, std::size_t Bytes) {
  // Too small to be worth a thread; without a thread the pages are made on first write.
  if (!IsLarge(Bytes)) return;
  try {
    Thread_ = std::thread(&TPagesAhead::Run, this, static_cast<char*>(Block), Bytes);
  } catch (const std::system_error&) {
  }
}

TPagesAhead::~TPagesAhead() {
  Stop_.store(true);
  Reached_.fetch_add(1);  // wakes a waiting thread
  Reached_.notify_one();
  if (Thread_.joinable()) Thread_.join();
}

void TPagesAhead::Reached(std::size_t Bytes) noexcept {
  Reached_.store(Bytes);
  Reached_.notify_one();
}

void TPagesAhead::Run(char* Block, std::size_t Bytes) {
  constexpr std::size_t kAhead = std::size_t{16} << 20;
  std::size_t Done = 0;
  while (Done < Bytes && !Stop_.load()) {
    const std::size_t Seen = Reached_.load();
    if (Done >= Seen + kAhead) {
      Reached_.wait(Seen);
      continue;
    }
    const std::size_t Step = std::min(kLargePage, Bytes - Done);
    PopulateBlock(Block + Done, Step);
    Done += Step;
  }
}

}  // namespace qm
