#include <array>

#include "DoSearchU.h"
#include "Platform.h"

namespace {

// The decimal digits of a non-negative value Whole + Frac / 2^Shift, most significant first,
// with the position of the decimal point. Dividing by a power of two leaves exactly Shift
// fractional digits, so the expansion is exact; the digits are generated from integers because
// a double cannot hold every 64-bit count.
struct TDigits {
  std::array<char, 64> D{};
  int Count = 0;
  int Exponent = 0;  // the value is 0.D[0]D[1]... x 10^Exponent
};

TDigits ExactDigits(uint64_t Magnitude, int Shift) {
  TDigits R;
  const uint64_t Mask = (uint64_t{1} << Shift) - 1;
  uint64_t Whole = Magnitude >> Shift;
  uint64_t Frac = Magnitude & Mask;
  std::array<char, 20> WholeDigits{};
  int WholeCount = 0;
  while (Whole != 0) {
    WholeDigits[static_cast<size_t>(WholeCount++)] = static_cast<char>(Whole % 10);
    Whole /= 10;
  }
  for (int K = WholeCount - 1; K >= 0; --K)
    R.D[static_cast<size_t>(R.Count++)] = WholeDigits[static_cast<size_t>(K)];
  R.Exponent = WholeCount;
  for (int K = 0; K < Shift && Frac != 0; ++K) {
    Frac *= 10;  // Frac < 2^30, so this stays far below 2^64
    const char Digit = static_cast<char>(Frac >> Shift);
    Frac &= Mask;
    if (R.Count == 0 && Digit == 0) {
      --R.Exponent;  // leading zero after the point
      continue;
    }
    R.D[static_cast<size_t>(R.Count++)] = Digit;
  }
  return R;
}

// Keeps Keep significant digits, a dropped first digit of 5 or more rounding up (away from
// zero, the magnitude being rounded). A carry out of the first digit moves the exponent.
void RoundTo(TDigits& R, int Keep) {
  if (R.Count <= Keep) return;
  const bool Up = R.D[static_cast<size_t>(Keep)] >= 5;
  R.Count = Keep;
  if (!Up) return;
  int K = Keep - 1;
  while (K >= 0 && R.D[static_cast<size_t>(K)] == 9) {
    R.D[static_cast<size_t>(K)] = 0;
    --K;
  }
  if (K >= 0) {
    ++R.D[static_cast<size_t>(K)];
  } else {
    R.D[0] = 1;
    R.Count = 1;
    ++R.Exponent;
  }
}

// General format with three significant digits: fixed notation while the decimal point lies
// within three places of the first digit, else "d.ddEx".
std::string FormatGeneral(bool Negative, TDigits R, char Separator) {
  RoundTo(R, 18);
  RoundTo(R, 3);
  while (R.Count > 0 && R.D[static_cast<size_t>(R.Count - 1)] == 0) --R.Count;
  if (R.Count == 0) return "0";
  std::string S;
  if (Negative) S.push_back('-');
  const auto DigitAt = [&R](int K) { return static_cast<char>('0' + R.D[static_cast<size_t>(K)]); };
  if (R.Exponent >= -3 && R.Exponent <= 3) {
    if (R.Exponent <= 0) {
      S.push_back('0');
      S.push_back(Separator);
      S.append(static_cast<size_t>(-R.Exponent), '0');
      for (int K = 0; K < R.Count; ++K) S.push_back(DigitAt(K));
    } else {
      for (int K = 0; K < R.Exponent; ++K) S.push_back(K < R.Count ? DigitAt(K) : '0');
      if (R.Count > R.Exponent) {
        S.push_back(Separator);
        for (int K = R.Exponent; K < R.Count; ++K) S.push_back(DigitAt(K));
      }
    }
    return S;
  }
  S.push_back(DigitAt(0));
  if (R.Count > 1) {
    S.push_back(Separator);
    for (int K = 1; K < R.Count; ++K) S.push_back(DigitAt(K));
  }
  S.push_back('E');
  S.append(std::to_string(R.Exponent - 1));
  return S;
}

}  // namespace

// A unit changes as soon as the number would reach four digits in the smaller one, hence the
// thresholds of 1000 x 1024^k rather than 1024^(k+1).
std::string SizeToStr(int64_t N, char DecimalSeparator) {
  int Shift = 0;
  const char* Unit = " bytes";
  if (N >= 1048576000) {
    Shift = 30;
    Unit = " G";
  } else if (N >= 1024000) {
    Shift = 20;
    Unit = " M";
  } else if (N >= 1000) {
    Shift = 10;
    Unit = " K";
  }
  const bool Negative = N < 0;
  const uint64_t Magnitude =
      Negative ? uint64_t{0} - static_cast<uint64_t>(N) : static_cast<uint64_t>(N);
  return FormatGeneral(Negative, ExactDigits(Magnitude, Shift), DecimalSeparator) + Unit;
}

std::string SizeToStr(int64_t N) {
  return SizeToStr(N, qm::DecimalSeparator());
}
