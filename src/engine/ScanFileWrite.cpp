// Writing saved scans: a result as ncdu's JSON export, compressed as asked.
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "HardLinks.h"
#include "Platform.h"
#include "ScanFile.h"
#include "ScanFileCodec.h"
#include "ScanPath.h"
#include "WrapMath.h"

namespace qm {

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// The name an entry is written with: its own name without the separator; the scanned directory
// is named by its full path, without its last separator where the reader adds it back (not for
// "/").
std::string_view WrittenName(const TCompactResult& Files, size_t K) {
  const std::string_view Name = Files.Name(K);
  const std::string_view Trimmed = Name.size() > 1 ? DropTrailingDelim(Name) : Name;
  if (Files[K].Parent == TCompactResult::kNoParent)
    return EndsWithPathDelim(Trimmed) ? Name : Trimmed;
  return EntryName(Trimmed);
}

// More is further fields, each with its leading comma. The owner and the time are written where
// known, in the same object as ncdu's extended fields (-e).
void AppendInfo(std::string& Out, std::string_view Name, const TCompactRec& Rec, int64_t ASize,
                int64_t DSize, const int64_t* ErrorCode, std::string_view More = {}) {
  Out += "{\"name\":";
  AppendJsonString(Out, Name);
  Out += ",\"asize\":";
  Out += std::to_string(ASize);
  Out += ",\"dsize\":";
  Out += std::to_string(DSize);
  if (Rec.Owner != TCompactResult::kNoOwner) {
    Out += ",\"uid\":";
    Out += std::to_string(Rec.Owner);
  }
  if (Rec.MTime != TCompactResult::kNoMTime) {
    Out += ",\"mtime\":";
    Out += std::to_string(Rec.MTime);
  }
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
// candidate, its link count, and its device where it differs from the one the scanned
// directory states. A count is left out only where none was known and another link carries
// the size, as gdu writes its later links: read back, a link without a count is taken as one
// counted elsewhere, so a link that counts keeps its count, 0 included.
std::string LinkFields(const TLinkRec& L, uint64_t RootDevice) {
  std::string More;
  if (L.Device != RootDevice) More += ",\"dev\":" + std::to_string(L.Device);
  More += ",\"ino\":" + std::to_string(L.Inode) + ",\"hlnkc\":true";
  if (L.LinkCount != 0 || !L.Extra) More += ",\"nlink\":" + std::to_string(L.LinkCount);
  return More;
}

// Writes Files as nested directory arrays. The children of each directory follow the walk's
// completion order when the entries know it (the order the walk listed them), else Files' order.
// Links (by walk position) adds the facts of files with several links; a link counted elsewhere
// is written with its file's sizes, as ncdu and gdu write every link, and read back as 0.
void WriteTree(TByteSink& Sink, const TCompactResult& Files, const TAllfilesArr& Errors,
               const TLinkArr& Links, std::string&& Buf) {
  const auto Count = static_cast<uint32_t>(Files.size());
  const bool Walked = Files.HasScanPos();
  std::vector<uint32_t> Order(Count);
  for (uint32_t K = 0; K < Count; ++K) Order[Walked ? Files[K].ScanPos : K] = K;
  // Each link's sizes to write: its own, or for a link counted elsewhere those of the link that
  // carries its file (0 where that one is not known, as in gdu's exports).
  const bool HasLinks = !Links.empty() && Walked;
  std::vector<std::pair<int64_t, int64_t>> LinkSizes(HasLinks ? Links.size() : 0);
  if (HasLinks) {
    TLinkIndex Index;
    for (size_t J = 0; J < Links.size(); ++J) {
      const int64_t First = Index.Add(Links, J);
      if (!Links[J].Extra && Links[J].Pos < Count) {
        const TCompactRec& R = Files[Order[Links[J].Pos]];
        LinkSizes[J] = {R.DataSize, R.Size};
      } else if (First >= 0) {
        LinkSizes[J] = LinkSizes[static_cast<size_t>(First)];
      }
    }
  }
  const uint64_t RootDevice = HasLinks ? Links.front().Device : 0;
  std::unordered_map<std::string_view, int64_t> Failed;
  for (const TAllfilesRec& E : Errors) Failed.emplace(E.Path, E.Size);
  // Each directory's list of children, linked from the end so that each list is in order.
  std::vector<uint32_t> FirstChild(Count, kNone), NextSibling(Count, kNone);
  std::vector<int64_t> ChildSizes(Count, 0), ChildData(Count, 0);
  uint32_t Root = kNone;
  for (uint32_t J = Count; J-- > 0;) {
    const uint32_t K = Order[J];
    const uint32_t P = Files[K].Parent;
    if (P == TCompactResult::kNoParent) {
      Root = K;
      continue;
    }
    NextSibling[K] = FirstChild[P];
    FirstChild[P] = K;
    // Saturating like the scan's own sums: a directory at the largest value then keeps what is
    // left of it after its entries, never a negative size of its own.
    ChildSizes[P] = SatAdd(ChildSizes[P], Files[K].Size);
    ChildData[P] = SatAdd(ChildData[P], Files[K].DataSize);
  }
  Order = {};

  if (Root != kNone) {
    // Depth first with an explicit stack: trees may be thousands of levels deep.
    std::vector<uint32_t> Next;  // the next child to write of each open directory
    std::string DirPath;
    auto Enter = [&](uint32_t D) {
      const TCompactRec& R = Files[D];
      Buf += ",\n[";
      const int64_t* Error = nullptr;
      if (!Failed.empty()) {
        DirPath.clear();
        Files.Path(D, DirPath);
        if (const auto It = Failed.find(DirPath); It != Failed.end()) Error = &It->second;
      }
      // A scan's directories have no data of their own; another program's may.
      AppendInfo(Buf, WrittenName(Files, D), R, R.DataSize - ChildData[D], R.Size - ChildSizes[D],
                 Error,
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
        const TCompactRec& R = Files[C];
        if (Files.IsDir(C)) {
          Enter(C);
        } else {
          Buf += ",\n";
          const TLinkRec* L = HasLinks ? FindLink(Links, R.ScanPos) : nullptr;
          if (L == nullptr) {
            AppendInfo(Buf, WrittenName(Files, C), R, R.DataSize, R.Size, nullptr);
          } else {
            const auto& [ASize, DSize] = LinkSizes[static_cast<size_t>(L - Links.data())];
            AppendInfo(Buf, WrittenName(Files, C), R, ASize, DSize, nullptr,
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

}  // namespace

TScanFileCompression CompressionForName(std::string_view FileName) {
  if (FileName.ends_with(".gz")) return TScanFileCompression::Gzip;
  if (FileName.ends_with(".zst")) return TScanFileCompression::Zstd;
  return TScanFileCompression::None;
}

void WriteNcduExport(std::ostream& Out, const TAllfilesArr& Files, const TAllfilesArr& Errors,
                     std::string_view ProgName, std::string_view ProgVer, int64_t Timestamp) {
  std::string Buf;
  AppendHeader(Buf, ProgName, ProgVer, Timestamp, nullptr);
  const auto Sink = OpenEncoded(Out, TScanFileCompression::None);
  // Files' own order, the scanned directory (the shortest path) moved to the end, where the
  // compact form has it.
  TAllfilesArr Ordered;
  size_t Root = 0;
  for (size_t K = 1; K < Files.size(); ++K)
    if (Files[K].Path.size() < Files[Root].Path.size()) Root = K;
  for (size_t K = 0; K < Files.size(); ++K)
    if (K != Root) Ordered.push_back(Files[K]);
  if (!Files.empty()) Ordered.push_back(Files[Root]);
  WriteTree(*Sink, TCompactResult::FromArray(Ordered), Errors, {}, std::move(Buf));
}

void WriteScanFile(std::ostream& Out, const TScanResult& Result, std::string_view ProgName,
                   std::string_view ProgVer, int64_t Timestamp, TScanFileCompression Compression) {
  const auto Sink = OpenEncoded(Out, Compression);
  std::string Buf;
  AppendHeader(Buf, ProgName, ProgVer, Timestamp, &Result.FsInfo, &Result.RootId);
  WriteTree(*Sink, Result.Entries, Result.Errors, Result.Links, std::move(Buf));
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

}  // namespace qm
