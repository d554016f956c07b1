#include "ScanFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "HardLinks.h"
#include "Platform.h"
#include "ScanFileCodec.h"
#include "ScanPath.h"
#include "ScanReport.h"
#include "Utf8.h"
#include "WrapMath.h"

namespace qm {

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// The header field with what the format has no field for.
constexpr std::string_view kOwnField = "quarrymap2";
constexpr std::string_view kErrorField = "qm_error";
// A result keeps each entry's full path, so a chain of directories costs the square of its
// depth: beyond these a file of a few kilobytes would need gigabytes, which no real tree does.
constexpr size_t kMaxDepth = 10000;
constexpr size_t kMaxPathBytes = 65536;

// ---------------------------------------------------------------------------------------------
// Writing

bool IsDir(std::string_view Path) {
  return EndsWithPathDelim(Path);
}

// The entry's own name: the last part of the path without the separator; the scanned
// directory is named by its full path, without its last separator where the reader adds it
// back (not for "/").
std::string_view NameOf(std::string_view Path, bool IsRoot) {
  std::string_view P = Path;
  if (IsDir(P) && P.size() > 1) P.remove_suffix(1);
  if (IsRoot) return IsDir(P) ? Path : P;
  return EntryName(P);
}

// More is further fields, each with its leading comma.
void AppendInfo(std::string& Out, std::string_view Name, int64_t ASize, int64_t DSize,
                const int64_t* ErrorCode, std::string_view More = {}) {
  Out += "{\"name\":";
  AppendJsonString(Out, Name);
  Out += ",\"asize\":";
  Out += std::to_string(ASize);
  Out += ",\"dsize\":";
  Out += std::to_string(DSize);
  if (ErrorCode != nullptr) {
    Out += ",\"read_error\":true,\"";
    Out += kErrorField;
    Out += "\":";
    Out += std::to_string(*ErrorCode);
  }
  Out += More;
  Out += '}';
}

void AppendHeader(std::string& Buf, std::string_view ProgName, std::string_view ProgVer,
                  int64_t Timestamp, const TFsInfoRec* Volume,
                  const TFileIdentity* RootId = nullptr) {
  Buf = "[1,2,{\"progname\":";
  AppendJsonString(Buf, ProgName);
  Buf += ",\"progver\":";
  AppendJsonString(Buf, ProgVer);
  Buf += ",\"timestamp\":" + std::to_string(Timestamp);
  if (Volume != nullptr) {
    Buf += ",\"";
    Buf += kOwnField;
    Buf += "\":{\"filesystem\":";
    AppendJsonString(Buf, Volume->FileSystem);
    Buf += ",\"cluster_size\":" + std::to_string(Volume->ClusterSize) +
           ",\"entry_overhead\":" + std::to_string(Volume->EntryOverhead) +
           ",\"disk_size\":" + std::to_string(Volume->TotalBytes) +
           ",\"free_space\":" + std::to_string(Volume->FreeBytes) + ",\"host\":";
    // Which machine scanned: a later reader may act on the tree only where it was scanned.
    AppendJsonString(Buf, HostName());
    // Which directory was scanned: a later reader may change files only while it is this one.
    if (RootId != nullptr && RootId->Known)
      Buf += ",\"root_id\":\"" + std::to_string(RootId->Volume) + ':' +
             std::to_string(RootId->File) + '"';
    Buf += "}";
  }
  Buf += "}";
}

// The fields of a file with several links, as ncdu writes them: its inode, that it is a link
// candidate, its link count where known, and its device where it differs from the one the
// scanned directory states.
std::string LinkFields(const TLinkRec& L, uint64_t RootDevice) {
  std::string More;
  if (L.Device != RootDevice) More += ",\"dev\":" + std::to_string(L.Device);
  More += ",\"ino\":" + std::to_string(L.Inode) + ",\"hlnkc\":true";
  if (L.LinkCount != 0) More += ",\"nlink\":" + std::to_string(L.LinkCount);
  return More;
}

// Writes Files as nested directory arrays. The children of each directory follow the walk's
// completion order when ScanPos gives it (the order the walk listed them), else Files' order.
// Links (by ScanPos) adds the facts of files with several links; a link counted elsewhere is
// written with its file's sizes, as ncdu and gdu write every link, and read back as 0.
void WriteTree(TByteSink& Sink, const TAllfilesArr& Files, const TAllfilesArr& Errors,
               const TScanPosArr& ScanPos, const TLinkArr& Links, std::string&& Buf) {
  // The tree comes back from the paths: every directory by path, then each entry linked into
  // its parent's list of children.
  const auto Count = static_cast<uint32_t>(Files.size());
  std::vector<uint32_t> Order(Count);
  if (ScanPos.size() == Count) {
    for (uint32_t K = 0; K < Count; ++K) Order[ScanPos[K]] = K;
  } else {
    for (uint32_t K = 0; K < Count; ++K) Order[K] = K;
  }
  std::unordered_map<std::string_view, uint32_t> DirIndex;
  for (uint32_t K = 0; K < Count; ++K) {
    if (IsDir(Files[K].Path)) DirIndex.emplace(Files[K].Path, K);
  }
  // Each link's sizes to write: its own, or for a link counted elsewhere those of the link that
  // carries its file (0 where that one is not known, as in gdu's exports).
  const bool HasLinks = !Links.empty() && ScanPos.size() == Count;
  std::vector<std::pair<int64_t, int64_t>> LinkSizes(HasLinks ? Links.size() : 0);
  if (HasLinks) {
    TLinkIndex Index;
    for (size_t J = 0; J < Links.size(); ++J) {
      const int64_t First = Index.Add(Links, J);
      if (!Links[J].Extra && Links[J].Pos < Count) {
        const TAllfilesRec& R = Files[Order[Links[J].Pos]];
        LinkSizes[J] = {R.DataSize, R.Size};
      } else if (First >= 0) {
        LinkSizes[J] = LinkSizes[static_cast<size_t>(First)];
      }
    }
  }
  const uint64_t RootDevice = HasLinks ? Links.front().Device : 0;
  std::unordered_map<std::string_view, int64_t> Failed;
  for (const TAllfilesRec& E : Errors) Failed.emplace(E.Path, E.Size);
  std::vector<uint32_t> FirstChild(Count, kNone), NextSibling(Count, kNone);
  std::vector<int64_t> ChildSizes(Count, 0), ChildData(Count, 0);
  uint32_t Root = kNone;
  for (uint32_t J = Count; J-- > 0;) {
    const uint32_t K = Order[J];
    const auto It = DirIndex.find(ParentPath(Files[K].Path));
    if (It == DirIndex.end()) {
      // The scanned directory, the one entry without a parent (the largest, so the last).
      if (Root == kNone) Root = K;
      continue;
    }
    NextSibling[K] = FirstChild[It->second];
    FirstChild[It->second] = K;
    // Saturating like the scan's own sums: a directory at the largest value then keeps what is
    // left of it after its entries, never a negative size of its own.
    ChildSizes[It->second] = SatAdd(ChildSizes[It->second], Files[K].Size);
    ChildData[It->second] = SatAdd(ChildData[It->second], Files[K].DataSize);
  }
  Order = {};

  if (Root != kNone) {
    // Depth first with an explicit stack: trees may be thousands of levels deep.
    std::vector<uint32_t> Next;  // the next child to write of each open directory
    auto Enter = [&](uint32_t D) {
      const TAllfilesRec& R = Files[D];
      Buf += ",\n[";
      const auto Error = Failed.find(R.Path);
      // A scan's directories have no data of their own; another program's may.
      AppendInfo(Buf, NameOf(R.Path, D == Root), R.DataSize - ChildData[D], R.Size - ChildSizes[D],
                 Error != Failed.end() ? &Error->second : nullptr,
                 HasLinks && D == Root ? ",\"dev\":" + std::to_string(RootDevice) : std::string());
      Next.push_back(FirstChild[D]);
    };
    Enter(Root);
    while (!Next.empty()) {
      const uint32_t C = Next.back();
      if (C == kNone) {
        Buf += ']';
        Next.pop_back();
      } else {
        Next.back() = NextSibling[C];
        const TAllfilesRec& R = Files[C];
        if (IsDir(R.Path)) {
          Enter(C);
        } else {
          Buf += ",\n";
          const TLinkRec* L = HasLinks ? FindLink(Links, ScanPos[C]) : nullptr;
          if (L == nullptr) {
            AppendInfo(Buf, NameOf(R.Path, false), R.DataSize, R.Size, nullptr);
          } else {
            const auto& [ASize, DSize] = LinkSizes[static_cast<size_t>(L - Links.data())];
            AppendInfo(Buf, NameOf(R.Path, false), ASize, DSize, nullptr,
                       LinkFields(*L, RootDevice));
          }
        }
      }
      if (Buf.size() >= 1 << 16) {
        Sink.Write(Buf);
        Buf.clear();
      }
    }
  }
  Buf += "]\n";
  Sink.Write(Buf);
  Sink.Finish();
}

// ---------------------------------------------------------------------------------------------
// Reading

// One directory whose array is open.
struct TOpenDir {
  size_t PathLen = 0;    // the length of the parent's path, to go back to at the end
  size_t NamesFrom = 0;  // where its children begin in the reader's list of names
  uint64_t NameKey = 0;  // its own name's key among its parent's children
  int64_t Size = 0;
  int64_t DataSize = 0;
  int64_t ErrorCode = 0;
  bool Skipped = false;
  uint64_t Device = 0;  // what "dev" says of it, or of the nearest directory above that says it
};

// The names of the children of every open directory, so that a second entry of a name is
// refused as it arrives (a walk never gives one, and every path must name one entry): a list in
// the order added, inner directories' children last, and an open-addressed table of positions
// in it. A directory's children leave when it ends, the last added first, which linear probing
// allows by emptying their slots. Both are reused: nothing is allocated per entry.
class TChildNames {
 public:
  // A name's key among the children of the open directory at Depth (open directories have
  // different depths, so equal names of different directories seldom meet in the table).
  static uint64_t KeyOf(std::string_view Name, size_t Depth) {
    uint64_t H = std::hash<std::string_view>()(Name) + Depth * 0x9E3779B97F4A7C15u;
    H = (H ^ (H >> 30)) * 0xBF58476D1CE4E5B9u;
    H = (H ^ (H >> 27)) * 0x94D049BB133111EBu;
    return H ^ (H >> 31);
  }

