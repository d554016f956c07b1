// The List page of the Win32 window: the rows of the virtual list for the limit and the duplicate
// filter (the cases the Qt window's tests use too), opening the selected entry, the entry menu's
// items and actions, and saved scans through the file dialogs (replaced by test hooks).
#include "WindowFixture.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ControlText.h"
#include "Dialogs.h"
#include "ListFilterCases.h"
#include "ScanFile.h"
#include "WindowTable.h"
#include "win/WinTempTree.h"

class ListWinTest : public Win32WindowTest {
 protected:
  WinTempTree Tree;
  std::vector<std::string> Opened;

  void MakeTree() {
    Tree.Dir("a");
    Tree.Dir("b");
    Tree.File("a\\same.bin", 50000);
    Tree.File("b\\same.bin", 50000);
    Tree.File("b\\other.bin", 7000);
    Tree.File("big.iso", 900000);
  }
  // Opens the window on the List page after a scan of the tree; openings are recorded.
  TMainWnd& ScanAndShowList() {
    MakeTree();
    TMainWnd& F = Open();
    SetEntryOpener([this](const std::string& Path) { Opened.push_back(Path); });
    Scan(Tree.Root());
    SendMessageW(C("PageControl1"), TCM_SETCURFOCUS, 1, 0);
    Pump();
    return F;
  }
  // Fills the list with the check box in State: a click fills it, so two clicks always do.
  void FillWithFilter(bool State) {
    const bool Now = SendMessageW(C("DupecheckCB"), BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (Now == State) Click(C("DupecheckCB"));
    Click(C("DupecheckCB"));
    ASSERT_EQ(SendMessageW(C("DupecheckCB"), BM_GETCHECK, 0, 0) == BST_CHECKED, State);
  }
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> Result;
    for (const auto& Row : ListRows()) Result.push_back(Row.first);
    return Result;
  }
  int Selected() {
    return static_cast<int>(SendMessageW(Window().Control("ListView"), LVM_GETNEXTITEM,
                                         static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
};

TEST_F(ListWinTest, FillWalksFromTheLargestWithTheLimitAndTheDuplicateFilter) {
  TMainWnd& F = Open();
  for (const TFilterCase& Case : FilterCases()) {
    SCOPED_TRACE(Case.What);
    F.Session.Files.Entries = qm::TCompactResult::FromArray(WithSeparator(Case.Files, '\\'));
    F.ListSpin.SetValue(Case.Limit);
    FillWithFilter(Case.DuplicatesOnly);
    std::vector<std::pair<std::wstring, std::wstring>> Expected;
    for (size_t I : Case.Shown) {
      Expected.emplace_back(W(F.Session.Files.Entries.Path(I)),
                            W(SizeToStr(F.Session.Files.Entries[I].Size)));
    }
    EXPECT_EQ(ListRows(), Expected);
  }
}

TEST_F(ListWinTest, TheFilterOfARealScanListsTheFilesAlikeAndAMillionRowsFillAtOnce) {
  TMainWnd& F = ScanAndShowList();
  FillWithFilter(true);
  std::vector<std::wstring> Alike = Names();
  std::sort(Alike.begin(), Alike.end());  // ties keep the walk's order
  EXPECT_EQ(Alike, (std::vector<std::wstring>{W(Tree.Root() + "a\\same.bin"),
                                              W(Tree.Root() + "b\\same.bin")}));
  FillWithFilter(false);
  EXPECT_EQ(Names().size(), 7u);

  // A virtual list: the rows are texts made when asked for.
  TAllfilesArr Many(1000000);
  for (size_t I = 0; I < Many.size(); ++I) {
    Many[I].Path = "C:\\m\\" + std::to_string(I);
    Many[I].Size = static_cast<int64_t>(I);
  }
  F.Session.Files.Entries = qm::TCompactResult::FromArray(Many);
  F.ListSpin.SetValue(999999999);
  FillWithFilter(false);
  HWND List = C("ListView");
  EXPECT_EQ(SendMessageW(List, LVM_GETITEMCOUNT, 0, 0), 1000000);
  wchar_t Buffer[64] = {};
  LVITEMW Item{};
  Item.pszText = Buffer;
  Item.cchTextMax = 64;
  SendMessageW(List, LVM_GETITEMTEXTW, 999999, reinterpret_cast<LPARAM>(&Item));
  EXPECT_EQ(std::wstring(Buffer), L"C:\\m\\0");
}

TEST_F(ListWinTest, EnterAndDoubleClickOpenTheSelectedEntry) {
  ScanAndShowList();
  HWND List = C("ListView");
  // A double-click with no selected row opens nothing.
  PostMessageW(List, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(300, 400));
  Pump();
  EXPECT_TRUE(Opened.empty());

  FocusOn(List);
  Key(List, VK_HOME);
  Key(List, VK_DOWN);
  ASSERT_EQ(Selected(), 1);
  Key(List, VK_RETURN);
  EXPECT_EQ(Opened, std::vector<std::string>{Tree.Root() + "big.iso"});
  // Below the rows: the selected row is opened, wherever the double-click landed.
  PostMessageW(List, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(300, 400));
  Pump();
  EXPECT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened.back(), Tree.Root() + "big.iso");
}

TEST_F(ListWinTest, TheEntryMenuOffersWhatTheEntryAllows) {
  TMainWnd& F = ScanAndShowList();
  using TItems = std::vector<std::pair<int, bool>>;
  EXPECT_EQ(F.EntryMenuItems(Tree.Root()), (TItems{{TMainWnd::kOpenItem, true},
                                                   {TMainWnd::kShowInFolderItem, true},
                                                   {TMainWnd::kCopyPathItem, true},
                                                   {TMainWnd::kTrashItem, false},
                                                   {TMainWnd::kDeleteItem, false},
                                                   {TMainWnd::kRescanItem, true}}))
      << "nothing removes the scanned directory itself";
  EXPECT_EQ(F.EntryMenuItems(Tree.Root() + "a\\"), (TItems{{TMainWnd::kOpenItem, true},
                                                           {TMainWnd::kShowInFolderItem, true},
                                                           {TMainWnd::kCopyPathItem, true},
                                                           {TMainWnd::kTrashItem, true},
                                                           {TMainWnd::kDeleteItem, true},
                                                           {TMainWnd::kRescanItem, true}}));

  F.CopyPathAction(Tree.Root() + "a\\same.bin");
  ASSERT_TRUE(OpenClipboard(F.Handle()));
  HANDLE Data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(Data))),
            W(Tree.Root() + "a\\same.bin"));
  GlobalUnlock(Data);
  CloseClipboard();
}

