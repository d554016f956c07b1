// The window's session on real trees with the real scanner, through a view that writes down
// what the session asks of it, in order, and answers the confirmations from a script. Built for
// both systems: the tree is the system's temporary tree (QM_TEST_TREE, from QM_TEST_TREE_H).
#include "WindowSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ComparisonCases.h"
#include "ErrorText.h"
#include "KindCases.h"
#include "Platform.h"
#include "ScanCommand.h"
#include "ScanFile.h"
#include "ScanHelpers.h"
#include "ScanReport.h"
#include QM_TEST_TREE_H

namespace qm {
namespace {

using TTree = QM_TEST_TREE;

// Rel with the system's separator.
std::string Native(std::string Rel) {
  std::replace(Rel.begin(), Rel.end(), '/', kPathDelim);
  return Rel;
}

// A UTF-8 path as the standard library takes it on either system.
std::filesystem::path FsPath(const std::string& Path) {
  return std::filesystem::path(std::u8string(Path.begin(), Path.end()));
}

// Every name below Dir with a file's length, to compare a tree before and after an action.
std::map<std::string, uintmax_t> Listing(const std::string& Dir) {
  std::map<std::string, uintmax_t> Seen;
  for (const auto& E : std::filesystem::recursive_directory_iterator(FsPath(Dir))) {
    const std::u8string Name = E.path().u8string();
    Seen[std::string(Name.begin(), Name.end())] = E.is_regular_file() ? E.file_size() : 0;
  }
  return Seen;
}

// Writes down each call as a short line; progress calls in a row count once.
class TRecordingView final : public TWindowView {
 public:
  std::vector<std::string> Calls;
  // The answers the confirmations get, in turn; none left answers no.
  std::deque<bool> Answers;
  std::string FileChosen;
  TListPlace Place{3, 17};
  // Runs after each call is written down, with its line.
  std::function<void(const std::string&)> OnCall;

  // The calls that start with Prefix.
  std::vector<std::string> Only(const std::string& Prefix) const {
    std::vector<std::string> Found;
    for (const std::string& C : Calls)
      if (C.rfind(Prefix, 0) == 0) Found.push_back(C);
    return Found;
  }

  void SetBusy(bool Busy) override { Add("busy " + std::to_string(Busy)); }
  void ShowError(const std::string& Message) override { Add("error " + Message); }
  bool Confirm(const std::string& /*Question*/, const std::string& ConfirmText) override {
    Add("confirm " + ConfirmText);
    if (Answers.empty()) return false;
    const bool Answer = Answers.front();
    Answers.pop_front();
    return Answer;
  }
  std::string ChooseScanFile(TScanFileDialog Kind) override {
    const char* Names[] = {"choose open", "choose save", "choose compare scan",
                           "choose compare directory"};
    Add(Names[static_cast<int>(Kind)]);
    return FileChosen;
  }
  void ShowSummary(const std::string& CrLfText) override { Add("summary " + CrLfText); }
  void ShowCaption(const std::string& Caption) override { Add("caption " + Caption); }
  void EnableSave(bool Enabled) override { Add("save " + std::to_string(Enabled)); }
  // Kept apart from Calls: the order of a scan's steps does not depend on them.
  void EnableCompare(bool Enabled) override { CompareOffered = Enabled; }
  void ShowChangesState(bool Offered, bool Shown) override {
    ChangesOffered = Offered;
    ChangesShown = Shown;
  }
  bool CompareOffered = false, ChangesOffered = false, ChangesShown = false;
  void ShowProgressGroup(bool Shown) override { Add("progress group " + std::to_string(Shown)); }
  void ShowProgress(const std::string& /*Label*/, int32_t /*Gauge*/) override {
    if (Calls.empty() || Calls.back() != "progress") Add("progress");
  }
  void ShowStage(const std::string& Text) override { Add("stage " + Text); }
  void ProcessEvents() override {}
  void ShowSkippedGroup(bool Shown) override { Add("skipped group " + std::to_string(Shown)); }
  void ShowSkippedLines(const std::vector<std::string>& Lines) override {
    Add("skipped lines " + std::to_string(Lines.size()));
  }
  void KeepListSource(TCompactResult&& /*Entries*/) override { Add("keep"); }
  void FillList() override { Add("list"); }
  void FillKindPages() override { Add("kinds"); }
  void ShowFilter(const std::string& Text) override { Add("filter " + Text); }
  void FillDiagram() override { Add("diagram"); }
  TListPlace ListPlace() override {
    Add("place");
    return Place;
  }
  void RestoreListPlace(const TListPlace& P) override {
    Add("restore " + std::to_string(P.Row) + " " + std::to_string(P.Scroll));
  }
  void ShowSearchPath(const std::string& Path) override { Add("search " + Path); }
  TWindowSettings ShownSettings() override { return {}; }
  void ApplySettings(const TReadSettings& /*Read*/) override {}
  void Close() override { Add("close"); }
  void OpenEntryAction(const std::string& Path) override { Add("open " + Path); }
  void ShowInFolderAction(const std::string& Path) override { Add("folder " + Path); }
  void CopyPathAction(const std::string& Path) override { Add("copy " + Path); }

