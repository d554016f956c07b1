// The byte arithmetic of a scan and of what is built from it. Sums of sizes saturate: a total
// too large for 64 bits reads as the largest value instead of turning negative. The rounding of
// a single file's length wraps, so that the one check that matters (a negative file size)
// catches its overflow.
#pragma once

#include <cstdint>
#include <limits>

namespace qm {

inline constexpr int64_t kMaxSize = std::numeric_limits<int64_t>::max();

inline int64_t WrapAdd(int64_t A, int64_t B) {
  return static_cast<int64_t>(static_cast<uint64_t>(A) + static_cast<uint64_t>(B));
}

inline int64_t SatAdd(int64_t A, int64_t B) {
  if (B > 0 && A > kMaxSize - B) return kMaxSize;
  if (B < 0 && A < std::numeric_limits<int64_t>::min() - B)
    return std::numeric_limits<int64_t>::min();
  return A + B;
}

}  // namespace qm
