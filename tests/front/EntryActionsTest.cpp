// The entry actions on real temporary trees, with a real trash in a temporary data directory.
// The oracle after every action: the result is what a new scan of the tree on disk gives.
#include "EntryActions.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Mounted.h"
#include "Platform.h"
#include "ResultHelpers.h"
#include "ScanHelpers.h"
#include "ScopedEnv.h"
#include "TempTree.h"
#include "TerminalText.h"
#include "TreeSnapshot.h"

using testing::HasSubstr;

namespace qm {
namespace {

namespace fs = std::filesystem;

const TFsInfoRec kExt4 = Volume(4096, "ext4");

void Write(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

std::string Contents(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& Path) {
  struct stat St {};
  return lstat(Path.c_str(), &St) == 0;
}

TEST(EntryActionTexts, CountsAreGroupedInThousands) {
  const std::pair<int64_t, const char*> Cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {3456, "3,456"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& [N, Text] : Cases) EXPECT_EQ(GroupedCount(N), Text) << N;
}

TEST(EntryActionTexts, QuestionsSayWhatGoesThenThePath) {
  const int64_t G = int64_t{1} << 30;
  TEntryFacts Dir{"/data/old/", true, false, 5 * G + G / 2, 3456};
  EXPECT_EQ(TrashQuestion(Dir, false),
            "Move this directory (5.5 G, 3,456 entries) to the trash?\r\n\r\n/data/old/");
  EXPECT_EQ(TrashQuestion(Dir, true),
            "Move this directory (5.5 G, 3,456 entries) to the trash?\r\n\r\n/data/old/\r\n\r\nThe "
            "trash lies inside the scanned directory, on the same volume: the space is freed only "
            "when the trash is emptied.");
  const TEntryFacts File{"/data/f", false, false, G, 1};
  EXPECT_EQ(DeleteQuestion(File),
            "Delete this file (1 G, 1 entry) permanently?\r\n\r\n/data/f\r\n\r\nThis cannot be "
            "undone.");
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Out;
  for (size_t Start = 0;;) {
    const size_t End = Text.find("\r\n", Start);
    Out.push_back(Text.substr(Start, End - Start));
    if (End == std::string::npos) return Out;
    Start = End + 2;
  }
}

size_t CodePoints(const std::string& Text) {
  size_t N = 0;
  for (const char C : Text) N += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
  return N;
}

// A name cannot change what a question seems to say: the size and count come first, on a line
// of their own, the path keeps to one line with every control character and invalid byte
// visible as an escape, and an over-long path loses its middle, never an escape or a character.
TEST(EntryActionTexts, HostileNamesStayOnTheirLineEscapedAndBounded) {
  const std::string Lure =
      "cache (8 K, 1 entry) permanently?\r\n\r\nThis cannot be undone." + std::string(120, '\n');
  std::string Cafe;
  for (int I = 0; I < 2000; ++I) Cafe += "\xC3\xA9";
  struct TCase {
    const char* Label;
    std::string Name;
    std::string Shown;  // the path line, when the case pins it
  };
  const TCase Cases[] = {
      {"Plain", "photos", "/data/photos/"},
      {"LineFeeds", "a\nb\n\n", "/data/a\\nb\\n\\n/"},
      {"CarriageReturn", "over\rwrite", "/data/over\\rwrite/"},
      {"Tab", "tab\there", "/data/tab\\there/"},
      {"TerminalEscapes", "\x1B[2J\x1B]0;title\x07\xC2\x9B",
       "/data/\\x1B[2J\\x1B]0;title\\x07\\xC2\\x9B/"},
      {"InvalidUtf8", "bad\xFF\xC0\xAFname", "/data/bad\\xFF\\xC0\\xAFname/"},
      {"Backslash", "back\\nslash", "/data/back\\\\nslash/"},
      {"MimicsTheQuestion", Lure, ""},
      {"FourThousandCharacters", std::string(4000, 'x'), ""},
      {"FourThousandBytesOfAccents", Cafe, ""},
      {"FourThousandBytesOfControls", std::string(4000, '\x01'), ""},
  };
  const int64_t M = int64_t{1} << 20;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    const TEntryFacts Dir{"/data/" + C.Name + "/", true, false, 2 * M + M * 9 / 10, 301};
    struct TQuestion {
      std::string Text;
      std::vector<std::string> Around;  // every line but the path's, in their order
    };
    const TQuestion Questions[] = {
        {DeleteQuestion(Dir),
         {"Delete this directory (2.9 M, 301 entries) permanently?", "", "",
          "This cannot be undone."}},
        {TrashQuestion(Dir, false), {"Move this directory (2.9 M, 301 entries) to the trash?", ""}},
    };
    for (const TQuestion& Q : Questions) {
      std::vector<std::string> Got = Lines(Q.Text);
      ASSERT_EQ(Got.size(), Q.Around.size() + 1) << Q.Text;
      // The zero-width spaces that let a box wrap long runs, no more than kShownRunMax apart.
      std::string Path;
      size_t Run = 0;
      for (size_t I = 0; I < Got[2].size(); ++I) {
        if (Got[2].compare(I, 3, "\u200B") == 0) {
          I += 2;
          Run = 0;
          continue;
        }
        Path += Got[2][I];
        const char Ch = Got[2][I];
        Run = Ch == '/' || Ch == ' ' ? 0 : Run + ((static_cast<unsigned char>(Ch) & 0xC0) != 0x80);
        EXPECT_LE(Run, kShownRunMax) << Got[2];
      }
      Got.erase(Got.begin() + 2);
      EXPECT_EQ(Got, Q.Around);
      if (!C.Shown.empty()) {
        EXPECT_EQ(Path, C.Shown);
      }
      // Nothing left that the escapes would change: each backslash is one of theirs.
      std::string Doubled;
      for (const char Ch : Path) Doubled += Ch == '\\' ? std::string("\\\\") : std::string(1, Ch);
      EXPECT_EQ(EscapeForTerminal(Path), Doubled);
      EXPECT_LE(CodePoints(Path), kShownPathMax);
      EXPECT_TRUE(Path.starts_with("/data/")) << Path;
      EXPECT_TRUE(Path.ends_with("/")) << Path;
      const std::string Escaped = EscapeForTerminal(C.Name);
      if (Escaped.size() + 7 <= kShownPathMax) continue;
      // Cut in the middle, between whole escapes and characters of the escaped name.
      const size_t Cut = Path.find("\u2026");
      ASSERT_NE(Cut, std::string::npos) << Path;
      const std::string Before = Path.substr(6, Cut - 6);
      const std::string After = Path.substr(Cut + 3, Path.size() - Cut - 4);
      EXPECT_TRUE(Escaped.starts_with(Before)) << Path;
      EXPECT_TRUE(Escaped.ends_with(After)) << Path;
      EXPECT_GT(CodePoints(After), CodePoints(Before));
      if (C.Name[0] == '\x01') {
        EXPECT_EQ(Before.size() % 4, 0u) << Path;
        EXPECT_EQ(After.size() % 4, 0u) << Path;
      }
    }
  }
}

TEST(EntryActionTexts, MenuAllowsChangesOnlyBelowTheRootOfAnEditableResult) {
  const TEntryFacts File{"/r/f", false, false, 1, 1};
  const TEntryFacts Dir{"/r/d/", true, false, 1, 1};
  const TEntryFacts Root{"/r/", true, true, 1, 1};
  struct Case {
    const TEntryFacts* Entry;
    bool Editable, Busy;
    bool Trash, Rescan;
  };
  const Case Cases[] = {
      {&File, true, false, true, false}, {&Dir, true, false, true, true},
      {&Root, true, false, false, true}, {&Dir, false, false, false, false},
      {&Dir, true, true, false, false},  {&File, false, true, false, false},
  };
  for (const Case& C : Cases) {
    const TEntryMenuState S = EntryMenuState(*C.Entry, C.Editable, C.Busy);
    SCOPED_TRACE(C.Entry->Path + (C.Editable ? " editable" : "") + (C.Busy ? " busy" : ""));
    EXPECT_TRUE(S.Open && S.ShowInFolder && S.CopyPath);
    EXPECT_EQ(S.MoveToTrash, C.Trash);
    EXPECT_EQ(S.DeletePermanently, C.Trash);
    EXPECT_EQ(S.Rescan, C.Rescan);
  }
}

TEST(EntryActions, FactsCountTheEntryAndAllBelowIt) {
  TempTree T;
  T.Dir("d");
  T.Dir("d/e");
  T.File("d/e/f", 10);
  T.File("d/g", 5000);
  T.File("dd", 1);  // shares the prefix "d" without lying in d/
  TScanResult R = ScanResultOf(T.Root(), kExt4);
  EXPECT_TRUE(Editable(R));
  const TEntryFacts D = EntryFacts(R, T.Root() + "d/");
  EXPECT_TRUE(D.IsDir);
  EXPECT_FALSE(D.IsRoot);
  EXPECT_EQ(D.EntryCount, 4);
  EXPECT_EQ(D.Size, 5 * 4096);  // d, e, f, and g in two clusters
  EXPECT_EQ(EntryFacts(R, T.Root() + "dd").EntryCount, 1);
  EXPECT_TRUE(EntryFacts(R, T.Root()).IsRoot);
  EXPECT_EQ(EntryFacts(R, T.Root()).EntryCount, 6);
  EXPECT_THROW(EntryFacts(R, T.Root() + "d"), EQmError);  // a directory has its separator
  EXPECT_THROW(TrashEntry(R, *std::make_unique<TSearchedDrive>(), T.Root()), EQmError);
  R.Entries.DropScanPos();
  EXPECT_FALSE(Editable(R));
}

// Each action on each kind of entry leaves what a new scan gives, and changes on disk only the
// entry: a link goes as the link, what it points to stays.
TEST(EntryActions, TrashAndDeleteLeaveWhatANewScanGives) {
  TempTree Outside;
  Write(Outside.Root() + "keep", "outside");
  TempTree Home;
  const ScopedEnv Data("XDG_DATA_HOME", Home.Root() + "data");
  const std::string Names[] = {"file", "empty/", "deep/", "big", "link", "new\nline", "bad\xFF/"};
  for (const bool Trash : {true, false}) {
    for (const std::string& Name : Names) {
      SCOPED_TRACE((Trash ? "trash " : "delete ") + testing::PrintToString(Name));
      TempTree T;
      T.Dir("empty");
      T.Dir("deep");
      T.Chain("deep", "level", 30);
      T.File("big", 1 << 24);
      T.File("file", 5);
      T.File("twin", 5);  // a sibling of equal size
      T.Symlink(Outside.Root(), "link");
      T.File("new\nline", 7);
      T.Dir("bad\xFF");
      T.File("bad\xFF/in", 9);
      TScanResult R = ScanResultOf(T.Root(), kExt4);
      TSearchedDrive Drive;
      const TActionOutcome Out =
          Trash ? TrashEntry(R, Drive, T.Root() + Name) : DeleteEntry(R, Drive, T.Root() + Name);
      EXPECT_EQ(Out.ErrorText, "");
      EXPECT_TRUE(Out.ResultChanged);
      EXPECT_FALSE(Exists(T.Root() + Name));
      ExpectLikeNewScan(R, T.Root(), kExt4);
      EXPECT_EQ(Contents(Outside.Root() + "keep"), "outside");
      std::string Trashed = Home.Root() + "data/Trash/files/" + Name;
      if (Trashed.back() == '/') Trashed.pop_back();
      EXPECT_EQ(Exists(Trashed), Trash);
      if (Trash) fs::remove_all(Home.Root() + "data/Trash");
    }
  }
}

// Files with several hard links: after one link goes, another carries the file's size, as a new
// scan says, whichever link went and however; the other end outside the tree stays as it was.
TEST(EntryActions, RemovingAHardLinkLeavesWhatANewScanGives) {
  TempTree Outside;
  Write(Outside.Root() + "far", "outside data");
  TempTree Home;
  const ScopedEnv Data("XDG_DATA_HOME", Home.Root() + "data");
  for (const bool Trash : {true, false}) {
    for (const std::string Name : {"a", "sub/s", "sub/", "near"}) {
      SCOPED_TRACE((Trash ? "trash " : "delete ") + Name);
      TempTree T;
      const std::string A = T.File("a", 1'000'000);
      T.Dir("sub");
      T.HardLink(A, "sub/s");
      T.File("sub/plain", 5000);
      T.HardLink(Outside.Root() + "far", "near");
      TScanResult R = ScanResultOf(T.Root(), kExt4);
      TSearchedDrive Drive;
      const TActionOutcome Out =
          Trash ? TrashEntry(R, Drive, T.Root() + Name) : DeleteEntry(R, Drive, T.Root() + Name);
      EXPECT_EQ(Out.ErrorText, "");
      EXPECT_FALSE(Exists(T.Root() + Name));
      ExpectLikeNewScan(R, T.Root(), kExt4);
      EXPECT_EQ(Contents(Outside.Root() + "far"), "outside data");
      if (Trash) fs::remove_all(Home.Root() + "data/Trash");
    }
  }
}

// The questions say when other links keep the data, so that removing the entry frees nothing
// or less than its size; they say nothing more for other entries.
TEST(EntryActions, QuestionsSayWhenOtherLinksKeepTheData) {
  TempTree Outside;
  TempTree T;
  const std::string A = T.File("a", 1'000'000);
  T.Dir("sub");
  T.HardLink(A, "sub/s");
  T.File("sub/plain", 5000);
  T.Dir("own");
  const std::string Own = T.File("own/o", 3000);
  T.HardLink(Own, "own/o2");  // both links inside: removing own/ frees all of it
  T.HardLink(Outside.File("far", 100), "near");
  TScanResult R = ScanResultOf(T.Root(), kExt4);
  TSearchedDrive Drive;
  const bool AFirst = EntryFacts(R, T.Root() + "a").Size != 0;
  const char* kNothing = "this frees no space.";
  struct Case {
    std::string Rel;
    std::string Note;  // a part of the note, or empty for none
  };
  const Case Cases[] = {
      {"a", kNothing},
      {"sub/s", kNothing},
      {"near", kNothing},
      {"own/o", kNothing},
      {"sub/", AFirst ? "" : "this frees 980 K less than its size."},
      {"own/", ""},
      {"sub/plain", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Rel);
    const TEntryFacts Facts = EntryFacts(R, T.Root() + C.Rel);
    const std::string Note = LinksNote(Facts);
    if (C.Note.empty()) {
      EXPECT_EQ(Note, "");
    } else {
      EXPECT_THAT(Note, HasSubstr("other hard links"));
      EXPECT_THAT(Note, HasSubstr(C.Note));
    }
    EXPECT_EQ(
        PlanFileAction(TFileAction::DeletePermanently, R, Drive, T.Root() + C.Rel, true, false)
            .Question,
        DeleteQuestion(Facts) + Note);
    EXPECT_EQ(
        PlanFileAction(TFileAction::MoveToTrash, R, Drive, T.Root() + C.Rel, true, false).Question,
        TrashQuestion(Facts, false) + Note);
  }
}

// A plan asks what its action needs and is offered only where the menu offers it; its edit does
// the action on the entry it was planned for.
TEST(EntryActions, PlansAskWhatTheActionNeedsAndRunItsEdit) {
  TempTree Home;
  const ScopedEnv Data("XDG_DATA_HOME", Home.Root() + "data");
  TempTree T;
  T.Dir("d");
  T.File("d/f", 10);
  T.File("g", 5);
  TScanResult R = ScanResultOf(T.Root(), kExt4);
  TSearchedDrive Drive;
  for (const TFileAction A :
       {TFileAction::MoveToTrash, TFileAction::DeletePermanently, TFileAction::Rescan}) {
    // The scanned directory itself may only be scanned again.
    EXPECT_EQ(!!PlanFileAction(A, R, Drive, T.Root(), true, false).Edit, A == TFileAction::Rescan);
    EXPECT_FALSE(PlanFileAction(A, R, Drive, T.Root() + "d/", true, true).Edit) << "busy";
    EXPECT_FALSE(PlanFileAction(A, R, Drive, T.Root() + "d/", false, false).Edit) << "not editable";
  }
  const TFileActionPlan Trash =
      PlanFileAction(TFileAction::MoveToTrash, R, Drive, T.Root() + "d/", true, false);
  EXPECT_EQ(Trash.Question, TrashQuestion(EntryFacts(R, T.Root() + "d/"), false));
  EXPECT_STREQ(Trash.ConfirmText, kTrashConfirmText);
  const TFileActionPlan Delete =
      PlanFileAction(TFileAction::DeletePermanently, R, Drive, T.Root() + "g", true, false);
  EXPECT_EQ(Delete.Question, DeleteQuestion(EntryFacts(R, T.Root() + "g")));
  EXPECT_STREQ(Delete.ConfirmText, kDeleteConfirmText);
  const TFileActionPlan Rescan =
      PlanFileAction(TFileAction::Rescan, R, Drive, T.Root() + "d/", true, false);
  EXPECT_EQ(Rescan.ConfirmText, nullptr) << "a rescan changes no file and asks nothing";

  T.File("d/new", 3);
  EXPECT_TRUE(Rescan.Edit({}).ResultChanged);
  ExpectLikeNewScan(R, T.Root(), kExt4);
  EXPECT_EQ(Delete.Edit({}).ErrorText, "");
  EXPECT_FALSE(Exists(T.Root() + "g"));
  ExpectLikeNewScan(R, T.Root(), kExt4);
  EXPECT_EQ(Trash.Edit({}).ErrorText, "");
  EXPECT_FALSE(Exists(T.Root() + "d"));
  EXPECT_TRUE(Exists(Home.Root() + "data/Trash/files/d"));
  ExpectLikeNewScan(R, T.Root(), kExt4);
}

// The trash inside the scanned tree: the entry moves into it, and the result shows it there, as
// a new scan does.
TEST(EntryActions, TrashInsideTheScannedTreeKeepsTheEntryInTheResult) {
  TempTree T;
  T.File("f", 100000);
  const ScopedEnv Data("XDG_DATA_HOME", T.Root() + "data");
  TScanResult R = ScanResultOf(T.Root(), kExt4);
  TSearchedDrive Drive;
  const TActionOutcome Out = TrashEntry(R, Drive, T.Root() + "f");
  EXPECT_EQ(Out.ErrorText, "");
  EXPECT_TRUE(Exists(T.Root() + "data/Trash/files/f"));
  ExpectLikeNewScan(R, T.Root(), kExt4);
  // Once the trash exists, the next entry goes into what the result already holds.
  T.File("g", 5);
  R = ScanResultOf(T.Root(), kExt4);
  EXPECT_EQ(TrashEntry(R, Drive, T.Root() + "g").ErrorText, "");
  ExpectLikeNewScan(R, T.Root(), kExt4);
}

// What failed is told with the system's reason, and the result then shows what is on disk.
TEST(EntryActions, FailuresTellWhyAndLeaveTheTruth) {
  TempTree T;
  T.Dir("d");
  T.File("d/gone", 10);
  T.File("d/other", 20);
  TScanResult R = ScanResultOf(T.Root(), kExt4);
  TSearchedDrive Drive;
  // Renamed since the scan: nothing to delete there, and the new name shows up.
  fs::rename(T.Root() + "d/gone", T.Root() + "d/renamed");
  TActionOutcome Out = DeleteEntry(R, Drive, T.Root() + "d/gone");
  EXPECT_EQ(Out.ErrorText,
            "Could not delete " + T.Root() + "d/gone: No such file or directory (error 2)");
  EXPECT_TRUE(Out.ResultChanged);
  ExpectLikeNewScan(R, T.Root(), kExt4);

  // A mount point inside: the delete stops there and everything in the mount stays.
  const std::string Mnt = T.Dir("d/mnt");
  const Mounted Fs("qm-test", Mnt, "tmpfs", 0);
  if (!Fs.Ok()) GTEST_SKIP() << "mounting needs privileges this machine does not give";
  Write(Mnt + "inside", "kept");
  R = ScanResultOf(T.Root(), kExt4);
  Out = DeleteEntry(R, Drive, T.Root() + "d/");
  EXPECT_EQ(Out.ErrorText, "Could not delete " + T.Root() + "d/ completely: " + Mnt +
                               ": Device or resource busy (error 16)");
  EXPECT_EQ(Contents(Mnt + "inside"), "kept");
  EXPECT_FALSE(Exists(T.Root() + "d/other"));
  ExpectLikeNewScan(R, T.Root(), kExt4);
}

// Swapped for a link to the outside between the scan and the action: a directory that is a link
// now is not what the confirmation named and stays, a link on the way leads nowhere, and the
// outside stays as it was.
TEST(EntryActions, SwapsForLinksSinceTheScanTouchNothingOutside) {
  TempTree Outside;
  Outside.Dir("b");
  Write(Outside.Root() + "b/f", "outside");
  Write(Outside.Root() + "f", "outside");
  for (const bool Trash : {false, true}) {
    SCOPED_TRACE(Trash ? "trash" : "delete");
    TempTree Home;
    const ScopedEnv Data("XDG_DATA_HOME", Home.Root() + "data");
    TempTree T;
    T.Dir("d");
    T.File("d/f", 10);
    T.Dir("a");
    T.Dir("a/b");
    T.File("a/b/f", 10);
    const TScanResult Scanned = ScanResultOf(T.Root(), kExt4);
    TScanResult R = Scanned;
    fs::remove_all(T.Root() + "d");
    T.Symlink(Outside.Root(), "d");
    fs::remove_all(T.Root() + "a");
    T.Symlink(Outside.Root(), "a");
    TSearchedDrive Drive;
    const auto Act = [&](const std::string& Path) {
      return Trash ? TrashEntry(R, Drive, Path) : DeleteEntry(R, Drive, Path);
    };
    EXPECT_EQ(Act(T.Root() + "d/").ErrorText,
              "Did not " + std::string(Trash ? "move " : "delete ") + T.Root() + "d/" +
                  (Trash ? " to the trash" : "") +
                  ": it has changed since the scan. The directory that holds it has been "
                  "scanned again; look at what is there now.");
    EXPECT_TRUE(Exists(T.Root() + "d"));
    ExpectLikeNewScan(R, T.Root(), kExt4);
    R = Scanned;  // each action on the result of the scan before the swaps
    EXPECT_THAT(Act(T.Root() + "a/b/f").ErrorText, HasSubstr("(error 40)"));  // ELOOP
    EXPECT_EQ(Contents(Outside.Root() + "b/f"), "outside");
    EXPECT_EQ(Contents(Outside.Root() + "f"), "outside");
    ExpectLikeNewScan(R, T.Root(), kExt4);
  }
}

// The scanned directory moved away and replaced since the scan (by a link to a tree outside, or
// by another directory): nothing is deleted or moved there, and nothing is walked through it.
TEST(EntryActions, ScannedDirectoryReplacedSinceTheScanIsNotActedIn) {
  for (const bool ByLink : {true, false}) {
    for (const bool Trash : {false, true}) {
      SCOPED_TRACE(std::string(ByLink ? "link" : "directory") + (Trash ? ", trash" : ", delete"));
      TempTree Home;
      const ScopedEnv Data("XDG_DATA_HOME", Home.Root() + "data");
      TempTree Base;
      const std::string Root = Base.Dir("root");
      Base.Dir("root/victim");
      Base.File("root/victim/a", 1000);
      Base.File("root/victim/b", 1000);
      Base.Dir("elsewhere");
      Base.Dir("elsewhere/victim");
      for (int I = 0; I < 8; ++I) Write(Base.Root() + "elsewhere/victim/" + std::to_string(I), "x");
      const TScanResult Before = ScanResultOf(Root, kExt4);
      TScanResult R = Before;
      fs::rename(Base.Root() + "root", Base.Root() + "root.old");
      if (ByLink) {
        Base.Symlink(Base.Root() + "elsewhere", "root");
      } else {
        Base.Dir("root");
        Base.Dir("root/victim");
        Write(Root + "victim/a", "new");
      }
      const auto Disk = Snapshot(Base.Root());
      TSearchedDrive Drive;
      const std::string Path = Root + "victim/";
      const TActionOutcome Out = Trash ? TrashEntry(R, Drive, Path) : DeleteEntry(R, Drive, Path);
      EXPECT_EQ(Out.ErrorText, "Did not " + std::string(Trash ? "move " : "delete ") + Path +
                                   (Trash ? " to the trash" : "") + ": the scanned directory " +
                                   Root +
                                   " is no longer the one that was scanned (it was moved or "
                                   "replaced since). Scan it again to act on what is there now.");
      EXPECT_FALSE(Out.ResultChanged);
      ExpectSameResult(R, Before);
      EXPECT_EQ(Snapshot(Base.Root()), Disk);
      EXPECT_FALSE(Exists(Home.Root() + "data/Trash/files/victim"));
      // Nor is what lies there now shown under the scanned directory's name.
      const TActionOutcome Again = RescanDirectory(R, Drive, Path);
      EXPECT_THAT(Again.ErrorText, HasSubstr("Did not scan " + Path +
                                             " again: the scanned "
                                             "directory " +
                                             Root + " is no longer the one"));
      EXPECT_FALSE(Again.ResultChanged);
      ExpectSameResult(R, Before);
    }
  }
}

// An entry that is not what the confirmation named (a file that is a directory now, a directory
// that holds more than it counted) stays as it is, and its directory shows what is there now.
TEST(EntryActions, EntriesChangedSinceTheScanStayAndAreScannedAgain) {
  struct Case {
    const char* Name;
    const char* Entry;
    void (*Change)(const TempTree& T);
  };
  const Case Cases[] = {
      {"file now a directory", "d/data.bin",
       [](const TempTree& T) {
         fs::remove(T.Root() + "d/data.bin");
         T.Dir("d/data.bin");
         for (int I = 0; I < 54; ++I) T.File("d/data.bin/" + std::to_string(I), 1000);
       }},
      {"directory with more entries", "d/sub/",
       [](const TempTree& T) {
         T.Dir("d/sub/more");
         T.File("d/sub/more/f", 10);
       }},
  };
  for (const Case& C : Cases) {
    for (const bool Trash : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (Trash ? ", trash" : ", delete"));
      TempTree Home;
      const ScopedEnv Data("XDG_DATA_HOME", Home.Root() + "data");
      TempTree T;
      T.Dir("d");
      T.File("d/data.bin", 300 * 1024);
      T.Dir("d/sub");
      T.File("d/sub/f", 10);
      TScanResult R = ScanResultOf(T.Root(), kExt4);
      C.Change(T);
      const auto Disk = Snapshot(T.Root());
      TSearchedDrive Drive;
      const std::string Path = T.Root() + C.Entry;
      const TActionOutcome Out = Trash ? TrashEntry(R, Drive, Path) : DeleteEntry(R, Drive, Path);
      EXPECT_THAT(Out.ErrorText, HasSubstr(Path + (Trash ? " to the trash" : "") +
                                           ": it has changed since the scan."));
      EXPECT_TRUE(Out.ResultChanged);
      EXPECT_EQ(Snapshot(T.Root()), Disk);
      ExpectLikeNewScan(R, T.Root(), kExt4);
    }
  }
}

TEST(EntryActions, ReadOnlyVolumeRefusesAndNothingChanges) {
  TempTree T;
  const std::string Ro = T.Dir("ro");
  const auto Fs = ReadOnlyVolume(Ro, [&] {
    T.Dir("ro/sub");
    Write(Ro + "sub/f", "kept");
    T.Dir("ro/many");
    for (const char* Name : {"a", "b", "c"}) Write(Ro + "many/" + Name, "kept");
  });
  if (!Fs) GTEST_SKIP() << "mounting needs privileges this machine does not give";
  const TScanResult Before = ScanResultOf(Ro, kExt4);
  TScanResult R = Before;
  TSearchedDrive Drive;
  TActionOutcome Out = DeleteEntry(R, Drive, Ro + "sub/");
  EXPECT_EQ(Out.ErrorText, "Could not delete " + Ro + "sub/ completely: " + Ro +
                               "sub/f: Read-only file system (error 30)");
  ExpectSameResult(R, Before);
  EXPECT_EQ(Contents(Ro + "sub/f"), "kept");
  // Several failures: the first is named, and how many more there were.
  Out = DeleteEntry(R, Drive, Ro + "many/");
  EXPECT_THAT(Out.ErrorText,
              testing::MatchesRegex("Could not delete " + Ro + "many/ completely: " + Ro +
                                    "many/[abc]: Read-only file system \\(error "
                                    "30\\); 2 more entries failed as well"));
  ExpectSameResult(R, Before);
}

// As a user without write permission on the directory (the tests run as root, so a child
// process takes an unprivileged user's identity).
TEST(EntryActions, ReadOnlyDirectoryOfAnotherUserRefuses) {
  TempTree T;
  ASSERT_EQ(chmod(T.Root().c_str(), 0755), 0);
  T.Dir("ro");
  Write(T.Root() + "ro/f", "kept");
  ASSERT_EQ(chmod((T.Root() + "ro").c_str(), 0555), 0);
  if (geteuid() != 0) GTEST_SKIP() << "needs root to take another user's identity";
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(3);
        TScanResult R = ScanResultOf(T.Root(), kExt4);
        TSearchedDrive Drive;
        const TActionOutcome Out = DeleteEntry(R, Drive, T.Root() + "ro/f");
        const TScanResult Fresh = ScanResultOf(T.Root(), kExt4);
        const bool Ok = Out.ErrorText ==
                            "Could not delete " + T.Root() + "ro/f: Permission denied (error 13)" &&
                        R.Entries == Fresh.Entries;
        std::fputs(Out.ErrorText.c_str(), stderr);
        std::_Exit(Ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "Permission denied");
  EXPECT_EQ(Contents(T.Root() + "ro/f"), "kept");
}

// A directory gone or swapped for a link since the scan: the nearest directory above that can
// be entered is scanned instead, so the result shows what is there.
TEST(EntryActions, RescanOfADirectoryThatChangedShowsWhatIsThere) {
  TempTree Outside;
  Write(Outside.Root() + "keep", "outside");
  struct Case {
    const char* Name;
    void (*Change)(const TempTree& T, const std::string& Outside);
  };
  const Case Cases[] = {
      {"new files",
       [](const TempTree& T, const std::string&) {
         T.File("a/b/new", 50000);
         T.Dir("a/b/more");
       }},
      {"gone", [](const TempTree& T, const std::string&) { fs::remove_all(T.Root() + "a/b"); }},
      {"swapped for a link",
       [](const TempTree& T, const std::string& Out) {
         fs::remove_all(T.Root() + "a/b");
         T.Symlink(Out, "a/b");
       }},
      {"parent gone too",
       [](const TempTree& T, const std::string&) { fs::remove_all(T.Root() + "a"); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempTree T;
    T.Dir("a");
    T.Dir("a/b");
    T.File("a/b/f", 9000);
    T.File("a/g", 1);
    TScanResult R = ScanResultOf(T.Root(), kExt4);
    C.Change(T, Outside.Root());
    TSearchedDrive Drive;
    const TActionOutcome Out = RescanDirectory(R, Drive, T.Root() + "a/b/");
    EXPECT_TRUE(Out.ResultChanged);
    EXPECT_EQ(Out.ErrorText, "");
    ExpectLikeNewScan(R, T.Root(), kExt4);
  }
}

}  // namespace
}  // namespace qm
