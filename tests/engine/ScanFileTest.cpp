// Saved scans: our own file read back is the scan that wrote it; ncdu's and gdu's exports read as
// those tools measured; bad input is refused with the file, line and column.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "FakeLister.h"
#include "HardLinks.h"
#include "ScanFile.h"
#include "ScanFileCodec.h"
#include "ScanHelpers.h"
#include "ScanReport.h"
#include "TempTree.h"
#include "WrapMath.h"

namespace qm {
namespace {

std::string Written(const TScanResult& R, TScanFileCompression C = TScanFileCompression::None) {
  std::ostringstream Out;
  WriteScanFile(Out, R, "quarrymap2-scan", "9.9", 1234, C);
  return Out.str();
}

void ExpectSameScan(const TSavedScan& Saved, const TScanResult& Scanned) {
  ExpectSameResult(Saved.Result, Scanned);
  EXPECT_TRUE(Saved.HasVolumeFacts);
  EXPECT_EQ(Saved.Result.FsInfo.FileSystem, Scanned.FsInfo.FileSystem);
  EXPECT_EQ(Saved.Result.FsInfo.ClusterSize, Scanned.FsInfo.ClusterSize);
  EXPECT_EQ(Saved.Result.FsInfo.EntryOverhead, Scanned.FsInfo.EntryOverhead);
  EXPECT_EQ(Saved.Result.FsInfo.TotalBytes, Scanned.FsInfo.TotalBytes);
  EXPECT_EQ(Saved.Result.FsInfo.FreeBytes, Scanned.FsInfo.FreeBytes);
  EXPECT_EQ(Saved.ProgName, "quarrymap2-scan");
  EXPECT_EQ(Saved.ProgVer, "9.9");
  EXPECT_EQ(Saved.Timestamp, 1234);
  EXPECT_EQ(Saved.Host, HostName()) << "the machine that scanned";
}

// Ties everywhere (equal files, empty directories, directories of the same size), names that
// JSON must escape or carry raw, and a chain deeper than a few levels.
struct OddTree {
  TempTree T;
  OddTree() {
    for (const char* Name :
         {"e1", "e2", "e3", "new\nline", "bad\xff\xfe", "q\"b\\s", "ctl\x01\x7f"})
      T.File(Name, 100);
    for (const char* Name : {"d1", "d2", "empty", "\xc3\xa9t\xc3\xa9"}) T.Dir(Name);
    T.File("d1/x", 5000);
    T.File("d2/x", 5000);
    T.File("d2/y", 0);
    T.Chain("empty", "c", 9);
    T.File("big", 1'000'000);
  }
};

TEST(ScanFileTest, OwnFileReadsBackAsTheScanThatWroteIt) {
  OddTree S;
  for (const char* Fs : {"ext4", "NTFS"}) {
    SCOPED_TRACE(Fs);
    const TScanResult Scanned = ScanResultOf(S.T.Root(), Volume(4096, Fs));
    ExpectSameScan(ReadScanBytes(Written(Scanned), "mem"), Scanned);
  }
}

// Text as ncdu reads it (with Flags) and exports it again, read back; nothing where ncdu is
// missing (the peer tests insist on it), a failure recorded when it refuses the text.
std::optional<TSavedScan> ThroughNcdu(const std::string& Text, const std::string& Flags) {
  if (std::system("command -v ncdu >/dev/null 2>&1") != 0) return std::nullopt;
  TempTree Files;
  std::ofstream(Files.Root() + "ours.json", std::ios::binary) << Text;
  const std::string Command = "ncdu " + Flags + " -f '" + Files.Root() + "ours.json' -o '" +
                              Files.Root() + "again.json' 2>/dev/null";
  if (std::system(Command.c_str()) != 0) {
    ADD_FAILURE() << Command << " failed";
    return std::nullopt;
  }
  return ReadScanFile(Files.Root() + "again.json");
}

// A tree with files of several hard links: one of five links, one inside a subdirectory, one
// whose other end is outside the tree.
struct LinkTree {
  TempTree T;
  TempTree Outside;
  LinkTree() {
    const std::string A = T.File("a", 1'000'000);
    for (const char* Name : {"a2", "a3", "a4", "a5"}) T.HardLink(A, Name);
    T.Dir("sub");
    T.HardLink(A, "sub/s");
    T.HardLink(Outside.File("far", 2), "sub/y");
  }
};

// Our file carries the links' facts as ncdu writes them, reads back as the scan, and ncdu
// takes it.
TEST(ScanFileTest, OwnFileWithHardLinksReadsBackAsTheScan) {
  LinkTree S;
  const TScanResult Scanned = ScanResultOf(S.T.Root(), Volume(4096, "ext4"));
  ASSERT_EQ(Scanned.Links.size(), 7u);
  const std::string Text = Written(Scanned);
  EXPECT_NE(Text.find("\"hlnkc\":true,\"nlink\":6"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"hlnkc\":true,\"nlink\":2"), std::string::npos) << Text;
  ExpectSameScan(ReadScanBytes(Text, "mem"), Scanned);
  const std::optional<TSavedScan> Again = ThroughNcdu(Text, "");
  if (!Again) return;
  EXPECT_EQ(Again->Result.Entries.back().Size, Scanned.Entries.back().Size);
  EXPECT_EQ(Again->Result.Links.size(), Scanned.Links.size());
}

// Each entry's time and owner are written where the result knows them, in the object where
// ncdu's extended mode puts them, and read back as they were; ncdu takes them from our file.
TEST(ScanFileTest, OwnFileKeepsTimesAndOwnersWhereKnown) {
  TempTree T;
  T.Dir("d");
  T.File("d/f", 10);
  T.File("g", 10);
  T.SetMTime("d/f", 1'600'000'000);
  T.SetMTime("d", 1'500'000'000);
  TScanResult Scanned = ScanResultOf(T.Root(), Volume(4096, "ext4"));
  const size_t G = Scanned.Entries.Find(T.Root() + "g");
  ASSERT_NE(G, TCompactResult::kNotFound);
  Scanned.Entries[G].MTime = TCompactResult::kNoMTime;  // as another program's file may leave them
  Scanned.Entries[G].Owner = TCompactResult::kNoOwner;
  const std::string Text = Written(Scanned);
  const std::string Uid = std::to_string(getuid());
  EXPECT_NE(Text.find("{\"name\":\"f\",\"asize\":10,\"dsize\":4096,\"uid\":" + Uid +
                      ",\"mtime\":1600000000}"),
            std::string::npos)
      << Text;
  EXPECT_NE(Text.find("\"name\":\"d\",\"asize\":0,\"dsize\":4096,\"uid\":" + Uid +
                      ",\"mtime\":1500000000}"),
            std::string::npos)
      << Text;
  EXPECT_NE(Text.find("{\"name\":\"g\",\"asize\":10,\"dsize\":4096}"), std::string::npos) << Text;
  ExpectSameScan(ReadScanBytes(Text, "mem"), Scanned);

  const std::optional<TSavedScan> Read = ThroughNcdu(Text, "-e");
  if (!Read) return;
  const TCompactResult& Again = Read->Result.Entries;
  for (size_t K = 0; K < Scanned.Entries.size(); ++K) {
    const std::string Path = Scanned.Entries.Path(K);
    SCOPED_TRACE(Path);
    const size_t A = Again.Find(Path);
    ASSERT_NE(A, TCompactResult::kNotFound);
    EXPECT_EQ(Again[A].MTime, Scanned.Entries[K].MTime);
    // ncdu writes an owner with every time it knows, 0 where it was not told one.
    if (K != G) {
      EXPECT_EQ(Again[A].Owner, Scanned.Entries[K].Owner);
    }
  }
}

// The order of ties comes from the order the walk met the entries; a writer that puts the
// children in the order of the result (ascending size) loses it.
TEST(ScanFileTest, TiesKeepTheWalksOrder) {
  auto Lister = std::make_shared<FakeLister>();
  Lister->Dirs["/r/"] = FakeDir{
      {{"z", false, 10}, {"a", false, 10}, {"m", true, 0}, {"b", false, 10}, {"k", true, 0}}};
  Lister->Dirs["/r/m/"] = FakeDir{{{"y", false, 10}}};
  Lister->Dirs["/r/k/"] = FakeDir{};
  const TScanResult Scanned = ScanResultOf("/r/", Volume(4096, "ext4"), Lister);
  const TSavedScan Saved = ReadScanBytes(Written(Scanned), "mem");
  ExpectSameScan(Saved, Scanned);
}

// Directories that failed to open, failed half-way and lay on another volume keep their codes
// and their place among the skipped directories.
TEST(ScanFileTest, SkippedDirectoriesKeepTheirCodesAndOrder) {
  const TScanResult Scanned = ScanResultOf("/r/", Volume(4096, "ext4"), SkippingLister());
  ASSERT_EQ(Scanned.Errors.size(), 4u);
  const std::string Text = Written(Scanned);
  ExpectSameScan(ReadScanBytes(Text, "mem"), Scanned);
  // ncdu and gdu see them as directories that could not be read.
  EXPECT_NE(Text.find("{\"name\":\"deny\",\"asize\":0,\"dsize\":4096,\"read_error\":true,"),
            std::string::npos)
      << Text;
}

TEST(ScanFileTest, SizesAtTheLargestValueReadBackUnchanged) {
  auto Lister = std::make_shared<FakeLister>();
  constexpr int64_t Max = kMaxSize;
  Lister->Dirs["/r/"] = FakeDir{{{"a", true, 0}, {"s", false, 10}}};
  Lister->Dirs["/r/a/"] = FakeDir{{{"f1", false, Max / 2}, {"f2", false, Max / 2 + 4096}}};
  const TScanResult Scanned = ScanResultOf("/r/", Volume(4096, "ext4"), Lister);
  ASSERT_EQ(Scanned.Entries.back().Size, Max);
  ExpectSameScan(ReadScanBytes(Written(Scanned), "mem"), Scanned);
}

struct CompressionCase {
  const char* Suffix;
  const char* Magic;
};

void PrintTo(const CompressionCase& C, std::ostream* Os) {
  *Os << C.Suffix;
}

class ScanFileCompressionTest : public testing::TestWithParam<CompressionCase> {};

// Written by name, compressed by its ending, and recognised by its first bytes when read.
TEST_P(ScanFileCompressionTest, WritesByNameAndReadsByContent) {
  const CompressionCase C = GetParam();
  OddTree S;
  TempTree Files;
  const TScanResult Scanned = ScanResultOf(S.T.Root(), Volume(4096, "ext4"));
  const std::string Name = Files.Root() + "scan" + C.Suffix;
  WriteScanFile(Name, Scanned, "quarrymap2-scan", "9.9", 1234);
  std::ifstream In(Name, std::ios::binary);
  const std::string Bytes(std::istreambuf_iterator<char>(In), {});
  EXPECT_TRUE(Bytes.starts_with(C.Magic));
  ExpectSameScan(ReadScanFile(Name), Scanned);
  // The name plays no part in reading: the same bytes under another name.
  const std::string Other = Files.Root() + "renamed.json";
  std::filesystem::rename(Name, Other);
  ExpectSameScan(ReadScanFile(Other), Scanned);
}

// The reader sizes its array from the file's length and has its pages made ahead on another
// thread; a file of entries shorter than the guess assumes outgrows the array, which must then
// move without losing or mixing up an entry. Entries of one byte of name and size 1..N.
TEST(ScanFileTest, MoreEntriesThanTheFileSizeSuggestsAllReadBack) {
  constexpr int kFiles = 300000;
  const auto NameOf = [](int K) {  // a, b, ... z, aa, ab, ...: unique within one directory
    std::string Name;
    for (int N = K;; N = N / 26 - 1) {
      Name.insert(Name.begin(), static_cast<char>('a' + N % 26));
      if (N < 26) break;
    }
    return Name;
  };
  std::string Text = R"([1,0,{},[{"name":"/r","asize":0,"dsize":0})";
  for (int K = 0; K < kFiles; ++K)
    Text += R"(,{"name":")" + NameOf(K) + R"(","dsize":)" + std::to_string(K + 1) + "}";
  Text += "]]";
  const TSavedScan Saved = ReadScanBytes(Text, "short.json");
  const TAllfilesArr Entries = Saved.Result.Entries.ToArray();
  ASSERT_EQ(Entries.size(), static_cast<size_t>(kFiles) + 1);
  const int64_t Total = int64_t{kFiles} * (kFiles + 1) / 2;
  EXPECT_EQ(Entries.back().Size, Total);
  EXPECT_EQ(Saved.Result.TotalSize, Total);
  // Every entry keeps its own size, and the sizes 1..N come smallest first.
  for (size_t K = 0; K + 1 < Entries.size(); ++K) {
    ASSERT_EQ(Entries[K].Size, static_cast<int64_t>(K) + 1);
    ASSERT_EQ(Entries[K].Path, "/r/" + NameOf(static_cast<int>(K)));
  }
}

std::string Contents(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// Whatever is planted beside the file, or in its place, a save writes only a new file under the
// name it was given: a file outside that anything there leads to keeps every byte, and no file
// of the save's own is left behind.
TEST(ScanFileTest, SavesWriteOnlyANewFileUnderTheirName) {
  OddTree S;
  const TScanResult Scanned = ScanResultOf(S.T.Root(), Volume(4096, "ext4"));
  const struct {
    const char* Case;
    std::function<void(const TempTree&, const std::string& Outside)> Plant;
  } Cases[] = {
      {"a link beside it to a file outside",
       [](const TempTree& T, const std::string& Outside) { T.Symlink(Outside, "scan.json.part"); }},
      {"a link beside it to the file itself",
       [](const TempTree& T, const std::string&) {
         T.Symlink(T.Root() + "scan.json", "scan.json.part");
       }},
      {"a directory beside it",
       [](const TempTree& T, const std::string&) { T.Dir("scan.json.part"); }},
      {"the file itself a link to a file outside",
       [](const TempTree& T, const std::string& Outside) {
         std::filesystem::remove(T.Root() + "scan.json");
         T.Symlink(Outside, "scan.json");
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    TempTree Outside;
    const std::string Kept = Outside.Root() + "kept";
    { std::ofstream(Kept, std::ios::binary) << "someone else's file\n"; }
    TempTree Files;
    const std::string Name = Files.Root() + "scan.json";
    { std::ofstream(Name, std::ios::binary) << "the scan of last week"; }
    C.Plant(Files, Kept);
    const std::vector<std::string> Before = Files.Names();
    WriteScanFile(Name, Scanned, "quarrymap2-scan", "9.9", 1234);
    EXPECT_EQ(Contents(Kept), "someone else's file\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Name)));
    ExpectSameScan(ReadScanFile(Name), Scanned);
    EXPECT_EQ(Files.Names(), Before);
  }
}

// A save that cannot be made names what is in the way and leaves what was there.
TEST(ScanFileTest, FailedSavesNameWhatIsInTheWayAndKeepTheFile) {
  OddTree S;
  const TScanResult Scanned = ScanResultOf(S.T.Root(), Volume(4096, "ext4"));
  TempTree Files;
  Files.Dir("scan.json");
  Files.File("scan.json/inside", 10);
  const std::string Dir = Files.Root() + "scan.json";
  try {
    WriteScanFile(Dir, Scanned, "quarrymap2-scan", "9.9", 1234);
    ADD_FAILURE() << "written over a directory";
  } catch (const EScanFileError& E) {
    EXPECT_EQ(std::string(E.what()), Dir + ": cannot be written: " + Dir + " is a directory");
  }
  EXPECT_THROW(CheckScanFileWritable(Dir), EScanFileError);
  EXPECT_EQ(Files.Names("scan.json"), std::vector<std::string>{"inside"});
  EXPECT_EQ(Files.Names(), std::vector<std::string>{"scan.json"});
  const std::string Missing = Files.Root() + "no/scan.json";
  try {
    WriteScanFile(Missing, Scanned, "quarrymap2-scan", "9.9", 1234);
    ADD_FAILURE() << "written into a missing folder";
  } catch (const EScanFileError& E) {
    EXPECT_EQ(std::string(E.what()),
              Missing + ": cannot be written: " + Files.Root() + "no/: No such file or directory");
  }
}

// The replaced file's mode stays, a read-only one's too; so do its owner and group where the
// saver may set them (root here), else the saver's own are the new file's.
TEST(ScanFileTest, SaveKeepsTheReplacedFilesModeAndOwner) {
  OddTree S;
  const TScanResult Scanned = ScanResultOf(S.T.Root(), Volume(4096, "ext4"));
  const struct {
    mode_t Mode;
    uid_t Owner;
    gid_t Group;
  } Cases[] = {{0444, getuid(), getgid()}, {0640, getuid(), getgid()}, {0600, 4321, 4322}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Mode);
    if (C.Owner != getuid() && geteuid() != 0) continue;  // only root gives files away
    TempTree T;
    const std::string Name = T.Root() + "scan.json";
    { std::ofstream(Name) << "old"; }
    ASSERT_EQ(chown(Name.c_str(), C.Owner, C.Group), 0);
    ASSERT_EQ(chmod(Name.c_str(), C.Mode), 0);
    WriteScanFile(Name, Scanned, "quarrymap2-scan", "9.9", 1234);
    struct stat St {};
    ASSERT_EQ(lstat(Name.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, C.Mode);
    EXPECT_EQ(St.st_uid, C.Owner);
    EXPECT_EQ(St.st_gid, C.Group);
    ExpectSameScan(ReadScanFile(Name), Scanned);
    EXPECT_EQ(T.Names(), std::vector<std::string>{"scan.json"});
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ScanFileCompressionTest,
                         testing::Values(CompressionCase{".json", "[1,2,{"},
                                         CompressionCase{".gz", "\x1f\x8b"},
                                         CompressionCase{".zst", "\x28\xb5\x2f\xfd"}),
                         [](const auto& Info) { return std::string(Info.param.Suffix + 1); });

std::string FixturePath(const char* Name) {
  return std::string(QM_TEST_DATA_DIR) + "/" + Name;
}

// A real export of ncdu 1.18 (made with `ncdu --exclude cache -e -o`): its sizes as ncdu measured
// them, a file with two links counted once (by the first link in the file), the excluded
// directory not entered.
TEST(ScanFileTest, ReadsNcdusExportAsNcduMeasured) {
  const TSavedScan Saved = ReadScanFile(FixturePath("ncdu-1.18.json"));
  EXPECT_EQ(Saved.ProgName, "ncdu");
  EXPECT_EQ(Saved.ProgVer, "1.18");
  EXPECT_FALSE(Saved.HasVolumeFacts);
  EXPECT_EQ(Saved.Host, "") << "another program's file says nothing of the machine";
  const TScanResult& R = Saved.Result;
  const std::string Root = "/tmp/qmfix/";
  std::map<std::string, std::pair<int64_t, int64_t>> Got;
  for (const TAllfilesRec& E : R.Entries.ToArray()) Got[E.Path] = {E.Size, E.DataSize};
  const std::map<std::string, std::pair<int64_t, int64_t>> Expected = {
      {Root, {53251, 40487}},
      {Root + "hard.c", {12288, 10000}},
      {Root + "src/", {28672, 22291}},
      {Root + "src/a.c", {0, 0}},  // a later link of hard.c: its data is counted there
      {Root + "src/deep/", {12288, 8195}},
      {Root + "src/deep/er/", {8192, 4099}},
      {Root + "src/deep/er/n", {4096, 3}},
      {Root + "src/b.c", {12288, 10000}},
      {Root + "cache/", {0, 0}},
      {Root + "empty/", {4096, 4096}},
      {Root + "sp ace", {4096, 1}},
      {Root + "lnk", {3, 3}},  // no dsize: its asize
  };
  EXPECT_EQ(Got, Expected);
  EXPECT_EQ(R.Entries.RootPath(), Root);
  for (size_t K = 1; K < R.Entries.size(); ++K)
    EXPECT_LE(R.Entries[K - 1].Size, R.Entries[K].Size) << R.Entries.Path(K);
  EXPECT_EQ(R.Errors, (TAllfilesArr{{Root + "cache/", kNotEnteredWhenSavedCode, 0}}));
  EXPECT_EQ(R.FileCount, 11);
  EXPECT_EQ(R.DirCount, 6);
  EXPECT_EQ(R.TotalSize, 53251);
  EXPECT_TRUE(R.Entries.HasScanPos());
}

constexpr std::string_view kGduExport =
    "[1,2,{\"progname\":\"gdu\",\"progver\":\"v5.25.0\",\"timestamp\":1700000000},\n"
    "[{\"name\":\"/srv\",\"mtime\":1700000000},\n"
    "[{\"name\":\"locked\",\"read_error\":true,\"mtime\":1}],\n"
    "{\"name\":\"mnt\",\"excluded\":\"otherfs\"},\n"
    "{\"name\":\"f\",\"asize\":5,\"dsize\":4096,\"future\":{\"x\":[1,{\"y\":null}]}},\n"
    "[{\"name\":\"d\",\"asize\":4096,\"dsize\":4096},{\"name\":\"g\",\"asize\":8192}]]]\n";

// gdu writes the same format under its own name; a directory it could not read carries
// read_error, another mount is excluded, and a future minor version adds fields.
TEST(ScanFileTest, ReadsGdusExportWithUnreadAndOtherMountDirectories) {
  const TSavedScan Saved = ReadScanBytes(kGduExport, "gdu.json");
  EXPECT_EQ(Saved.ProgName, "gdu");
  const TScanResult& R = Saved.Result;
  EXPECT_EQ(R.Entries, (TAllfilesArr{{"/srv/locked/", 0, 0},
                                     {"/srv/mnt/", 0, 0},
                                     {"/srv/f", 4096, 5},
                                     {"/srv/d/g", 8192, 8192},
                                     {"/srv/d/", 12288, 12288},
                                     {"/srv/", 16384, 12293}}));
  EXPECT_EQ(R.Errors, (TAllfilesArr{{"/srv/locked/", kUnreadWhenSavedCode, 0},
                                    {"/srv/mnt/", kNotEnteredWhenSavedCode, 0}}));
  EXPECT_EQ(SkippedDirLine("/srv/locked/", R.Errors[0].Size),
            "/srv/locked/ - Could not be read when the scan was made");
  EXPECT_EQ(SkippedDirLine("/srv/mnt/", R.Errors[1].Size),
            "/srv/mnt/ - Not entered when the scan was made");
  EXPECT_EQ(R.FileCount, 5);
  EXPECT_EQ(R.DirCount, 4);
}

// Exports of a tree with five links to one file (one in a subdirectory) and a file with a link
// outside, as ncdu 1.18 and gdu 5.22 wrote them: ncdu gives every link its inode and count, gdu
// marks only the links after the first it met. Each file counts once either way.
constexpr const char* kNcduLinks =
    "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1797536165},\n"
    "[{\"name\":\"/tmp/hl/t\",\"asize\":4096,\"dsize\":4096,\"dev\":65024},\n"
    "{\"name\":\"a4\",\"asize\":10000000,\"dsize\":10002432,\"ino\":10953175,\"hlnkc\":true,"
    "\"nlink\":6},\n"
    "[{\"name\":\"sub\",\"asize\":4096,\"dsize\":4096},\n"
    "{\"name\":\"s\",\"asize\":10000000,\"dsize\":10002432,\"ino\":10953175,\"hlnkc\":true,"
    "\"nlink\":6},\n"
    "{\"name\":\"y\",\"asize\":2,\"dsize\":4096,\"ino\":10953176,\"hlnkc\":true,\"nlink\":2}],\n"
    "{\"name\":\"a2\",\"asize\":10000000,\"dsize\":10002432,\"ino\":10953175,\"hlnkc\":true,"
    "\"nlink\":6},\n"
    "{\"name\":\"a\",\"asize\":10000000,\"dsize\":10002432,\"ino\":10953175,\"hlnkc\":true,"
    "\"nlink\":6},\n"
    "{\"name\":\"a3\",\"asize\":10000000,\"dsize\":10002432,\"ino\":10953175,\"hlnkc\":true,"
    "\"nlink\":6},\n"
    "{\"name\":\"a5\",\"asize\":10000000,\"dsize\":10002432,\"ino\":10953175,\"hlnkc\":true,"
    "\"nlink\":6}]]\n";
constexpr const char* kGduLinks =
    "[1,2,{\"progname\":\"gdu\",\"progver\":\"5.22.0-1+b1\",\"timestamp\":1797536165},\n"
    "[{\"name\":\"/tmp/hl/t\",\"mtime\":1797536165},\n"
    "{\"name\":\"a5\",\"asize\":10000000,\"dsize\":10002432,\"mtime\":1797536165,"
    "\"ino\":10953175,\"hlnkc\":true},\n"
    "{\"name\":\"a4\",\"asize\":10000000,\"dsize\":10002432,\"mtime\":1797536165,"
    "\"ino\":10953175,\"hlnkc\":true},\n"
    "{\"name\":\"a3\",\"asize\":10000000,\"dsize\":10002432,\"mtime\":1797536165,"
    "\"ino\":10953175,\"hlnkc\":true},\n"
    "{\"name\":\"a2\",\"asize\":10000000,\"dsize\":10002432,\"mtime\":1797536165,"
    "\"ino\":10953175,\"hlnkc\":true},\n"
    "{\"name\":\"a\",\"asize\":10000000,\"dsize\":10002432,\"mtime\":1797536165},\n"
    "[{\"name\":\"sub\",\"mtime\":1797536165},\n"
    "{\"name\":\"s\",\"asize\":10000000,\"dsize\":10002432,\"mtime\":1797536165,"
    "\"ino\":10953175,\"hlnkc\":true},\n"
    "{\"name\":\"y\",\"asize\":2,\"dsize\":4096,\"mtime\":1797536165}]]]\n";

TEST(ScanFileTest, PeersExportsWithHardLinksCountEachFileOnce) {
  struct Case {
    const char* Text;
    int64_t Size;  // of the scanned directory
    int64_t Data;
    const char* Carrier;  // the link of the big file that carries its size
  };
  const Case Cases[] = {
      {kNcduLinks, 4096 + 4096 + 10002432 + 4096, 4096 + 4096 + 10000000 + 2, "a4"},
      {kGduLinks, 10002432 + 4096, 10000000 + 2, "a"},
  };
  for (const Case& C : Cases) {
    const TSavedScan Saved = ReadScanBytes(C.Text, "links.json");
    SCOPED_TRACE(Saved.ProgName);
    const TScanResult& R = Saved.Result;
    EXPECT_EQ(R.Entries.back().Size, C.Size);
    EXPECT_EQ(R.Entries.back().DataSize, C.Data);
    EXPECT_EQ(R.TotalSize, C.Size);
    size_t Extra = 0;
    for (size_t K = 0; K < R.Entries.size(); ++K) {
      const std::string& P = R.Entries.Path(K);
      if (IsExtraLink(R, K)) {
        ++Extra;
        EXPECT_EQ(R.Entries[K].Size, 0) << P;
      } else if (P == "/tmp/hl/t/" + std::string(C.Carrier)) {
        EXPECT_EQ(R.Entries[K].Size, 10002432);
      }
    }
    EXPECT_EQ(Extra, 5u);
    // Written again by us, the facts come back the same.
    std::ostringstream Out;
    WriteScanFile(Out, R, "quarrymap2-scan", "1", 0);
    ExpectSameResult(ReadScanBytes(Out.str(), "again").Result, R);
  }
}

// Each entry's link facts are its own: a file with an inode but neither a count nor "hlnkc" is a
// file of one link, whatever the entry before it had.
TEST(ScanFileTest, LinkFactsDoNotCarryOverToTheNextEntry) {
  const TSavedScan Saved = ReadScanBytes(
      "[1,2,{\"progname\":\"t\"},\n[{\"name\":\"/r\",\"asize\":0,\"dsize\":0},\n"
      "{\"name\":\"a\",\"asize\":10,\"dsize\":4096,\"ino\":7,\"hlnkc\":true,\"nlink\":2},\n"
      "{\"name\":\"b\",\"asize\":20,\"dsize\":8192,\"ino\":8}]]\n",
      "carry.json");
  const TScanResult& R = Saved.Result;
  for (size_t K = 0; K < R.Entries.size(); ++K) {
    SCOPED_TRACE(R.Entries.Path(K));
    EXPECT_FALSE(IsExtraLink(R, K));
    if (R.Entries.Path(K) == "/r/b") {
      EXPECT_EQ(R.Entries[K].Size, 8192);
    }
  }
  EXPECT_EQ(R.Entries.back().Size, 4096 + 8192);
  ASSERT_EQ(R.Links.size(), 1u);
  EXPECT_EQ(R.Links[0].LinkCount, 2u);
}

// Another program's export written again by us reads back as the same result: the directories'
// own data sizes, the skipped directories and the scanned directory's name come through.
TEST(ScanFileTest, OtherProgramsExportWrittenAgainReadsTheSame) {
  std::ifstream In(FixturePath("ncdu-1.18.json"), std::ios::binary);
  const std::string Ncdu(std::istreambuf_iterator<char>(In), {});
  for (const std::string& Text :
       {Ncdu, std::string(kGduExport),
        std::string("[1,1,{},[{\"name\":\"a//\",\"asize\":7},[{\"name\":\"b\",\"asize\":5,"
                    "\"read_error\":true},{\"name\":\"c\",\"excluded\":\"frmlnk\"}]]]"),
        // A link that says it has no links counts, and must still count when written again.
        std::string("[1,1,{},[{\"name\":\"/r\"},{\"name\":\"h\",\"asize\":9,\"ino\":5,"
                    "\"hlnkc\":true,\"nlink\":0},{\"name\":\"a\",\"asize\":9,\"ino\":5,"
                    "\"hlnkc\":true,\"nlink\":2}]]")}) {
    const TSavedScan First = ReadScanBytes(Text, "first");
    std::ostringstream Out;
    WriteScanFile(Out, First.Result, "quarrymap2-scan", "1", 0);
    const TSavedScan Again = ReadScanBytes(Out.str(), "again");
    ExpectSameResult(Again.Result, First.Result);
  }
}

std::string WithRoot(const std::string& Items) {
  return "[1,0,{\"progname\":\"t\"},\n[{\"name\":\"/r\"}" + Items + "]]";
}

struct BadCase {
  const char* Name;
  std::string Text;
  std::string Error;  // what() after "bad.json:"
};

void PrintTo(const BadCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class ScanFileBadInputTest : public testing::TestWithParam<BadCase> {};

TEST_P(ScanFileBadInputTest, IsRefusedWithFileLineAndColumn) {
  const BadCase& C = GetParam();
  try {
    ReadScanBytes(C.Text, "bad.json");
    ADD_FAILURE() << "accepted";
  } catch (const EScanFileError& E) {
    EXPECT_EQ(std::string(E.what()), "bad.json:" + C.Error);
  }
}

std::string Repeated(std::string_view Text, size_t Times) {
  std::string Out;
  Out.reserve(Text.size() * Times);
  for (size_t K = 0; K < Times; ++K) Out += Text;
  return Out;
}

std::string Nested(int Levels) {
  std::string Items;
  for (int K = 0; K < Levels; ++K) Items += ",[{\"name\":\"a\"}";
  return WithRoot(Items + std::string(static_cast<size_t>(Levels), ']'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanFileBadInputTest,
    testing::Values(
        BadCase{"NotJson", "hello",
                "1:1: not a saved scan: it does not begin with '[' (ncdu's "
                "JSON export format)"},
        BadCase{"Empty", "",
                "1:1: not a saved scan: it does not begin with '[' (ncdu's JSON "
                "export format) (the file ends here: it is cut short)"},
        BadCase{"Truncated", WithRoot(",{\"name\":\"f\",\"asize\":1}").substr(0, 44),
                "2:22: a string that does not end (the file ends here: it is cut short)"},
        BadCase{"TruncatedInString", "[1,0,{\"progname\":\"t",
                "1:20: a string that does not end (the file ends here: it is cut short)"},
        BadCase{"WrongMajor", "[2,0,{},[{\"name\":\"/r\"}]]",
                "1:3: major version 2 is not supported (only version 1 is)"},
        BadCase{"EmptyName", WithRoot(",{\"name\":\"\"}"),
                "2:16: the entry name \"\" is not a valid file name"},
        BadCase{"DotName", WithRoot(",[{\"name\":\".\"}]"),
                "2:17: the entry name \".\" is not a valid file name"},
        BadCase{"DotDotName", WithRoot(",{\"name\":\"..\"}"),
                "2:16: the entry name \"..\" is not a valid file name"},
        BadCase{"SlashInName", WithRoot(",{\"name\":\"a/b\"}"),
                "2:16: the entry name \"a/b\" is not a valid file name"},
        BadCase{"NulInName", WithRoot(",{\"name\":\"a\\u0000b\"}"),
                "2:16: the entry name \"a\\u0000b\" is not a valid file name"},
        BadCase{"NoName", WithRoot(",{\"asize\":1}"), "2:27: an entry without a \"name\""},
        BadCase{"NegativeSize", WithRoot(",{\"name\":\"f\",\"dsize\":-1}"),
                "2:36: \"dsize\" is negative"},
        BadCase{"SizeBeyond64Bits", WithRoot(",{\"name\":\"f\",\"asize\":9223372036854775808}"),
                "2:36: a number beyond 64 bits"},
        BadCase{"FractionalSize", WithRoot(",{\"name\":\"f\",\"asize\":1.5}"),
                "2:37: a whole number expected"},
        BadCase{"NegativeTime", WithRoot(",{\"name\":\"f\",\"mtime\":-1}"),
                "2:36: \"mtime\" must be a whole number"},
        BadCase{"TimeAsText", WithRoot(",{\"name\":\"f\",\"mtime\":\"1700000000\"}"),
                "2:36: \"mtime\" must be a whole number"},
        BadCase{"FractionalTime", WithRoot(",{\"name\":\"f\",\"mtime\":1700000000.5}"),
                "2:46: a whole number expected"},
        BadCase{"TimeBeyond64Bits", WithRoot(",{\"name\":\"f\",\"mtime\":18446744073709551616}"),
                "2:36: a number beyond 64 bits"},
        BadCase{"NegativeOwner", WithRoot(",[{\"name\":\"d\",\"uid\":-5}]"),
                "2:35: \"uid\" must be a whole number"},
        BadCase{"OwnerWithExponent", WithRoot(",{\"name\":\"f\",\"uid\":1e3}"),
                "2:35: a whole number expected"},
        BadCase{"OwnerAsNull", WithRoot(",{\"name\":\"f\",\"uid\":null}"),
                "2:34: \"uid\" must be a whole number"},
        BadCase{"RawControlInName", WithRoot(",{\"name\":\"a\tb\"}"),
                "2:26: a control character inside a string (it must be written as an escape)"},
        BadCase{"FileThenDirectoryOfTheSameName", WithRoot(",{\"name\":\"f\"},[{\"name\":\"f\"}]"),
                "2:30: a second entry named \"f\" in the same directory"},
        BadCase{"DirectoryThenFileOfTheSameName",
                WithRoot(",[{\"name\":\"d\"},{\"name\":\"x\"}],{\"name\":\"d\"}"),
                "2:44: a second entry named \"d\" in the same directory"},
        // Refused where the second one is, not at the end of its directory, which never comes.
        BadCase{"SameNameOverAndOverWithoutEnd",
                "[1,0,{},\n[{\"name\":\"/r\"}" + Repeated(",{\"name\":\"a\"}", 1000000),
                "2:29: a second entry named \"a\" in the same directory"},
        BadCase{
            "SameNameDeepInside",
            WithRoot(",[{\"name\":\"a\"},[{\"name\":\"a\"},{\"name\":\"a\"},{\"name\":\"a\"}]]"),
            "2:57: a second entry named \"a\" in the same directory"},
        BadCase{"NameLongerThanAnyPath",
                WithRoot(",{\"name\":\"" + std::string(70000, 'n') + "\"}"),
                "2:24: a string longer than 65536 bytes"},
        BadCase{"RootIsAFile", "[1,0,{},{\"name\":\"/r\"}]",
                "1:9: the scanned directory expected after the header (an array)"},
        BadCase{"TextAfterTheEnd", WithRoot("") + "x",
                "2:17: text after the end of the saved scan"},
        BadCase{"TooDeep", Nested(100000), "2:140003: directories nested deeper than 10000 levels"},
        // Cut short too: refused at the limit, not after reading every level.
        BadCase{"UnknownFieldTooDeep",
                "[1,0,{},\n[{\"name\":\"/r\",\"y\":" + std::string(1000000, '['),
                "2:10019: a value nested deeper than 10000 levels"},
        BadCase{"UnknownHeaderFieldTooDeep", "[1,0,{\"x\":" + Repeated("{\"k\":", 20000),
                "1:50011: a value nested deeper than 10000 levels"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ncdu's "mtime" and "uid" as the records hold them: a value beyond what a record can hold is
// not known, and so is a field that is missing; never a time or an owner made up.
TEST(ScanFileTest, TimesAndOwnersBeyondTheRecordOrMissingAreNotKnown) {
  constexpr uint32_t kNo = TCompactResult::kNoMTime;
  struct FieldCase {
    const char* Fields;
    uint32_t MTime;
    uint32_t Owner;
  };
  const FieldCase Cases[] = {
      {"", kNo, kNo},
      {",\"mtime\":0,\"uid\":0", 0, 0},
      {",\"mtime\":4294967294,\"uid\":4294967294", 4294967294u, 4294967294u},
      {",\"mtime\":4294967295,\"uid\":4294967295", kNo, kNo},
      {",\"mtime\":18446744073709551615,\"uid\":99999999999", kNo, kNo},
      {",\"uid\":1000", kNo, 1000},
      {",\"mtime\":1797505706", 1797505706u, kNo},
  };
  for (const FieldCase& C : Cases) {
    SCOPED_TRACE(C.Fields);
    const std::string Text = "[1,2,{},[{\"name\":\"/r\"" + std::string(C.Fields) +
                             "},{\"name\":\"f\"" + C.Fields + "}]]";
    const TCompactResult R = ReadScanBytes(Text, "t.json").Result.Entries;
    ASSERT_EQ(R.size(), 2u);
    for (size_t K = 0; K < 2; ++K) {
      EXPECT_EQ(R[K].MTime, C.MTime);
      EXPECT_EQ(R[K].Owner, C.Owner);
    }
  }
  // ncdu's own export of a tree, with every entry's fields (-e).
  const TCompactResult Ncdu = ReadScanFile(FixturePath("ncdu-1.18.json")).Result.Entries;
  const TCompactRec& Root = Ncdu[Ncdu.size() - 1];
  EXPECT_EQ(Root.MTime, 1767225600u);
  EXPECT_EQ(Root.Owner, 0u);
}

// An unknown field may hold values nested as deep as directories may be (far beyond the limit
// of a recursive reader), and names that differ, or are alike in different directories, are
// every one kept.
TEST(ScanFileTest, SkipsUnknownFieldsNestedTenThousandLevels) {
  const std::string Deep = std::string(9998, '[') + "{\"k\":[]}" + std::string(9998, ']');
  const std::string Long = "\"" + std::string(200000, 'x') + "\\u00e9\"";  // skipped, not kept
  const std::string Text =
      "[1,0,{\"x\":" + Deep + ",\"l\":" + Long + "},[{\"name\":\"/r\",\"y\":" + Deep + "}]]";
  const TSavedScan Saved = ReadScanBytes(Text, "deep.json");
  EXPECT_EQ(Saved.Result.Entries, (TAllfilesArr{{"/r/", 0, 0}}));

  std::string Items =
      ",[{\"name\":\"a\"},[{\"name\":\"a\"},{\"name\":\"a\"}]]"
      ",[{\"name\":\"b\"},{\"name\":\"a\"}],{\"name\":\"a.\"}";
  constexpr int kMany = 100000;  // enough for the table of names to grow many times
  for (int K = 0; K < kMany; ++K) Items += ",{\"name\":\"" + std::to_string(K) + "\"}";
  const TSavedScan Alike = ReadScanBytes(WithRoot(Items), "alike.json");
  ASSERT_EQ(Alike.Result.Entries.size(), kMany + 7u);
  std::vector<std::string> Paths;
  for (const TAllfilesRec& E : Alike.Result.Entries.ToArray())
    if (!std::isdigit(static_cast<unsigned char>(E.Path[3]))) Paths.push_back(E.Path);
  std::sort(Paths.begin(), Paths.end());
  EXPECT_EQ(Paths, (std::vector<std::string>{"/r/", "/r/a.", "/r/a/", "/r/a/a/", "/r/a/a/a",
                                             "/r/b/", "/r/b/a"}));
  EXPECT_EQ(Alike.Result.Entries.RootPath(), "/r/");
}

TEST(ScanFileTest, DamagedOrCutCompressedFilesAreRefused) {
  OddTree S;
  const TScanResult Scanned = ScanResultOf(S.T.Root(), Volume(4096, "ext4"));
  for (const auto C : {TScanFileCompression::Gzip, TScanFileCompression::Zstd}) {
    const std::string Whole = Written(Scanned, C);
    const bool Gzip = C == TScanFileCompression::Gzip;
    SCOPED_TRACE(Gzip ? "gzip" : "zstd");
    try {
      ReadScanBytes(Whole.substr(0, Whole.size() - 9), "cut");
      ADD_FAILURE() << "accepted";
    } catch (const EScanFileError& E) {
      EXPECT_THAT(E.what(), testing::HasSubstr(Gzip ? "the gzip data ends early"
                                                    : "the zstd data ends early"));
    }
    std::string Damaged = Whole;  // the check value at the end: always found
    Damaged[Damaged.size() - 2] = static_cast<char>(Damaged[Damaged.size() - 2] ^ 0x55);
    try {
      ReadScanBytes(Damaged, "damaged");
      ADD_FAILURE() << "accepted";
    } catch (const EScanFileError& E) {
      EXPECT_THAT(E.what(), testing::HasSubstr(Gzip ? "damaged gzip data" : "damaged zstd data"));
      EXPECT_THAT(E.what(), testing::StartsWith("damaged:"));
    }
  }
}

// The byte layer's failures are saved-scan errors like every other, told apart by their kind:
// alone they name no file; through the reader they name the file and the place the bytes
// stopped; a file that cannot be opened or written is named as a whole.
TEST(ScanFileTest, EveryFailureIsAScanFileErrorOfItsKind) {
  OddTree S;
  const TScanResult Scanned = ScanResultOf(S.T.Root(), Volume(4096, "ext4"));
  const std::string Gzip = Written(Scanned, TScanFileCompression::Gzip);
  const std::string Cut = Gzip.substr(0, Gzip.size() - 9);
  const std::string Json = Written(Scanned);
  const struct {
    const char* What;
    std::function<void()> Run;
    TScanFileErrorKind Kind;
    const char* Begins;
  } Cases[] = {
      {"cut gzip data alone",
       [&] {
         const auto Source = OpenDecoded(std::string_view(Cut));
         while (!Source->Next().empty()) {
         }
       },
       TScanFileErrorKind::Bytes, "the gzip data ends early"},
      {"cut gzip data read", [&] { ReadScanBytes(Cut, "cut.json.gz"); },
       TScanFileErrorKind::Content, "cut.json.gz:"},
      {"a text cut short", [&] { ReadScanBytes(Json.substr(0, Json.size() / 2), "half.json"); },
       TScanFileErrorKind::Content, "half.json:"},
      {"a missing file", [&] { ReadScanFile(S.T.Root() + "missing.json"); },
       TScanFileErrorKind::File, "/"},
      {"a directory in the way", [&] { WriteScanFile(S.T.Root() + "d1", Scanned, "t", "1", 0); },
       TScanFileErrorKind::File, "/"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    try {
      C.Run();
      ADD_FAILURE() << "no error";
    } catch (const EScanFileError& E) {
      EXPECT_EQ(E.Kind(), C.Kind);
      EXPECT_THAT(E.what(), testing::StartsWith(C.Begins));
    }
  }
}

// Only a regular file is read, a link followed to one; anything else is refused at once, a FIFO
// without a writer included, which would otherwise keep the reader waiting.
TEST(ScanFileTest, OnlyRegularFilesAreOpened) {
  TempTree T;
  T.Dir("dir");
  ASSERT_EQ(mkfifo((T.Root() + "fifo").c_str(), 0600), 0);
  {
    std::ofstream Out(T.Root() + "scan.json", std::ios::binary);
    Out << WithRoot(",{\"name\":\"f\",\"asize\":1}");
  }
  std::filesystem::create_symlink(T.Root() + "scan.json", T.Root() + "link.json");
  EXPECT_EQ(ReadScanFile(T.Root() + "link.json").Result.Entries.size(), 2u);
  const struct {
    std::string Path;
    std::string Error;
  } Cases[] = {
      {"/nonexistent/scan.json",
       "/nonexistent/scan.json: cannot be opened: No such file or directory"},
      {T.Root() + "fifo", T.Root() + "fifo: cannot be opened: it is not a regular file"},
      {"/dev/null", "/dev/null: cannot be opened: it is not a regular file"},
      {T.Root() + "dir", T.Root() + "dir: cannot be opened: Is a directory"},
  };
  for (const auto& C : Cases) {
    try {
      ReadScanFile(C.Path);
      ADD_FAILURE() << C.Path << " accepted";
    } catch (const EScanFileError& E) {
      EXPECT_EQ(std::string(E.what()), C.Error);
    }
  }
}

// A long read reports the share of the file read so far, growing to the whole, at the interval
// the tick counter measures; a stop asked for by the progress call ends the read without a
// result, and the next read runs whole. Plain and compressed files alike: the share is of the
// file's own bytes.
TEST_P(ScanFileCompressionTest, ReadReportsItsProgressAndStopsWhenAsked) {
  constexpr int kFiles = 200000;
  std::string Text = R"([1,0,{},[{"name":"/r","asize":0,"dsize":0})";
  for (int K = 0; K < kFiles; ++K)
    Text += R"(,{"name":"f)" + std::to_string(K) + R"(","dsize":)" + std::to_string(K + 1) + "}";
  Text += "]]";
  const TSavedScan Made = ReadScanBytes(Text, "made.json");
  TempTree T;
  const std::string File = T.Root() + "big" + GetParam().Suffix;
  WriteScanFile(File, Made.Result, "quarrymap2", "1.0", 1);

  // A tick counter that moves past the interval at each look: a report after every chunk.
  uint32_t Now = 0;
  TScanFileProgress Progress;
  Progress.Interval = 200;
  Progress.TickCount = [&Now] { return Now += 250; };
  std::vector<double> Shares;
  Progress.OnProgress = [&Shares](double Share) {
    Shares.push_back(Share);
    return true;
  };
  const std::optional<TSavedScan> Whole = ReadScanFile(File, Progress);
  ASSERT_TRUE(Whole.has_value());
  ExpectSameResult(Whole->Result, Made.Result);
  ASSERT_GE(Shares.size(), 3u);
  EXPECT_EQ(Shares.front(), 0.0);
  EXPECT_TRUE(std::is_sorted(Shares.begin(), Shares.end()));
  EXPECT_EQ(Shares.back(), 1.0);
  if (GetParam().Suffix == std::string(".json")) {  // 1 MB read at a time: many shares between
    EXPECT_GT(std::count_if(Shares.begin(), Shares.end(), [](double S) { return S > 0 && S < 1; }),
              5);
  }
  // A clock that stands still: no report but the first, however many chunks go by.
  Progress.TickCount = [] { return 7u; };
  Shares.clear();
  ASSERT_TRUE(ReadScanFile(File, Progress).has_value());
  EXPECT_EQ(Shares, std::vector<double>{0.0});
  Progress.TickCount = [&Now] { return Now += 250; };

  // Stopped at the second report: no result, and the reader read no further.
  size_t Calls = 0;
  Progress.OnProgress = [&Calls](double) { return ++Calls < 2; };
  EXPECT_EQ(ReadScanFile(File, Progress), std::nullopt);
  EXPECT_EQ(Calls, 2u);
  // Without a progress call the read is as before.
  ExpectSameResult(ReadScanFile(File).Result, Made.Result);
}

}  // namespace
}  // namespace qm
