// The result array's storage: small arrays as usual, large ones on whole large pages, and the
// entries in them intact through growth whichever kind of storage they pass through.
#include <cstdint>

#include "ScanHelpers.h"

namespace {

constexpr uintptr_t kLargePage = uintptr_t{2} << 20;

TEST(LargeBlockTest, LargeArraysStartOnALargePageAndKeepTheirEntries) {
  TAllfilesArr Items;
  const size_t Small = kLargePage / sizeof(TAllfilesRec) / 2;
  for (size_t K = 0; K < Small; ++K)
    Items.push_back({"/entry/with/a/path/longer/than/fifteen/" + std::to_string(K),
                     static_cast<int64_t>(K), 1});
  Items.reserve(4 * Small);  // from half a large page to two
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Items.data()) % kLargePage, 0u);
  for (size_t K = 0; K < Small; ++K) {
    ASSERT_EQ(Items[K].Path, "/entry/with/a/path/longer/than/fifteen/" + std::to_string(K));
    ASSERT_EQ(Items[K].Size, static_cast<int64_t>(K));
  }
  Items.resize(4 * Small);  // every element of the rounded block is usable
  Items.back().Path = "last";
  TAllfilesArr Copy = Items;  // copies and frees go through the same storage
  EXPECT_EQ(Copy, Items);
}

}  // namespace
