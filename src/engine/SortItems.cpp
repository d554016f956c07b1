/*
 * Sorts Items in place by Size.
 */
#include "DoSearchU.h"
#include "SizeOrder.h"

// Hi is inclusive; MinV to MaxV must span the sizes.
void TSearchedDrive::SortItems(int32_t Lo, int32_t Hi, int64_t MinV, int64_t MaxV) {
  qm::SortBySize(Items.data(), Lo, Hi, MinV, MaxV);
}
