// qm_generate_scan: writes a saved scan of exactly N entries (the scanned directory counted) in
// ncdu's JSON export format, as the program reads it, compressed by the output's name (.zst, .gz
// or plain), so that loading, the window and the edits can be measured at sizes no test machine
// holds on disk. The same arguments give the same bytes.
//
//   qm_generate_scan --entries N [--seed S] [--root PATH] OUT
//
// The shape is that of a large, mixed file server, because a uniform tree would hide the costs
// that real ones have:
// - Directories are written depth first with an explicit stack, each given a budget of entries
//   for its subtree, shared out among its subdirectories unevenly (a log-normal share each), so
//   that some subtrees are big and deep and most are small. The widths are heavy-tailed: most
//   directories hold up to a few tens of entries, some hundreds to thousands, a few tens to
//   hundreds of thousands (a mail spool, a cache, a photo dump). Big subtrees branch into more
//   directories (users, projects, dates), so that 100 million entries lie about 9 levels deep on
//   average, not in chains of single directories; a cap on a subtree's entries that shrinks
//   fivefold per level keeps every path within kMaxDepth directories, which the deepest reach.
// - Names are 4 to 30 bytes or so: a word or two (a few not ASCII), a number, an extension
//   chosen by the directory's kind (sources, photos, logs, archives, ...), plus the usual fixed
//   names (src, README.md, .git). Every generated name is a digit-free prefix, then the
//   directory's running number, then an extension starting with '.': the number sits at the first
//   digit, so two names of one directory never agree, which the reader refuses.
// - Sizes are log-normal around a median that suits the extension, with a Pareto tail for the
//   occasional huge file and some empty files; dsize is asize rounded up to 4096-byte blocks, and
//   a directory's own size grows with its width, as on ext4.
// - The scanned directory's first child is a small directory of fixed names, rescan-here/ with
//   file000.dat ... file099.dat (fewer when N is small), which a benchmark can create for real
//   under --root and scan again in place of the generated one.
// With --later S it writes a later scan of the same tree instead, as a comparison meets it: the
// same entries but for a few percent changed, the changes drawn from S alone, so that the tree
// stays the seed's and the same S gives the same changes:
// - 2% of the files gone, and 1% of the directories that hold at most 100 entries, with them;
// - 3% of the files grown or shrunk (a log-normal factor; the size on disk always changes);
// - new files, about 2% of the entries, at the end of the directories that had them, named and
//   sized as the directory's others, and new directories, about 0.1%, of 1 to 30 new files each.
// Directories keep their own sizes; the scanned directory and rescan-here/ do not change. The
// program prints what a comparison of the two finds: every entry new, gone or of another size.
// Memory stays constant: one frame per open directory and a 64 KiB output buffer; 100 million
// entries take about a minute and 1.2 GB as zstd. The random numbers and their distributions
// are our own, so that the bytes do not depend on the standard library's.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform.h"
#include "ScanFile.h"
#include "ScanFileCodec.h"

