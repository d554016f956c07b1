// The scan command's steps as a window sees them, on real trees, and the texts it shows.
#include "ScanCommand.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScanFile.h"
#include "ScanHelpers.h"
#include "ScanReport.h"
#include "TempTree.h"

namespace qm {
namespace {

// Writes down every step the command asks of the window, in order.
class TRecordingView final : public TScanCommandView {
 public:
  // One string per call, the step's name and then its arguments, so a test compares the whole
  // course of a command with a literal list.
  std::vector<std::string> Steps;
  TFsInfoRec Probed = Volume(4096, "ext4");
  bool ProbeFails = false;
  TScanResult Taken;

  void ShowSummary(const std::string& CrLfText) override { Steps.push_back("summary " + CrLfText); }
  void BeginScan() override { Steps.push_back("begin"); }
  // Also runs while an exception leaves the command, as AFailedStepStillEndsTheScan shows, so it
  // must not throw itself.
  void EndScan() noexcept override { Steps.push_back("end"); }
  void ProbeVolume(const std::string& Root, TFsInfoRec& Info) override {
    // Written down before the throw, so that a failed probe still shows among the steps.
    Steps.push_back("probe " + Root);
    if (ProbeFails) throw std::runtime_error("probe failed");
    Info = Probed;
  }
  void SetUsedBytes(int64_t UsedBytes) override {
    Steps.push_back("used " + std::to_string(UsedBytes));
  }
  void ScanProgress(TSearchedDrive&) override {
    // A run of progress calls becomes one entry, so the expected list does not depend on how often
    // the scan reports. Steps must not be empty here; the "begin" step sees to that.
    if (Steps.back() != "progress") Steps.push_back("progress");
  }
  void TakeResult(TScanResult&& Result, const std::string& Root) override {
    // Kept beyond the command, because the expected summary is worked out from it afterwards.
    Taken = std::move(Result);
    Steps.push_back("take " + Root);
  }
  void ShowSkippedDirs(bool Shown, const std::vector<std::string>& Lines) override {
    Steps.push_back("skipped " + std::to_string(Shown) + " " + std::to_string(Lines.size()));
  }
  void ShowStage(const std::string& Text) override { Steps.push_back("stage " + Text); }
  void FillList() override { Steps.push_back("list"); }
  void FillDiagram() override { Steps.push_back("diagram"); }
  // Cancel, when given, runs at the read's progress call numbered CancelAt (from 1).
  std::function<void()> Cancel;
  // 0 never cancels: ReadCalls is raised before the comparison, so the first call already counts
  // as 1.
  size_t CancelAt = 0;
  size_t ReadCalls = 0;
  void ReadProgress(const std::string& Label, int32_t Gauge) override {
    Steps.push_back("read " + Label + " " + std::to_string(Gauge));
    // Comes after the step is written down, so the call that cancels is itself in Steps.
    if (++ReadCalls == CancelAt && Cancel) Cancel();
  }
};

// A saved scan is read with the scan's progress group: busy first, "Reading FILE" with the
// gauge at the share read so far, idle at the end; the drive's Cancel (as the window's Cancel
// button calls it) stops the read with nothing to show, and a bad file still ends busy.
TEST(ScanCommand, SavedScanReadsWithProgressAndCancelStopsIt) {
  TempTree T;
  const std::string File = T.Root() + "scan.json";
  {
    // The root and 100000 files make the 100001 entries expected below, in a text long enough for
    // more than one progress call. The "]]" written last closes the two arrays opened here.
    std::string Text = R"([1,0,{},[{"name":"/r"})";
    for (int K = 0; K < 100000; ++K) Text += R"(,{"name":"f)" + std::to_string(K) + R"("})";
    // The temporary stream ends with this statement, which flushes and closes the file before it
    // is read.
    std::ofstream(File, std::ios::binary) << Text << "]]";
  }
  TSearchedDrive Drive;
  uint32_t Now = 0;
  Drive.TickCount = [&Now] { return Now += 1000; };  // every chunk is past the interval

  TRecordingView View;
  const std::optional<TSavedScan> Saved = ReadSavedScanShown(File, Drive, View);
  ASSERT_TRUE(Saved.has_value());
  EXPECT_EQ(Saved->Result.Entries.size(), 100001u);
  // "begin", at least two reads and "end"; the indexes below rely on it.
  ASSERT_GE(View.Steps.size(), 4u);
  EXPECT_EQ(View.Steps.front(), "begin");
  EXPECT_EQ(View.Steps[1], "read Reading " + File + " 0");
  EXPECT_EQ(View.Steps.back(), "end");
  EXPECT_TRUE(View.Steps[View.Steps.size() - 2].starts_with("read Reading " + File + " "));
  // Both steps have the same label, so a difference means that the gauge has moved on from 0.
  EXPECT_NE(View.Steps[View.Steps.size() - 2], View.Steps[1]);

  TRecordingView Cancelled;
  Cancelled.CancelAt = 2;
  Cancelled.Cancel = [&Drive] { Drive.Cancel(); };
  EXPECT_EQ(ReadSavedScanShown(File, Drive, Cancelled), std::nullopt);
  // "begin", the reads numbered 1 and 2, and "end": after the cancel in call 2 no further progress
  // is reported.
  ASSERT_EQ(Cancelled.Steps.size(), 4u);
  EXPECT_EQ(Cancelled.Steps.back(), "end");
  // A cancel left from before does not stop the next read.
  TRecordingView Again;
  EXPECT_TRUE(ReadSavedScanShown(File, Drive, Again).has_value());

  TRecordingView Bad;
  EXPECT_THROW(ReadSavedScanShown(T.Root() + "missing.json", Drive, Bad), EScanFileError);
  // A file that cannot be opened gives no read step, yet "end" comes before the exception reaches
  // the caller.
  EXPECT_EQ(Bad.Steps, (std::vector<std::string>{"begin", "end"}));
}

TEST(ScanCommand, ChecksProbesScansThenShowsInThatOrder) {
  TempTree T;
  T.Dir("d");
  for (int I = 0; I < 450; ++I) T.File("d/f" + std::to_string(I), 10);
  TRecordingView View;
  // Shows up in the "used" step, which expects 2^40 - 1000 = 1099511626776.
  View.Probed.FreeBytes = 1000;
  TSearchedDrive Drive;
  // The command has to add the separator: the "probe" and "take" steps and the result's root path
  // are all expected with it.
  const std::string Typed = T.Root().substr(0, T.Root().size() - 1);  // no separator at its end
  ASSERT_TRUE(RunScanCommand(Typed, Drive, View));

  const std::string Fs = FsSummaryText(View.Probed);
  // Built after the run, since the second summary needs the counts of the result taken. The first
  // summary has the volume alone and comes before the scan; "end" follows only once the list and
  // the diagram are filled.
  const std::vector<std::string> Expected = {
      "begin",
      "probe " + T.Root(),
      "summary " + Fs,
      "used " + std::to_string((int64_t{1} << 40) - 1000),
      "progress",
      "take " + T.Root(),
      "summary " + Fs + ResultCountsText(View.Taken),
      "skipped 0 0",
      "stage Updating List...",
      "list",
      "stage Updating Treeview...",
      "diagram",
      "end",
  };
  EXPECT_EQ(View.Steps, Expected);
  EXPECT_EQ(View.Taken.Entries.RootPath(), T.Root());
}

TEST(ScanCommand, ARefusedPathChangesOnlyTheSummary) {
  TempTree T;
  const std::string File = T.File("f", 1);
  for (const std::string& Typed : {std::string(), T.Root() + "missing", File}) {
    TRecordingView View;
    TSearchedDrive Drive;
    EXPECT_FALSE(RunScanCommand(Typed, Drive, View)) << Typed;
    // The refusal comes before BeginScan, so there is neither "begin" nor "end", and a result
    // already on show is not replaced.
    EXPECT_EQ(View.Steps,
              std::vector<std::string>{"summary \r\n" + std::string(kIncorrectPathText)})
        << Typed;
  }
}

TEST(ScanCommand, AFailedStepStillEndsTheScan) {
  TempTree T;
  TRecordingView View;
  View.ProbeFails = true;
  TSearchedDrive Drive;
  EXPECT_THROW(RunScanCommand(T.Root(), Drive, View), std::runtime_error);
  EXPECT_EQ(View.Steps, (std::vector<std::string>{"begin", "probe " + T.Root(), "end"}));
}

TEST(ScanCommand, RefusalLinesNameWhatTheSystemSays) {
  TempTree T;
  const std::string File = T.File("f", 1);
  // Root is checked for refused paths too. A missing separator is added, so "f" becomes "f/" and
  // the system answers "Not a directory"; an empty text stays empty and does not turn into "/".
  // The error numbers are those of Linux.
  const struct {
    std::string Typed;
    std::string Root;
    std::vector<std::string> Lines;  // empty: accepted
  } Cases[] = {
      {T.Root(), T.Root(), {}},
      {T.Root() + ".", T.Root() + "./", {}},
      {"", "", {kIncorrectPathText, "shown: No such file or directory (error 2)"}},
      {T.Root() + "missing",
       T.Root() + "missing/",
       {kIncorrectPathText, "shown: No such file or directory (error 2)"}},
      {File, File + "/", {kIncorrectPathText, "shown: Not a directory (error 20)"}},
  };
  for (const auto& C : Cases) {
    const TScanRootCheck Check = CheckScanRoot(C.Typed);
    EXPECT_EQ(Check.Root, C.Root);
    EXPECT_EQ(Check.Ok(), C.Lines.empty()) << C.Typed;
    if (!Check.Ok()) {
      // The second argument stands in the line in place of the path, so the lines are the same
      // wherever the temporary tree lies.
      EXPECT_EQ(RefusedLines(Check, "shown"), C.Lines) << C.Typed;
    }
  }
}

TEST(ScanCommand, SkippedLinesAndCaption) {
  TScanResult R;
  // The second path holds an escape byte, which SkippedDirLines passes on unchanged when it is
  // given no function for paths.
  R.Errors = {{"/srv/locked/", 13, 0}, {"/srv/\x1b/", 2, 0}};
  EXPECT_FALSE(ShowsSkippedDirs(R)) << "not beside an empty result";
  R.Entries = TCompactResult::FromArray({{"/srv/", 4096, 0}});
  EXPECT_TRUE(ShowsSkippedDirs(R));
  EXPECT_EQ(SkippedDirLines(R),
            (std::vector<std::string>{"/srv/locked/ - Permission denied (error 13)",
                                      "/srv/\x1b/ - No such file or directory (error 2)"}));
  // The function is applied to the path alone; the separator and the system's message stay outside
  // the brackets.
  EXPECT_EQ(SkippedDirLines(R, [](std::string_view P) { return "<" + std::string(P) + ">"; })[1],
            "</srv/\x1b/> - No such file or directory (error 2)");
  EXPECT_EQ(CaptionText("/srv/", false), "Quarrymap 2 - /srv/");
  EXPECT_EQ(CaptionText("/srv/", true), "Quarrymap 2 - /srv/ (saved)");
  EXPECT_EQ(CurrentDirText("/a/"), "Current directory: /a/");
}

}  // namespace
}  // namespace qm