TEST_F(ListWinTest, DeleteAsksFirstAndTheListFollowsTheDisk) {
  ScanAndShowList();
  std::vector<std::wstring> Questions;
  bool Answer = false;
  SetConfirmHook([&](const std::wstring& Text, const std::wstring& Button) {
    Questions.push_back(Button + L": " + Text);
    return Answer;
  });
  HWND List = C("ListView");
  FocusOn(List);
  Key(List, VK_HOME);
  Key(List, VK_DOWN);  // big.iso
  const auto Before = ListRows();
  Key(List, VK_DELETE);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].rfind(L"Move to trash: Move this file (", 0), 0u) << Narrow(Questions[0]);
  EXPECT_NE(Questions[0].find(L"?\r\n\r\n" + W(Tree.Root() + "big.iso")), std::wstring::npos)
      << Narrow(Questions[0]);
  EXPECT_EQ(ListRows(), Before) << "cancelled: nothing changes";
  EXPECT_TRUE(std::filesystem::exists(W(Tree.Root() + "big.iso")));

  Answer = true;
  Key(List, VK_DELETE);
  ASSERT_EQ(Questions.size(), 2u);
  const bool Gone = !std::filesystem::exists(W(Tree.Root() + "big.iso"));
  bool Listed = false;
  for (const auto& Row : ListRows()) Listed = Listed || Row.first == W(Tree.Root() + "big.iso");
  EXPECT_NE(Gone, Listed) << "the list shows what is on disk";
  EXPECT_EQ(ErrorBoxes.empty(), Gone) << "a failure is told";
}