namespace {

constexpr uint32_t kMaxDepth = 18;  // the deepest directory lies this many levels below the root
constexpr uint64_t kBlock = 4096;
constexpr std::string_view kRealDir = "rescan-here";
constexpr uint64_t kRealFiles = 100;

// xoshiro256**, seeded by splitmix64: fast, and the same numbers on every build.
class TRandom {
 public:
  explicit TRandom(uint64_t Seed) {
    for (uint64_t& Word : State_) {
      Seed += 0x9e3779b97f4a7c15ULL;
      uint64_t Z = Seed;
      Z = (Z ^ (Z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      Z = (Z ^ (Z >> 27)) * 0x94d049bb133111ebULL;
      Word = Z ^ (Z >> 31);
    }
  }
  uint64_t Next() {
    const uint64_t Result = Rotl(State_[1] * 5, 7) * 9;
    const uint64_t T = State_[1] << 17;
    State_[2] ^= State_[0];
    State_[3] ^= State_[1];
    State_[1] ^= State_[2];
    State_[0] ^= State_[3];
    State_[2] ^= T;
    State_[3] = Rotl(State_[3], 45);
    return Result;
  }
  // Uniform in [0, N), N > 0 (the modulo's bias is far below what a shape shows).
  uint64_t Below(uint64_t N) { return Next() % N; }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double P) { return Unit() < P; }
  double Normal() {
    const double U = 1.0 - Unit();  // (0, 1]
    return std::sqrt(-2.0 * std::log(U)) * std::cos(6.283185307179586 * Unit());
  }
  // Log-uniform in [Lo, Hi).
  uint64_t LogUniform(uint64_t Lo, uint64_t Hi) {
    const double L = std::log(static_cast<double>(Lo));
    const double H = std::log(static_cast<double>(Hi));
    return static_cast<uint64_t>(std::exp(L + (H - L) * Unit()));
  }

 private:
  static uint64_t Rotl(uint64_t X, int K) { return (X << K) | (X >> (64 - K)); }
  std::array<uint64_t, 4> State_{};
};

// Words of names: no digits (the running number must be the first digit of a name), no quote
// or backslash (written as they are).
constexpr std::array<std::string_view, 64> kWords = {
    "report", "data",    "backup",  "image",    "photo",     "scan",   "invoice", "draft",
    "notes",  "thesis",  "render",  "frame",    "chunk",     "shard",  "segment", "export",
    "dump",   "trace",   "sample",  "result",   "output",    "input",  "model",   "weights",
    "layer",  "texture", "mesh",    "audio",    "track",     "video",  "clip",    "archive",
    "mail",   "message", "cache",   "index",    "blob",      "object", "module",  "parser",
    "lexer",  "widget",  "server",  "client",   "worker",    "job",    "task",    "build",
    "test",   "bench",   "fixture", "snapshot", "volume",    "node",   "user",    "project",
    "résumé", "фото",    "照片",    "données",  "Übersicht", "proj_a", "IMG_",    "DSC_"};

// A directory's kind: the extensions its files mostly have and their typical size.
struct TExt {
  std::string_view Ext;
  double Median;  // bytes
};
constexpr std::array<TExt, 4> kSourceExts = {
    {{".c", 9e3}, {".h", 3e3}, {".cpp", 14e3}, {".py", 6e3}}};
constexpr std::array<TExt, 4> kBuildExts = {
    {{".o", 40e3}, {".so", 2e6}, {".a", 500e3}, {".d", 2e3}}};
constexpr std::array<TExt, 4> kPhotoExts = {
    {{".jpg", 2.5e6}, {".JPG", 4e6}, {".png", 300e3}, {".CR2", 20e6}}};
constexpr std::array<TExt, 4> kLogExts = {
    {{".log", 200e3}, {".log.gz", 30e3}, {".txt", 8e3}, {".json", 20e3}}};
constexpr std::array<TExt, 4> kDocExts = {
    {{".pdf", 800e3}, {".docx", 60e3}, {".md", 4e3}, {".html", 30e3}}};
constexpr std::array<TExt, 4> kArchiveExts = {
    {{".tar.gz", 50e6}, {".zip", 20e6}, {".iso", 300e6}, {".bak", 5e6}}};
constexpr std::array<TExt, 4> kMediaExts = {
    {{".mp3", 5e6}, {".mp4", 50e6}, {".mkv", 200e6}, {".wav", 30e6}}};
constexpr std::array<TExt, 4> kMixedExts = {
    {{"", 10e3}, {".dat", 1e6}, {".csv", 1.5e6}, {".sqlite", 10e6}}};
constexpr std::array<const std::array<TExt, 4>*, 8> kKinds = {
    &kSourceExts, &kBuildExts,   &kPhotoExts, &kLogExts,
    &kDocExts,    &kArchiveExts, &kMediaExts, &kMixedExts};
// How often each kind is chosen, in 64ths.
constexpr std::array<uint32_t, 8> kKindWeights = {18, 8, 7, 9, 8, 1, 1, 12};

// Fixed names without digits: directories', then files'. A directory takes each at most once.
constexpr std::array<std::string_view, 14> kFixedDirs = {
    "src",  "include", "docs", "lib",   "bin",          "build",  "tests",
    ".git", "cache",   "tmp",  "share", "node_modules", "assets", "old"};
constexpr std::array<std::string_view, 10> kFixedFiles = {
    "README.md",  "Makefile", "LICENSE",      "CMakeLists.txt", ".gitignore",
    "index.html", "setup.py", "package.json", "notes.txt",      "config.yaml"};

// The most entries a directory at Depth holds, itself included: fivefold less per level, so
// that no path goes deeper than kMaxDepth.
uint64_t SubtreeCap(uint32_t Depth) {
  if (Depth > kMaxDepth) return 1;  // only an empty directory
  uint64_t Cap = 8;
  for (uint32_t D = Depth; D < kMaxDepth; ++D) {
    if (Cap > std::numeric_limits<uint64_t>::max() / 16)
      return std::numeric_limits<uint64_t>::max() / 2;
    Cap *= 5;
  }
  return Cap;
}

uint64_t CeilDiv(uint64_t A, uint64_t B) {
  return A / B + (A % B != 0 ? 1 : 0);
}

// A directory being written: what it has left to write and how it names its entries.
struct TDir {
  uint64_t FilesLeft = 0;
  uint64_t DirsLeft = 0;
  uint64_t InnerLeft = 0;  // entries still to share out among DirsLeft subdirectories' insides
  uint64_t ChildCap = 0;   // the most entries inside one subdirectory
  uint64_t NextNumber = 0;
  uint32_t Depth = 0;
  uint32_t FixedUsed = 0;  // bits of kFixedDirs, then of kFixedFiles, taken
  uint32_t Kind = 0;
  uint32_t Pad = 0;         // digits the numbers are padded to
  uint32_t CommonWord = 0;  // the word most of its names start with
  char Separator = '_';
  bool RealDir = false;  // the directory of fixed names a benchmark creates for real
  // For a later scan: the subtree's size in the earlier one, the net change of it so far, the
  // new files and directories to add at the end, and whether it is gone (with what was written
  // of it before Mark, the buffer's length where it started).
  bool Gone = false;
  int64_t OldSize = 0;
  int64_t Delta = 0;
  uint32_t AddFiles = 0;
  uint32_t AddDirs = 0;
  size_t Mark = 0;
};

// What a comparison of the earlier scan with the later one finds.
struct TChanges {
  uint64_t New = 0;
  uint64_t NewDirs = 0;
  uint64_t Gone = 0;
  uint64_t GoneDirs = 0;
  uint64_t Changed = 0;  // entries in both whose size differs
  uint64_t ChangedFiles = 0;
};

constexpr double kFileGone = 0.02;
constexpr double kDirGone = 0.01;
constexpr uint64_t kDirGoneMaxInside = 100;
constexpr double kFileResized = 0.03;
constexpr double kFileAdded = 0.02;
constexpr double kDirAdded = 0.001;
constexpr uint64_t kAddedDirMaxFiles = 30;

class TGenerator {
 public:
  TGenerator(uint64_t Seed, qm::TByteSink& Sink) : Rand_(Seed), Sink_(Sink) {
    Stack_.reserve(kMaxDepth + 2);
  }
  // Makes the scan a later one of the same tree, with the changes drawn from Seed.
  void SetLater(uint64_t Seed) { Later_.emplace(Seed); }

