// A small JSON reader for checking exports: strings keep their bytes as written (invalid UTF-8
// included, as ncdu's own exports have them), numbers are 64-bit integers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// K tells which of the other members holds the value; the rest keep their defaults.
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object } K = Kind::Null;
  bool B = false;
  int64_t N = 0;
  std::string S;
  std::vector<JsonValue> A;
  std::map<std::string, JsonValue> O;
};

// Reads by recursive descent: Value looks at the next character and calls itself for nested
// values, all moving the one position P_. A reader is good for one document. It only views the
// text, which must outlive it, while the values returned own their strings.
class JsonReader {
 public:
  explicit JsonReader(std::string_view Text) : T_(Text) {}

  // The whole text as one value; throws on anything else.
  JsonValue ReadDocument() {
    JsonValue V = Value();
    // Skips the newline that ends an export, so that only real leftovers count as trailing text.
    Space();
    if (P_ != T_.size()) Fail("trailing text");
    return V;
  }

 private:
  [[noreturn]] void Fail(const char* What) const {
    throw std::runtime_error(std::string(What) + " at " + std::to_string(P_));
  }
  void Space() {
    while (P_ < T_.size() && (T_[P_] == ' ' || T_[P_] == '\n' || T_[P_] == '\t' || T_[P_] == '\r'))
      ++P_;
  }
  // Skips white space first, so P_ is at the returned character and callers can step over it with
  // ++P_.
  char Peek() {
    Space();
    if (P_ >= T_.size()) Fail("unexpected end");
    return T_[P_];
  }
  void Expect(char C) {
    if (Peek() != C) Fail("unexpected character");
    ++P_;
  }
  JsonValue Value() {
    JsonValue V;
    const char C = Peek();
    if (C == '[') {
      V.K = JsonValue::Kind::Array;
      ++P_;
      // Only here may a bracket close without a value before it: in "[1,]" the comma leads to
      // Value, which fails on the bracket.
      if (Peek() == ']') return ++P_, V;
      for (;;) {
        V.A.push_back(Value());
        if (Peek() == ']') return ++P_, V;
        Expect(',');
      }
    }
    if (C == '{') {
      V.K = JsonValue::Kind::Object;
      ++P_;
      if (Peek() == '}') return ++P_, V;
      for (;;) {
        const std::string Key = String();
        Expect(':');
        // A repeated key keeps its last value.
        V.O[Key] = Value();
        if (Peek() == '}') return ++P_, V;
        Expect(',');
      }
    }
    if (C == '"') {
      V.K = JsonValue::Kind::String;
      V.S = String();
      return V;
    }
    if (T_.substr(P_, 4) == "true") {
      P_ += 4;
      V.K = JsonValue::Kind::Bool;
      V.B = true;
      return V;
    }
    if (T_.substr(P_, 5) == "false") {
      P_ += 5;
      V.K = JsonValue::Kind::Bool;
      return V;
    }
    V.K = JsonValue::Kind::Number;
    const bool Neg = C == '-';
    if (Neg) ++P_;
    // At least one digit must follow, which also refuses null and a lone minus. Reading stops at
    // the first other character, so 1.5 gives 1 and the caller then fails on the point.
    const size_t Start = P_;
    while (P_ < T_.size() && T_[P_] >= '0' && T_[P_] <= '9') V.N = V.N * 10 + (T_[P_++] - '0');
    if (P_ == Start) Fail("not a value");
    if (Neg) V.N = -V.N;
    return V;
  }
  std::string String() {
    Expect('"');
    std::string Out;
    for (;;) {
      if (P_ >= T_.size()) Fail("open string");
      const char C = T_[P_++];
      if (C == '"') return Out;
      // The cast matters where char is signed: bytes from 0x80 up would be negative and be
      // refused, though names may hold them.
      if (static_cast<unsigned char>(C) < 0x20) Fail("raw control character");
      if (C != '\\') {
        Out += C;
        continue;
      }
      const char E = T_.at(P_++);
      switch (E) {
        case '"':
        case '\\':
        case '/':
          Out += E;
          break;
        case 'n':
          Out += '\n';
          break;
        case 't':
          Out += '\t';
          break;
        case 'r':
          Out += '\r';
          break;
        case 'b':
          Out += '\b';
          break;
        case 'f':
          Out += '\f';
          break;
        case 'u': {
          // Takes four hex digits, so 001f gives 31. Codes from 0x80 up would need encoding as
          // several bytes and are refused.
          const unsigned Code =
              static_cast<unsigned>(std::stoul(std::string(T_.substr(P_, 4)), nullptr, 16));
          P_ += 4;
          if (Code >= 0x80) Fail("only control characters are escaped");
          Out += static_cast<char>(Code);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  std::string_view T_;
  size_t P_ = 0;
};
