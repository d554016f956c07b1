/*
 * Refills the reader's window from the byte source, decodes string escapes, skips unwanted values
 * and raises errors with their place. Peek and Get call Refill when the window is used up, so the
 * code here can take bytes one at a time without regard to where chunks end. Every syntax error
 * leaves by an exception, so a method that returns has consumed a well-formed piece.
 */
#include "JsonTokens.h"

#include "Utf8.h"

namespace qm {

bool TJsonTokens::Refill() {
  Consumed_ += static_cast<uint64_t>(End_ - Begin_);
  std::string_view Chunk;
  try {
    Chunk = Source_.Next();
  } catch (const EScanFileError& E) {
    // The byte layer does not know the file: say where its bytes stopped.
    if (E.Kind() == TScanFileErrorKind::Bytes) Fail(E.what());
    throw;
  }
  if (AfterChunk_) AfterChunk_();
  // Consumed_ already counts the old window, so Offset() carries on unbroken when the pointers
  // move to the new chunk. An empty chunk means the end of the text.
  Begin_ = P_ = Chunk.data();
  End_ = Chunk.data() + Chunk.size();
  Ended_ = Chunk.empty();
  return !Ended_;
}

void TJsonTokens::FailAt(uint64_t Line, uint64_t Column, const std::string& Reason) const {
  throw EScanFileError(
      Name_ + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " + Reason,
      TScanFileErrorKind::Content);
}

void TJsonTokens::Fail(const std::string& Reason) {
  // Columns count bytes from 1: at the line's first byte Offset() equals LineStart_, which gives
  // column 1.
  FailAt(Line_, Offset() - LineStart_ + 1,
         Ended_ && P_ == End_ ? Reason + " (the file ends here: it is cut short)" : Reason);
}

void TJsonTokens::ReadEscape(std::string& Out) {
  const int C = Get();
  switch (C) {
    case '"':
      Out += '"';
      return;
    case '\\':
      Out += '\\';
      return;
    case '/':
      Out += '/';
      return;
    case 'b':
      Out += '\b';
      return;
    case 'f':
      Out += '\f';
      return;
    case 'n':
      Out += '\n';
      return;
    case 'r':
      Out += '\r';
      return;
    case 't':
      Out += '\t';
      return;
    case 'u':
      break;
    default:
      Fail("an unknown escape in a string");
  }
  uint32_t Code = ReadHex4();
  // A low half may only follow a high half, which is handled below, so meeting one first is an
  // error.
  if (Code >= 0xDC00 && Code <= 0xDFFF) Fail("a \\u escape with half a UTF-16 pair");
  if (Code >= 0xD800 && Code <= 0xDBFF) {
    if (Get() != '\\' || Get() != 'u') Fail("a \\u escape with half a UTF-16 pair");
    const uint32_t Low = ReadHex4();
    if (Low < 0xDC00 || Low > 0xDFFF) Fail("a \\u escape with half a UTF-16 pair");
    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
  }
  AppendUtf8(Out, Code);
}

uint32_t TJsonTokens::ReadHex4() {
  uint32_t V = 0;
  for (int K = 0; K < 4; ++K) {
    const int C = Get();
    int D = 0;
    if (C >= '0' && C <= '9') {
      D = C - '0';
    } else if (C >= 'a' && C <= 'f') {
      D = C - 'a' + 10;
    } else if (C >= 'A' && C <= 'F') {
      D = C - 'A' + 10;
    } else {
      // The end of the text lands here too, since kEnd is no digit.
      Fail("a \\u escape needs four hexadecimal digits");
    }
    V = V * 16 + static_cast<uint32_t>(D);
  }
  return V;
}

// Returns true or throws, never false, so that ReadBool can chain it with && after its Peek.
bool TJsonTokens::ReadWord(std::string_view Word) {
  for (const char C : Word)
    if (Get() != static_cast<unsigned char>(C)) Fail("an unknown word (true, false or null?)");
  return true;
}

// Each turn of the outer loop starts where a value must start, and Open holds the bracket of every
// container still open. For [1,{"a":2}] it pushes '[', skips 1, takes the comma, pushes '{' and
// reads the key, skips 2, then pops both and returns.
void TJsonTokens::SkipValue() {
  std::vector<char>& Open = SkipStack_;
  Open.clear();
  while (true) {
    SkipSpace();
    const int C = Peek();
    bool Done = true;
    if (C == '{' || C == '[') {
      // As deep as directories may be: a skipped value costs its depth on the stack.
      if (Open.size() >= kMaxScanDepth)
        Fail("a value nested deeper than " + std::to_string(kMaxScanDepth) + " levels");
      ++P_;
      SkipSpace();
      // An empty container is already a complete value, so it is never pushed.
      if (Peek() == (C == '{' ? '}' : ']')) {
        ++P_;
      } else {
        Open.push_back(static_cast<char>(C));
        // The first key is read here and later ones after each comma, so the next turn begins at
        // the member's value.
        if (C == '{') ReadKey(Scratch_);
        Done = false;
      }
    } else if (C == '"') {
      ++P_;
      ReadStringBody(Scratch_, false);
    } else if (C == '-' || IsDigit(C)) {
      SkipNumber();
    } else if (C == 't') {
      ReadWord("true");
    } else if (C == 'f') {
      ReadWord("false");
    } else if (C == 'n') {
      ReadWord("null");
    } else {
      Fail(C == kEnd ? "a value expected" : "not JSON: a value expected");
    }
    if (!Done) continue;
    // The value is complete: close what it completes, up to the next value.
    while (!Open.empty()) {
      SkipSpace();
      const int D = Get();
      if (D == ',') {
        if (Open.back() == '{') ReadKey(Scratch_);
        // Open is not empty here, so the outer loop goes on and demands a value; a trailing comma
        // as in [1,] is refused there.
        break;
      }
      if (D == (Open.back() == '{' ? '}' : ']')) {
        Open.pop_back();
        continue;
      }
      // Steps back so the error points at the wrong byte; at the end of the text Get consumed
      // nothing.
      if (D != kEnd) --P_;
      Fail(Open.back() == '{' ? "',' or '}' expected" : "',' or ']' expected");
    }
    if (Open.empty()) return;
  }
}

// Checks only the number's form and computes no value, so the 64-bit limit of ReadInteger does not
// apply, and fractions and exponents pass.
void TJsonTokens::SkipNumber() {
  if (Peek() == '-') ++P_;
  if (!IsDigit(Peek())) Fail("a digit expected");
  while (IsDigit(Peek())) ++P_;
  if (Peek() == '.') {
    ++P_;
    if (!IsDigit(Peek())) Fail("a digit expected");
    while (IsDigit(Peek())) ++P_;
  }
  if (Peek() == 'e' || Peek() == 'E') {
    ++P_;
    if (Peek() == '+' || Peek() == '-') ++P_;
    if (!IsDigit(Peek())) Fail("a digit expected");
    while (IsDigit(Peek())) ++P_;
  }
}

}  // namespace qm