  void Write(uint64_t Entries, std::string_view Root) {
    // Header: the volume facts in our own field, so that a rescan sizes entries by 4096 blocks.
    Buf_ = "[1,2,{\"progname\":\"qm_generate_scan\",\"progver\":\"1\",\"timestamp\":1700000000,\"";
    Buf_ += qm::kOwnField;
    Buf_ +=
        "\":{\"filesystem\":\"ext4\",\"cluster_size\":4096,\"entry_overhead\":4096,"
        "\"disk_size\":9007199254740992,\"free_space\":2251799813685248}}";
    uint64_t Left = Entries - 1;  // below the scanned directory
    const uint64_t Real = Left == 0 ? 0 : std::min<uint64_t>(kRealFiles, Left - 1);
    // The scanned directory: its budget is what the real directory leaves.
    OpenDir(Root, true, Left - (Left == 0 ? 0 : 1 + Real), 0, false);
    if (Left > 0) {
      // The real directory goes first, outside the root's own share-out.
      OpenDir(kRealDir, false, 0, 1, true);
      Stack_.back().FilesLeft = Real;
    }
    while (!Stack_.empty()) {
      TDir& D = Stack_.back();
      const uint64_t Children = D.FilesLeft + D.DirsLeft;
      if (Children == 0) {
        CloseDir();
      } else if (Rand_.Below(Children) < D.DirsLeft) {
        WriteSubdir(D);
      } else {
        WriteFile(D);
      }
      // A gone subtree is cut from the buffer when it closes.
      if (Buf_.size() >= (1 << 16) && (Stack_.empty() || !Stack_.back().Gone)) Flush();
    }
    Buf_ += "]\n";
    Flush();
    Sink_.Finish();
  }

