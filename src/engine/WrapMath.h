// Two's-complement wrapping arithmetic for the scanner's byte sums: an overflow wraps instead of
// being undefined, and the one check that matters (a negative file size) then catches it.
#pragma once

#include <cstdint>

namespace qm {

inline int64_t WrapAdd(int64_t A, int64_t B) {
  return static_cast<int64_t>(static_cast<uint64_t>(A) + static_cast<uint64_t>(B));
}

}  // namespace qm
