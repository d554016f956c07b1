/*
 * Converts between code points and UTF-8, six bits per continuation byte; decoding checks the form
 * and range of its input, while encoding relies on the caller for the range.
 */
#include "Utf8.h"

namespace qm {

void AppendUtf8(std::string& Out, char32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    // U+20AC becomes E2 82 AC.
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

TUtf8Char DecodeUtf8(std::string_view Text) {
  if (Text.empty()) return {};
  const auto Lead = static_cast<unsigned char>(Text[0]);
  // A NUL byte gives Code 0 with Length 1, so only Length tells it from a failure.
  if (Lead < 0x80) return {Lead, 1};
  size_t Length = 0;
  char32_t Code = 0;
  char32_t Min = 0;  // the smallest value that needs this many bytes: below it is overlong
  if ((Lead & 0xE0) == 0xC0) {
    Length = 2, Code = Lead & 0x1F, Min = 0x80;
  } else if ((Lead & 0xF0) == 0xE0) {
    Length = 3, Code = Lead & 0x0F, Min = 0x800;
  } else if ((Lead & 0xF8) == 0xF0) {
    Length = 4, Code = Lead & 0x07, Min = 0x10000;
  } else {
    // Stray continuation bytes (80 to BF) and leads from F8 up end here.
    return {};
  }
  // Must precede the loop, which indexes Text without a bounds check.
  if (Text.size() < Length) return {};
  for (size_t I = 1; I < Length; ++I) {
    const auto B = static_cast<unsigned char>(Text[I]);
    if ((B & 0xC0) != 0x80) return {};
    Code = (Code << 6) | (B & 0x3F);
  }
  // C0 80 yields 0, below 0x80; F4 90 80 80 yields 0x110000, so both are refused.
  if (Code < Min || Code > 0x10FFFF) return {};
  return {Code, Length};
}

}  // namespace qm