  // What was written, for the line the program prints: the shape at a glance.
  struct TShape {
    uint64_t Entries = 0;
    uint64_t Files = 0;
    uint64_t Dirs = 0;  // the scanned directory included
    uint64_t MaxWidth = 0;
    uint32_t MaxDepth = 0;
    uint64_t DepthSum = 0;
    uint64_t DiskBytes = 0;
  } Shape;  // of the earlier scan with --later
  TChanges Changes;

 private:
  void Flush() {
    Sink_.Write(Buf_);
    Buf_.clear();
  }

  void AppendNumber(uint64_t N) {
    char Digits[24];
    const auto End = std::to_chars(Digits, Digits + sizeof Digits, N).ptr;
    Buf_.append(Digits, End);
  }

  void AppendInfo(std::string_view Name, uint64_t ASize, uint64_t DSize, bool Quote) {
    Buf_ += "{\"name\":";
    if (Quote) {
      qm::AppendJsonString(Buf_, Name);
    } else {
      Buf_ += '"';
      Buf_ += Name;
      Buf_ += '"';
    }
    Buf_ += ",\"asize\":";
    AppendNumber(ASize);
    Buf_ += ",\"dsize\":";
    AppendNumber(DSize);
    Buf_ += '}';
  }

  static uint64_t OnDisk(uint64_t ASize) { return (ASize + kBlock - 1) / kBlock * kBlock; }

  // How many entries a directory holds directly: most a few tens, some thousands, a few hundreds
  // of thousands.
  uint64_t DrawWidth() {
    const double U = Rand_.Unit();
    if (U < 0.50) return 1 + Rand_.Below(16);
    if (U < 0.90) return 16 + Rand_.Below(64);
    if (U < 0.99) return Rand_.LogUniform(80, 1500);
    if (U < 0.999) return Rand_.LogUniform(1500, 30000);
    return Rand_.LogUniform(30000, 400000);
  }

  // How many subdirectories a directory with more below it has: mostly a few, some tens to
  // hundreds (home directories, projects, dates), rarely thousands.
  uint64_t DrawDirs() {
    const double U = Rand_.Unit();
    if (U < 0.60) return 1 + Rand_.Below(3);
    if (U < 0.90) return Rand_.LogUniform(3, 16);
    if (U < 0.99) return Rand_.LogUniform(16, 150);
    return Rand_.LogUniform(150, 2000);
  }

