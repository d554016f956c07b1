#include "ScanFileTypes.h"

namespace qm {

void AppendJsonString(std::string& Out, std::string_view Name) {
  static constexpr char kHex[] = "0123456789abcdef";
  Out += '"';
  for (const char C : Name) {
    const auto U = static_cast<unsigned char>(C);
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += C;
    } else if (U < 0x20 || U == 0x7F) {  // ncdu refuses a raw DEL as much as a raw control
      Out += "\\u00";
      Out += kHex[U >> 4];
      Out += kHex[U & 15];
    } else {
      Out += C;
    }
  }
  Out += '"';
}

}  // namespace qm
