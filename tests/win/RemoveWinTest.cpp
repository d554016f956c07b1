// Deleting and trashing entries on Windows, through the entry actions a window uses, on real
// trees in the prefix's drive. The oracle after every action: the result is what a new scan of
// the tree on disk gives, and nothing outside the entry changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "EntryActions.h"
#include "Platform.h"
#include "ResultHelpers.h"
#include "ScanHelpers.h"
#include "WinTempTree.h"

using testing::HasSubstr;

namespace {

std::wstring W(const std::string& Path) {
  return qm::win::WideFromUtf8(Path);
}

bool Exists(const std::string& Path) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  return GetFileAttributesExW(W(Path).c_str(), GetFileExInfoStandard, &Data) != 0;
}

void Write(const std::string& Path, const std::string& Text) {
  const HANDLE H = CreateFileW(W(Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(H, INVALID_HANDLE_VALUE) << Path;
  DWORD Done = 0;
  WriteFile(H, Text.data(), static_cast<DWORD>(Text.size()), &Done, nullptr);
  CloseHandle(H);
}

std::string Contents(const std::string& Path) {
  const HANDLE H = CreateFileW(W(Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (H == INVALID_HANDLE_VALUE) return "<missing>";
  std::string Text;
  char Buffer[4096];
  DWORD Got = 0;
  while (ReadFile(H, Buffer, sizeof Buffer, &Got, nullptr) && Got > 0) Text.append(Buffer, Got);
  CloseHandle(H);
  return Text;
}

TFsInfoRec InfoOf(const std::string& Root) {
  TFsInfoRec Info;
  GetFsInfo(Root, Info);
  return Info;
}

// Wine's recycle bin is the trash of the Unix side, under $XDG_DATA_HOME when it is set
// (scripts/test-windows sets it inside the prefix): that Trash folder, or empty.
std::string WineTrash() {
  wchar_t Data[1024] = {};
  if (GetEnvironmentVariableW(L"XDG_DATA_HOME", Data, 1024) == 0 || Data[0] != L'/') return {};
  std::string Path = "Z:" + qm::win::Utf8FromWide(Data) + "/Trash/";
  for (char& C : Path)
    if (C == '/') C = '\\';
  return Path;
}

std::string PercentDecoded(const std::string& Text) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '%' && I + 2 < Text.size()) {
      Out += static_cast<char>(std::stoi(Text.substr(I + 1, 2), nullptr, 16));
      I += 2;
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

// What the trash Trash holds of the entry that was at Original (a path of the Unix side): its
// place under files\, found by the info file that records Original, which is removed with it so
// that a later look finds only newer ones. Empty when no info file records Original.
std::string TakeFromWineTrash(const std::string& Trash, const std::string& Original) {
  WIN32_FIND_DATAW Found;
  const HANDLE Find = FindFirstFileW(W(Trash + "info\\*.trashinfo").c_str(), &Found);
  if (Find == INVALID_HANDLE_VALUE) return {};
  std::string Kept;
  do {
    const std::string Name = qm::win::Utf8FromWide(Found.cFileName);
    const std::string Info = Contents(Trash + "info\\" + Name);
    const size_t At = Info.find("\nPath=");
    if (At == std::string::npos) continue;
    const size_t End = Info.find('\n', At + 1);
    if (PercentDecoded(Info.substr(At + 6, End - At - 6)) != Original) continue;
    Kept = Trash + "files\\" + Name.substr(0, Name.size() - std::string(".trashinfo").size());
    DeleteFileW(W(Trash + "info\\" + Name).c_str());
    break;
  } while (FindNextFileW(Find, &Found));
  FindClose(Find);
  return Kept;
}

// An outside tree that a link inside the scanned one points to; it must never change.
struct Outside {
  WinTempTree T;
  Outside() {
    T.Dir("b");
    Write(T.Root() + "b\\f", "outside");
    Write(T.Root() + "f", "outside");
  }
  void ExpectUnchanged() const {
    EXPECT_EQ(Contents(T.Root() + "b\\f"), "outside");
    EXPECT_EQ(Contents(T.Root() + "f"), "outside");
  }
};

const char kGreek[] = "\xCE\xB1\xCE\xB2\xCE\xB3";
const char kEmoji[] = "\xF0\x9F\x93\x81";

// A scan of a tree, then one action on the entry Name of it (a directory ending with '\\').
struct Acted {
  TFsInfoRec Info;
  qm::TScanResult R;
  std::string Path;        // the entry as the result names it
  std::string Bare;        // without the separator of a directory
  std::string UnixBefore;  // where it was on the Unix side under Wine
  qm::TActionOutcome Done;

  Acted(const WinTempTree& T, const std::string& Name, bool ToTrash)
      : Info(InfoOf(T.Root())),
        R(ScanResultOf(T.Root(), Info)),
        Path(T.Root() + Name),
        Bare(Name.back() == '\\' ? Path.substr(0, Path.size() - 1) : Path),
        UnixBefore(WineUnixPath(Bare)) {
    TSearchedDrive Drive;
    Done = ToTrash ? qm::TrashEntry(R, Drive, Path) : qm::DeleteEntry(R, Drive, Path);
  }
};

// Each action on each kind of entry leaves what a new scan gives and changes only the entry.
TEST(WinRemove, TrashAndDeleteLeaveWhatANewScanGives) {
  const Outside Out;
  const std::string Trash = WineTrash();
  // As in the result: a directory ends with '\\'.
  const std::vector<std::string> Names = {"file",
                                          "empty\\",
                                          "deep\\",
                                          "big",
                                          "readonly",
                                          std::string(kGreek) + "\\",
                                          std::string(kEmoji) + " file"};
  for (const bool ToTrash : {true, false}) {
    for (const std::string& Name : Names) {
      SCOPED_TRACE((ToTrash ? "trash " : "delete ") + Name);
      WinTempTree T;
      T.Dir("empty");
      T.Dir("deep");
      std::string Level = "deep";
      for (int I = 0; I < 30; ++I) T.Dir(Level += "\\level");
      T.File(Level + "\\f", 10);
      T.File("big", 1 << 24);
      T.File("file", 5);
      T.File("twin", 5);
      T.File("readonly", 7);
      ASSERT_TRUE(SetFileAttributesW(W(T.Root() + "readonly").c_str(), FILE_ATTRIBUTE_READONLY));
      T.Dir(kGreek);
      T.File(std::string(kGreek) + "\\" + kEmoji, 9);
      T.File(std::string(kEmoji) + " file", 3);
      const Acted A(T, Name, ToTrash);
      const std::string& Done = A.Done.ErrorText;
      EXPECT_EQ(Done, "");
      EXPECT_TRUE(A.Done.ResultChanged);
      EXPECT_FALSE(Exists(A.Bare));
      ExpectLikeNewScan(A.R, T.Root(), A.Info);
      if (ToTrash && !Trash.empty()) {
        // In the trash with its contents, where the user can restore it from.
        const std::string Kept = TakeFromWineTrash(Trash, A.UnixBefore);
        ASSERT_NE(Kept, "") << A.UnixBefore;
        EXPECT_TRUE(Exists(Kept)) << Kept;
        if (Name == "file") {
          EXPECT_EQ(Contents(Kept), std::string(5, '\0'));
        }
        if (Name == "deep\\") {
          EXPECT_TRUE(Exists(Kept + "\\level\\level"));
        }
        RemoveTree(Kept);
      }
    }
  }
  Out.ExpectUnchanged();
}

// A link goes as the link, never through it: what it points to stays byte for byte. Where the
// system can only open a link by going through it (Wine 8, which follows links of the Unix side
// although asked not to), the delete is refused and nothing changes.
TEST(WinRemove, LinksGoAsTheLinkAndTheOutsideStays) {
  const Outside Out;
  const std::string Trash = WineTrash();
  for (const bool ToTrash : {true, false}) {
    // A link to a directory is listed as a directory, and named so in the result.
    for (const std::string Name : {"dirlink\\", "filelink", "holder\\"}) {
      SCOPED_TRACE((ToTrash ? "trash " : "delete ") + Name);
      WinTempTree T;
      T.File("kept", 4);
      T.Dir("holder");
      T.File("holder\\own", 6);
      if (!MakeLink(Out.T.Root(), T.Root() + "dirlink", true) ||
          !MakeLink(Out.T.Root() + "f", T.Root() + "filelink", false) ||
          !MakeLink(Out.T.Root() + "b", T.Root() + "holder\\inner", true))
        GTEST_SKIP() << "this system lets the test make no symbolic links";
      ASSERT_TRUE(IsLink(T.Root() + "dirlink"));
      const Acted A(T, Name, ToTrash);
      const std::string& Path = A.Path;
      const std::string& Done = A.Done.ErrorText;
      Out.ExpectUnchanged();
      ExpectLikeNewScan(A.R, T.Root(), A.Info);
      if (Done.empty()) {
        EXPECT_FALSE(Exists(A.Bare));
        if (ToTrash && !Trash.empty()) {
          const std::string Kept = TakeFromWineTrash(Trash, A.UnixBefore);
          ASSERT_NE(Kept, "") << A.UnixBefore;
          RemoveTree(Kept);
        }
      } else {
        // Only for a link that the system would not open as itself (Wine 8): the link stays,
        // and in a directory everything else goes.
        const std::string Link = Name == "holder\\" ? Path + "inner\\" : Path;
        EXPECT_THAT(Done,
                    HasSubstr(": " + qm::SysErrorMessage(ERROR_NOT_SUPPORTED) + " (error 50)"));
        if (Link != Path) {
          EXPECT_THAT(Done, HasSubstr(" completely: " + Link + ": "));
          EXPECT_FALSE(Exists(Path + "own"));
        }
        EXPECT_TRUE(Exists(Link.substr(0, Link.size() - (Link.back() == '\\'))));
        std::cout << "note: this system opens a link only through it; " << Link
                  << " stays as it was\n";
      }
    }
  }
  Out.ExpectUnchanged();
}

// Swapped for a link to the outside between the scan and the action: the entry goes as the
// link (or stays where the system cannot open it as itself), a link on the way leads nowhere,
// and the outside stays as it was.
TEST(WinRemove, SwapsForLinksSinceTheScanTouchNothingOutside) {
  const Outside Out;
  for (const bool ToTrash : {false, true}) {
    SCOPED_TRACE(ToTrash ? "trash" : "delete");
    WinTempTree T;
    T.Dir("d");
    T.File("d\\f", 10);
    T.Dir("a");
    T.Dir("a\\b");
    T.File("a\\b\\f", 10);
    const TFsInfoRec Info = InfoOf(T.Root());
    qm::TScanResult R = ScanResultOf(T.Root(), Info);
    RemoveTree(T.Root() + "a");
    if (!MakeLink(Out.T.Root(), T.Root() + "a", true))
      GTEST_SKIP() << "this system lets the test make no symbolic links";
    TSearchedDrive Drive;
    const std::string Entry = T.Root() + "a\\b\\f";
    const qm::TActionOutcome Done =
        ToTrash ? qm::TrashEntry(R, Drive, Entry) : qm::DeleteEntry(R, Drive, Entry);
    EXPECT_THAT(Done.ErrorText, HasSubstr(T.Root() + "a\\: "));
    EXPECT_THAT(Done.ErrorText, HasSubstr("(error 1920)"));
    Out.ExpectUnchanged();
    ExpectLikeNewScan(R, T.Root(), Info);
    EXPECT_EQ(qm::DirectoryBelowError(T.Root(), T.Root() + "a\\b\\"), ERROR_CANT_ACCESS_FILE);
  }
}

// What the disk holds no longer agrees with the result: the scanned directory replaced by a link
// to a tree outside, a file that is a directory now, a directory that holds more than was
// counted. Nothing goes, inside or outside, and the message says the entry changed.
TEST(WinRemove, WhatChangedSinceTheScanIsRefused) {
  struct Case {
    const char* Name;
    const char* Entry;  // below root\ (the scanned directory)
    void (*Change)(const WinTempTree& T, const std::string& Outside);
    const char* Says;
    const char* Stays;  // below the tree, after the refusal
  };
  const Case Cases[] = {
      {"root replaced by a link", "victim\\",
       [](const WinTempTree& T, const std::string& Outside) {
         ASSERT_TRUE(MoveFileW(W(T.Root() + "root").c_str(), W(T.Root() + "root.old").c_str()));
         ASSERT_TRUE(MakeLink(Outside, T.Root() + "root", true));
       },
       " is no longer the one that was scanned", "root.old\\victim\\a"},
      {"file now a directory", "data.bin",
       [](const WinTempTree& T, const std::string&) {
         ASSERT_TRUE(DeleteFileW(W(T.Root() + "root\\data.bin").c_str()));
         T.Dir("root\\data.bin");
         for (int I = 0; I < 54; ++I) T.File("root\\data.bin\\" + std::to_string(I), 100);
       },
       ": it has changed since the scan", "root\\data.bin\\53"},
      {"directory with more entries", "victim\\",
       [](const WinTempTree& T, const std::string&) {
         T.Dir("root\\victim\\more");
         T.File("root\\victim\\more\\f", 10);
       },
       ": it has changed since the scan", "root\\victim\\a"},
  };
  for (const Case& C : Cases) {
    for (const bool ToTrash : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (ToTrash ? ", trash" : ", delete"));
      WinTempTree Outside;
      Outside.Dir("victim");
      for (int I = 0; I < 8; ++I) Write(Outside.Root() + "victim\\" + std::to_string(I), "out");
      WinTempTree T;
      T.Dir("root");
      T.Dir("root\\victim");
      T.File("root\\victim\\a", 1000);
      T.File("root\\victim\\b", 1000);
      T.File("root\\data.bin", 300 * 1024);
      const std::string Root = T.Root() + "root\\";
      const TFsInfoRec Info = InfoOf(Root);
      qm::TScanResult R = ScanResultOf(Root, Info);
      C.Change(T, Outside.Root());
      TSearchedDrive Drive;
      const std::string Entry = Root + C.Entry;
      const qm::TActionOutcome Done =
          ToTrash ? qm::TrashEntry(R, Drive, Entry) : qm::DeleteEntry(R, Drive, Entry);
      EXPECT_THAT(Done.ErrorText, HasSubstr(C.Says));
      for (int I = 0; I < 8; ++I)
        EXPECT_EQ(Contents(Outside.Root() + "victim\\" + std::to_string(I)), "out");
      EXPECT_TRUE(Exists(T.Root() + C.Stays));
    }
  }
}

// What failed is told with the system's reason, and the result then shows what is on disk.
TEST(WinRemove, FailuresTellWhyAndLeaveTheTruth) {
  WinTempTree T;
  T.Dir("d");
  T.File("d\\gone", 10);
  T.File("d\\other", 20);
  const TFsInfoRec Info = InfoOf(T.Root());
  qm::TScanResult R = ScanResultOf(T.Root(), Info);
  TSearchedDrive Drive;
  const std::string Entry = T.Root() + "d\\gone";
  const std::string Renamed = T.Root() + "d\\renamed";
  for (const bool ToTrash : {false, true}) {
    SCOPED_TRACE(ToTrash ? "trash" : "delete");
    if (Exists(Renamed)) {
      ASSERT_TRUE(MoveFileW(W(Renamed).c_str(), W(Entry).c_str()));
    }
    R = ScanResultOf(T.Root(), Info);
    ASSERT_TRUE(MoveFileW(W(Entry).c_str(), W(Renamed).c_str()));  // since the scan
    const qm::TActionOutcome Done =
        ToTrash ? qm::TrashEntry(R, Drive, Entry) : qm::DeleteEntry(R, Drive, Entry);
    EXPECT_EQ(Done.ErrorText, std::string(ToTrash ? "Could not move " : "Could not delete ") +
                                  Entry + (ToTrash ? " to the trash" : "") + ": " +
                                  qm::SysErrorMessage(ERROR_FILE_NOT_FOUND) + " (error 2)");
    EXPECT_TRUE(Done.ResultChanged);
    ExpectLikeNewScan(R, T.Root(), Info);
  }
  // Paths that are no entries strictly below the scanned directory are refused untouched.
  for (const std::string& Bad : {T.Root(), T.Root() + "d\\..\\d\\other",
                                 T.Root() + "d\\other:stream", ParentDir(T.Root())}) {
    const qm::TRemoveOutcome Done =
        qm::DeletePermanently(T.Root(), Bad, {qm::DirectoryIdentity(T.Root()), false, 1});
    EXPECT_EQ(Done.Code, ERROR_INVALID_PARAMETER) << Bad;
    EXPECT_FALSE(Done.Removed);
    EXPECT_EQ(qm::DirectoryBelowError(T.Root(), Bad), ERROR_INVALID_PARAMETER) << Bad;
  }
  EXPECT_TRUE(Exists(T.Root() + "d\\other"));
}

// A directory the user may not change: nothing in it goes, the reason is the system's, and the
// result still shows all of it. Made with the Unix side's permissions, which scripts/test-windows
// lets apply by dropping root's override.
TEST(WinRemove, AccessDeniedLeavesEverything) {
  WinTempTree T;
  T.Dir("ro");
  T.File("ro\\f", 10);
  T.Dir("ro\\sub");
  const std::string Unix = WineUnixPath(T.Root() + "ro");
  if (Unix.empty() || !RunUnixScript("chmod 555 \"$1\"", {Unix}))
    GTEST_SKIP() << "needs Wine to make a directory read-only on the Unix side";
  const HANDLE Probe = CreateFileW(W(T.Root() + "ro\\probe").c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (Probe != INVALID_HANDLE_VALUE) {
    CloseHandle(Probe);
    GTEST_SKIP() << "running with root's override of file permissions";
  }
  const TFsInfoRec Info = InfoOf(T.Root());
  qm::TScanResult R = ScanResultOf(T.Root(), Info);
  TSearchedDrive Drive;
  const std::string Denied = qm::SysErrorMessage(ERROR_ACCESS_DENIED) + " (error 5)";
  qm::TActionOutcome Done = qm::DeleteEntry(R, Drive, T.Root() + "ro\\f");
  EXPECT_EQ(Done.ErrorText, "Could not delete " + T.Root() + "ro\\f: " + Denied);
  Done = qm::DeleteEntry(R, Drive, T.Root() + "ro\\");
  EXPECT_THAT(Done.ErrorText, HasSubstr("Could not delete " + T.Root() + "ro\\ completely: "));
  EXPECT_THAT(Done.ErrorText, HasSubstr(Denied));
  EXPECT_TRUE(Exists(T.Root() + "ro\\f"));
  EXPECT_TRUE(Exists(T.Root() + "ro\\sub"));
  ExpectLikeNewScan(R, T.Root(), Info);
}

// A directory below the scanned one is reached without going through a link.
TEST(WinRemove, DirectoryBelowIsReachedWithoutLinks) {
  const Outside Out;
  WinTempTree T;
  T.Dir("a");
  T.Dir("a\\" + std::string(kGreek));
  T.File("f", 1);
  const std::string R = T.Root();
  EXPECT_EQ(qm::DirectoryBelowError(R, R + "a\\"), 0);
  EXPECT_EQ(qm::DirectoryBelowError(R, R + "a\\" + kGreek + "\\"), 0);
  EXPECT_EQ(qm::DirectoryBelowError(R.substr(0, R.size() - 1), R + "a"), 0);
  EXPECT_EQ(qm::DirectoryBelowError(R, R + "f\\"), ERROR_DIRECTORY);
  EXPECT_EQ(qm::DirectoryBelowError(R, R + "missing\\"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(qm::DirectoryBelowError(R, R + "missing\\x\\"), ERROR_PATH_NOT_FOUND);
  if (!MakeLink(Out.T.Root(), R + "link", true))
    GTEST_SKIP() << "this system lets the test make no symbolic links";
  EXPECT_EQ(qm::DirectoryBelowError(R, R + "link\\"), ERROR_CANT_ACCESS_FILE);
  EXPECT_EQ(qm::DirectoryBelowError(R, R + "link\\b\\"), ERROR_CANT_ACCESS_FILE);
}

}  // namespace
