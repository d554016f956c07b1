#include "NcduExport.h"

#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform.h"
#include "WrapMath.h"

namespace qm {

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

bool IsDir(std::string_view Path) {
  return EndsWithPathDelim(Path);
}

// The directory that holds Path, with its separator ("" for the scanned directory).
std::string_view ParentOf(std::string_view Path) {
  std::string_view P = Path;
  if (IsDir(P)) P.remove_suffix(1);
  const size_t Cut = LastDelimiterPos(P);
  return Cut == std::string_view::npos ? std::string_view() : P.substr(0, Cut + 1);
}

// The entry's own name: the last part of the path without the separator; the scanned
// directory is named by its full path.
std::string_view NameOf(std::string_view Path, bool IsRoot) {
  std::string_view P = Path;
  if (IsDir(P) && P.size() > 1) P.remove_suffix(1);
  if (IsRoot) return P;
  return P.substr(LastDelimiterPos(P) + 1);
}

void AppendInfo(std::string& Out, std::string_view Name, int64_t ASize, int64_t DSize,
                bool ReadError) {
  Out += "{\"name\":";
  AppendJsonString(Out, Name);
  Out += ",\"asize\":";
  Out += std::to_string(ASize);
  Out += ",\"dsize\":";
  Out += std::to_string(DSize);
  if (ReadError) Out += ",\"read_error\":true";
  Out += '}';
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

void WriteNcduExport(std::ostream& Out, const TAllfilesArr& Files, const TAllfilesArr& Errors,
                     std::string_view ProgVer, int64_t Timestamp) {
  std::string Buf = "[1,2,{\"progname\":\"quarrymap2-scan\",\"progver\":";
  AppendJsonString(Buf, ProgVer);
  Buf += ",\"timestamp\":" + std::to_string(Timestamp) + "}";

  // The tree comes back from the paths: every directory by path, then each entry linked into
  // its parent's list of children.
  const uint32_t Count = static_cast<uint32_t>(Files.size());
  std::unordered_map<std::string_view, uint32_t> DirIndex;
  for (uint32_t K = 0; K < Count; ++K) {
    if (IsDir(Files[K].Path)) DirIndex.emplace(Files[K].Path, K);
  }
  std::unordered_set<std::string_view> Failed;
  for (const TAllfilesRec& E : Errors) Failed.insert(E.Path);
  std::vector<uint32_t> FirstChild(Count, kNone), NextSibling(Count, kNone);
  std::vector<int64_t> ChildSizes(Count, 0);
  uint32_t Root = kNone;
  for (uint32_t K = Count; K-- > 0;) {
    const auto It = DirIndex.find(ParentOf(Files[K].Path));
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
  }

  if (Root != kNone) {
    // Depth first with an explicit stack: trees may be thousands of levels deep.
    std::vector<uint32_t> Open;  // directories whose array is still open, innermost last
    std::vector<uint32_t> Next;  // the next child to write of each open directory
    auto Enter = [&](uint32_t D) {
      const TAllfilesRec& R = Files[D];
      Buf += ",\n[";
      AppendInfo(Buf, NameOf(R.Path, D == Root), 0, R.Size - ChildSizes[D],
                 Failed.count(R.Path) != 0);
      Open.push_back(D);
      Next.push_back(FirstChild[D]);
    };
    Enter(Root);
    while (!Open.empty()) {
      const uint32_t C = Next.back();
      if (C == kNone) {
        Buf += ']';
        Open.pop_back();
        Next.pop_back();
      } else {
        Next.back() = NextSibling[C];
        const TAllfilesRec& R = Files[C];
        if (IsDir(R.Path)) {
          Enter(C);
        } else {
          Buf += ",\n";
          AppendInfo(Buf, NameOf(R.Path, false), R.DataSize, R.Size, false);
        }
      }
      if (Buf.size() >= 1 << 16) {
        Out.write(Buf.data(), static_cast<std::streamsize>(Buf.size()));
        Buf.clear();
      }
    }
  }
  Buf += "]\n";
  Out.write(Buf.data(), static_cast<std::streamsize>(Buf.size()));
}

}  // namespace qm