  size_t Size() const { return Names_.size(); }

  // Whether a child added since From (the directory's first) has the key and the name NameOf
  // gives its entry.
  template <class F>
  bool Has(uint64_t Key, std::string_view Name, size_t From, F&& NameOf) const {
    if (Slots_.empty()) return false;
    for (size_t S = Key & Mask_; Slots_[S] != kNone; S = (S + 1) & Mask_) {
      const TNamed& N = Names_[Slots_[S]];
      if (N.Key == Key && Slots_[S] >= From && NameOf(N.Entry) == Name) return true;
    }
    return false;
  }

  void Add(uint64_t Key, uint32_t Entry) {
    if ((Names_.size() + 1) * 2 > Slots_.size()) Grow();
    Names_.push_back(TNamed{Key, Entry});
    Place(Names_.size() - 1);
  }

  // Drops the children added since From, the last first.
  void DropFrom(size_t From) {
    for (size_t Pos = Names_.size(); Pos-- > From;) {
      size_t S = Names_[Pos].Key & Mask_;
      while (Slots_[S] != Pos) S = (S + 1) & Mask_;
      Slots_[S] = kNone;
    }
    Names_.resize(From);
  }

 private:
  struct TNamed {
    uint64_t Key;
    uint32_t Entry;
  };

  void Place(size_t Pos) {
    size_t S = Names_[Pos].Key & Mask_;
    while (Slots_[S] != kNone) S = (S + 1) & Mask_;
    Slots_[S] = static_cast<uint32_t>(Pos);
  }

