/*
 * Reads the text of a number box as a 32-bit value and applies the box's rules to it. Stepping,
 * leaving and saving all go through TryStrToInt32: the first two take unreadable text as 0, while
 * saving rejects it. Nothing is kept between calls.
 */
#include "SpinText.h"

#include <algorithm>

namespace qm {

namespace {

int DigitValue(char C, bool Hex) {
  if (C >= '0' && C <= '9') return C - '0';
  if (Hex && C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (Hex && C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

bool TryStrToInt32(std::string_view Text, int32_t& Result) {
  size_t I = 0;
  while (I < Text.size() && Text[I] == ' ') ++I;
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) Negative = Text[I++] == '-';
  bool Hex = false;
  if (I < Text.size() && (Text[I] == '$' || Text[I] == 'x' || Text[I] == 'X')) {
    Hex = true;
    ++I;
  } else if (I + 1 < Text.size() && Text[I] == '0' && (Text[I + 1] == 'x' || Text[I + 1] == 'X')) {
    Hex = true;
    I += 2;
  }
  if (I == Text.size()) return false;
  // The limit follows the form: "-2147483648" fits but "2147483648" does not, and hexadecimal
  // digits may fill all 32 bits. Checking after each digit keeps V far from the 64-bit end however
  // long the text is.
  const uint64_t Limit = Hex ? 0xFFFFFFFFu : (Negative ? 2147483648u : 2147483647u);
  uint64_t V = 0;
  for (; I < Text.size(); ++I) {
    const int D = DigitValue(Text[I], Hex);
    if (D < 0) return false;
    V = V * (Hex ? 16 : 10) + static_cast<uint64_t>(D);
    if (V > Limit) return false;
  }
  uint32_t Bits = static_cast<uint32_t>(V);
  // Negating the unsigned bits avoids signed overflow: 2147483648 stays 0x80000000, the smallest
  // int32_t, and "-$FFFFFFFF" gives 1.
  if (Negative) Bits = 0u - Bits;
  Result = static_cast<int32_t>(Bits);
  return true;
}

int32_t SpinValue(std::string_view Text) {
  int32_t V = 0;
  return TryStrToInt32(Text, V) ? V : 0;
}

int32_t ClampSpinValue(int64_t V, int32_t Min, int32_t Max) {
  // std::clamp requires a low bound no higher than the high one, hence std::max: Min 5 with Max 3
  // gives 5.
  return static_cast<int32_t>(std::clamp<int64_t>(V, Min, std::max(Min, Max)));
}

std::string SpinValueText(int64_t V, int32_t Min, int32_t Max) {
  return std::to_string(ClampSpinValue(V, Min, Max));
}

int32_t SteppedSpinValue(std::string_view Text, int Delta, int32_t Min, int32_t Max) {
  return ClampSpinValue(int64_t{SpinValue(Text)} + Delta, Min, Max);
}

bool SpinClampsOnExit(std::string_view Text, int32_t Min, int32_t Max) {
  const int32_t V = SpinValue(Text);
  return ClampSpinValue(V, Min, Max) != V;
}

bool SpinTakesChar(char32_t C, char32_t DecimalSeparator) {
  const bool Control = C < 0x20 || C == 0x7f;
  const bool Number = (C >= U'0' && C <= U'9') || C == U'+' || C == U'-' || C == DecimalSeparator;
  return Control || Number;
}

bool SpinTextSaves(std::string_view Text) {
  int32_t V = 0;
  return TryStrToInt32(Text, V) && V >= 0;
}

}  // namespace qm
