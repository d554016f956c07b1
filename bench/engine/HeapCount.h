// What operator new hands out in a benchmark program that links HeapCount.cpp, counted in
// glibc's usable sizes: for the highest point of a step, which the allocator's own counts do not
// keep, and for how much and how often a step asks.
#pragma once

#include <cstddef>

namespace qm {

struct THeapCount {
  size_t Live = 0;    // bytes handed out and not given back
  size_t Peak = 0;    // the most of Live since it was last set
  size_t Asked = 0;   // bytes handed out, all of them
  size_t Blocks = 0;  // blocks handed out
};

extern THeapCount gHeapCount;

}  // namespace qm