  // Twice the slots, filled again in the order added so that dropping the last first still
  // leaves every probe sequence whole.
  void Grow() {
    const size_t Count = std::max<size_t>(1024, Slots_.size() * 2);
    Slots_.assign(Count, kNone);
    Mask_ = Count - 1;
    for (size_t Pos = 0; Pos < Names_.size(); ++Pos) Place(Pos);
  }

  std::vector<TNamed> Names_;
  std::vector<uint32_t> Slots_;
  size_t Mask_ = 0;
};

// What one info object says.
struct TInfo {
  std::string Name;
  bool HasName = false;
  int64_t ASize = -1;  // -1: not given
  int64_t DSize = -1;
  bool ReadError = false;
  bool Excluded = false;
  bool HasCode = false;
  int64_t Code = 0;
  // A file's hard links, as ncdu writes them (inode, link count, "hlnkc") and as gdu does (only
  // on the links after the first it met, with the inode and "hlnkc" but no count).
  bool HasDev = false;
  bool HasIno = false;
  bool HasNlink = false;
  bool Hlnkc = false;
  uint64_t Dev = 0;
  uint64_t Ino = 0;
  int64_t Nlink = 0;
};

// A streaming reader of the export's JSON: the bytes go by once, and nothing but the result is
// kept. Containers are followed with explicit stacks, never by recursion.
class TReader {
 public:
  // ExpectedEntries, when known, is room for the entries made at once: growing the array moves
  // (and first touches) every entry again.
  // AfterChunk, when given, runs after each chunk of bytes has come; it may throw to stop.
  TReader(TByteSource& Source, const std::string& Name, size_t ExpectedEntries,
          const std::function<void()>& AfterChunk)
      : Source_(Source), Name_(Name), ExpectedEntries_(ExpectedEntries), AfterChunk_(AfterChunk) {}

