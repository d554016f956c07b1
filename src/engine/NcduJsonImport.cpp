// ncdu's JSON export, as we, ncdu and gdu write it: its header into the saved scan's fields, its
// entries into a TResultBuilder.
#include <algorithm>
#include <charconv>
#include <string>

#include "ImportFormats.h"
#include "JsonTokens.h"
#include "ScanReport.h"

namespace qm {

namespace {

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
  // ncdu's extended fields (-e), as the records hold them; not known when missing.
  uint32_t MTime = TCompactResult::kNoMTime;
  uint32_t Owner = TCompactResult::kNoOwner;
};

// The export's JSON, read once from start to end: the header into Saved, every entry into the
// builder as it arrives.
class TNcduJsonReader {
 public:
  TNcduJsonReader(const TImportInput& In, TResultBuilder& Builder)
      : Tok_(In.Source, In.Name, In.AfterChunk), Builder_(Builder) {}

  void Read(TSavedScan& Saved) {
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
    // The link facts are read per entry: a count left from the entry before would mark a file
    // with an inode but no count as a link counted elsewhere.
    Info.Dev = Info.Ino = 0;
    Info.Nlink = 0;
    Info.ASize = Info.DSize = -1;
    Info.MTime = TCompactResult::kNoMTime;
    Info.Owner = TCompactResult::kNoOwner;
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
      } else if (Key == "mtime") {
        // Unsigned seconds; a time the record cannot hold (after 2106) is not known.
        const uint64_t Seconds = Tok_.ReadId("mtime");
        Info.MTime = TCompactResult::MTimeOf(
            static_cast<int64_t>(std::min<uint64_t>(Seconds, TCompactResult::kNoMTime)));
      } else if (Key == "uid") {
        const uint64_t Uid = Tok_.ReadId("uid");
        Info.Owner = static_cast<uint32_t>(std::min<uint64_t>(Uid, TCompactResult::kNoOwner));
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
        Tok_.SkipValue();  // notreg, gid, mode, ... and fields unknown here
      }
    });
    if (!Info.HasName) Tok_.Fail("an entry without a \"name\"");
  }

  static int64_t OwnSize(const TInfo& Info) {
    return Info.DSize >= 0 ? Info.DSize : (Info.ASize >= 0 ? Info.ASize : 0);
  }
  static int64_t OwnData(const TInfo& Info) { return Info.ASize >= 0 ? Info.ASize : 0; }

  // The facts of the entry Info describes.
  static TEntryFacts FactsOf(const TInfo& Info) {
    TEntryFacts F;
    F.Name = Info.Name;
    F.Size = OwnSize(Info);
    F.DataSize = OwnData(Info);
    F.HasDevice = Info.HasDev;
    F.Device = Info.Dev;
    F.MTime = Info.MTime;
    F.Owner = Info.Owner;
    return F;
  }

  // The scanned directory's array after its '[', to its ']'. The builder takes the entries in
  // the order a walk completes them: a file when it is read, a directory at the end of its
  // array. Its refusals are told at the entry's info object.
  void ReadTree(TSavedScan& Saved) {
    uint64_t Line = 1;
    uint64_t Column = 1;
    try {
      ReadEntries(Line, Column);
      Builder_.Finish(Saved.Result);
    } catch (const EScanFileError& E) {
      if (E.Kind() != TScanFileErrorKind::Entry) throw;
      Tok_.FailAt(Line, Column, E.what());
    }
  }

  // Line and Column follow the entry the builder takes next.
  void ReadEntries(uint64_t& Line, uint64_t& Column) {
    TInfo Info;
    bool AtStart = true;  // a directory's info object comes next
    while (true) {
      Tok_.SkipSpace();
      if (AtStart) {
        Line = Tok_.Line();
        Column = Tok_.Column();
        Tok_.Expect('{', "a directory's info object expected");
        ReadInfo(Info);
        TEntryFacts Dir = FactsOf(Info);
        Dir.Skipped = Info.ReadError || Info.Excluded;
        Dir.ErrorCode = Info.HasCode
                            ? Info.Code
                            : (Info.ReadError ? kUnreadWhenSavedCode : kNotEnteredWhenSavedCode);
        Builder_.EnterDir(Dir);
        AtStart = false;
        continue;
      }
      const int C = Tok_.Get();
      if (C == ']') {
        Builder_.LeaveDir();
        if (Builder_.Depth() == 0) break;
        continue;
      }
      if (C != ',') {
        if (C != TJsonTokens::kEnd) Tok_.Unget();
        Tok_.Fail("',' or ']' expected in a directory");
      }
      Tok_.SkipSpace();
      Line = Tok_.Line();
      Column = Tok_.Column();
      const int D = Tok_.Get();
      if (D == '[') {
        AtStart = true;
      } else if (D == '{') {
        ReadInfo(Info);
        TEntryFacts Entry = FactsOf(Info);
        if (Info.Excluded) {
          // Never entered: a skipped directory, as a scan records one on another volume.
          Entry.ErrorCode = kNotEnteredWhenSavedCode;
          Builder_.AddUnenteredDir(Entry);
          continue;
        }
        // ncdu writes the same sizes for every link of a file, with its count; gdu marks only the
        // links after the first it met, without a count: those were counted at that first one.
        Entry.Linked = Info.HasIno && (Info.Hlnkc || Info.Nlink > 1);
        Entry.Inode = Info.Ino;
        Entry.LinkCount = Info.Nlink;
        Entry.CountedElsewhere = !Info.HasNlink;
        Builder_.AddFile(Entry);
      } else {
        if (D != TJsonTokens::kEnd) Tok_.Unget();
        Tok_.Fail("an entry expected: '{' for a file or '[' for a directory");
      }
    }
  }

  TJsonTokens Tok_;
  TResultBuilder& Builder_;
  std::string Scratch_;
};

}  // namespace

bool RecognizesNcduJson(std::string_view Start) {
  const size_t First = Start.find_first_not_of(" \t\r\n");
  return First == std::string_view::npos || Start[First] == '[';
}

void ReadNcduJson(const TImportInput& In, TResultBuilder& Builder, TSavedScan& Saved) {
  TNcduJsonReader(In, Builder).Read(Saved);
}

}  // namespace qm