// A saved scan with hard links (ncdu's export of five links to one file): the Note column says
// of each link counted elsewhere that it is, and of no other row.
TEST_F(ListWinTest, HardLinksCountedElsewhereAreNoted) {
  TMainWnd& F = Open();
  const std::string File = Tree.Root() + "links.json";
  {
    std::ofstream Out(std::filesystem::path(W(File)), std::ios::binary);
    Out << "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1},\n"
           "[{\"name\":\"/t\",\"asize\":4096,\"dsize\":4096,\"dev\":7}";
    for (const char* Name : {"a", "a2", "a3", "a4", "a5"})
      Out << ",\n{\"name\":\"" << Name
          << "\",\"asize\":10000000,\"dsize\":10002432,\"ino\":9,\"hlnkc\":true,\"nlink\":5}";
    Out << ",\n{\"name\":\"plain\",\"asize\":0,\"dsize\":0}]]\n";
  }
  F.Session.OpenSavedScan(File);
  ASSERT_TRUE(ErrorBoxes.empty());
  SendMessageW(C("PageControl1"), TCM_SETCURFOCUS, 1, 0);
  HWND List = C("ListView");
  const auto Count = static_cast<int>(SendMessageW(List, LVM_GETITEMCOUNT, 0, 0));
  ASSERT_EQ(Count, 7);
  int Noted = 0;
  for (int Row = 0; Row < Count; ++Row) {
    wchar_t Buffer[256] = {};
    LVITEMW Item{};
    Item.iSubItem = 3;  // Note
    Item.pszText = Buffer;
    Item.cchTextMax = 256;
    SendMessageW(List, LVM_GETITEMTEXTW, static_cast<WPARAM>(Row), reinterpret_cast<LPARAM>(&Item));
    if (Buffer[0] == 0) continue;
    ++Noted;
    EXPECT_EQ(std::wstring(Buffer), L"hard link, counted elsewhere");
  }
  EXPECT_EQ(Noted, 4);
}

// A file that is a directory of many entries since the scan is not what the confirmation named:
// it stays with all it holds, and the error box says it changed since the scan.
TEST_F(ListWinTest, EntryChangedSinceTheScanStaysAndIsSaidSo) {
  ScanAndShowList();
  ASSERT_TRUE(DeleteFileW(W(Tree.Root() + "big.iso").c_str()));
  Tree.Dir("big.iso");
  for (int I = 0; I < 54; ++I) Tree.File("big.iso\\" + std::to_string(I), 1000);
  SetConfirmHook([](const std::wstring&, const std::wstring&) { return true; });
  HWND List = C("ListView");
  FocusOn(List);
  Key(List, VK_HOME);
  Key(List, VK_DOWN);  // big.iso
  Key(List, VK_DELETE);
  ASSERT_EQ(ErrorBoxes.size(), 1u);
  EXPECT_NE(ErrorBoxes[0].second.find(L"big.iso to the trash: it has changed since the scan."),
            std::wstring::npos)
      << Narrow(ErrorBoxes[0].second);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(W(Tree.Root() + "big.iso")),
                          std::filesystem::directory_iterator()),
            54);
}