  TSavedScan Read() {
    TSavedScan Saved;
    Expect('[', "not a saved scan: it does not begin with '[' (ncdu's JSON export format)");
    int64_t Major = 0;
    if (!ReadInteger(Major)) Fail("not a saved scan: the major version number is missing");
    if (Major != 1)
      Fail("major version " + std::to_string(Major) + " is not supported (only version 1 is)");
    Expect(',', "',' expected after the major version");
    int64_t Minor = 0;
    if (!ReadInteger(Minor) || Minor < 0) Fail("the minor version number is missing");
    Expect(',', "',' expected after the minor version");
    ReadHeader(Saved);
    Expect(',', "the scanned directory expected after the header");
    Expect('[', "the scanned directory expected after the header (an array)");
    ReadTree(Saved);
    Expect(']', "']' expected after the scanned directory");
    SkipSpace();
    if (Peek() != kEnd) Fail("text after the end of the saved scan");
    return Saved;
  }

 private:
  static constexpr int kEnd = -1;

  // --- Bytes and positions

  bool Refill() {
    Consumed_ += static_cast<uint64_t>(End_ - Begin_);
    std::string_view Chunk;
    try {
      Chunk = Source_.Next();
    } catch (const EScanFileError&) {
      throw;
    } catch (const EQmError& E) {
      Fail(E.what());
    }
    if (AfterChunk_) AfterChunk_();
    Begin_ = P_ = Chunk.data();
    End_ = Chunk.data() + Chunk.size();
    Ended_ = Chunk.empty();
    return !Ended_;
  }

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

  [[noreturn]] void FailAt(uint64_t Line, uint64_t Column, const std::string& Reason) const {
    throw EScanFileError(Name_ + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " +
                         Reason);
  }

  [[noreturn]] void Fail(const std::string& Reason) {
    FailAt(Line_, Offset() - LineStart_ + 1,
           Ended_ && P_ == End_ ? Reason + " (the file ends here: it is cut short)" : Reason);
  }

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
        if (Out.size() > kMaxPathBytes)
          FailAt(Line_, QuoteColumn,
                 "a string longer than " + std::to_string(kMaxPathBytes) + " bytes");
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

  void ReadEscape(std::string& Out) {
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
    if (Code >= 0xDC00 && Code <= 0xDFFF) Fail("a \\u escape with half a UTF-16 pair");
    if (Code >= 0xD800 && Code <= 0xDBFF) {
      if (Get() != '\\' || Get() != 'u') Fail("a \\u escape with half a UTF-16 pair");
      const uint32_t Low = ReadHex4();
      if (Low < 0xDC00 || Low > 0xDFFF) Fail("a \\u escape with half a UTF-16 pair");
      Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
    }
    AppendUtf8(Out, Code);
  }

  uint32_t ReadHex4() {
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
        Fail("a \\u escape needs four hexadecimal digits");
      }
      V = V * 16 + static_cast<uint32_t>(D);
    }
    return V;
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

  bool ReadBool(const char* Field) {
    SkipSpace();
    if (Peek() == 't' && ReadWord("true")) return true;
    if (Peek() == 'f' && ReadWord("false")) return false;
    Fail(std::string("\"") + Field + "\" must be true or false");
  }

  bool ReadWord(std::string_view Word) {
    for (const char C : Word)
      if (Get() != static_cast<unsigned char>(C)) Fail("an unknown word (true, false or null?)");
    return true;
  }

  // Any JSON value, skipped; nesting is followed on a stack of its own, however deep.
  void SkipValue() {
    std::vector<char>& Open = SkipStack_;
    Open.clear();
    while (true) {
      SkipSpace();
      const int C = Peek();
      bool Done = true;
      if (C == '{' || C == '[') {
        // As deep as directories may be: a skipped value costs its depth on the stack.
        if (Open.size() >= kMaxDepth)
          Fail("a value nested deeper than " + std::to_string(kMaxDepth) + " levels");
        ++P_;
        SkipSpace();
        if (Peek() == (C == '{' ? '}' : ']')) {
          ++P_;
        } else {
          Open.push_back(static_cast<char>(C));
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
          break;
        }
        if (D == (Open.back() == '{' ? '}' : ']')) {
          Open.pop_back();
          continue;
        }
        if (D != kEnd) --P_;
        Fail(Open.back() == '{' ? "',' or '}' expected" : "',' or ']' expected");
      }
      if (Open.empty()) return;
    }
  }

