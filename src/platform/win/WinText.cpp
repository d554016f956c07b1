#include "WinText.h"

#include "Utf8.h"

namespace qm::win {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at Text[I], advancing I past it; a malformed byte is read as U+FFFD
// and skipped alone.
char32_t NextCodePoint(std::string_view Text, size_t& I) {
  const TUtf8Char Char = DecodeUtf8(Text.substr(I));
  if (Char.Length == 0) {
    ++I;
    return kReplacement;
  }
  I += Char.Length;
  return Char.Code;
}

bool IsHigh(wchar_t C) {
  return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLow(wchar_t C) {
  return C >= 0xDC00 && C <= 0xDFFF;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view Text) {
  std::wstring Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size();) {
    const char32_t Cp = NextCodePoint(Text, I);
    if (Cp < 0x10000) {
      Out += static_cast<wchar_t>(Cp);  // a lone surrogate's form gives that surrogate back
    } else {
      Out += static_cast<wchar_t>(0xD800 + ((Cp - 0x10000) >> 10));
      Out += static_cast<wchar_t>(0xDC00 + ((Cp - 0x10000) & 0x3FF));
    }
  }
  return Out;
}

std::string Utf8FromWide(std::wstring_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const wchar_t C = Text[I];
    if (IsHigh(C) && I + 1 < Text.size() && IsLow(Text[I + 1])) {
      AppendUtf8(Out,
                 0x10000 + ((static_cast<char32_t>(C) - 0xD800) << 10) + (Text[I + 1] - 0xDC00));
      ++I;
    } else {
      AppendUtf8(Out, static_cast<char32_t>(C));
    }
  }
  return Out;
}

}  // namespace qm::win
