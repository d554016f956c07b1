// The value-range quicksort, ties included, against worked examples and edge cases.
#include <limits>

#include "ScanHelpers.h"

namespace {

// One row of the table. Names must be unique, since entries are looked up by name after the sort,
// and they are joined in Expected without a separator. Hi is inclusive, so a stretch without
// elements has Hi = Lo - 1.
struct SortCase {
  const char* Name;
  std::vector<std::pair<std::string, int64_t>> Items;  // name and size, in their first order
  int32_t Lo;
  int32_t Hi;
  int64_t MinV;
  int64_t MaxV;
  std::string Expected;  // the names afterwards, in order
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in failure
// messages.
void PrintTo(const SortCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class SortItemsTest : public testing::TestWithParam<SortCase> {};

TEST_P(SortItemsTest, OrdersAsTheValueRangeQuicksortDoes) {
  const SortCase& C = GetParam();
  TSearchedDrive Drive;
  // DataSize is made one less than Size, so a swap that moved only some of an entry's fields would
  // show up below.
  for (const auto& [Name, Size] : C.Items) Drive.AddItem(Name, Size, Size - 1);
  Drive.SortItems(C.Lo, C.Hi, C.MinV, C.MaxV);
  std::string Order;
  for (int32_t K = 0; K <= Drive.LastItem; ++K) {
    const TAllfilesRec& R = Drive.Items[static_cast<size_t>(K)];
    Order += R.Path;
    // Every entry still carries its own fields.
    const auto Own = std::find_if(C.Items.begin(), C.Items.end(),
                                  [&](const auto& P) { return P.first == R.Path; });
    // Own is dereferenced next, so an unknown name has to end the test here.
    ASSERT_NE(Own, C.Items.end());
    EXPECT_EQ(R.Size, Own->second);
    EXPECT_EQ(R.DataSize, Own->second - 1);
  }
  EXPECT_EQ(Order, C.Expected);
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The expected orders pin an unstable sort: in TiesReversed a, b and d all have size 8 yet come
// out as b, a, d, so a stable sort would fail. EmptyValueRange has MinV equal to MaxV and keeps 4
// before 1. OnlyAStretch leaves a and d, outside indexes 1 to 2, in place.
INSTANTIATE_TEST_SUITE_P(
    Table, SortItemsTest,
    testing::Values(
        SortCase{"WorkedExample",
                 {{"a", 4096}, {"b", 0}, {"c", 4096}, {"d", 8192}, {"e", 0}, {"f", 16384}},
                 0,
                 5,
                 0,
                 16384,
                 "ebcadf"},
        SortCase{
            "EqualPrefixStays", {{"a", 5}, {"b", 5}, {"c", 5}, {"d", 15}}, 0, 3, 0, 15, "abcd"},
        SortCase{"ThreeValues", {{"a", 7}, {"b", 3}, {"c", 10}}, 0, 2, 0, 10, "bac"},
        SortCase{"TiesReversed",
                 {{"a", 8}, {"b", 8}, {"c", 2}, {"d", 8}, {"e", 30}},
                 0,
                 4,
                 0,
                 30,
                 "cbade"},
        SortCase{"NoElement", {}, 0, -1, 0, 10, ""},
        SortCase{"OneElement", {{"a", 3}}, 0, 0, 0, 10, "a"},
        SortCase{"AllEqual", {{"a", 4}, {"b", 4}, {"c", 4}, {"d", 4}}, 0, 3, 0, 4, "abcd"},
        SortCase{"TwoWrongWayRound", {{"a", 9}, {"b", 1}}, 0, 1, 0, 9, "ba"},
        SortCase{"EqualToPivotStaysLow", {{"a", 5}, {"b", 10}, {"c", 0}}, 0, 2, 0, 10, "cab"},
        SortCase{"EmptyValueRange", {{"a", 4}, {"b", 1}}, 0, 1, 4, 4, "ab"},
        SortCase{"OnlyAStretch", {{"a", 9}, {"b", 1}, {"c", 8}, {"d", 0}}, 1, 2, 0, 9, "abcd"},
        SortCase{"TopOfTheRange",
                 {{"a", kMax}, {"b", 0}, {"c", kMax - 1}, {"d", kMax / 2}},
                 0,
                 3,
                 0,
                 kMax,
                 "bdca"}));

}  // namespace
