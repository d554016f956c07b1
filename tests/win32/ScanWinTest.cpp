// The scan command in the Win32 window on real trees in the Wine drive: the summary, the list
// rows, the caption, the busy cursor and progress group while it runs; refusals, cancel, a
// failing probe, the gauge's position, names in several scripts.
#include "WindowFixture.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ControlText.h"
#include "DoSearchU.h"
#include "GaugeCases.h"
#include "Platform.h"
#include "ScanReport.h"
#include "win/WinTempTree.h"

namespace {

// Compared as the whole summary text, not as a part of it, so a refusal must replace everything
// that was there. It begins with a line break, which leaves an empty first line.
const std::wstring kRefusal = L"\r\nIncorrect drive or directory, or no disk in drive";

// What the window shows of a result, to compare before and after a command that fails.
struct TShown {
  std::wstring Summary;
  std::wstring Caption;
  std::vector<std::pair<std::wstring, std::wstring>> Rows;
  // Member by member, so a changed row order counts as a difference just as a changed text does.
  bool operator==(const TShown&) const = default;
};

}  // namespace

// Each test gets its own instance and with it its own tree, so row counts and sizes do not depend
// on what another test made.
class ScanWinTest : public Win32WindowTest {
 protected:
  WinTempTree Tree;

  // Three files and three directories, counting the root: a scan of the root lists 6 entries, a
  // scan of docs lists 4 (docs, docs\old and the two text files). Several tests rely on these
  // counts. a.txt is what makes docs larger than docs\old: 73000 bytes against 70000.
  void MakeSampleTree() {
    Tree.Dir("docs");
    Tree.Dir("docs\\old");
    Tree.File("docs\\a.txt", 3000);
    Tree.File("docs\\old\\b.txt", 70000);
    Tree.File("big.iso", 5000000);
  }
  // Copies the texts out of the controls, so the result stays as it was while later commands
  // change the window.
  TShown Shown() { return {Text(C("FsInfoMemo")), Text(Window().Handle()), ListRows()}; }
  // Holds after every way a command can end: success, refusal, cancel and a failing probe. Cursors
  // are compared by handle, which works because LoadCursorW returns the same shared handle for a
  // system cursor each time.
  void ExpectCleanedUp() {
    EXPECT_FALSE(IsWindowVisible(C("SearchGB")));
    EXPECT_FALSE(Window().Session.Busy());
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  }
};

TEST_F(ScanWinTest, TypedPathAndEnterPublishSummaryListAndCaption) {
  MakeSampleTree();
  TMainWnd& F = Open();
  // Shows that the hook ran at all; without a count, the expectations inside it could be passed
  // over unnoticed.
  int ProgressCalls = 0;
  F.OnScanProgress = [&] {
    ++ProgressCalls;
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT)) << "busy while the scan runs";
    EXPECT_TRUE(IsWindowVisible(C("SearchGB")));
    // rfind with position 0 tests for a prefix: the label may already name a directory below the
    // root.
    EXPECT_EQ(Text(C("CurrentDirL")).rfind(L"Current directory: " + W(Tree.Root()), 0), 0u);
  };
  // The edit field is a child window of the combo box, and the focus and the Enter key have to go
  // to that child.
  HWND Field = GetWindow(C("DirectoryCB"), GW_CHILD);
  FocusOn(Field);
  // The root without its backslash: the command adds one.
  const std::string Typed = Tree.Root().substr(0, Tree.Root().size() - 1);
  SetWindowTextW(C("DirectoryCB"), W(Typed).c_str());
  Key(Field, VK_RETURN);
  EXPECT_GE(ProgressCalls, 1);
  ExpectCleanedUp();
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - " + W(Tree.Root()));

  // An empty line, the four volume lines, an empty line, the three scan lines.
  const std::wstring Summary = Text(C("FsInfoMemo"));
  EXPECT_EQ(Summary, W(F.FsInfoMemoText()));
  EXPECT_EQ(Summary.rfind(L"\r\nFile system: ", 0), 0u) << Summary;
  // The file count and the total come from the session, so this checks that the window agrees with
  // it; the 3 directories are the root, docs and docs\old.
  const std::wstring Counts = L"\r\n\r\nFiles: " + std::to_wstring(F.Session.Files.FileCount) +
                              L"\r\nDirectories: 3\r\nUsed: " +
                              W(SizeToStr(F.Session.Files.TotalSize));
  EXPECT_NE(Summary.find(L"\r\nCluster size: "), std::wstring::npos);
  ASSERT_NE(Summary.find(Counts), std::wstring::npos) << Summary;
  EXPECT_EQ(Summary.substr(Summary.size() - 2), L"\r\n");
  EXPECT_FALSE(IsWindowVisible(C("DirErrorsGB")));
  EXPECT_TRUE(IsWindowEnabled(C("SaveScanBtn")));

  // Largest first, the scanned directory on top, sizes as the size text.
  const auto Rows = ListRows();
  ASSERT_EQ(Rows.size(), 6u);
  const std::vector<std::string> Paths = {Tree.Root(),
                                          Tree.Root() + "big.iso",
                                          Tree.Root() + "docs\\",
                                          Tree.Root() + "docs\\old\\",
                                          Tree.Root() + "docs\\old\\b.txt",
                                          Tree.Root() + "docs\\a.txt"};
  for (size_t I = 0; I < Paths.size(); ++I) {
    EXPECT_EQ(Rows[I].first, W(Paths[I])) << I;
    // Entries is sorted the other way round, smallest first. With 6 entries, row 0 is compared
    // with Entries[5] and row 5 with Entries[0].
    const auto& Entry = F.Session.Files.Entries[F.Session.Files.Entries.size() - 1 - I];
    EXPECT_EQ(Rows[I].second, W(SizeToStr(Entry.Size))) << I;
  }
}

