#include <utility>

#include "DoSearchU.h"

// A quicksort that splits the range of values, not the elements: each level halves [MinV, MaxV],
// so the depth is at most 64 whatever the number of entries. The order of equal sizes that
// follows from it is part of the program's behaviour (it decides what a limited list shows), so
// the passes below must not be "improved".
void TSearchedDrive::SortItems(int32_t Lo, int32_t Hi, int64_t MinV, int64_t MaxV) {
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
  SortItems(Lo, G, MinV, Pivot);
  SortItems(I, Hi, Pivot + 1, MaxV);
}