  // Opens a directory at Depth whose subtree holds Inside entries below it, and decides its
  // children: how many files and subdirectories, and how the entries below are shared.
  void OpenDir(std::string_view Name, bool Quote, uint64_t Inside, uint32_t Depth, bool Real) {
    TDir D;
    D.Depth = Depth;
    D.RealDir = Real;
    D.ChildCap = SubtreeCap(Depth + 1) - 1;
    uint64_t Files = std::min(DrawWidth(), Inside);
    uint64_t Dirs = 0;
    if (Inside > Files && D.ChildCap > 0) {
      // Enough subdirectories that each keeps within its cap.
      // Big subtrees branch more, as real ones do (users, projects, dates), or every tree of
      // this size would be a chain of a few directories each.
      const double Branching =
          0.5 * std::exp(0.7 * Rand_.Normal()) * std::pow(static_cast<double>(Inside), 0.25);
      Dirs = std::max(DrawDirs(), static_cast<uint64_t>(Branching));
      Dirs = std::min(Dirs, Inside - Files);
      Dirs = std::max(Dirs, CeilDiv(Inside - Files, D.ChildCap + 1));
    } else {
      // Nothing deeper: a few of the children may be empty directories.
      Files = Inside;
      for (uint64_t K = 0; K < Files; ++K) Dirs += Rand_.Chance(0.03) ? 1 : 0;
      Files -= Dirs;
    }
    const uint64_t Width = Files + Dirs;
    D.DirsLeft = Dirs;
    D.FilesLeft = Files;
    D.InnerLeft = Inside - Width;
    uint32_t Kind = 0;
    for (uint64_t W = Rand_.Below(64); W >= kKindWeights[Kind]; ++Kind) W -= kKindWeights[Kind];
    D.Kind = Kind;
    D.Pad = Rand_.Chance(0.4) ? static_cast<uint32_t>(2 + Rand_.Below(5)) : 0;
    D.CommonWord = static_cast<uint32_t>(Rand_.Below(kWords.size()));
    D.Separator = "__-."[Rand_.Below(4)];
    // Numbers start where the directory's naming starts: at 0, 1, or somewhere like a date.
    const uint64_t Start = Rand_.Below(4);
    D.NextNumber = Start == 0   ? 0
                   : Start == 1 ? 1
                   : Start == 2 ? 1000
                                : 20190000 + Rand_.Below(60000);
    if (Real) D.NextNumber = 0;

    const uint64_t Own = std::max(kBlock, (Width * 32 + kBlock - 1) / kBlock * kBlock);
    if (Later_ && !Stack_.empty()) {
      TDir& Up = Stack_.back();
      DrawAdded(Up);
      D.Gone = Up.Gone || (!Real && Inside <= kDirGoneMaxInside && Later_->Chance(kDirGone));
      if (D.Gone) {
        ++Changes.Gone;
        ++Changes.GoneDirs;
      }
    }
    D.OldSize = static_cast<int64_t>(Own);
    D.Mark = Buf_.size();
    Buf_ += ",\n[";
    AppendInfo(Name, Own, Own, Quote);
    ++Shape.Entries;
    ++Shape.Dirs;
    Shape.DiskBytes += Own;
    Shape.MaxWidth = std::max(Shape.MaxWidth, Width);
    Shape.MaxDepth = std::max(Shape.MaxDepth, Depth);
    Shape.DepthSum += Depth;
    Stack_.push_back(D);
  }

  // A generated name: a digit-free prefix, the directory's next number, then Ext.
  void MakeName(TRandom& R, TDir& D, std::string_view Ext, std::string& Name) {
    Name.clear();
    const std::string_view Word =
        R.Chance(0.7) ? kWords[D.CommonWord] : kWords[R.Below(kWords.size())];
    Name += Word;
    if (R.Chance(0.2)) {
      Name += D.Separator;
      Name += kWords[R.Below(kWords.size())];
    }
    if (Name.back() != '_') Name += D.Separator;
    char Digits[24];
    const auto End = std::to_chars(Digits, Digits + sizeof Digits, D.NextNumber++).ptr;
    const auto Len = static_cast<uint32_t>(End - Digits);
    for (uint32_t K = Len; K < D.Pad; ++K) Name += '0';
    Name.append(Digits, End);
    Name += Ext;
  }