TEST_F(ScanWinTest, RefusedPathsShowTheRefusalAndChangeNothingElse) {
  MakeSampleTree();
  TMainWnd& F = Open();
  Scan(Tree.Root() + "docs");
  ASSERT_EQ(ListRows().size(), 4u);
  std::vector<std::string> Probed;
  // Set after the first scan, so Probed holds only the later commands' paths. It still calls the
  // real probe, which lets the accepted scan at the end run normally.
  F.Session.FsProbe = [&](const std::string& Path, TFsInfoRec& Info) {
    Probed.push_back(Path);
    GetFsInfo(Path, Info);
  };
  const TShown Before = Shown();
  // Empty, a lone backslash, a missing directory, a file in place of a directory, and a valid path
  // behind a space, which is not trimmed away.
  for (const std::string& Typed : {std::string(), std::string("\\"), Tree.Root() + "missing",
                                   Tree.Root() + "big.iso", " " + Tree.Root()}) {
    SCOPED_TRACE(Typed);
    Scan(Typed);
    // The summary is the one part that changes, so caption and rows are compared singly instead of
    // the whole snapshot.
    EXPECT_EQ(Text(C("FsInfoMemo")), kRefusal);
    EXPECT_EQ(Text(F.Handle()), Before.Caption);
    EXPECT_EQ(ListRows(), Before.Rows);
    ExpectCleanedUp();
  }
  // A refusal is decided before the volume is probed.
  EXPECT_TRUE(Probed.empty());
  // A text that ends with a backslash gets no second one.
  Scan(Tree.Root());
  EXPECT_EQ(Probed, std::vector<std::string>{Tree.Root()});
}

TEST_F(ScanWinTest, CancelReportsAnAbortAndEmptiesTheList) {
  MakeSampleTree();
  TMainWnd& F = Open();
  Scan(Tree.Root());
  // The list must hold rows first, or finding it empty after the cancel would prove nothing.
  ASSERT_FALSE(ListRows().empty());
  // Cancel clicked while the scan runs: at its first progress call.
  bool Done = false;  // once: the call is not replaced while it runs
  F.OnScanProgress = [&] {
    // exchange returns the old value: the first call sees false and goes on, later ones see true
    // and return.
    if (std::exchange(Done, true)) return;
    Click(C("CancelScanBtn"));
  };
  Scan(Tree.Root() + "docs");
  const std::wstring Summary = Text(C("FsInfoMemo"));
  const std::wstring Aborted = L"\r\nScan aborted or empty drive";
  // With a shorter summary the subtraction below would wrap round and substr would throw, so the
  // test stops here.
  ASSERT_GE(Summary.size(), Aborted.size());
  EXPECT_EQ(Summary.substr(Summary.size() - Aborted.size()), Aborted);
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - " + W(Tree.Root() + "docs\\"));
  EXPECT_TRUE(ListRows().empty());
  EXPECT_FALSE(IsWindowVisible(C("DirErrorsGB")));
  EXPECT_FALSE(IsWindowEnabled(C("SaveScanBtn")));
  ExpectCleanedUp();

  // Cancel after the scan has ended changes nothing; the next scan runs normally.
  Click(C("CancelScanBtn"));
  // The hook is still set, but Done stays true, so this scan is not cancelled.
  Scan(Tree.Root() + "docs");
  EXPECT_EQ(ListRows().size(), 4u);
}

