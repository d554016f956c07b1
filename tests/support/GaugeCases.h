// The progress gauge's position for a share of the volume's used space, shared by the tests of
// both windows: 100000 x TotalSize / UsedBytes, rounded half to even and clamped, and its
// whole-percent text.
#pragma once

#include <cstdint>

struct TGaugeCase {
  int64_t TotalSize;
  int64_t UsedBytes;
  int Value;  // -1: untouched
  const char* Text;
};

inline constexpr TGaugeCase kGaugeCases[] = {
    {0, 1000, 0, "0%"},
    {1, 200000, 0, "0%"},  // 0.5 goes to the even 0
    {3, 200000, 2, "0%"},  // 1.5 goes to 2
    {5, 200000, 2, "0%"},  // 2.5 goes to 2
    {7, 200000, 4, "0%"},  // 3.5 goes to 4
    {1, 3, 33333, "33%"},
    {2, 3, 66667, "66%"},  // the percentage is cut, not rounded
    {99999, 100000, 99999, "99%"},
    {250, 1000, 25000, "25%"},
    {1001, 1000, 100000, "100%"},  // an estimate above the used space
    {-5, 1000, 0, "0%"},
    {INT64_MAX, 1, 100000, "100%"},
    {(int64_t{1} << 62) - 1, int64_t{1} << 62, 100000, "100%"},
    {500, 0, -1, nullptr},
    {500, -4096, -1, nullptr},
};