 private:
  void Add(const std::string& Call) {
    Calls.push_back(Call);
    if (OnCall) OnCall(Call);
  }
};

// A session over a view, with every scan's volume facts fixed so that sizes do not depend on
// the machine.
struct TFixture {
  TRecordingView View;
  TWindowSession Session{View};
  TFixture() {
    Session.FsProbe = [](const std::string&, TFsInfoRec& Info) { Info = Volume(4096, "ntfs"); };
  }
  void Scan(const std::string& Root) {
    Session.RunCommand([&] { Session.StartScan(Root); });
  }
};

// Scans Root in a session of its own and saves the result as File; returns File.
std::string SavedScanOf(const std::string& Root, const std::string& File) {
  TFixture F;
  F.Scan(Root);
  F.Session.SaveScanTo(File);
  return File;
}

// A tree of three directories with a file each, the scanned directory "top".
std::string MakeTree(const TTree& T) {
  T.Dir("top");
  T.Dir(Native("top/a"));
  T.Dir(Native("top/b"));
  T.Dir(Native("top/c"));
  T.File(Native("top/a/one.bin"), 100000);
  T.File(Native("top/b/two.bin"), 200000);
  T.File(Native("top/c/three.bin"), 300000);
  return T.Root() + Native("top/");
}

TEST(WindowSession, AScanShowsSummaryListAndDiagramInOrder) {
  TTree T;
  const std::string Root = MakeTree(T);
  TFixture F;
  F.Scan(Root);

  ASSERT_EQ(F.Session.Files.Entries.size(), 7u);
  EXPECT_EQ(F.Session.Files.Entries.RootPath(), Root);
  EXPECT_FALSE(F.Session.Busy());
  EXPECT_FALSE(F.Session.SavedOrigin().has_value());
  const std::vector<std::string> Expected = {
      "busy 1",
      "progress group 1",
      "skipped group 0",
      "summary " + FsSummaryText(Volume(4096, "ntfs")),
      "keep",
      "caption " + CaptionText(Root, false),
      "save 1",
      "kinds",
      "filter ",
      "summary " + ResultSummaryText(F.Session.Files, nullptr),
      "skipped lines 0",
      std::string("stage ") + kUpdatingListText,
      "list",
      std::string("stage ") + kUpdatingTreeText,
      "diagram",
      "progress group 0",
      "busy 0"};
  std::vector<std::string> Seen = F.View.Calls;
  Seen.erase(std::remove(Seen.begin(), Seen.end(), "progress"), Seen.end());
  EXPECT_EQ(Seen, Expected);
  EXPECT_TRUE(F.Session.ResultEditable());
}

// A path the scan refuses changes the summary and nothing else: the result shown stays.
TEST(WindowSession, ARefusedPathChangesOnlyTheSummary) {
  TTree T;
  const std::string Root = MakeTree(T);
  const struct {
    const char* Name;
    std::string Typed;
  } Cases[] = {{"missing", T.Root() + "nothing-here"},
               {"a file", T.Root() + Native("top/a/one.bin")}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFixture F;
    F.Scan(Root);
    const size_t Entries = F.Session.Files.Entries.size();
    F.View.Calls.clear();
    F.Scan(C.Typed);
    EXPECT_EQ(F.View.Calls, std::vector<std::string>{"summary " + RefusedSummaryText()});
    EXPECT_EQ(F.Session.Files.Entries.size(), Entries);
    EXPECT_EQ(F.Session.Files.Entries.RootPath(), Root);
  }
}

// A close asked for while a command runs is held back and done once it has returned; the
// request comes from within the command, as a window's events are served during it.
TEST(WindowSession, ACloseRequestedWhileBusyIsHeldAndDoneAfter) {
  TTree T;
  const std::string Root = MakeTree(T);
  const std::string Saved = SavedScanOf(Root, T.Root() + "saved.json");
  const struct {
    const char* Name;
    const char* When;  // the call during which the close is asked for
    std::function<void(TFixture&)> Command;
  } Cases[] = {
      {"scan", "list", [&](TFixture& F) { F.Scan(Root); }},
      {"rescan", "list",
       [&](TFixture& F) { F.Session.EntryCommand(TEntryCommand::Rescan, Root + Native("a/")); }},
      {"saved scan", "progress", [&](TFixture& F) { F.Session.OpenSavedScan(Saved); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFixture F;
    F.Scan(Root);
    F.View.Calls.clear();
    bool Asked = false;
    F.View.OnCall = [&](const std::string& Call) {
      if (Call != C.When || Asked) return;
      Asked = true;
      EXPECT_TRUE(F.Session.Busy());
      EXPECT_FALSE(F.Session.CloseRequested());
    };
    C.Command(F);
    ASSERT_TRUE(Asked);
    ASSERT_FALSE(F.View.Calls.empty());
    EXPECT_EQ(F.View.Only("close").size(), 1u);
    EXPECT_EQ(F.View.Calls.back(), "close") << "closed only after the command";
    EXPECT_FALSE(F.Session.Busy());
    EXPECT_TRUE(F.Session.CloseRequested()) << "nothing runs: the window closes at once";
  }
}

// Delete asks first; declined, nothing on disk or in the result changes; confirmed, the
// directory goes and the result equals a fresh scan of what is left.
TEST(WindowSession, DeleteConfirmedOrDeclined) {
  for (const bool Confirmed : {false, true}) {
    SCOPED_TRACE(Confirmed ? "confirmed" : "declined");
    TTree T;
    const std::string Root = MakeTree(T);
    TFixture F;
    F.Scan(Root);
    const auto Before = Listing(T.Root());
    const size_t Entries = F.Session.Files.Entries.size();
    F.View.Calls.clear();
    F.View.Answers = {Confirmed};

    F.Session.EntryCommand(TEntryCommand::DeletePermanently, Root + Native("b/"));

    ASSERT_FALSE(F.View.Calls.empty());
    EXPECT_EQ(F.View.Calls.front(), std::string("confirm ") + kDeleteConfirmText);
    EXPECT_TRUE(F.View.Only("error").empty());
    if (!Confirmed) {
      EXPECT_EQ(F.View.Calls.size(), 1u);
      EXPECT_EQ(Listing(T.Root()), Before);
      EXPECT_EQ(F.Session.Files.Entries.size(), Entries);
      continue;
    }
    auto After = Before;
    for (auto It = After.begin(); It != After.end();)
      It = It->first.find(Native("top/b")) != std::string::npos ? After.erase(It) : std::next(It);
    EXPECT_EQ(Listing(T.Root()), After);
    ExpectSameResult(F.Session.Files, ScanResultOf(Root, Volume(4096, "ntfs")));
    EXPECT_EQ(F.View.Only("list").size(), 1u);
    EXPECT_EQ(F.View.Only("diagram").size(), 1u);
    EXPECT_EQ(F.View.Calls.back(), "busy 0");
  }
}

// An edit takes the list's place before it runs and gives it back once the list is filled again.
TEST(WindowSession, AnEditKeepsTheListsPlace) {
  TTree T;
  const std::string Root = MakeTree(T);
  TFixture F;
  F.Scan(Root);
  F.View.Calls.clear();
  F.View.Place = {4, 120};
  T.File(Native("top/c/four.bin"), 5000);

  F.Session.EntryCommand(TEntryCommand::Rescan, Root + Native("c/"));

  EXPECT_EQ(F.View.Only("confirm").size(), 0u) << "a rescan changes no file and asks nothing";
  const std::vector<std::string>& Calls = F.View.Calls;
  const auto At = [&](const std::string& Call) {
    return std::find(Calls.begin(), Calls.end(), Call) - Calls.begin();
  };
  ASSERT_LT(At("restore 4 120"), static_cast<ptrdiff_t>(Calls.size()));
  EXPECT_LT(At("place"), At("busy 1"));
  EXPECT_LT(At("list"), At("restore 4 120"));
  EXPECT_LT(At("restore 4 120"), At("busy 0"));
  EXPECT_EQ(F.Session.Files.Entries.size(), 8u);

  const struct {
    int32_t Row, Rows, Expected;
  } Rows[] = {{3, 10, 3}, {9, 10, 9}, {9, 4, 3}, {0, 1, 0}, {-1, 5, -1}, {2, 0, -1}};
  for (const auto& R : Rows)
    EXPECT_EQ(ListRowAfterEdit(R.Row, R.Rows), R.Expected) << R.Row << " of " << R.Rows;
}

// A saved scan that cannot be read is named in the error box after the read; the result shown
// stays, with its skipped directories' group as it was.
TEST(WindowSession, ASavedScanThatCannotBeReadKeepsTheResultShown) {
  TTree T;
  const std::string Root = MakeTree(T);
  { std::ofstream(FsPath(T.Root() + "bad.json"), std::ios::binary) << "[1,0,{},[{\"name\":"; }
  const struct {
    const char* Name;
    std::string File;
  } Cases[] = {{"damaged", T.Root() + "bad.json"}, {"missing", T.Root() + "none.json"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFixture F;
    F.Scan(Root);
    const size_t Entries = F.Session.Files.Entries.size();
    F.View.Calls.clear();

    F.Session.OpenSavedScan(C.File);

    EXPECT_EQ(F.Session.Files.Entries.size(), Entries);
    EXPECT_EQ(F.Session.Files.Entries.RootPath(), Root);
    EXPECT_FALSE(F.Session.SavedOrigin().has_value());
    EXPECT_TRUE(F.View.Only("list").empty());
    EXPECT_TRUE(F.View.Only("caption").empty());
    ASSERT_EQ(F.View.Only("error").size(), 1u);
    ASSERT_GE(F.View.Calls.size(), 3u);
    EXPECT_EQ(F.View.Calls.back().rfind("error ", 0), 0u) << "the error comes last";
    EXPECT_EQ(F.View.Calls[F.View.Calls.size() - 2], "skipped group 0");
    EXPECT_FALSE(F.Session.Busy());
  }
}

// Nothing to save: before any scan and after a cancelled one, Save scan is disabled and asks
// for no file.
TEST(WindowSession, SaveIsDisabledForAnEmptyResult) {
  TTree T;
  T.Dir("many");
  for (int I = 0; I < 450; ++I) T.File(Native("many/f" + std::to_string(I)), 10);
  TFixture F;
  F.Session.SaveScanCommand();
  EXPECT_TRUE(F.View.Calls.empty());

  F.View.OnCall = [&](const std::string& Call) {
    if (Call == "progress") F.Session.CancelScan();
  };
  F.Scan(T.Root() + Native("many/"));
  EXPECT_TRUE(F.Session.Files.Entries.empty());
  EXPECT_EQ(F.View.Only("save"), std::vector<std::string>{"save 0"});
  F.View.Calls.clear();
  F.Session.SaveScanCommand();
  EXPECT_TRUE(F.View.Calls.empty());
}

// Files change through a saved scan only when it names the scanned directory's identity.
TEST(WindowSession, ASavedScanWithoutTheRootIdentityIsNotEditable) {
  for (const bool WithIdentity : {true, false}) {
    SCOPED_TRACE(WithIdentity ? "with identity" : "without");
    TTree T;
    const std::string Root = MakeTree(T);
    const std::string File = T.Root() + "scan.json";
    TFixture F;
    F.Scan(Root);
    if (!WithIdentity) F.Session.Files.RootId = {};
    F.View.FileChosen = File;
    F.Session.SaveScanCommand();
    ASSERT_TRUE(std::filesystem::exists(FsPath(File)));

    TFixture G;
    G.Session.OpenSavedScan(File);
    ASSERT_TRUE(G.Session.SavedOrigin().has_value());
    EXPECT_EQ(G.Session.ResultEditable(), WithIdentity);
    const std::string Entry = Root + Native("a/one.bin");
    EXPECT_EQ(G.Session.MenuState(Entry).MoveToTrash, WithIdentity);
    EXPECT_EQ(G.Session.MenuState(Entry).DeletePermanently, WithIdentity);
    EXPECT_TRUE(G.Session.MenuState(Entry).Open);

    // Not offered, not done: nothing is asked and the file stays.
    G.View.Answers = {true};
    G.View.Calls.clear();
    if (!WithIdentity) {
      G.Session.EntryCommand(TEntryCommand::DeletePermanently, Entry);
      EXPECT_TRUE(G.View.Calls.empty());
      EXPECT_TRUE(std::filesystem::exists(FsPath(Entry)));
    }
  }
}

// A directory given to the window is scanned as if typed into the Search page; anything else is
// read as a saved scan.
TEST(WindowSession, OpenFromArgumentScansADirectoryAndReadsASavedScan) {
  TTree T;
  const std::string Root = MakeTree(T);
  const std::string File = SavedScanOf(Root, T.Root() + "scan.json");
  const struct {
    const char* Name;
    std::string Path;
    bool Saved;
  } Cases[] = {{"directory", Root, false}, {"saved scan", File, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFixture F;
    F.Session.OpenFromArgument(C.Path);
    EXPECT_EQ(F.View.Only("search"),
              C.Saved ? std::vector<std::string>{} : std::vector<std::string>{"search " + Root});
    EXPECT_EQ(F.Session.SavedOrigin().has_value(), C.Saved);
    EXPECT_EQ(F.View.Only("caption"),
              std::vector<std::string>{"caption " + CaptionText(Root, C.Saved)});
    EXPECT_EQ(F.Session.Files.Entries.size(), 7u);
    EXPECT_EQ(F.View.Only("list").size(), 1u);
    EXPECT_EQ(F.View.Only("diagram").size(), 1u);
    EXPECT_TRUE(F.View.Only("error").empty());
  }
}

// What a command throws is shown as the error box's message; one without a message of its own
// says so, and the program goes on.
TEST(WindowSession, ACommandThatThrowsShowsItsError) {
  TFixture F;
  F.Session.RunCommand([] { throw std::runtime_error("The disk is gone"); });
  F.Session.RunCommand([] { throw 42; });
  EXPECT_EQ(F.View.Calls, (std::vector<std::string>{"error The disk is gone",
                                                    std::string("error ") + kUnknownErrorText}));
}

// The actions that change nothing on disk go to the window as they are.
TEST(WindowSession, TheOtherEntryCommandsGoToTheView) {
  TFixture F;
  F.Session.EntryCommand(TEntryCommand::Open, "p1");
  F.Session.EntryCommand(TEntryCommand::ShowInFolder, "p2");
  F.Session.EntryCommand(TEntryCommand::CopyPath, "p3");
  EXPECT_EQ(F.View.Calls, (std::vector<std::string>{"open p1", "folder p2", "copy p3"}));
}

// Every window's list and diagram take their keys by one rule.
TEST(WindowSession, TheListsKeys) {
  const TKeyMods None, Shift{true, false, false}, Ctrl{false, true, false}, Alt{false, false, true},
      CtrlShift{true, true, false};
  const struct {
    TKey Key;
    TKeyMods Mods;
    TEntryKey Action;
  } Cases[] = {
      {TKey::Menu, None, TEntryKey::Menu},
      {TKey::Menu, CtrlShift, TEntryKey::Menu},
      {TKey::F10, Shift, TEntryKey::Menu},
      {TKey::F10, None, TEntryKey::None},
      {TKey::F10, CtrlShift, TEntryKey::None},
      {TKey::Enter, None, TEntryKey::Open},
      {TKey::Enter, Shift, TEntryKey::None},
      {TKey::Enter, Alt, TEntryKey::None},
      {TKey::Delete, None, TEntryKey::MoveToTrash},
      {TKey::Delete, Shift, TEntryKey::DeletePermanently},
      {TKey::Delete, Ctrl, TEntryKey::None},
      {TKey::Delete, Alt, TEntryKey::None},
      {TKey::C, Ctrl, TEntryKey::CopyPath},
      {TKey::C, None, TEntryKey::None},
      {TKey::C, CtrlShift, TEntryKey::None},
      {TKey::Insert, Ctrl, TEntryKey::CopyPath},
      {TKey::Insert, None, TEntryKey::None},
      {TKey::Copy, None, TEntryKey::CopyPath},
      {TKey::Other, None, TEntryKey::None},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(C.Key)) + " shift " +
                 std::to_string(C.Mods.Shift) + " ctrl " + std::to_string(C.Mods.Ctrl) + " alt " +
                 std::to_string(C.Mods.Alt));
    EXPECT_EQ(EntryKeyAction(C.Key, C.Mods), C.Action);
    EXPECT_EQ(OpensEntryMenu(C.Key, C.Mods), C.Action == TEntryKey::Menu);
  }

  // The session runs the commands; the menu is the window's to open.
  TFixture F;
  EXPECT_TRUE(F.Session.EntryKey(TEntryKey::Open, "p1"));
  EXPECT_TRUE(F.Session.EntryKey(TEntryKey::CopyPath, "p2"));
  EXPECT_FALSE(F.Session.EntryKey(TEntryKey::Menu, "p3"));
  EXPECT_FALSE(F.Session.EntryKey(TEntryKey::None, "p4"));
  EXPECT_EQ(F.View.Calls, (std::vector<std::string>{"open p1", "copy p2"}));
}

// ---- Comparison ----

// Makes the tree's "top" hold exactly Files; returns the scanned directory's path.
template <size_t N>
std::string ShapeTree(const TTree& T, const test::TTreeFile (&Files)[N]) {
  const std::string Top = T.Root() + "top";
  std::filesystem::remove_all(FsPath(Top));
  for (const test::TTreeFile& F : Files) {
    const std::string Rel = Native(F.Rel);
    std::filesystem::create_directories(FsPath(T.Root() + Rel).parent_path());
    T.File(Rel, F.Length);
  }
  return Top + kPathDelim;
}

// The rows a session's list shows, as texts.
std::vector<std::string> RowLines(const TWindowSession& Session, int64_t Limit) {
  TListRows Rows;
  Session.FillRows(Rows, Limit, false);
  std::vector<std::string> Lines;
  for (size_t R = 0; R < Rows.Count(); ++R) {
    std::string Line;
    for (size_t C = 0; C < Rows.Columns().size(); ++C)
      Line += (C ? "\t" : "") + Rows.CellText(R, C);
    Lines.push_back(Line);
  }
  return Lines;
}

// The rows the command line's lines stand for.
std::vector<std::string> RowLinesOf(const std::vector<std::string>& CompareLines) {
  std::vector<std::string> Lines;
  for (const std::string& L : CompareLines) {
    const auto Row = test::RowOfCompareLine(L);
    Lines.push_back(Row[0] + "\t" + Row[1] + "\t" + Row[2] + "\t" + Row[3]);
  }
  return Lines;
}

// A saved scan of the tree before, then a scan of the tree after, compared with it through
// Compare...: the list, the diagram, the summary and the caption say what changed, as the
// command line does; "Show changes" goes back to the plain list; a gone entry is never offered
// for a change on disk; an edit is followed; a new scan ends the comparison.
TEST(WindowSession, CompareShowsWhatChangedSinceASavedScan) {
  TTree T;
  const std::string Root = ShapeTree(T, test::kTreeBefore);
  const std::string Old = SavedScanOf(Root, T.Root() + "before.json");
  ShapeTree(T, test::kTreeAfter);
  TFixture F;
  F.Scan(Root);
  EXPECT_TRUE(F.View.CompareOffered);
  EXPECT_FALSE(F.View.ChangesOffered);
  const std::vector<std::string> Plain = RowLines(F.Session, 1000);

  F.View.FileChosen = Old;
  F.Session.RunCommand([&] { F.Session.CompareCommand(TCompareSource::SavedScan); });
  EXPECT_EQ(F.View.Only("choose").back(), "choose compare scan");
  EXPECT_TRUE(F.View.Only("error").empty());
  ASSERT_NE(F.Session.Comparison(), nullptr);
  EXPECT_TRUE(F.Session.ShowsChanges());
  EXPECT_TRUE(F.View.ChangesOffered && F.View.ChangesShown);
  EXPECT_EQ(F.Session.Files.Entries.RootPath(), Root) << "the newer side stays shown";

  const TSavedScan Saved = ReadScanFile(Old);
  const TScanComparison Expected = CompareScans(Saved.Result, F.Session.Files);
  EXPECT_EQ(RowLines(F.Session, 1000), RowLinesOf(test::CompareLines(Expected, 1000)));
  EXPECT_EQ(RowLines(F.Session, 2).size(), 2u) << "the list's limit";
  // What the tree's changes must show, by path: its status, and for a gone entry the size it
  // took as its change.
  const std::vector<std::string> Rows = RowLines(F.Session, 1000);
  const auto RowOf = [&](const std::string& Rel) {
    const std::string Path = Root + Native(Rel) + "\t";
    const auto It = std::find_if(Rows.begin(), Rows.end(),
                                 [&](const std::string& R) { return R.starts_with(Path); });
    return It == Rows.end() ? std::string() : It->substr(Path.size());
  };
  EXPECT_TRUE(RowOf("a/one.bin").ends_with("\tchanged")) << RowOf("a/one.bin");
  EXPECT_TRUE(RowOf("c/three.bin").ends_with("\tchanged"));
  EXPECT_TRUE(RowOf("e/new.bin").ends_with("\tnew"));
  EXPECT_TRUE(RowOf("e/").ends_with("\tnew"));
  EXPECT_TRUE(RowOf("d/").ends_with("\tgone"));
  const std::string Gone = RowOf("d/gone.bin");
  EXPECT_TRUE(Gone.ends_with("\tgone"));
  EXPECT_EQ(Gone.substr(0, Gone.find('\t')) + "\t-" + Gone.substr(0, Gone.find('\t')) + "\tgone",
            Gone);
  EXPECT_EQ(RowOf("b/two.bin"), "") << "unchanged";

  const std::string Date = LocalTimeText(Saved.Timestamp).substr(0, 10);
  EXPECT_EQ(F.View.Only("caption ").back(),
            "caption " + CaptionText(Root, false) + " (compared with " + Date + ")");
  const std::string Summary = F.View.Only("summary ").back();
  EXPECT_NE(Summary.find("\r\nCompared with: " + Old + ", made on " +
                         LocalTimeText(Saved.Timestamp) + "\r\n" + TotalChangeText(Expected)),
            std::string::npos)
      << Summary;

  // The diagram's blocks: changed, grown, shrunk or new as the changes say, by path.
  TTreeModel Model;
  BuildTreeModel(F.Session.Files.Entries, 3000, Model);
  const std::vector<TBlockChange> Blocks = F.Session.DiagramChanges(Model.Items);
  ASSERT_EQ(Blocks.size(), Model.Items.size());
  for (size_t I = 0; I < Blocks.size(); ++I) {
    SCOPED_TRACE(Model.Items[I].Path);
    const auto It = std::find_if(
        Expected.Changes.begin(), Expected.Changes.end(),
        [&](const TEntryChange& C) { return !C.IsGone && C.Path == Model.Items[I].Path; });
    EXPECT_EQ(Blocks[I].Change, It == Expected.Changes.end() ? 0 : It->Change());
    EXPECT_EQ(Blocks[I].Kind == TBlockChange::TKind::New,
              It != Expected.Changes.end() && It->IsNew);
  }

  // A gone entry: its path may be copied, nothing else.
  const std::string GonePath = Root + Native("d/gone.bin");
  const TEntryMenuState Menu = F.Session.MenuState(GonePath);
  EXPECT_TRUE(Menu.CopyPath);
  EXPECT_FALSE(Menu.Open || Menu.ShowInFolder || Menu.MoveToTrash || Menu.DeletePermanently ||
               Menu.Rescan);
  F.View.Answers = {true, true};
  F.Session.EntryCommand(TEntryCommand::DeletePermanently, GonePath);
  F.Session.EntryKey(TEntryKey::MoveToTrash, GonePath);
  F.Session.EntryCommand(TEntryCommand::Open, GonePath);
  EXPECT_TRUE(F.View.Only("confirm").empty());
  EXPECT_TRUE(F.View.Only("open").empty());
  EXPECT_TRUE(F.View.Only("error").empty());

  // "Show changes" cleared: the plain list again; checked: the changes.
  F.Session.SetShowChanges(false);
  EXPECT_EQ(RowLines(F.Session, 1000), Plain);
  EXPECT_TRUE(F.Session.DiagramChanges(Model.Items).empty());
  EXPECT_TRUE(F.View.ChangesOffered && !F.View.ChangesShown);
  F.Session.SetShowChanges(true);
  EXPECT_EQ(RowLines(F.Session, 1000), RowLinesOf(test::CompareLines(Expected, 1000)));

  // An edit of the newer side: the comparison is that of the saved scan and a fresh scan.
  const std::string Grown = Root + Native("a/one.bin");
  F.View.Answers = {true};
  F.Session.EntryCommand(TEntryCommand::DeletePermanently, Grown);
  ASSERT_FALSE(std::filesystem::exists(FsPath(Grown)));
  TFixture Fresh;
  Fresh.Scan(Root);
  EXPECT_EQ(RowLines(F.Session, 1000),
            RowLinesOf(test::CompareLines(CompareScans(Saved.Result, Fresh.Session.Files), 1000)));

  // A new scan shows a plain result again.
  F.Scan(Root);
  EXPECT_EQ(F.Session.Comparison(), nullptr);
  EXPECT_FALSE(F.View.ChangesOffered);
  EXPECT_EQ(F.View.Only("caption ").back(), "caption " + CaptionText(Root, false));
}

// The older side may be a directory, scanned aside; a side that cannot be read, or a cancelled
// scan of one, changes nothing shown.
TEST(WindowSession, CompareWithADirectoryOrAFileThatFails) {
  TTree T;
  const std::string Root = ShapeTree(T, test::kTreeAfter);
  T.Dir("copy");
  for (const test::TTreeFile& File : test::kTreeBefore) {
    const std::string Rel = Native(std::string("copy/") + (File.Rel + 4));
    std::filesystem::create_directories(FsPath(T.Root() + Rel).parent_path());
    T.File(Rel, File.Length);
  }
  const std::string Copy = T.Root() + "copy" + kPathDelim;
  TFixture Before;
  Before.Scan(Copy);

  TFixture F;
  F.Scan(Root);
  const std::vector<std::string> Plain = RowLines(F.Session, 1000);
  const std::string Bad = T.Root() + "bad.json";
  std::ofstream(FsPath(Bad)) << "[1,0,{\"progname\":\"x\"},[{\"name\":";
  for (const std::string& Older : {Bad, T.Root() + "missing.json"}) {
    SCOPED_TRACE(Older);
    F.View.Calls.clear();
    F.Session.CompareWith(Older);
    EXPECT_EQ(F.View.Only("error ").size(), 1u);
    EXPECT_EQ(F.Session.Comparison(), nullptr);
    EXPECT_EQ(RowLines(F.Session, 1000), Plain);
    EXPECT_FALSE(F.Session.Busy());
  }
  // Cancelled while the older side is scanned.
  F.View.OnCall = [&](const std::string& Call) {
    if (Call == "progress") F.Session.CancelScan();
  };
  F.Session.CompareWith(Copy);
  F.View.OnCall = {};
  EXPECT_EQ(F.Session.Comparison(), nullptr);
  EXPECT_EQ(RowLines(F.Session, 1000), Plain);

  F.Session.CompareWith(Copy);
  ASSERT_NE(F.Session.Comparison(), nullptr);
  EXPECT_EQ(F.Session.Comparison()->Side().Name, Copy);
  EXPECT_EQ(
      RowLines(F.Session, 1000),
      RowLinesOf(test::CompareLines(CompareScans(Before.Session.Files, F.Session.Files), 1000)));
}

// Two saved scans given together (a drop) are ordered by the dates they were made on; on the
// command line the first is the older side whatever the dates.
TEST(WindowSession, TwoSavedScansAreComparedOlderFirst) {
  TTree T;
  const std::string Root = ShapeTree(T, test::kTreeBefore);
  TFixture Scans;
  Scans.Scan(Root);
  const std::string Early = T.Root() + "early.json";
  WriteScanFile(Early, Scans.Session.Files, "quarrymap2", "2", 1700000000);
  ShapeTree(T, test::kTreeAfter);
  Scans.Scan(Root);
  const std::string Late = T.Root() + "late.json";
  WriteScanFile(Late, Scans.Session.Files, "quarrymap2", "2", 1800000000);
  const std::vector<std::string> Forward = RowLinesOf(test::CompareLines(
      CompareScans(ReadScanFile(Early).Result, ReadScanFile(Late).Result), 1000));

  for (const bool Reversed : {false, true}) {
    SCOPED_TRACE(Reversed);
    TFixture F;
    F.Session.OpenPair(Reversed ? Late : Early, Reversed ? Early : Late, true);
    ASSERT_NE(F.Session.Comparison(), nullptr);
    EXPECT_EQ(F.Session.Comparison()->Side().Name, Early);
    EXPECT_EQ(F.Session.SavedOrigin()->FileName, Late);
    EXPECT_EQ(RowLines(F.Session, 1000), Forward);
  }
  TFixture F;
  F.Session.OpenArguments(Late, Early);
  ASSERT_NE(F.Session.Comparison(), nullptr);
  EXPECT_EQ(F.Session.Comparison()->Side().Name, Late);
  EXPECT_EQ(F.Session.SavedOrigin()->FileName, Early);
}

// The Types and Ages pages of a result: the rows the shared case gives; a row chosen narrows the
// list and marks the diagram's blocks, stays through an edit, and goes with Show all or a result
// of another tree.
TEST(WindowSession, ARowOfTheTypesOrAgesPagesFiltersTheListAndMarksTheDiagram) {
  test::UseUtc();
  TFixture F;
  F.Session.Clock = [] { return test::kKindCaseNow; };
  F.Session.Files = test::KindCaseResult();
  F.Session.ShowFiles();
  EXPECT_EQ(F.View.Only("kinds").size(), 1u);
  EXPECT_EQ(F.View.Only("filter"), std::vector<std::string>{"filter "});
  for (const TKindTableRow& Table : kKindTables) {
    std::vector<test::TKindCaseRow> Shown;
    for (const TKindRow& R : F.Session.KindPages().Rows(Table.Table)) {
      test::TKindCaseRow Cells;
      for (const TKindColumn& C : kKindColumns)
        if (C.Cell != TKindCell::Bar) Cells.push_back(KindCellText(R, C.Cell));
      Shown.push_back(Cells);
    }
    EXPECT_EQ(Shown, test::KindCaseRows(Table.Table)) << Table.Control;
  }

  const auto ListNames = [&F] {
    TListRows Rows;
    F.Session.FillRows(Rows, 100, false);
    std::vector<std::string> Names;
    for (size_t K = 0; K < Rows.Count(); ++K) Names.push_back(Rows.PathAt(K));
    return Names;
  };
  F.View.Calls.clear();
  F.Session.ChooseKindRow(TKindTable::Types, 0);  // .mp4
  EXPECT_EQ(F.View.Calls,
            (std::vector<std::string>{"filter Only files of type .mp4", "list", "diagram"}));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"/k/media/movie.MP4", "/k/media/clip.mp4"}));
  TTreeModel Model;
  BuildTreeModel(F.Session.Files.Entries, 100, Model);
  const std::vector<std::optional<TColor>> Marks = F.Session.DiagramMarks(Model.Items);
  ASSERT_EQ(Marks.size(), Model.Items.size());
  for (size_t K = 0; K < Marks.size(); ++K) {
    const bool Mp4 = Model.Items[K].Path.ends_with(".mp4") || Model.Items[K].Path.ends_with(".MP4");
    EXPECT_EQ(Marks[K].has_value(), Mp4) << Model.Items[K].Path;
    if (Mp4) {
      EXPECT_EQ(*Marks[K], CategoryColor(TFileCategory::Video));
    }
  }
  // Chosen again, nothing changes; a row out of range is none.
  F.View.Calls.clear();
  F.Session.ChooseKindRow(TKindTable::Types, 0);
  F.Session.ChooseKindRow(TKindTable::Types, 99);
  F.Session.ChooseKindRow(TKindTable::Types, -1);
  EXPECT_TRUE(F.View.Calls.empty());

