// A streaming reader of JSON text for the saved-scan formats: the bytes go by once, a chunk at a
// time, with the line and column of every failure, and nothing is kept but the value asked for.
// Nested values are skipped with an explicit stack, never by recursion. What a format makes of
// the values is the format reader's (NcduJsonImport.cpp); this only reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ScanFileCodec.h"
#include "ScanFileTypes.h"
#include "WrapMath.h"

namespace qm {

class TJsonTokens {
 public:
  static constexpr int kEnd = -1;

  // Name stands for the file in error texts. AfterChunk, when given, runs after each chunk of
  // bytes has come; it may throw to stop the read.
  TJsonTokens(TByteSource& Source, const std::string& Name, const std::function<void()>& AfterChunk)
      : Source_(Source), Name_(Name), AfterChunk_(AfterChunk) {}

  // --- Bytes and positions

  int Peek() {
    if (P_ == End_ && !Refill()) return kEnd;
    return static_cast<unsigned char>(*P_);
  }

  int Get() {
    const int C = Peek();
    if (C != kEnd) ++P_;
    return C;
  }

  uint64_t Offset() const { return Consumed_ + static_cast<uint64_t>(P_ - Begin_); }

  void SkipSpace() {
    while (true) {
      while (P_ < End_) {
        const char C = *P_;
        if (C == '\n') {
          ++Line_;
          ++P_;
          LineStart_ = Offset();
        } else if (C == ' ' || C == '\t' || C == '\r') {
          ++P_;
        } else {
          return;
        }
      }
      if (!Refill()) return;
    }
  }

  void Expect(char C, const char* Reason) {
    SkipSpace();
    if (Peek() != static_cast<unsigned char>(C)) Fail(Reason);
    ++P_;
  }

  // Steps back over the byte Get just gave (not kEnd), so that a failure points at it.
  void Unget() { --P_; }

  uint64_t Line() const { return Line_; }
  uint64_t Column() const { return Offset() - LineStart_ + 1; }

  // Throws EScanFileError "FILE:LINE:COLUMN: Reason".
  [[noreturn]] void FailAt(uint64_t Line, uint64_t Column, const std::string& Reason) const;
  // The same at the current position, saying so when the file ends there.
  [[noreturn]] void Fail(const std::string& Reason);

  // --- Values

  // A string after its opening quote, decoded into Out; with Keep false only checked, so that a
  // value skipped holds no memory however long it is. A string kept is at most a path's length.
  void ReadStringBody(std::string& Out, bool Keep = true) {
    const uint64_t QuoteColumn = Offset() - LineStart_;  // a string never spans lines
    Out.clear();
    while (true) {
      const char* Start = P_;
      while (P_ < End_) {
        const auto C = static_cast<unsigned char>(*P_);
        if (C == '"' || C == '\\' || C < 0x20) break;
        ++P_;
      }
      if (Keep) {
        Out.append(Start, P_);
        if (Out.size() > kMaxScanPathBytes)
          FailAt(Line_, QuoteColumn,
                 "a string longer than " + std::to_string(kMaxScanPathBytes) + " bytes");
      }
      if (P_ == End_) {
        if (!Refill()) Fail("a string that does not end");
        continue;
      }
      const char C = *P_++;
      if (C == '"') return;
      if (C != '\\') {
        --P_;
        Fail("a control character inside a string (it must be written as an escape)");
      }
      ReadEscape(Out);
      if (!Keep) Out.clear();
    }
  }

  void ReadString(std::string& Out, const char* What) {
    SkipSpace();
    if (Peek() != '"') Fail(std::string(What) + " expected (a string)");
    ++P_;
    ReadStringBody(Out);
  }

  static bool IsDigit(int C) { return C >= '0' && C <= '9'; }

