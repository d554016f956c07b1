#include "TerminalText.h"

#include <cstdint>

#include "Utf8.h"

namespace qm {

namespace {

void AppendHexEscape(std::string& Out, unsigned char Byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  Out += "\\x";
  Out.push_back(kHex[Byte >> 4]);
  Out.push_back(kHex[Byte & 0x0F]);
}

// Length of the valid UTF-8 sequence at the start of S, or 0 when it is not one: a surrogate's
// form is not valid UTF-8 and is shown byte by byte.
size_t Utf8SequenceLength(std::string_view S) {
  const TUtf8Char Char = DecodeUtf8(S);
  return IsSurrogate(Char.Code) ? 0 : Char.Length;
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