  // An edit keeps the choice while its row still counts files.
  F.Session.ChooseKindRow(TKindTable::Years, 0);  // 2026
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"/k/media/movie.MP4", "/k/libz.so.1.2.13",
                                                   "/k/media/song.mp3"}));
  RemoveEntry(F.Session.Files, "/k/libz.so.1.2.13");
  F.View.Calls.clear();
  F.Session.ShowFiles();
  EXPECT_EQ(F.View.Only("filter"), std::vector<std::string>{"filter Only files modified in 2026"});
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"/k/media/movie.MP4", "/k/media/song.mp3"}));

  F.View.Calls.clear();
  F.Session.ClearFilter();
  EXPECT_EQ(F.View.Calls, (std::vector<std::string>{"filter ", "list", "diagram"}));
  EXPECT_EQ(ListNames().size(), F.Session.Files.Entries.size());
  for (const std::optional<TColor>& M : F.Session.DiagramMarks(Model.Items)) EXPECT_FALSE(M);

  // A type that is gone, or a result of another tree, lets the choice go.
  F.Session.ChooseKindRow(TKindTable::Owners, 2);  // not known: README
  RemoveEntry(F.Session.Files, "/k/README");
  F.View.Calls.clear();
  F.Session.ShowFiles();
  EXPECT_EQ(F.View.Only("filter"), std::vector<std::string>{"filter "});
  F.Session.ChooseKindRow(TKindTable::Categories, 0);
  TTree T;
  F.Scan(MakeTree(T));
  EXPECT_TRUE(F.Session.Filter().IsAll());
}

}  // namespace
}  // namespace qm