TEST_F(ScanWinTest, AFailingProbeShowsTheErrorBoxAndKeepsThePreviousState) {
  MakeSampleTree();
  TMainWnd& F = Open();
  Scan(Tree.Root());
  const TShown Before = Shown();
  // The text has no full stop; the box is expected to add one.
  F.Session.FsProbe = [](const std::string&, TFsInfoRec&) { throw EQmError("The probe failed"); };
  Scan(Tree.Root() + "docs");
  ASSERT_EQ(ErrorBoxes.size(), 1u);
  EXPECT_EQ(ErrorBoxes[0].first, L"Quarrymap2");
  EXPECT_EQ(ErrorBoxes[0].second, L"The probe failed.");
  // Unlike after a refusal, the summary is kept too.
  EXPECT_EQ(Shown(), Before);
  ExpectCleanedUp();
}

TEST_F(ScanWinTest, ProgressShowsTheShareOfTheUsedSpaceInTheGauge) {
  TMainWnd& F = Open();
  HWND Gauge = C("SearchGauge");
  for (const TGaugeCase& Case : kGaugeCases) {
    SCOPED_TRACE(std::to_string(Case.TotalSize) + " of " + std::to_string(Case.UsedBytes));
    // A value to recognise an untouched gauge by: a case with a negative Value expects 12345 to be
    // still there.
    SetGaugeValue(Gauge, 12345);
    F.Session.SearchedDrive->TotalSize = Case.TotalSize;
    F.Session.UsedBytes = Case.UsedBytes;
    // Called directly, without a scan, so the two sizes set above alone decide the position.
    F.Session.ScanProgress();
    EXPECT_EQ(GaugeValue(Gauge), Case.Value < 0 ? 12345 : Case.Value);
    if (Case.Text) {
      EXPECT_EQ(Text(Gauge), W(Case.Text));
    }
  }
  // Redrawn only when the whole percentage changes.
  SetGaugeValue(Gauge, 0);
  const int Start = GaugeRedraws(Gauge);
  // The gauge counts 1000 to one percent, so 10, 500 and 999 are all still 0% and only 1000
  // reaches 1%.
  for (int V : {10, 500, 999}) SetGaugeValue(Gauge, V);
  EXPECT_EQ(GaugeRedraws(Gauge), Start);
  SetGaugeValue(Gauge, 1000);
  EXPECT_EQ(GaugeRedraws(Gauge), Start + 1);
  EXPECT_EQ(Text(Gauge), L"1%");
}

TEST_F(ScanWinTest, NamesInSeveralScriptsAreEnteredAndShown) {
  // The narrow names below are UTF-8 bytes; under another code page they would name other files,
  // so the test stops here.
  ASSERT_EQ(GetACP(), 65001u) << "the manifest makes UTF-8 the code page";
  const std::vector<std::string> Names = {
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",   // Greek
      "\xE6\x97\xA5\xE6\x9C\xAC",                           // Japanese
      "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB"};  // Cyrillic
  for (size_t I = 0; I < Names.size(); ++I) {
    Tree.Dir(Names[I]);
    Tree.File(Names[I] + "\\na\xC3\xAFve-" + std::to_string(I) + ".txt",
              static_cast<int64_t>(100000 * (I + 1)));
  }
  Open();
  Scan(Tree.Root());
  EXPECT_FALSE(IsWindowVisible(C("DirErrorsGB"))) << Text(C("DirErrorsMemo"));
  const auto Rows = ListRows();
  for (size_t I = 0; I < Names.size(); ++I) {
    const std::wstring Dir = W(Tree.Root() + Names[I] + "\\");
    const std::wstring File = Dir + L"na\u00EFve-" + std::to_wstring(I) + L".txt";
    for (const std::wstring& Path : {Dir, File}) {
      // Searched for by path, since only presence matters here and not the place in the size
      // order.
      EXPECT_NE(
          std::find_if(Rows.begin(), Rows.end(), [&](const auto& R) { return R.first == Path; }),
          Rows.end())
          << Narrow(Path);
    }
  }
}

