// The order of a scan result: ascending by Size, ties in the order the value-range quicksort
// leaves them. Written once for any element with a Size member, so that the scanner (which
// orders whole entries) and the result edits (which order small keys and move each entry once)
// give exactly the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "WrapMath.h"

namespace qm {

// A quicksort that splits the range of values, not the elements: each level halves [MinV, MaxV],
// so the depth is at most 64 whatever the number of entries. The order of equal sizes that
// follows from it is part of the program's behaviour (it decides what a limited list shows), so
// the passes below must not be "improved".
// Items is anything indexed by position: a pointer to the first element, or an array whose
// elements stay where they are (the compact result's blocks).
template <class TItems>
void SortBySize(TItems&& Items, int32_t Lo, int32_t Hi, int64_t MinV, int64_t MaxV) {
  if (Lo >= Hi || MinV >= MaxV) return;
  // floor((MinV + MaxV) / 2) without overflowing near the top of the 64-bit range.
  const uint64_t Span = static_cast<uint64_t>(MaxV) - static_cast<uint64_t>(MinV);
  const int64_t Pivot = static_cast<int64_t>(static_cast<uint64_t>(MinV) + Span / 2);
  int32_t I = Lo;
  int32_t G = Hi;
  do {
    while (Items[I].Size <= Pivot && I < G) ++I;
    while (Items[G].Size > Pivot && I < G) --G;
    if (I < G) {
      std::swap(Items[I], Items[G]);
      --G;
      ++I;
    }
  } while (I < G);
  SortBySize(Items, Lo, G, MinV, Pivot);
  SortBySize(Items, I, Hi, Pivot + 1, MaxV);
}

// Orders what a walk completed (everything inside a directory before the directory, the scanned
// directory last) the way a scan result is ordered; Vec is indexed by position and has size()
// and back(). Entries whose Size is the largest value go
// to the end in the order they were completed: saturated sums can make a directory as large as
// an entry inside it, and then only the completion order still puts each directory after what
// it holds.
template <class Vec>
void OrderAsScanned(Vec& Items) {
  if (Items.empty()) return;
  if (Items.back().Size != kMaxSize) {
    SortBySize(Items, 0, static_cast<int32_t>(Items.size()) - 1, 0, Items.back().Size);
    return;
  }
  std::vector<std::remove_cvref_t<decltype(Items[0])>> Top;
  size_t Kept = 0;
  for (size_t K = 0; K < Items.size(); ++K) {
    if (Items[K].Size == kMaxSize) {
      Top.push_back(std::move(Items[K]));
    } else {
      if (Kept != K) Items[Kept] = std::move(Items[K]);
      ++Kept;
    }
  }
  for (size_t J = 0; J < Top.size(); ++J) Items[Kept + J] = std::move(Top[J]);
  SortBySize(Items, 0, static_cast<int32_t>(Kept) - 1, 0, kMaxSize - 1);
}

}  // namespace qm
