// The ncdu export read back: the nesting, names and sums must give the scan again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "JsonReader.h"
#include "ScanFile.h"
#include "ScanHelpers.h"
#include "TempTree.h"

namespace qm {
namespace {

// Holds an entry in the scan record's terms: Size comes from dsize, DataSize from asize.
struct Sums {
  int64_t Size = 0, DataSize = 0;
  bool ReadError = false;
};

// Walks one directory array; returns its sums (dsize and asize of everything inside) and
// records every entry's sums by full path, as the scanner names them.
Sums Collect(const JsonValue& Dir, const std::string& Path, std::map<std::string, Sums>& Out) {
  EXPECT_EQ(Dir.K, JsonValue::Kind::Array);
  const JsonValue& Info = Dir.A.at(0);
  // The first element is the directory's own object, whose sizes leave out its contents, so the
  // total starts there and the loop adds the children.
  Sums Total{Info.O.at("dsize").N, Info.O.at("asize").N, Info.O.count("read_error") != 0};
  for (size_t K = 1; K < Dir.A.size(); ++K) {
    const JsonValue& E = Dir.A[K];
    if (E.K == JsonValue::Kind::Array) {
      const std::string Name = E.A.at(0).O.at("name").S;
      // The slash makes the key match the scanner's name for a directory; files get none.
      const Sums S = Collect(E, Path + Name + "/", Out);
      Total.Size += S.Size;
      Total.DataSize += S.DataSize;
    } else {
      const Sums S{E.O.at("dsize").N, E.O.at("asize").N, false};
      Out[Path + E.O.at("name").S] = S;
      Total.Size += S.Size;
      Total.DataSize += S.DataSize;
    }
  }
  // Stored only after the loop, when the sums cover the whole subtree. The path comes from the
  // caller, so the root's own name is checked separately by the test.
  Out[Path] = Total;
  return Total;
}

TEST(ExportTest, ReadsBackAsTheScanWithEveryNameByteForByte) {
  TempTree T;
  const std::vector<std::string> Odd = {"quote\"back\\slash", "ctl\x01\x1f\x7f",   "nl\nx",
                                        "bad\xff\xfe utf8",   "\xc3\xa9t\xc3\xa9", "tab\t"};
  T.Dir("d");
  T.Dir("d/e");
  T.Dir("empty");
  for (size_t K = 0; K < Odd.size(); ++K) {
    // The sizes differ, 1, 5001 and so on up to 25001 here and 1 to 6 under d/, so entries
    // exchanged by mistake would show in the sums.
    T.File(Odd[K], static_cast<int64_t>(K) * 5000 + 1);
    T.Dir("d/" + Odd[K]);
    T.File("d/" + Odd[K] + "/" + Odd[K], static_cast<int64_t>(K) + 1);
  }
  T.File("d/e/big", 123456789);
  TSearchedDrive Drive;
  const TAllfilesArr Files = Drive.Search(T.Root(), 200, {}, Volume(4096, "ext4"));
  // Added by hand after the search, so the export must flag this directory and, by the loop below,
  // no other, not even its parent.
  Drive.Errors.push_back({T.Root() + "d/e/", 13, 0});  // marked as a skipped directory

  std::ostringstream Out;
  WriteNcduExport(Out, Files, Drive.Errors, "export-test", "9.9", 1234);
  const JsonValue Doc = JsonReader(Out.str()).ReadDocument();
  ASSERT_EQ(Doc.A.size(), 4u);
  EXPECT_EQ(Doc.A[0].N, 1);
  EXPECT_EQ(Doc.A[1].N, 2);
  EXPECT_EQ(Doc.A[2].O.at("progname").S, "export-test") << "the writer's caller names itself";
  EXPECT_EQ(Doc.A[2].O.at("progver").S, "9.9");
  EXPECT_EQ(Doc.A[2].O.at("timestamp").N, 1234);
  // The export names the root without its trailing slash.
  const std::string RootName = T.Root().substr(0, T.Root().size() - 1);
  EXPECT_EQ(Doc.A[3].A.at(0).O.at("name").S, RootName);

  std::map<std::string, Sums> Read;
  Collect(Doc.A[3], T.Root(), Read);
  // Equal counts, together with each scan record being found below, rule out both lost and
  // invented entries. The count check in the loop comes before Read[R.Path], which would insert a
  // missing key.
  ASSERT_EQ(Read.size(), Files.size());
  for (const TAllfilesRec& R : Files) {
    ASSERT_EQ(Read.count(R.Path), 1u) << testing::PrintToString(R.Path);
    EXPECT_EQ(Read[R.Path].Size, R.Size) << R.Path;
    EXPECT_EQ(Read[R.Path].DataSize, R.DataSize) << R.Path;
    EXPECT_EQ(Read[R.Path].ReadError, R.Path == T.Root() + "d/e/") << R.Path;
  }
  // Raw bytes stay raw; controls and DEL are escaped, as ncdu reads nothing with a raw one.
  EXPECT_NE(Out.str().find("bad\xff\xfe utf8"), std::string::npos);
  EXPECT_NE(Out.str().find("ctl\\u0001\\u001f\\u007f"), std::string::npos);
  EXPECT_EQ(Out.str().find('\x7f'), std::string::npos);
}

TEST(ExportTest, RootOfTheFileSystemIsNamedSlash) {
  // The records hold sums and the export holds own sizes: the root's 12288 less 4096 for a and
  // 4096 for d gives dsize 4096, and its asize is 1 - 1 = 0. The name stays "/", where cutting the
  // trailing slash would leave nothing.
  const TAllfilesArr Files = {{"/a", 4096, 1}, {"/d/", 4096, 0}, {"/", 12288, 1}};
  std::ostringstream Out;
  WriteNcduExport(Out, Files, {}, "quarrymap2-scan", "1", 0);
  EXPECT_EQ(Out.str(),
            "[1,2,{\"progname\":\"quarrymap2-scan\",\"progver\":\"1\",\"timestamp\":0},\n"
            "[{\"name\":\"/\",\"asize\":0,\"dsize\":4096},\n"
            "{\"name\":\"a\",\"asize\":1,\"dsize\":4096},\n"
            "[{\"name\":\"d\",\"asize\":0,\"dsize\":4096}]]]\n");
}

}  // namespace
}  // namespace qm
