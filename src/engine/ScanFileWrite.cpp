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

}  // namespace qm