  // A whole number that fits 64 bits; false, reading nothing, when no number starts here.
  bool ReadInteger(int64_t& Value) {
    SkipSpace();
    NumberLine_ = Line_;
    NumberColumn_ = Offset() - LineStart_ + 1;
    int C = Peek();
    const bool Negative = C == '-';
    if (Negative) {
      ++P_;
      C = Peek();
    }
    if (!IsDigit(C)) {
      if (Negative) Fail("a digit expected after '-'");
      return false;
    }
    uint64_t V = 0;
    const uint64_t Limit = Negative ? uint64_t{1} << 63 : static_cast<uint64_t>(kMaxSize);
    bool First = true;
    while (IsDigit(C = Peek())) {
      if (!First && V == 0) Fail("a number with a leading zero");
      First = false;
      const auto D = static_cast<uint64_t>(C - '0');
      if (V > (Limit - D) / 10) FailAt(NumberLine_, NumberColumn_, "a number beyond 64 bits");
      V = V * 10 + D;
      ++P_;
    }
    if (C == '.' || C == 'e' || C == 'E') Fail("a whole number expected");
    Value = Negative ? static_cast<int64_t>(0 - V) : static_cast<int64_t>(V);
    return true;
  }

  // A device or inode number: any 64-bit value.
  uint64_t ReadId(const char* Field) {
    SkipSpace();
    NumberLine_ = Line_;
    NumberColumn_ = Offset() - LineStart_ + 1;
    if (!IsDigit(Peek())) Fail(std::string("\"") + Field + "\" must be a whole number");
    uint64_t V = 0;
    for (int C = Peek(); IsDigit(C); C = Peek()) {
      const auto D = static_cast<uint64_t>(C - '0');
      if (V > (std::numeric_limits<uint64_t>::max() - D) / 10)
        FailAt(NumberLine_, NumberColumn_, "a number beyond 64 bits");
      V = V * 10 + D;
      ++P_;
    }
    if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') Fail("a whole number expected");
    return V;
  }

  int64_t ReadSize(const char* Field) {
    int64_t V = 0;
    if (!ReadInteger(V)) Fail(std::string("\"") + Field + "\" must be a number");
    if (V < 0) FailAt(NumberLine_, NumberColumn_, std::string("\"") + Field + "\" is negative");
    return V;
  }

  int32_t ReadInt32(const char* Field) {
    const int64_t V = ReadSize(Field);
    if (V > std::numeric_limits<int32_t>::max())
      FailAt(NumberLine_, NumberColumn_, std::string("\"") + Field + "\" is out of range");
    return static_cast<int32_t>(V);
  }

  bool ReadBool(const char* Field) {
    SkipSpace();
    if (Peek() == 't' && ReadWord("true")) return true;
    if (Peek() == 'f' && ReadWord("false")) return false;
    Fail(std::string("\"") + Field + "\" must be true or false");
  }

  // A member's name and its colon.
  void ReadKey(std::string& Key) {
    ReadString(Key, "a field name");
    Expect(':', "':' expected after a field name");
  }

  // The members of an object after its '{', each handed to OnField(Key), which reads its value.
  template <class F>
  void ReadObject(F&& OnField) {
    SkipSpace();
    if (Peek() == '}') {
      ++P_;
      return;
    }
    while (true) {
      ReadKey(Key_);
      OnField(Key_);
      SkipSpace();
      const int C = Get();
      if (C == '}') return;
      if (C != ',') {
        if (C != kEnd) --P_;
        Fail("',' or '}' expected");
      }
    }
  }

  // Any JSON value, skipped; nesting is followed on a stack of its own, however deep.
  void SkipValue();

 private:
  bool Refill();
  void ReadEscape(std::string& Out);
  uint32_t ReadHex4();
  bool ReadWord(std::string_view Word);
  void SkipNumber();

  TByteSource& Source_;
  const std::string& Name_;
  const std::function<void()>& AfterChunk_;
  const char* Begin_ = nullptr;
  const char* P_ = nullptr;
  const char* End_ = nullptr;
  bool Ended_ = false;
  uint64_t Consumed_ = 0;  // bytes before Begin_
  uint64_t Line_ = 1;
  uint64_t LineStart_ = 0;   // the offset where the current line begins
  uint64_t NumberLine_ = 1;  // where the last number began
  uint64_t NumberColumn_ = 1;
  std::string Key_;
  std::string Scratch_;
  std::vector<char> SkipStack_;
};

}  // namespace qm