  // A fixed name of the kind (Index into kFixedDirs or kFixedFiles) unless the directory used
  // it; empty then.
  std::string_view TakeFixed(TDir& D, bool Dir) {
    const size_t Count = Dir ? kFixedDirs.size() : kFixedFiles.size();
    const auto K = static_cast<uint32_t>(Rand_.Below(Count));
    const uint32_t Bit = 1U << (Dir ? K : kFixedDirs.size() + K);
    if ((D.FixedUsed & Bit) != 0) return {};
    D.FixedUsed |= Bit;
    return Dir ? kFixedDirs[K] : kFixedFiles[K];
  }

  void WriteSubdir(TDir& D) {
    // Its share of the entries below: log-normal around an even share, within what the others
    // and its own cap can take.
    const uint64_t Left = D.DirsLeft;
    uint64_t Inside = D.InnerLeft;
    if (Left > 1) {
      const uint64_t Others = (Left - 1) * D.ChildCap;
      const uint64_t Lo = D.InnerLeft > Others ? D.InnerLeft - Others : 0;
      const uint64_t Hi = std::min(D.InnerLeft, D.ChildCap);
      const double Share = static_cast<double>(D.InnerLeft) / static_cast<double>(Left) *
                           std::exp(1.1 * Rand_.Normal() - 0.605);
      Inside = std::clamp(static_cast<uint64_t>(Share), Lo, Hi);
    }
    D.InnerLeft -= Inside;
    --D.DirsLeft;
    std::string_view Fixed;
    if (Rand_.Chance(0.05)) Fixed = TakeFixed(D, true);
    if (Fixed.empty()) MakeName(Rand_, D, {}, Name_);
    const uint32_t Depth = D.Depth + 1;
    // D is not used after this: OpenDir may move the stack.
    OpenDir(Fixed.empty() ? std::string_view(Name_) : Fixed, false, Inside, Depth, false);
  }

  void WriteFile(TDir& D) {
    --D.FilesLeft;
    uint64_t ASize = 0;
    if (D.RealDir) {
      Name_ = "file";
      char Digits[8];
      std::snprintf(Digits, sizeof Digits, "%03u", static_cast<unsigned>(D.NextNumber++));
      Name_ += Digits;
      Name_ += ".dat";
      ASize = 1000;
    } else {
      const std::array<TExt, 4>& Exts =
          *kKinds[Rand_.Chance(0.85) ? D.Kind : Rand_.Below(kKinds.size())];
      const TExt& E = Exts[Rand_.Below(Exts.size())];
      std::string_view Fixed;
      if (Rand_.Chance(0.01)) Fixed = TakeFixed(D, false);
      if (Fixed.empty()) {
        MakeName(Rand_, D, E.Ext, Name_);
      } else {
        Name_ = Fixed;
      }
      if (!Rand_.Chance(0.03)) {
        double Size = E.Median * std::exp(1.5 * Rand_.Normal());
        // The rare huge file: a Pareto tail on top.
        if (Rand_.Chance(0.001)) Size *= std::pow(1.0 - Rand_.Unit(), -1.0 / 1.1);
        ASize = static_cast<uint64_t>(std::min(Size, 0x1.0p40));
      }
    }
    const uint64_t DSize = OnDisk(ASize);
    ++Shape.Entries;
    ++Shape.Files;
    D.OldSize += static_cast<int64_t>(DSize);
    uint64_t NewASize = ASize;
    bool Kept = true;
    if (D.Gone) {
      ++Changes.Gone;
    } else if (Later_ && !D.RealDir) {
      DrawAdded(D);
      if (Later_->Chance(kFileGone)) {
        ++Changes.Gone;
        D.Delta -= static_cast<int64_t>(DSize);
        Kept = false;
      } else if (Later_->Chance(kFileResized)) {
        NewASize = Resized(ASize);
        ++Changes.Changed;
        ++Changes.ChangedFiles;
        D.Delta += static_cast<int64_t>(OnDisk(NewASize)) - static_cast<int64_t>(DSize);
      }
    }
    if (Kept) {
      Buf_ += ",\n";
      AppendInfo(Name_, NewASize, OnDisk(NewASize), false);
    }
    Shape.DiskBytes += DSize;
    Shape.MaxDepth = std::max(Shape.MaxDepth, D.Depth + 1);
    Shape.DepthSum += D.Depth + 1;
  }

