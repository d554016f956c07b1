// Reading saved scans: ncdu's JSON export (ours, ncdu's and gdu's), plain or compressed.
#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "HardLinks.h"
#include "JsonTokens.h"
#include "LargeBlockAllocator.h"
#include "Platform.h"
#include "ScanFile.h"
#include "ScanFileCodec.h"
#include "ScanPath.h"
#include "ScanReport.h"
#include "WrapMath.h"

namespace qm {

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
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
      : Tok_(Source, Name, AfterChunk), ExpectedEntries_(ExpectedEntries) {}

  TSavedScan Read() {
    TSavedScan Saved;
    Tok_.Expect('[', "not a saved scan: it does not begin with '[' (ncdu's JSON export format)");
    int64_t Major = 0;
    if (!Tok_.ReadInteger(Major))
      Tok_.Fail("not a saved scan: the major version number is missing");
    if (Major != 1)
      Tok_.Fail("major version " + std::to_string(Major) + " is not supported (only version 1 is)");
    Tok_.Expect(',', "',' expected after the major version");
    int64_t Minor = 0;
    if (!Tok_.ReadInteger(Minor) || Minor < 0) Tok_.Fail("the minor version number is missing");
    Tok_.Expect(',', "',' expected after the minor version");
    ReadHeader(Saved);
    Tok_.Expect(',', "the scanned directory expected after the header");
    Tok_.Expect('[', "the scanned directory expected after the header (an array)");
    ReadTree(Saved);
    Tok_.Expect(']', "']' expected after the scanned directory");
    Tok_.SkipSpace();
    if (Tok_.Peek() != TJsonTokens::kEnd) Tok_.Fail("text after the end of the saved scan");
    return Saved;
  }

 private:
  // --- The header

  void ReadHeader(TSavedScan& Saved) {
    Tok_.Expect('{', "the header object expected after the version numbers");
    Tok_.ReadObject([&](const std::string& Key) {
      if (Key == "progname") {
        Tok_.ReadString(Saved.ProgName, "\"progname\"");
      } else if (Key == "progver") {
        Tok_.ReadString(Saved.ProgVer, "\"progver\"");
      } else if (Key == "timestamp") {
        if (!Tok_.ReadInteger(Saved.Timestamp)) Tok_.Fail("\"timestamp\" must be a whole number");
      } else if (Key == kOwnField) {
        Saved.HasVolumeFacts = true;
        ReadVolume(Saved.Result.FsInfo, Saved.Host, Saved.Result.RootId);
      } else {
        Tok_.SkipValue();
      }
    });
  }