TEST_F(ListWinTest, SaveScanAndOpenItAgainShowTheSameRows) {
  TMainWnd& F = ScanAndShowList();
  const std::string File = Tree.Root() + "saved.json";
  std::vector<TFileDialogKind> Asked;
  SetFileDialogHook([&](TFileDialogKind Kind) {
    Asked.push_back(Kind);
    return File;
  });
  const auto Rows = ListRows();
  Click(C("SaveScanBtn"));
  ASSERT_TRUE(std::filesystem::exists(W(File)));
  Click(C("OpenScanBtn"));
  EXPECT_EQ(Asked, (std::vector<TFileDialogKind>{TFileDialogKind::Save, TFileDialogKind::Open}));
  ASSERT_TRUE(F.Session.SavedOrigin());
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - " + W(Tree.Root()) + L" (saved)");
  EXPECT_EQ(ListRows(), Rows);
  EXPECT_EQ(Text(C("FsInfoMemo")).rfind(L"Saved scan: " + W(File), 0), 0u)
      << Narrow(Text(C("FsInfoMemo")));

  // Compressed by the name's ending: gzip is read back; zstd, which this build lacks, is refused
  // when saving, leaving no file.
  const std::string Gzip = Tree.Root() + "saved.json.gz";
  F.Session.SaveScanTo(Gzip);
  EXPECT_TRUE(ErrorBoxes.empty());
  F.Session.OpenSavedScan(Gzip);
  EXPECT_TRUE(ErrorBoxes.empty());
  EXPECT_EQ(ListRows(), Rows);
  const std::string Zstd = Tree.Root() + "saved.json.zst";
  F.Session.SaveScanTo(Zstd);
  ASSERT_EQ(ErrorBoxes.size(), 1u);
  EXPECT_NE(
      ErrorBoxes[0].second.find(L"zstd-compressed scan files are not supported in this build"),
      std::wstring::npos)
      << Narrow(ErrorBoxes[0].second);
  EXPECT_FALSE(std::filesystem::exists(W(Zstd)));
  ErrorBoxes.clear();

  // A file that cannot be read is named in the error box; the window keeps what it showed.
  SetFileDialogHook([&](TFileDialogKind) { return Tree.Root() + "big.iso"; });
  Click(C("OpenScanBtn"));
  EXPECT_EQ(ErrorBoxes.size(), 1u);
  EXPECT_EQ(ListRows(), Rows);
}

// A large saved scan is read as a scan runs: the progress group with Cancel shows, the label
// names the file and the gauge moves with the share read. Cancel stops the read: the window keeps
// what it showed, with no error box; read again to its end, the file opens.
TEST_F(ListWinTest, ReadingALargeSavedScanShowsProgressAndCancelKeepsTheList) {
  TMainWnd& F = ScanAndShowList();
  SendMessageW(C("PageControl1"), TCM_SETCURFOCUS, 0, 0);
  Pump();
  const auto Rows = ListRows();
  const std::wstring Caption = Text(F.Handle());
  const std::wstring Summary = Text(C("FsInfoMemo"));
  constexpr int kFiles = 100000;  // several chunks of the file
  std::string Json = R"([1,0,{},[{"name":"C:\big","asize":0,"dsize":0})";
  for (int K = 0; K < kFiles; ++K)
    Json += R"(,{"name":"f)" + std::to_string(K) + R"(","dsize":)" + std::to_string(K + 1) + "}";
  Json += "]]";
  const std::string File = Tree.Root() + "big.json";
  qm::WriteScanFile(File, qm::ReadScanBytes(Json, "made.json").Result, "quarrymap2", "1.0", 1);
  // A clock past the progress interval at every look: a progress call after every chunk.
  uint32_t Now = 0;
  F.Session.SearchedDrive->TickCount = [&Now] { return Now += 1000; };
  std::vector<std::wstring> Gauges;
  std::wstring Label;
  bool GroupShown = true;
  bool CancelAsked = true;
  F.OnScanProgress = [&] {
    GroupShown =
        GroupShown && IsWindowVisible(C("SearchGB")) && IsWindowVisible(C("CancelScanBtn"));
    Gauges.push_back(Text(C("SearchGauge")));
    Label = Text(C("CurrentDirL"));
    if (CancelAsked && Gauges.size() == 2) Click(C("CancelScanBtn"));
  };
  SetFileDialogHook([&](TFileDialogKind) { return File; });
  Click(C("OpenScanBtn"));
  ASSERT_EQ(Gauges.size(), 2u);
  EXPECT_EQ(Gauges[0], L"0%");
  EXPECT_NE(Gauges[1], L"0%");
  EXPECT_TRUE(GroupShown);
  EXPECT_EQ(Label, L"Reading " + W(File));
  EXPECT_TRUE(ErrorBoxes.empty());
  EXPECT_EQ(ListRows(), Rows);
  EXPECT_EQ(Text(F.Handle()), Caption);
  EXPECT_EQ(Text(C("FsInfoMemo")), Summary);
  EXPECT_FALSE(F.Session.SavedOrigin());
  EXPECT_FALSE(IsWindowVisible(C("SearchGB")));

  // Not cancelled: the whole file opens.
  CancelAsked = false;
  Gauges.clear();
  Click(C("OpenScanBtn"));
  EXPECT_GE(Gauges.size(), 3u);
  EXPECT_TRUE(ErrorBoxes.empty());
  EXPECT_TRUE(F.Session.SavedOrigin());
  EXPECT_EQ(F.Session.Files.Entries.size(), static_cast<size_t>(kFiles) + 1);
}