TEST_F(ScanWinTest, ClosingDuringAScanEndsTheWindowOnlyAfterTheResultsArePublished) {
  MakeSampleTree();
  TMainWnd& F = Open();
  // Kept apart because the window is gone by the time the last check needs its handle.
  HWND Handle = F.Handle();
  bool OpenAfterClose = false;
  bool Done = false;  // once: the call is not replaced while it runs
  F.OnScanProgress = [&] {
    if (std::exchange(Done, true)) return;
    // Posted and then pumped, so the close arrives through the message queue in the middle of the
    // scan, as a user's click would.
    PostMessageW(Handle, WM_CLOSE, 0, 0);
    Pump();
    OpenAfterClose = IsWindowVisible(Handle);
  };
  Scan(Tree.Root());
  EXPECT_TRUE(OpenAfterClose) << "the window stays open and working during the scan";
  // Read after the window has closed: the session's results outlast the window.
  EXPECT_EQ(F.Session.Files.Entries.size(), 6u) << "the result was published";
  EXPECT_FALSE(IsWindow(Handle)) << "closed once the command has returned";
}

TEST_F(ScanWinTest, AnotherStartWhileTheCommandRunsIsIgnored) {
  MakeSampleTree();
  TMainWnd& F = Open();
  int Probes = 0;
  F.Session.FsProbe = [&](const std::string& Path, TFsInfoRec& Info) {
    ++Probes;
    GetFsInfo(Path, Info);
  };
  HWND Field = GetWindow(C("DirectoryCB"), GW_CHILD);
  bool Enabled = false;
  bool Done = false;  // once: the call is not replaced while it runs
  F.OnScanProgress = [&] {
    if (std::exchange(Done, true)) return;
    Enabled = IsWindowEnabled(C("StartBtn")) && IsWindowEnabled(C("DirectoryCB"));
    FocusOn(Field);
    // Two ways to start, the Enter key and the button, both tried inside the running scan.
    Key(Field, VK_RETURN);
    Click(C("StartBtn"));
  };
  Scan(Tree.Root());
  EXPECT_TRUE(Enabled) << "nothing is disabled";
  // An accepted start probes once, so a second probe would reveal a start that was run at once or
  // kept for later.
  EXPECT_EQ(Probes, 1);
  EXPECT_EQ(ListRows().size(), 6u);
  EXPECT_TRUE(ErrorBoxes.empty());
}

// Needs the directory without read permission that scripts/test-windows makes.
TEST_F(ScanWinTest, SkippedDirectoriesAreListedAndARefusalLeavesThemShown) {
  const std::string Locked = LockedDir();
  if (Locked.empty()) GTEST_SKIP() << "QM_WIN_LOCKED_DIR is not set";
  Open();
  Scan(ParentDir(Locked));
  ASSERT_TRUE(IsWindowVisible(C("DirErrorsGB")));
  const std::wstring Line = Text(C("DirErrorsMemo"));
  // Error 5 is Windows' access denied. The message is fetched from the system, so the test holds
  // in any display language. The whole text is compared, so the locked directory must be the only
  // one skipped.
  EXPECT_EQ(Line, W(Locked + " - " + qm::SysErrorMessage(5) + " (error 5)"));
  const std::wstring Caption = Text(Window().Handle());

  Scan(Tree.Root() + "missing");
  EXPECT_EQ(Text(C("FsInfoMemo")), kRefusal);
  EXPECT_TRUE(IsWindowVisible(C("DirErrorsGB"))) << "the old box stays";
  EXPECT_EQ(Text(C("DirErrorsMemo")), Line);
  EXPECT_EQ(Text(Window().Handle()), Caption);

  // The next scan that gets past the validation hides the box.
  MakeSampleTree();
  Scan(Tree.Root());
  EXPECT_FALSE(IsWindowVisible(C("DirErrorsGB")));
}
