// Cases of the settings' number boxes that every window's tests run against its own box: how
// a text reads as a number, what an arrow step gives, what leaving the box leaves. The box's
// range is the default one, kSpinMinValue..kSpinMaxValue.
#pragma once

#include <cstdint>
#include <limits>

#include "SpinText.h"

namespace qm {

struct TSpinConversionCase {
  const char* text;
  bool ok;
  int32_t value;
};

inline constexpr TSpinConversionCase kSpinConversionCases[] = {
    {"0", true, 0},
    {"123", true, 123},
    {"   42", true, 42},
    {"+7", true, 7},
    {"-5", true, -5},
    {"0009", true, 9},
    {"00000000000000000000001", true, 1},
    {"2147483647", true, std::numeric_limits<int32_t>::max()},
    {"-2147483648", true, std::numeric_limits<int32_t>::min()},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"$FF", true, 255},
    {"x10", true, 16},
    {"X10", true, 16},
    {"0x1f", true, 31},
    {"0X1F", true, 31},
    {"-$10", true, -16},
    {" +0xA", true, 10},
    {"$7FFFFFFF", true, std::numeric_limits<int32_t>::max()},
    {"$FFFFFFFF", true, -1},
    {"$100000000", false, 0},
    {"$", false, 0},
    {"0x", false, 0},
    {"$$1", false, 0},
    {"0x-1", false, 0},
    {"$G", false, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"-", false, 0},
    {"+", false, 0},
    {"+-1", false, 0},
    {"- 5", false, 0},
    {"5 ", false, 0},
    {"\t5", false, 0},
    {"5a", false, 0},
    {"1.5", false, 0},
    {"1,5", false, 0},
    {"1e3", false, 0},
};

// One press of the up (delta 1) or down (delta -1) arrow or arrow key.
struct TSpinStepCase {
  const char* before;
  int delta;
  const char* after;
};

inline constexpr TSpinStepCase kSpinStepCases[] = {
    {"999999999", 1, "999999999"},
    {"", 1, "1"},
    {"abc", 1, "1"},
    {"41", 1, "42"},
    {"41", -1, "40"},
    {"0", -1, "0"},
    {"-5", 1, "0"},
    {"$10", 1, "17"},
    {"2147483647", 1, "999999999"},  // no wrap past the 32-bit end
    {"-2147483648", -1, "0"},
};

// The focus leaves the box: whole numbers are clamped, anything else stays as typed.
struct TSpinLeaveCase {
  const char* text;
  const char* after;
};

inline constexpr TSpinLeaveCase kSpinLeaveCases[] = {
    {"-5", "0"},
    {"2000000000", "999999999"},
    {"-$1", "0"},
    {"$10", "$10"},
    {"+5", "+5"},
    {"1.5", "1.5"},
    {"-", "-"},
    {"99999999999", "99999999999"},
    {"999999999", "999999999"},
};

}  // namespace qm