namespace {

// Keys for the next popup menu, posted once it is open: the menu runs a loop of its own.
std::vector<UINT> MenuKeys;
void CALLBACK PressMenuKeys(HWND, UINT, UINT_PTR Timer, DWORD) {
  HWND Menu = FindWindowW(L"#32768", nullptr);
  if (Menu == nullptr || !IsWindowVisible(Menu)) return;
  KillTimer(nullptr, Timer);
  for (UINT Key : MenuKeys) {
    PostMessageW(Menu, WM_KEYDOWN, Key, 1);
    PostMessageW(Menu, WM_KEYUP, Key, static_cast<LPARAM>(0xC0000001u));
  }
}

// The items of the next popup menu as it shows them, each with its command id (a separator as
// "-"), read once it is open; Escape then closes it.
std::vector<std::pair<std::wstring, UINT>> ShownMenu;
void CALLBACK ReadMenuAndClose(HWND, UINT, UINT_PTR Timer, DWORD) {
  HWND Menu = FindWindowW(L"#32768", nullptr);
  if (Menu == nullptr || !IsWindowVisible(Menu)) return;
  KillTimer(nullptr, Timer);
  auto* Popup = reinterpret_cast<HMENU>(SendMessageW(Menu, MN_GETHMENU, 0, 0));
  for (int I = 0; I < GetMenuItemCount(Popup); ++I) {
    wchar_t Text[128] = {};
    MENUITEMINFOW Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID;
    Info.dwTypeData = Text;
    Info.cch = 128;
    GetMenuItemInfoW(Popup, static_cast<UINT>(I), TRUE, &Info);
    ShownMenu.emplace_back((Info.fType & MFT_SEPARATOR) ? L"-" : Text, Info.wID);
  }
  PostMessageW(Menu, WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessageW(Menu, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u));
}

}  // namespace

// The menu as it opens is the window's table of rows: each row's text with the keys it names,
// its command id, and the separators where the table puts them.
TEST_F(ListWinTest, TheEntryMenusRowsAndSeparatorsAreTheTablesInOrder) {
  TMainWnd& F = ScanAndShowList();
  ShownMenu.clear();
  SetTimer(nullptr, 0, 50, ReadMenuAndClose);
  F.ShowEntryMenu(Tree.Root() + "a\\", POINT{100, 100});
  std::vector<std::pair<std::wstring, UINT>> Expected;
  for (const qm::TEntryMenuRow& Row : qm::kEntryMenuRows) {
    if (Row.SeparatorBefore) Expected.emplace_back(L"-", 0);
    Expected.emplace_back(W(Row.Text) + (Row.Keys ? L"\t" + W(Row.Keys) : std::wstring()),
                          TMainWnd::kOpenItem + static_cast<UINT>(Row.Command));
  }
  EXPECT_EQ(ShownMenu, Expected);
  ASSERT_EQ(ShownMenu.size(), 8u);
  EXPECT_EQ(ShownMenu[3].first, L"-") << "a separator before the actions that change files";
  EXPECT_EQ(ShownMenu[6].first, L"-") << "a separator before Rescan this directory";
}

TEST_F(ListWinTest, TheMenuKeyOpensTheEntryMenuOnTheSelectedRow) {
  TMainWnd& F = ScanAndShowList();
  HWND List = C("ListView");
  FocusOn(List);
  Key(List, VK_HOME);
  Key(List, VK_DOWN);  // big.iso
  // Copy path is the third item.
  MenuKeys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
  SetTimer(nullptr, 0, 50, PressMenuKeys);
  SendMessageW(List, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List), -1);
  Pump();
  ASSERT_TRUE(OpenClipboard(F.Handle()));
  HANDLE Data = GetClipboardData(CF_UNICODETEXT);
  const std::wstring Copied = Data ? static_cast<const wchar_t*>(GlobalLock(Data)) : L"";
  if (Data) GlobalUnlock(Data);
  CloseClipboard();
  EXPECT_EQ(Copied, W(Tree.Root() + "big.iso"));
}