  void SkipNumber() {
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

  // --- The header

  void ReadHeader(TSavedScan& Saved) {
    Expect('{', "the header object expected after the version numbers");
    ReadObject([&](const std::string& Key) {
      if (Key == "progname") {
        ReadString(Saved.ProgName, "\"progname\"");
      } else if (Key == "progver") {
        ReadString(Saved.ProgVer, "\"progver\"");
      } else if (Key == "timestamp") {
        if (!ReadInteger(Saved.Timestamp)) Fail("\"timestamp\" must be a whole number");
      } else if (Key == kOwnField) {
        Saved.HasVolumeFacts = true;
        ReadVolume(Saved.Result.FsInfo, Saved.Host, Saved.Result.RootId);
      } else {
        SkipValue();
      }
    });
  }

  void ReadVolume(TFsInfoRec& Info, std::string& Host, TFileIdentity& RootId) {
    Expect('{', "the volume facts expected (an object)");
    ReadObject([&](const std::string& Key) {
      if (Key == "filesystem") {
        ReadString(Info.FileSystem, "\"filesystem\"");
      } else if (Key == "cluster_size") {
        Info.ClusterSize = ReadInt32("cluster_size");
      } else if (Key == "entry_overhead") {
        Info.EntryOverhead = ReadInt32("entry_overhead");
      } else if (Key == "disk_size") {
        Info.TotalBytes = ReadSize("disk_size");
      } else if (Key == "free_space") {
        Info.FreeBytes = ReadSize("free_space");
      } else if (Key == "host") {
        ReadString(Host, "\"host\"");
      } else if (Key == "root_id") {
        std::string Text;
        ReadString(Text, "\"root_id\"");
        RootId = ParseIdentity(Text);
      } else {
        SkipValue();
      }
    });
  }

  // "VOLUME:FILE" in decimal, as the writer puts it; not Known for anything else.
  static TFileIdentity ParseIdentity(std::string_view Text) {
    TFileIdentity Id;
    const size_t Colon = Text.find(':');
    if (Colon == std::string_view::npos) return {};
    const char* End = Text.data() + Text.size();
    const auto V = std::from_chars(Text.data(), Text.data() + Colon, Id.Volume);
    const auto F = std::from_chars(Text.data() + Colon + 1, End, Id.File);
    if (V.ec != std::errc() || V.ptr != Text.data() + Colon || F.ec != std::errc() || F.ptr != End)
      return {};
    Id.Known = true;
    return Id;
  }

  int32_t ReadInt32(const char* Field) {
    const int64_t V = ReadSize(Field);
    if (V > std::numeric_limits<int32_t>::max())
      FailAt(NumberLine_, NumberColumn_, std::string("\"") + Field + "\" is out of range");
    return static_cast<int32_t>(V);
  }

  // --- The tree

  // One info object, its '{' already read.
  void ReadInfo(TInfo& Info) {
    Info.HasName = Info.ReadError = Info.Excluded = Info.HasCode = false;
    Info.HasDev = Info.HasIno = Info.HasNlink = Info.Hlnkc = false;
    Info.ASize = Info.DSize = -1;
    ReadObject([&](const std::string& Key) {
      // Most keys are one of the first three, and many others are as short: the length first.
      if (Key.size() < 3 || Key.size() > 10) {
        SkipValue();
      } else if (Key == "ino") {
        Info.Ino = ReadId("ino");
        Info.HasIno = true;
      } else if (Key == "dev") {
        Info.Dev = ReadId("dev");
        Info.HasDev = true;
      } else if (Key == "nlink") {
        Info.Nlink = ReadSize("nlink");
        Info.HasNlink = true;
      } else if (Key == "hlnkc") {
        Info.Hlnkc = ReadBool("hlnkc");
      } else if (Key == "name") {
        ReadString(Info.Name, "\"name\"");
        Info.HasName = true;
      } else if (Key == "asize") {
        Info.ASize = ReadSize("asize");
      } else if (Key == "dsize") {
        Info.DSize = ReadSize("dsize");
      } else if (Key == "read_error") {
        Info.ReadError = ReadBool("read_error");
      } else if (Key == "excluded") {
        // Why the entry was left out ("pattern", "otherfs", ...): only that it was matters.
        ReadString(Scratch_, "\"excluded\"");
        Info.Excluded = true;
      } else if (Key == kErrorField) {
        if (!ReadInteger(Info.Code)) Fail("\"qm_error\" must be a whole number");
        Info.HasCode = true;
      } else {
        SkipValue();  // notreg, mtime, uid, ... and fields unknown here
      }
    });
    if (!Info.HasName) Fail("an entry without a \"name\"");
  }

  // A name below the scanned directory: one part of a path.
  void CheckName(const std::string& Name, uint64_t Line, uint64_t Column) const {
    bool Bad = Name.empty() || Name == "." || Name == "..";
    for (const char C : Name) Bad |= C == '/' || C == '\0' || C == kPathDelim;
    if (Bad) {
      std::string Shown;
      AppendJsonString(Shown, Name);
      FailAt(Line, Column, "the entry name " + Shown + " is not a valid file name");
    }
  }

  static int64_t OwnSize(const TInfo& Info) {
    return Info.DSize >= 0 ? Info.DSize : (Info.ASize >= 0 ? Info.ASize : 0);
  }
  static int64_t OwnData(const TInfo& Info) { return Info.ASize >= 0 ? Info.ASize : 0; }

  void AddEntry(TScanResult& Result, std::string_view Path, int64_t Size, int64_t Data) {
    TAllfilesArr& Entries = Result.Entries;
    if (Ahead_ != nullptr && Ahead_->has_value()) {
      if (Entries.size() == Entries.capacity())
        Ahead_->reset();  // the array moves: its pages are then made on first write
      else if (Entries.size() % 16384 == 0)
        (*Ahead_)->Reached(Entries.size() * sizeof(TAllfilesRec));
    }
    TAllfilesRec& Rec = Entries.emplace_back();
    Rec.Path.reserve(Path.size());
    Rec.Path.assign(Path);
    Rec.Size = Size;
    Rec.DataSize = Data;
  }

  // Refuses Name, about to be a child of the innermost open directory, when one of its
  // children already has it. Returns the name's key there.
  uint64_t CheckNameIsNew(const TScanResult& Result, const std::vector<TOpenDir>& Open,
                          const std::string& Name, uint64_t Line, uint64_t Column) const {
    const uint64_t Key = TChildNames::KeyOf(Name, Open.size());
    const auto NameAt = [&Result](uint32_t Index) {
      std::string_view P = Result.Entries[Index].Path;
      if (EndsWithPathDelim(P)) P.remove_suffix(1);
      return EntryName(P);
    };
    if (Names_.Has(Key, Name, Open.back().NamesFrom, NameAt)) {
      std::string Shown;
      AppendJsonString(Shown, Name);
      FailAt(Line, Column, "a second entry named " + Shown + " in the same directory");
    }
    return Key;
  }

  static uint32_t LastEntry(const TScanResult& Result) {
    return static_cast<uint32_t>(Result.Entries.size() - 1);
  }

  void AddToParent(std::vector<TOpenDir>& Open, int64_t Size, int64_t Data) {
    if (Open.empty()) return;
    Open.back().Size = SatAdd(Open.back().Size, Size);
    Open.back().DataSize = SatAdd(Open.back().DataSize, Data);
  }

  // The scanned directory's array after its '[', to its ']'. Entries are added in the order a
  // walk completes them: a file when it is read, a directory at the end of its array.
  void ReadTree(TSavedScan& Saved) {
    TScanResult& Result = Saved.Result;
    // The array fills at the speed of the parse; another core makes its pages meanwhile. Ahead
    // stops before the array moves or is freed, on every way out of here.
    std::optional<TPagesAhead> Ahead;
    Ahead_ = &Ahead;
    // So is the heap that takes a path per entry.
    const qm::HeapAhead Heap;
    try {
      Result.Entries.reserve(ExpectedEntries_);
      if (Result.Entries.capacity() > 0)
        Ahead.emplace(Result.Entries.data(), Result.Entries.capacity() * sizeof(TAllfilesRec));
    } catch (const std::bad_alloc&) {  // only a guess: growing as needed does as well
    }
    std::vector<TOpenDir> Open;
    std::string Path;
    TInfo Info;
    bool AtStart = true;  // a directory's info object comes next
    while (true) {
      SkipSpace();
      const uint64_t Line = Line_;
      const uint64_t Column = Offset() - LineStart_ + 1;
      if (AtStart) {
        Expect('{', "a directory's info object expected");
        ReadInfo(Info);
        TOpenDir Dir;
        Dir.PathLen = Path.size();
        Dir.NamesFrom = Names_.Size();
        if (Open.empty()) {
          if (Info.Name.empty() || Info.Name.find('\0') != std::string::npos)
            FailAt(Line, Column, "the scanned directory's name is not a valid path");
          Path = Info.Name;
          if (!EndsWithPathDelim(Path)) Path += kPathDelim;
        } else {
          CheckName(Info.Name, Line, Column);
          Dir.NameKey = CheckNameIsNew(Result, Open, Info.Name, Line, Column);
          if (Open.size() >= kMaxDepth)
            FailAt(Line, Column,
                   "directories nested deeper than " + std::to_string(kMaxDepth) + " levels");
          Path.append(Info.Name).push_back(kPathDelim);
        }
        if (Path.size() > kMaxPathBytes)
          FailAt(Line, Column, "a path longer than " + std::to_string(kMaxPathBytes) + " bytes");
        Dir.Size = OwnSize(Info);
        Dir.DataSize = OwnData(Info);
        Dir.Device = Info.HasDev ? Info.Dev : (Open.empty() ? 0 : Open.back().Device);
        Dir.Skipped = Info.ReadError || Info.Excluded;
        Dir.ErrorCode = Info.HasCode
                            ? Info.Code
                            : (Info.ReadError ? kUnreadWhenSavedCode : kNotEnteredWhenSavedCode);
        Open.push_back(Dir);
        AtStart = false;
        continue;
      }
      const int C = Get();
      if (C == ']') {
        const TOpenDir Dir = Open.back();
        Open.pop_back();
        Names_.DropFrom(Dir.NamesFrom);
        AddEntry(Result, Path, Dir.Size, Dir.DataSize);
        // Its name was checked when it began; its parent has had no child added since.
        if (!Open.empty()) Names_.Add(Dir.NameKey, LastEntry(Result));
        if (Dir.Skipped) Result.Errors.push_back(TAllfilesRec{Path, Dir.ErrorCode, 0});
        ++Result.DirCount;
        AddToParent(Open, Dir.Size, Dir.DataSize);
        Path.resize(Dir.PathLen);
        if (Open.empty()) break;
        continue;
      }
      if (C != ',') {
        if (C != kEnd) --P_;
        Fail("',' or ']' expected in a directory");
      }
      SkipSpace();
      const uint64_t ItemLine = Line_;
      const uint64_t ItemColumn = Offset() - LineStart_ + 1;
      const int D = Get();
      if (D == '[') {
        AtStart = true;
      } else if (D == '{') {
        ReadInfo(Info);
        CheckName(Info.Name, ItemLine, ItemColumn);
        const uint64_t Key = CheckNameIsNew(Result, Open, Info.Name, ItemLine, ItemColumn);
        const size_t Before = Path.size();
        Path += Info.Name;
        if (Info.Excluded) {
          // Never entered: a skipped directory, as a scan records one on another volume.
          Path += kPathDelim;
          AddEntry(Result, Path, OwnSize(Info), OwnData(Info));
          Result.Errors.push_back(TAllfilesRec{Path, kNotEnteredWhenSavedCode, 0});
          ++Result.DirCount;
        } else {
          int64_t Size = OwnSize(Info);
          int64_t Data = OwnData(Info);
          if (Info.HasIno && (Info.Hlnkc || Info.Nlink > 1) && !Open.empty()) {
            // Counted once, by the first link in the file, as a walk counts: ncdu writes the
            // same sizes for every link, gdu marks only the links after the first it met.
            Result.Links.push_back(
                TLinkRec{static_cast<uint32_t>(Result.Entries.size()),
                         static_cast<uint32_t>(std::min<int64_t>(Info.Nlink, 0xFFFFFFFF)),
                         Info.HasDev ? Info.Dev : Open.back().Device, Info.Ino, false});
            if (!Info.HasNlink || LinkSeen_.Add(Result.Links, Result.Links.size() - 1) >= 0) {
              Result.Links.back().Extra = true;
              Size = Data = 0;
            }
          }
          AddEntry(Result, Path, Size, Data);
        }
        if (Path.size() > kMaxPathBytes)
          FailAt(ItemLine, ItemColumn,
                 "a path longer than " + std::to_string(kMaxPathBytes) + " bytes");
        Path.resize(Before);
        Names_.Add(Key, LastEntry(Result));
        AddToParent(Open, Result.Entries.back().Size, Result.Entries.back().DataSize);
      } else {
        if (D != kEnd) --P_;
        Fail("an entry expected: '{' for a file or '[' for a directory");
      }
    }
    Ahead.reset();
    Result.FileCount = static_cast<int64_t>(Result.Entries.size()) - 1;
    Result.TotalSize = Result.Entries.back().Size;
    OrderAsWalked(Result);
  }

  TByteSource& Source_;
  const std::string& Name_;
  size_t ExpectedEntries_;
  const std::function<void()>& AfterChunk_;
  std::optional<TPagesAhead>* Ahead_ = nullptr;  // ReadTree's, while it runs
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
  TChildNames Names_;
  TLinkIndex LinkSeen_;  // the files with several links read so far
};

TSavedScan ReadFrom(TByteSource& Source, const std::string& Name, size_t ExpectedEntries = 0,
                    const std::function<void()>& AfterChunk = {}) {
  return TReader(Source, Name, ExpectedEntries, AfterChunk).Read();
}

// Thrown through the reader when its progress call asks it to stop.
struct TReadStopped {};

// A guess at the entries of an uncompressed file of Bytes: a line of our own files is about
// 50 bytes, ncdu's are longer; a guess too large costs address space, not memory.
size_t EntriesGuess(uint64_t Bytes) {
  constexpr uint64_t kMaxGuess = uint64_t{1} << 26;
  return static_cast<size_t>(std::min(Bytes / 40, kMaxGuess));
}

}  // namespace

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