  void ReadVolume(TFsInfoRec& Info, std::string& Host, TFileIdentity& RootId) {
    Tok_.Expect('{', "the volume facts expected (an object)");
    Tok_.ReadObject([&](const std::string& Key) {
      if (Key == "filesystem") {
        Tok_.ReadString(Info.FileSystem, "\"filesystem\"");
      } else if (Key == "cluster_size") {
        Info.ClusterSize = Tok_.ReadInt32("cluster_size");
      } else if (Key == "entry_overhead") {
        Info.EntryOverhead = Tok_.ReadInt32("entry_overhead");
      } else if (Key == "disk_size") {
        Info.TotalBytes = Tok_.ReadSize("disk_size");
      } else if (Key == "free_space") {
        Info.FreeBytes = Tok_.ReadSize("free_space");
      } else if (Key == "host") {
        Tok_.ReadString(Host, "\"host\"");
      } else if (Key == "root_id") {
        std::string Text;
        Tok_.ReadString(Text, "\"root_id\"");
        RootId = ParseIdentity(Text);
      } else {
        Tok_.SkipValue();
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

  // --- The tree

  // One info object, its '{' already read.
  void ReadInfo(TInfo& Info) {
    Info.HasName = Info.ReadError = Info.Excluded = Info.HasCode = false;
    Info.HasDev = Info.HasIno = Info.HasNlink = Info.Hlnkc = false;
    Info.ASize = Info.DSize = -1;
    Tok_.ReadObject([&](const std::string& Key) {
      // Most keys are one of the first three, and many others are as short: the length first.
      if (Key.size() < 3 || Key.size() > 10) {
        Tok_.SkipValue();
      } else if (Key == "ino") {
        Info.Ino = Tok_.ReadId("ino");
        Info.HasIno = true;
      } else if (Key == "dev") {
        Info.Dev = Tok_.ReadId("dev");
        Info.HasDev = true;
      } else if (Key == "nlink") {
        Info.Nlink = Tok_.ReadSize("nlink");
        Info.HasNlink = true;
      } else if (Key == "hlnkc") {
        Info.Hlnkc = Tok_.ReadBool("hlnkc");
      } else if (Key == "name") {
        Tok_.ReadString(Info.Name, "\"name\"");
        Info.HasName = true;
      } else if (Key == "asize") {
        Info.ASize = Tok_.ReadSize("asize");
      } else if (Key == "dsize") {
        Info.DSize = Tok_.ReadSize("dsize");
      } else if (Key == "read_error") {
        Info.ReadError = Tok_.ReadBool("read_error");
      } else if (Key == "excluded") {
        // Why the entry was left out ("pattern", "otherfs", ...): only that it was matters.
        Tok_.ReadString(Scratch_, "\"excluded\"");
        Info.Excluded = true;
      } else if (Key == kErrorField) {
        if (!Tok_.ReadInteger(Info.Code)) Tok_.Fail("\"qm_error\" must be a whole number");
        Info.HasCode = true;
      } else {
        Tok_.SkipValue();  // notreg, mtime, uid, ... and fields unknown here
      }
    });
    if (!Info.HasName) Tok_.Fail("an entry without a \"name\"");
  }

  // A name below the scanned directory: one part of a path.
  void CheckName(const std::string& Name, uint64_t Line, uint64_t Column) const {
    bool Bad = Name.empty() || Name == "." || Name == "..";
    for (const char C : Name) Bad |= C == '/' || C == '\0' || C == kPathDelim;
    if (Bad) {
      std::string Shown;
      AppendJsonString(Shown, Name);
      Tok_.FailAt(Line, Column, "the entry name " + Shown + " is not a valid file name");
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
      return P.substr(LastDelimiterPos(P) + 1);
    };
    if (Names_.Has(Key, Name, Open.back().NamesFrom, NameAt)) {
      std::string Shown;
      AppendJsonString(Shown, Name);
      Tok_.FailAt(Line, Column, "a second entry named " + Shown + " in the same directory");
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
      Tok_.SkipSpace();
      const uint64_t Line = Tok_.Line();
      const uint64_t Column = Tok_.Column();
      if (AtStart) {
        Tok_.Expect('{', "a directory's info object expected");
        ReadInfo(Info);
        TOpenDir Dir;
        Dir.PathLen = Path.size();
        Dir.NamesFrom = Names_.Size();
        if (Open.empty()) {
          if (Info.Name.empty() || Info.Name.find('\0') != std::string::npos)
            Tok_.FailAt(Line, Column, "the scanned directory's name is not a valid path");
          Path = Info.Name;
          if (!EndsWithPathDelim(Path)) Path += kPathDelim;
        } else {
          CheckName(Info.Name, Line, Column);
          Dir.NameKey = CheckNameIsNew(Result, Open, Info.Name, Line, Column);
          if (Open.size() >= kMaxScanDepth)
            Tok_.FailAt(
                Line, Column,
                "directories nested deeper than " + std::to_string(kMaxScanDepth) + " levels");
          Path.append(Info.Name).push_back(kPathDelim);
        }
        if (Path.size() > kMaxScanPathBytes)
          Tok_.FailAt(Line, Column,
                      "a path longer than " + std::to_string(kMaxScanPathBytes) + " bytes");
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
      const int C = Tok_.Get();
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
        if (C != TJsonTokens::kEnd) Tok_.Unget();
        Tok_.Fail("',' or ']' expected in a directory");
      }
      Tok_.SkipSpace();
      const uint64_t ItemLine = Tok_.Line();
      const uint64_t ItemColumn = Tok_.Column();
      const int D = Tok_.Get();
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
        if (Path.size() > kMaxScanPathBytes)
          Tok_.FailAt(ItemLine, ItemColumn,
                      "a path longer than " + std::to_string(kMaxScanPathBytes) + " bytes");
        Path.resize(Before);
        Names_.Add(Key, LastEntry(Result));
        AddToParent(Open, Result.Entries.back().Size, Result.Entries.back().DataSize);
      } else {
        if (D != TJsonTokens::kEnd) Tok_.Unget();
        Tok_.Fail("an entry expected: '{' for a file or '[' for a directory");
      }
    }
    Ahead.reset();
    Result.FileCount = static_cast<int64_t>(Result.Entries.size()) - 1;
    Result.TotalSize = Result.Entries.back().Size;
    OrderAsWalked(Result);
  }

  TJsonTokens Tok_;
  size_t ExpectedEntries_;
  std::optional<TPagesAhead>* Ahead_ = nullptr;  // ReadTree's, while it runs
  std::string Scratch_;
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
      if (Got < 0)
        throw EScanFileError("the file cannot be read: " + SysErrorMessage(File.LastError()),
                             TScanFileErrorKind::Bytes);
      BytesRead += static_cast<uint64_t>(Got);
      return static_cast<size_t>(Got);
    });
  } catch (const EScanFileError& E) {
    if (E.Kind() != TScanFileErrorKind::Bytes) throw;
    throw EScanFileError(FileName + ":1:1: " + E.what(), TScanFileErrorKind::Content);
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
  } catch (const EScanFileError& E) {
    if (E.Kind() != TScanFileErrorKind::Bytes) throw;
    throw EScanFileError(Name + ":1:1: " + E.what(), TScanFileErrorKind::Content);
  }
  return ReadFrom(*Source, Name, Source->IsPlain() ? EntriesGuess(Data.size()) : 0);
}

}  // namespace qm