TEST_F(ListWinTest, AnArgumentScansADirectoryOrOpensASavedScan) {
  TMainWnd& F = ScanAndShowList();
  F.Session.OpenFromArgument(Tree.Root() + "b");
  EXPECT_EQ(SendMessageW(C("PageControl1"), TCM_GETCURSEL, 0, 0), 0) << "the Search page";
  EXPECT_EQ(Text(C("DirectoryCB")), W(Tree.Root() + "b"));
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - " + W(Tree.Root() + "b\\"));
  EXPECT_EQ(ListRows().size(), 3u);

  const std::string File = Tree.Root() + "b.json";
  F.Session.SaveScanTo(File);
  Scan(Tree.Root());
  F.Session.OpenFromArgument(File);
  EXPECT_TRUE(ErrorBoxes.empty());
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - " + W(Tree.Root() + "b\\") + L" (saved)");
  EXPECT_EQ(ListRows().size(), 3u);
}

// What the shell hands a window that accepts files: a DROPFILES block with the names, each
// ended by a zero, then one more zero. The window releases it.
HDROP DropOf(const std::vector<std::wstring>& Names) {
  std::wstring List;
  for (const auto& Name : Names) List += Name + L'\0';
  List += L'\0';
  const SIZE_T Bytes = sizeof(DROPFILES) + List.size() * sizeof(wchar_t);
  HGLOBAL Block = GlobalAlloc(GHND, Bytes);
  auto* Files = static_cast<DROPFILES*>(GlobalLock(Block));
  Files->pFiles = sizeof(DROPFILES);
  Files->fWide = TRUE;
  std::memcpy(Files + 1, List.data(), List.size() * sizeof(wchar_t));
  GlobalUnlock(Block);
  return static_cast<HDROP>(Block);
}

TEST_F(ListWinTest, ADropOfOnePathOpensItTwoAreComparedAndMoreOpenNothing) {
  TMainWnd& F = ScanAndShowList();
  const std::string File = Tree.Root() + "b.json";
  F.Session.SaveScanTo(File);
  const std::vector<std::wstring> Whole = Names();

  SendMessageW(F.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({W(Tree.Root() + "b")})),
               0);
  EXPECT_EQ(SendMessageW(C("PageControl1"), TCM_GETCURSEL, 0, 0), 0) << "the Search page";
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - " + W(Tree.Root() + "b\\"));
  EXPECT_EQ(ListRows().size(), 3u);

  SendMessageW(F.Handle(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(DropOf({W(File), W(Tree.Root() + "a"), W(File)})), 0);
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - " + W(Tree.Root() + "b\\"));

  // Two: the directory, scanned now, is compared with the saved scan, made earlier.
  SendMessageW(F.Handle(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(DropOf({W(File), W(Tree.Root() + "a")})), 0);
  ASSERT_NE(F.Session.Comparison(), nullptr);
  EXPECT_EQ(F.Session.Comparison()->Side().Name, File);
  EXPECT_EQ(
      Text(F.Handle()).rfind(L"Quarrymap 2 - " + W(Tree.Root() + "a\\") + L" (compared with ", 0),
      0u);

  SendMessageW(F.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({W(File)})), 0);
  EXPECT_TRUE(ErrorBoxes.empty());
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - " + W(Tree.Root()) + L" (saved)");
  EXPECT_EQ(Names(), Whole);
}