  // Leaves the directory on top of the stack: for a later scan, adds its new entries, or cuts it
  // from the buffer when it is gone, and passes its change on to the directory that holds it.
  void CloseDir() {
    if (Later_ && !Stack_.back().Gone) WriteAdded(Stack_.back());
    Buf_ += ']';
    const TDir Done = Stack_.back();
    Stack_.pop_back();
    if (Stack_.empty()) return;  // the scanned directory's change is the total
    TDir& Up = Stack_.back();
    Up.OldSize += Done.OldSize;
    if (Done.Gone) {
      if (!Up.Gone) {
        Buf_.resize(Done.Mark);
        Up.Delta -= Done.OldSize;
      }
    } else if (Done.Delta != 0) {
      ++Changes.Changed;
      Up.Delta += Done.Delta;
    }
  }

  // Each entry of an earlier directory may come with new ones at its end in the later scan.
  void DrawAdded(TDir& D) {
    if (D.Gone || D.RealDir) return;
    D.AddFiles += Later_->Chance(kFileAdded) ? 1 : 0;
    D.AddDirs += Later_->Chance(kDirAdded) ? 1 : 0;
  }

  // A grown or shrunk file's new size, never on as many blocks as before.
  uint64_t Resized(uint64_t ASize) {
    const double Size = static_cast<double>(ASize) * std::exp(0.8 * Later_->Normal());
    const auto New = static_cast<uint64_t>(std::min(Size, 0x1.0p40));
    return OnDisk(New) != OnDisk(ASize) ? New : ASize + kBlock;
  }

  // The new entries at the end of D: files named and sized as its others (numbers after all of
  // theirs, so no name repeats), then directories of new files.
  void WriteAdded(TDir& D) {
    for (; D.AddFiles > 0; --D.AddFiles) D.Delta += WriteAddedFile(D);
    for (; D.AddDirs > 0; --D.AddDirs) {
      MakeName(*Later_, D, {}, Name_);
      Buf_ += ",\n[";
      AppendInfo(Name_, kBlock, kBlock, false);
      ++Changes.New;
      ++Changes.NewDirs;
      auto Size = static_cast<int64_t>(kBlock);
      TDir Inner = D;
      Inner.NextNumber = 0;
      for (uint64_t K = 1 + Later_->Below(kAddedDirMaxFiles); K > 0; --K)
        Size += WriteAddedFile(Inner);
      Buf_ += ']';
      D.Delta += Size;
    }
  }

  int64_t WriteAddedFile(TDir& D) {
    const std::array<TExt, 4>& Exts = *kKinds[D.Kind];
    const TExt& E = Exts[Later_->Below(Exts.size())];
    MakeName(*Later_, D, E.Ext, Name_);
    const double Size = E.Median * std::exp(1.5 * Later_->Normal());
    const auto ASize = static_cast<uint64_t>(std::min(Size, 0x1.0p40));
    Buf_ += ",\n";
    AppendInfo(Name_, ASize, OnDisk(ASize), false);
    ++Changes.New;
    return static_cast<int64_t>(OnDisk(ASize));
  }

