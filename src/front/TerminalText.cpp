#include "TerminalText.h"

#include <cstdint>

namespace qm {

namespace {

void AppendHexEscape(std::string& Out, unsigned char Byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  Out += "\\x";
  Out.push_back(kHex[Byte >> 4]);
  Out.push_back(kHex[Byte & 0x0F]);
}

// Length of the valid UTF-8 sequence at the start of S, or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view S) {
  const auto B = [&](size_t I) { return static_cast<unsigned char>(S[I]); };
  const unsigned char Lead = B(0);
  size_t Len;
  unsigned char Lo = 0x80, Hi = 0xBF;  // allowed range of the second byte
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Len = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Len = 3;
    if (Lead == 0xE0) Lo = 0xA0;  // no overlong forms
    if (Lead == 0xED) Hi = 0x9F;  // no surrogates
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Len = 4;
    if (Lead == 0xF0) Lo = 0x90;
    if (Lead == 0xF4) Hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (S.size() < Len || B(1) < Lo || B(1) > Hi) return 0;
  for (size_t I = 2; I < Len; ++I)
    if (B(I) < 0x80 || B(I) > 0xBF) return 0;
  return Len;
}

}  // namespace

std::string EscapeForTerminal(std::string_view Bytes) {
  std::string Out;
  Out.reserve(Bytes.size());
  for (size_t I = 0; I < Bytes.size();) {
    const auto C = static_cast<unsigned char>(Bytes[I]);
    if (C >= 0x20 && C < 0x7F) {
      if (C == '\\') Out.push_back('\\');
      Out.push_back(static_cast<char>(C));
      ++I;
    } else if (C == '\n') {
      Out += "\\n", ++I;
    } else if (C == '\t') {
      Out += "\\t", ++I;
    } else if (C == '\r') {
      Out += "\\r", ++I;
    } else if (C < 0x80) {
      AppendHexEscape(Out, C), ++I;
    } else if (const size_t Len = Utf8SequenceLength(Bytes.substr(I)); Len == 0) {
      AppendHexEscape(Out, C), ++I;
    } else if (C == 0xC2 && static_cast<unsigned char>(Bytes[I + 1]) < 0xA0) {
      // U+0080..U+009F: the C1 controls, CSI among them.
      AppendHexEscape(Out, C);
      AppendHexEscape(Out, static_cast<unsigned char>(Bytes[I + 1]));
      I += 2;
    } else {
      Out.append(Bytes.substr(I, Len));
      I += Len;
    }
  }
  return Out;
}

}  // namespace qm
