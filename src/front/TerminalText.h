// Making byte paths safe to show on a terminal or in a window's question, where a name's own
// line breaks or escape sequences must not pass for the program's text.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Text that shows Bytes visibly and cannot drive a terminal: control characters (C0, DEL and
// the C1 range) become escapes such as \n, \t or \x1B, bytes that are not valid UTF-8 become
// \xHH, and a backslash becomes \\ so that every escape reads back unambiguously. Everything
// else, multi-byte characters included, is kept.
std::string EscapeForTerminal(std::string_view Bytes);

}  // namespace qm