TScanFileCompression CompressionForName(std::string_view FileName) {
  if (FileName.ends_with(".gz")) return TScanFileCompression::Gzip;
  if (FileName.ends_with(".zst")) return TScanFileCompression::Zstd;
  return TScanFileCompression::None;
}

void WriteNcduExport(std::ostream& Out, const TAllfilesArr& Files, const TAllfilesArr& Errors,
                     std::string_view ProgVer, int64_t Timestamp) {
  std::string Buf;
  AppendHeader(Buf, "quarrymap2-scan", ProgVer, Timestamp, nullptr);
  const auto Sink = OpenEncoded(Out, TScanFileCompression::None);
  // Files' own order, the last of several children first, as the links are made from the end.
  WriteTree(*Sink, Files, Errors, {}, {}, std::move(Buf));
}

void WriteScanFile(std::ostream& Out, const TScanResult& Result, std::string_view ProgName,
                   std::string_view ProgVer, int64_t Timestamp, TScanFileCompression Compression) {
  const auto Sink = OpenEncoded(Out, Compression);
  std::string Buf;
  AppendHeader(Buf, ProgName, ProgVer, Timestamp, &Result.FsInfo, &Result.RootId);
  WriteTree(*Sink, Result.Entries, Result.Errors, Result.ScanPos, Result.Links, std::move(Buf));
}

