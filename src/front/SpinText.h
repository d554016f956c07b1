// The rules of the settings' number boxes (a text box with up and down arrows), apart from any
// toolkit: how their text reads as a number, how values are clamped and stepped, which typed
// characters they take, and which texts are saved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The range a box has until it is given another.
inline constexpr int32_t kSpinMinValue = 0;
inline constexpr int32_t kSpinMaxValue = 999999999;

// A pressed arrow steps at once; held down, it steps again after kSpinFirstRepeatMs, then every
// kSpinRepeatMs.
inline constexpr int32_t kSpinFirstRepeatMs = 400;
inline constexpr int32_t kSpinRepeatMs = 100;
// The arrows' width beside a box kSpinHeight high, the layout's; a window that scales the box
// (by its DPI) scales the arrows with it.
inline constexpr int32_t kSpinArrowWidth = 17;
inline constexpr int32_t kSpinHeight = 22;

// The integer conversion of the platform: leading blanks, an optional sign, then decimal
// digits or hexadecimal ones after "$", "x", "X", "0x" or "0X", and nothing after them.
// Hexadecimal numbers are 32-bit patterns ("$FFFFFFFF" is -1); decimal ones must fit.
bool TryStrToInt32(std::string_view Text, int32_t& Result);

// The box's value: its text as a number, 0 when it is not one; not clamped.
int32_t SpinValue(std::string_view Text);
// V clamped to Min..Max; a Max below Min counts as Min.
int32_t ClampSpinValue(int64_t V, int32_t Min, int32_t Max);
// The text the box shows for a value it is set to: V clamped, in decimal.
std::string SpinValueText(int64_t V, int32_t Min, int32_t Max);
// The value after an arrow or arrow key: one step from the text's value, clamped (computed in
// 64 bits, so that stepping past the 32-bit ends of a typed number clamps instead of wrapping).
int32_t SteppedSpinValue(std::string_view Text, int Delta, int32_t Min, int32_t Max);
// Whether leaving the box rewrites its text: only when its value lies outside Min..Max.
bool SpinClampsOnExit(std::string_view Text, int32_t Min, int32_t Max);
// Whether the box takes a typed character: control characters and number characters (digits,
// signs and the locale's decimal separator); anything else is refused with a beep.
bool SpinTakesChar(char32_t C, char32_t DecimalSeparator);
// Whether a change of the box's text is saved: only a text that reads as a number of 0 or more.
bool SpinTextSaves(std::string_view Text);

}  // namespace qm
