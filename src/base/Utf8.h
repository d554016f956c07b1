// UTF-8 read and written in one place for every layer: the OS layer's conversion to the system's
// UTF-16, the escapes a terminal is shown, the scan file's \u escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// Appends Code (at most 0x10FFFF) as one to four bytes of UTF-8.
void AppendUtf8(std::string& Out, char32_t Code);

// One code point read from the start of a text: Length is the number of bytes it took, 0 when the
// text does not start with a well-formed sequence (a stray or missing continuation byte, an
// overlong form, a value above U+10FFFF, a cut-off end).
struct TUtf8Char {
  char32_t Code = 0;
  size_t Length = 0;
};

// Reads the code point that starts Text. A surrogate's three-byte form is read as that surrogate,
// since a Windows name may hold a lone one and must convert back to itself; text that must be
// strict UTF-8 refuses it with IsSurrogate.
TUtf8Char DecodeUtf8(std::string_view Text);

constexpr bool IsSurrogate(char32_t Code) {
  return Code >= 0xD800 && Code <= 0xDFFF;
}

}  // namespace qm