void WriteScanFile(const std::string& FileName, const TScanResult& Result,
                   std::string_view ProgName, std::string_view ProgVer, int64_t Timestamp) {
  try {
    ReplaceFileWith(FileName, [&](std::ostream& Out) {
      WriteScanFile(Out, Result, ProgName, ProgVer, Timestamp, CompressionForName(FileName));
    });
  } catch (const FileReplaceError& E) {
    throw EScanFileError(FileName + ": cannot be written: " + E.what());
  }
}

void CheckScanFileWritable(const std::string& FileName) {
  if (const std::string Problem = ReplaceFileProblem(FileName); !Problem.empty())
    throw EScanFileError(FileName + ": cannot be written: " + Problem);
}

TSavedScan ReadScanFile(const std::string& FileName) {
  return *ReadScanFile(FileName, TScanFileProgress{});
}

std::optional<TSavedScan> ReadScanFile(const std::string& FileName,
                                       const TScanFileProgress& Progress) {
  // Only a regular file: a FIFO or a device could keep the reader waiting, or reading, forever.
  ReadOnlyFile File;
  if (const int32_t Err = File.Open(FileName); Err != 0) {
    throw EScanFileError(FileName + ": cannot be opened: " +
                         (Err == kNotRegularFileCode ? std::string("it is not a regular file")
                                                     : SysErrorMessage(Err)));
  }
  // The share is of the file's own bytes, compressed or not: those are what its size counts.
  uint64_t BytesRead = 0;
  const auto Share = [&] {
    return File.Size() > 0
               ? std::min(1.0, static_cast<double>(BytesRead) / static_cast<double>(File.Size()))
               : 0.0;
  };
  const std::function<uint32_t()> Tick =
      Progress.TickCount ? Progress.TickCount : std::function<uint32_t()>(&qm::TickCount);
  // Once before a byte is read, so that the progress shows at once, then after the chunks.
  if (Progress.OnProgress && !Progress.OnProgress(0.0)) return std::nullopt;
  uint32_t LastTick = Progress.OnProgress ? Tick() : 0;
  std::function<void()> AfterChunk;
  if (Progress.OnProgress) {
    AfterChunk = [&] {
      if (static_cast<uint32_t>(Tick() - LastTick) <= Progress.Interval) return;
      if (!Progress.OnProgress(Share())) throw TReadStopped{};
      LastTick = Tick();
    };
  }
  std::unique_ptr<TByteSource> Source;
  try {
    Source = OpenDecoded([&File, &BytesRead](char* Data, size_t Size) {
      const long long Got = File.Read(Data, Size);
      if (Got < 0) throw EQmError("the file cannot be read: " + SysErrorMessage(File.LastError()));
      BytesRead += static_cast<uint64_t>(Got);
      return static_cast<size_t>(Got);
    });
  } catch (const EQmError& E) {
    throw EScanFileError(FileName + ":1:1: " + E.what());
  }
  try {
    return ReadFrom(*Source, FileName,
                    Source->IsPlain() ? EntriesGuess(static_cast<uint64_t>(File.Size())) : 0,
                    AfterChunk);
  } catch (const TReadStopped&) {
    return std::nullopt;
  }
}

TSavedScan ReadScanBytes(std::string_view Data, const std::string& Name) {
  std::unique_ptr<TByteSource> Source;
  try {
    Source = OpenDecoded(Data);
  } catch (const EQmError& E) {
    throw EScanFileError(Name + ":1:1: " + E.what());
  }
  return ReadFrom(*Source, Name, Source->IsPlain() ? EntriesGuess(Data.size()) : 0);
}

}  // namespace qm
