// Names outside the ANSI code page: listed, entered and shown exactly, in several scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DoSearchU.h"
#include "Platform.h"
#include "WinTempTree.h"

namespace {

// One name per script, each used for a directory holding a file of its own length.
const std::vector<std::string> kNames = {
    "\xCE\xB1\xCE\xB2\xCE\xB3",              // Greek
    "\xD0\xB6\xD1\x83\xD0\xBA",              // Cyrillic
    "\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9",  // CJK
    "\xD9\x85\xD9\x84\xD9\x81",              // Arabic
    "\xF0\x9F\x93\x81 box",                  // an emoji outside the BMP
    "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65",  // accented Latin
};

TEST(WinUnicode, TextConvertsBothWaysUnchanged) {
  for (const std::string& Name : kNames) {
    const std::wstring Wide = qm::win::WideFromUtf8(Name);
    EXPECT_EQ(qm::win::Utf8FromWide(Wide), Name);
    // The system's own conversion agrees.
    wchar_t Sys[64] = {};
    const int Len = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Name.data(),
                                        static_cast<int>(Name.size()), Sys, 64);
    EXPECT_EQ(Wide, std::wstring(Sys, Len)) << Name;
  }
  EXPECT_EQ(qm::win::WideFromUtf8("\xF0\x9F\x93\x81").size(), 2u);  // a surrogate pair
  // A lone surrogate, which a name on disk may hold, comes back as the same name.
  const std::wstring Lone = L"a\xD800z\xDC01";
  EXPECT_EQ(qm::win::WideFromUtf8(qm::win::Utf8FromWide(Lone)), Lone);
  // Bytes that are no UTF-8 become the replacement character, never a separator.
  EXPECT_EQ(qm::win::WideFromUtf8("a\xFF\\"), L"a\xFFFD\\");
}

TEST(WinUnicode, ListingGivesTheNamesExactly) {
  WinTempTree T;
  for (const std::string& Name : kNames) T.File(Name, 3);
  auto Session = qm::DefaultDirLister()->BeginScan(T.Root());
  auto Listing = Session->Open(T.Root());
  std::vector<std::string> Seen;
  qm::DirEntry E;
  while (Listing->Next(E) == 0)
    if (E.Name != "." && E.Name != "..") Seen.emplace_back(E.Name);
  std::vector<std::string> Expected = kNames;
  std::sort(Expected.begin(), Expected.end());
  std::sort(Seen.begin(), Seen.end());
  EXPECT_EQ(Seen, Expected);
}

// Every directory is entered (none skipped), with the right sizes, and the path rules find the
// separators of such paths.
TEST(WinUnicode, ScanEntersEveryDirectoryWithTheRightSizes) {
  WinTempTree T;
  int64_t Length = 1;
  for (const std::string& Name : kNames) {
    T.Dir(Name);
    T.Dir(Name + "\\" + Name);
    T.File(Name + "\\" + Name + "\\" + Name + ".txt", Length *= 10);
  }
  TFsInfoRec Info;
  GetFsInfo(T.Root(), Info);
  TSearchedDrive Drive;
  const TAllfilesArr Items = Drive.Search(T.Root(), 200, nullptr, Info);
  EXPECT_TRUE(Drive.Errors.empty()) << Drive.Errors.front().Path;
  EXPECT_EQ(Drive.DirCount, 1 + 2 * static_cast<int64_t>(kNames.size()));
  EXPECT_EQ(Drive.FileCount, 3 * static_cast<int64_t>(kNames.size()));  // every entry below
  Length = 1;
  for (const std::string& Name : kNames) {
    const std::string File = T.Root() + Name + "\\" + Name + "\\" + Name + ".txt";
    const auto It = std::find_if(Items.begin(), Items.end(),
                                 [&](const TAllfilesRec& R) { return R.Path == File; });
    ASSERT_NE(It, Items.end()) << File;
    EXPECT_EQ(It->DataSize, Length *= 10) << File;
    EXPECT_TRUE(qm::EndsWithPathDelim(T.Root() + Name + "\\"));
    EXPECT_EQ(qm::LastDelimiterPos(File), File.size() - Name.size() - 5);
    EXPECT_EQ(qm::DirectoryError(T.Root() + Name), 0) << Name;
  }
  EXPECT_EQ(qm::VolumeRoot(T.Root() + kNames[0]), T.Root().substr(0, 3));
  int64_t Total = 0, Free = 0;
  qm::VolumeSpace(T.Root() + kNames[0] + "\\", Total, Free);
  EXPECT_GT(Total, 0);
}

}  // namespace