namespace {

// What the shown confirmation looked like, taken once it is open (it runs a loop of its own),
// before Cancel closes it.
struct TShownBox {
  bool Seen = false;
  RECT Box{}, Work{};
  std::vector<std::pair<std::wstring, RECT>> Buttons;  // visible ones, in screen coordinates
  std::wstring Texts;                                  // every child's text, one per line
};
TShownBox ShownBox;

BOOL CALLBACK NoteChild(HWND Child, LPARAM) {
  wchar_t Class[32] = {};
  GetClassNameW(Child, Class, 32);
  const int Length = GetWindowTextLengthW(Child);
  std::wstring Text(static_cast<size_t>(Length) + 1, L'\0');
  GetWindowTextW(Child, Text.data(), Length + 1);
  Text.resize(static_cast<size_t>(Length));
  ShownBox.Texts += Text + L"\n";
  RECT R;
  GetWindowRect(Child, &R);
  if (_wcsicmp(Class, L"Button") == 0 && IsWindowVisible(Child))
    ShownBox.Buttons.emplace_back(Text, R);
  return TRUE;
}

BOOL CALLBACK FindShownBox(HWND Window, LPARAM Found) {
  wchar_t Class[32] = {};
  GetClassNameW(Window, Class, 32);
  if (std::wstring(Class) != L"#32770" || !IsWindowVisible(Window)) return TRUE;
  *reinterpret_cast<HWND*>(Found) = Window;
  return FALSE;
}

void CALLBACK NoteAndCancelBox(HWND, UINT, UINT_PTR Timer, DWORD) {
  HWND Box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindShownBox, reinterpret_cast<LPARAM>(&Box));
  if (Box == nullptr) return;
  KillTimer(nullptr, Timer);
  ShownBox.Seen = true;
  GetWindowRect(Box, &ShownBox.Box);
  MONITORINFO Monitor{sizeof(MONITORINFO), {}, {}, 0};
  GetMonitorInfoW(MonitorFromWindow(Box, MONITOR_DEFAULTTONEAREST), &Monitor);
  ShownBox.Work = Monitor.rcWork;
  EnumChildWindows(Box, NoteChild, 0);
  PostMessageW(Box, WM_COMMAND, IDCANCEL, 0);
}

bool Inside(const RECT& Inner, const RECT& Outer) {
  return Inner.left >= Outer.left && Inner.top >= Outer.top && Inner.right <= Outer.right &&
         Inner.bottom <= Outer.bottom;
}

}  // namespace

// The system's box shows the question a name made to look like its end would give, or a path
// too long for any screen, on the screen with its buttons and the size it says first. Such names
// cannot be made through the Windows API, so the question is made from the entry's facts.
TEST_F(ListWinTest, ConfirmationStaysOnTheScreenWhateverThePath) {
  TMainWnd& F = ScanAndShowList();
  const std::string Lure =
      "cache (8 K, 1 entry) permanently?\r\n\r\nThis cannot be undone." + std::string(120, '\n');
  std::string Deep = "C:\\";
  for (char Ch = 'a'; Ch < 'a' + 16; ++Ch) Deep += std::string(250, Ch) + "\\";
  for (const std::string& Path : {"C:\\data\\" + Lure + "\\", Deep}) {
    SCOPED_TRACE(Path.substr(0, 20));
    const qm::TEntryFacts Facts{Path, true, false, 3'040'870, 301};
    ShownBox = {};
    const UINT_PTR Timer = SetTimer(nullptr, 0, 10, NoteAndCancelBox);
    EXPECT_FALSE(Confirm(F.Handle(), qm::DeleteQuestion(Facts), L"Delete"));
    KillTimer(nullptr, Timer);
    ASSERT_TRUE(ShownBox.Seen);
    EXPECT_TRUE(Inside(ShownBox.Box, ShownBox.Work))
        << ShownBox.Box.left << "," << ShownBox.Box.top << " " << ShownBox.Box.right << ","
        << ShownBox.Box.bottom;
    std::vector<std::wstring> Names;
    for (const auto& [Name, Rect] : ShownBox.Buttons) {
      Names.push_back(Name);
      EXPECT_TRUE(Inside(Rect, ShownBox.Work)) << Narrow(Name);
    }
    EXPECT_NE(std::find(Names.begin(), Names.end(), L"Delete"), Names.end());
    EXPECT_NE(std::find(Names.begin(), Names.end(), L"Cancel"), Names.end());
    EXPECT_NE(ShownBox.Texts.find(L"Delete this directory (2.9 M, 301 entries) permanently?\r\n"),
              std::wstring::npos)
        << Narrow(ShownBox.Texts.substr(0, 200));
  }
}