  TRandom Rand_;
  std::optional<TRandom> Later_;
  qm::TByteSink& Sink_;
  std::vector<TDir> Stack_;
  std::string Buf_;
  std::string Name_;
};

constexpr std::string_view kUsage =
    "usage: qm_generate_scan --entries N [--seed S] [--root PATH] [--later S2] OUT\n"
    "Writes a generated saved scan of exactly N entries (the scanned directory counted) to OUT,\n"
    "compressed by its name (.zst, .gz, else plain). The same arguments give the same bytes.\n"
    "  --seed S     the random seed (default 1)\n"
    "  --root PATH  the scanned directory's name (default /srv/scale); its first entry is the\n"
    "               directory rescan-here with file000.dat, file001.dat, ... (100 files, fewer\n"
    "               when N is small)\n"
    "  --later S2   write a later scan of the same tree instead: a few percent of the entries\n"
    "               gone, new or of another size, drawn from S2; prints what a comparison of\n"
    "               the two finds\n";

bool ParseCount(std::string_view Text, uint64_t& Value) {
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return Error == std::errc() && End == Text.data() + Text.size();
}

}  // namespace

int main(int Argc, char** Argv) {
  uint64_t Entries = 0;
  uint64_t Seed = 1;
  std::optional<uint64_t> Later;
  std::string Root = "/srv/scale";
  std::string Out;
  for (int K = 1; K < Argc; ++K) {
    const std::string_view Arg = Argv[K];
    const bool HasValue = K + 1 < Argc;
    if (Arg == "--entries" && HasValue && ParseCount(Argv[K + 1], Entries)) {
      ++K;
    } else if (Arg == "--seed" && HasValue && ParseCount(Argv[K + 1], Seed)) {
      ++K;
    } else if (Arg == "--later" && HasValue && ParseCount(Argv[K + 1], Later.emplace())) {
      ++K;
    } else if (Arg == "--root" && HasValue && Argv[K + 1][0] != '\0') {
      Root = Argv[++K];
    } else if (Out.empty() && !Arg.starts_with("-")) {
      Out = Arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (Entries == 0 || Out.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // The reader adds the separator back to the scanned directory's name.
  while (Root.size() > 1 && Root.back() == '/') Root.pop_back();

  const auto Start = std::chrono::steady_clock::now();
  try {
    std::unique_ptr<TGenerator> Gen;
    qm::ReplaceFileWith(Out, [&](std::ostream& Stream) {
      const auto Sink = qm::OpenEncoded(Stream, qm::CompressionForName(Out));
      Gen = std::make_unique<TGenerator>(Seed, *Sink);
      if (Later) Gen->SetLater(*Later);
      Gen->Write(Entries, Root);
    });
    const TGenerator::TShape& S = Gen->Shape;
    if (S.Entries != Entries) {
      std::cerr << "qm_generate_scan: wrote " << S.Entries << " entries instead of " << Entries
                << '\n';
      return 1;
    }
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::fprintf(stderr,
                 "%s: %llu entries (%llu files, %llu directories), depth max %u mean %.1f, "
                 "widest directory %llu entries, %.1f TiB on disk, %.1f s\n",
                 Out.c_str(), static_cast<unsigned long long>(S.Entries),
                 static_cast<unsigned long long>(S.Files), static_cast<unsigned long long>(S.Dirs),
                 S.MaxDepth, static_cast<double>(S.DepthSum) / static_cast<double>(S.Entries),
                 static_cast<unsigned long long>(S.MaxWidth),
                 static_cast<double>(S.DiskBytes) / 0x1.0p40, Seconds);
    if (Later) {
      // The figures the comparison test reads: keep the words.
      const TChanges& C = Gen->Changes;
      std::fprintf(
          stderr,
          "later scan: %llu entries; %llu new (%llu directories), %llu gone (%llu "
          "directories), %llu changed (%llu files)\n",
          static_cast<unsigned long long>(S.Entries - C.Gone + C.New),
          static_cast<unsigned long long>(C.New), static_cast<unsigned long long>(C.NewDirs),
          static_cast<unsigned long long>(C.Gone), static_cast<unsigned long long>(C.GoneDirs),
          static_cast<unsigned long long>(C.Changed),
          static_cast<unsigned long long>(C.ChangedFiles));
    }
  } catch (const std::exception& E) {
    std::cerr << "qm_generate_scan: " << Out << ": " << E.what() << '\n';
    return 1;
  }
  return 0;
}
