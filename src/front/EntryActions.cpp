#include "EntryActions.h"

#include "HardLinks.h"
#include "Platform.h"
#include "ScanPath.h"
#include "ScanReport.h"
#include "TerminalText.h"
#include "Utf8.h"

#include <algorithm>
#include <vector>

namespace qm {

namespace {

std::string RootOf(const TScanResult& Result) {
  if (Result.Entries.empty()) throw EQmError("There is no scan result to act on");
  return Result.Entries.RootPath();
}

// "(1.2 G, 3,456 entries)"
std::string SizeAndCount(const TEntryFacts& Entry) {
  return "(" + SizeToStr(Entry.Size) + ", " + GroupedCount(Entry.EntryCount) +
         (Entry.EntryCount == 1 ? " entry)" : " entries)");
}

// Length of the character or escape at the start of Shown, text made by EscapeForTerminal: an
// escape is never cut in two.
size_t ShownUnitLength(std::string_view Shown) {
  const auto Lead = static_cast<unsigned char>(Shown[0]);
  if (Lead == '\\') return Shown.size() > 1 && Shown[1] == 'x' ? 4 : 2;
  return std::max<size_t>(1, DecodeUtf8(Shown).Length);  // valid UTF-8 by now
}

// The entry's path as a question shows it: every name escaped as on a terminal, so that its own
// line breaks and escapes show as such, and the middle of an over-long path cut, so that a name
// cannot push the size or the buttons out of the box.
std::string ShownPath(std::string_view Path) {
  std::string Shown;
  for (size_t Start = 0;;) {
    const size_t End = Path.find(kPathDelim, Start);
    Shown += EscapeForTerminal(Path.substr(Start, End - Start));
    if (End == std::string_view::npos) break;
    Shown.push_back(kPathDelim);
    Start = End + 1;
  }
  struct TUnit {
    size_t Start, Chars;  // an escape is as many characters as bytes, any other unit one
  };
  std::vector<TUnit> Units;
  size_t Chars = 0;
  for (size_t I = 0; I < Shown.size();) {
    const size_t Len = ShownUnitLength(std::string_view(Shown).substr(I));
    Units.push_back({I, static_cast<unsigned char>(Shown[I]) < 0x80 ? Len : 1});
    Chars += Units.back().Chars;
    I += Len;
  }
  const bool Cut = Chars > kShownPathMax;
  size_t HeadEnd = Units.size(), TailStart = Units.size();
  if (Cut) {
    // More of the end, which names the entry itself, than of the start.
    const size_t HeadMax = (kShownPathMax - 1) / 3;
    const size_t TailMax = kShownPathMax - 1 - HeadMax;
    HeadEnd = 0;
    for (size_t Used = 0; Used + Units[HeadEnd].Chars <= HeadMax; ++HeadEnd)
      Used += Units[HeadEnd].Chars;
    for (size_t Used = 0; Used + Units[TailStart - 1].Chars <= TailMax; --TailStart)
      Used += Units[TailStart - 1].Chars;
  }
  // A run with nowhere to wrap gets an invisible place to (a zero-width space), so that a box
  // wraps it within its width instead of growing past the screen.
  std::string Out;
  size_t Run = 0;
  for (size_t U = 0; U < Units.size(); U = Cut && U + 1 == HeadEnd ? TailStart : U + 1) {
    const size_t End = U + 1 < Units.size() ? Units[U + 1].Start : Shown.size();
    const char First = Shown[Units[U].Start];
    if (Run + Units[U].Chars > kShownRunMax) Out += "\u200B", Run = 0;
    Out.append(Shown, Units[U].Start, End - Units[U].Start);
    Run = First == ' ' || First == kPathDelim ? 0 : Run + Units[U].Chars;
    if (Cut && U + 1 == HeadEnd) {
      if (Run == kShownRunMax) Out += "\u200B", Run = 0;
      Out += "\u2026", ++Run;
    }
  }
  return Out;
}

// "directory (1.2 G, 3,456 entries)"
std::string WhatGoes(const TEntryFacts& Entry) {
  return (Entry.IsDir ? "directory " : "file ") + SizeAndCount(Entry);
}

// Whether the walk could not enter DirPath itself (gone, replaced, unreadable), as opposed to a
// directory that was deliberately not entered because it lies on another volume.
bool CouldNotEnter(const TScanResult& Result, std::string_view DirPath) {
  for (const TAllfilesRec& E : Result.Errors)
    if (E.Path == DirPath) return E.Size != kCrossVolumeCode;
  return false;
}

// Lead, then where inside the entry that failed when it was not the entry itself, then the
// system's reason: "Could not delete /d/ completely: /d/mnt/: Device or resource busy (error 16)",
// and how many more failed after it.
std::string FailureText(const std::string& Lead, const char* Partly, const TEntryFacts& Entry,
                        const TRemoveOutcome& Done) {
  std::string Text = Done.FailedPath.empty() || Done.FailedPath == Entry.Path
                         ? Lead + ": " + ErrorReason(Done.Code)
                         : Lead + Partly + ": " + Done.FailedPath + ": " + ErrorReason(Done.Code);
  if (Done.MoreFailures > 0)
    Text += "; " + GroupedCount(Done.MoreFailures) +
            (Done.MoreFailures == 1 ? " more entry" : " more entries") + " failed as well";
  return Text;
}

std::string RootChangedText(const std::string& Root) {
  return "the scanned directory " + Root +
         " is no longer the one that was scanned (it was moved or replaced since). Scan it again "
         "to act on what is there now.";
}

// What the user is told when the disk no longer agrees with the result; Did is "delete" or
// "move", Rest what follows the path ("" or " to the trash").
std::string ChangedText(const std::string& Did, const std::string& Rest, const std::string& Root,
                        const TEntryFacts& Entry, TDiskChange Change) {
  const std::string Lead = "Did not " + Did + " " + Entry.Path + Rest;
  if (Change == TDiskChange::Root) return Lead + ": " + RootChangedText(Root);
  return Lead +
         ": it has changed since the scan. The directory that holds it has been scanned "
         "again; look at what is there now.";
}

// Brings the result in line with what a removal did on disk.
TActionOutcome Follow(TScanResult& Result, TSearchedDrive& Drive, const TEntryFacts& Entry,
                      const TRemoveOutcome& Done, const std::string& FailureText,
                      const TScanProgressEvent& OnProgress) {
  TActionOutcome Out;
  if (Done.Code != 0 || Done.Changed != TDiskChange::None) Out.ErrorText = FailureText;
  if (Done.Removed) {
    // Another link of a file that went may now carry its size: a new scan finds which.
    const bool Rescanned = HoldsLinkedFiles(Result, Entry.Path) &&
                           RescanDirectory(Result, Drive, RootOf(Result), OnProgress).ResultChanged;
    if (!Rescanned) RemoveEntry(Result, Entry.Path);
    Out.ResultChanged = true;
  } else if (!Done.DeepestExisting.empty()) {
    // Part of a directory may be gone: what is left is found by looking again.
    const TActionOutcome Rescanned =
        RescanDirectory(Result, Drive, Done.DeepestExisting, OnProgress);
    Out.ResultChanged = Rescanned.ResultChanged;
  }
  return Out;
}

bool HasEntry(const TScanResult& Result, std::string_view Path) {
  // Above the root (empty) there is nothing more to look for.
  return Path.empty() || Result.Entries.Find(Path) != TCompactResult::kNotFound;
}

// What the disk must still hold for the entry to go: what its confirmation described.
TRemoveExpect ExpectOf(const TScanResult& Result, const TEntryFacts& Entry) {
  return TRemoveExpect{Result.RootId, Entry.IsDir, Entry.EntryCount};
}

TEntryFacts ChangeableEntry(const TScanResult& Result, const std::string& Path) {
  TEntryFacts Entry = EntryFacts(Result, Path);
  if (Entry.IsRoot) throw EQmError("The scanned directory itself is not changed from its result");
  return Entry;
}

}  // namespace

TEntryFacts EntryFacts(const TScanResult& Result, std::string_view Path) {
  TEntryFacts Facts;
  const size_t Index = Result.Entries.Find(Path);
  if (Index == TCompactResult::kNotFound)
    throw EQmError(std::string(Path) + " is not an entry of the scan result");
  Facts.IsDir = EndsWithPathDelim(Path);
  Facts.Size = Result.Entries[Index].Size;
  Facts.EntryCount = static_cast<int64_t>(Result.Entries.CountWithin(Index));
  Facts.Path = std::string(Path);
  Facts.IsRoot = Index + 1 == Result.Entries.size();
  Facts.KeptByLinks = SizeKeptByLinks(Result, Path, Facts.OtherLinks);
  return Facts;
}

bool Editable(const TScanResult& Result) {
  return !Result.Entries.empty() && Result.Entries.HasScanPos();
}

TEntryMenuState EntryMenuState(const TEntryFacts& Entry, bool ResultEditable, bool Busy) {
  TEntryMenuState State;
  const bool MayChange = ResultEditable && !Busy;
  State.MoveToTrash = MayChange && !Entry.IsRoot;
  State.DeletePermanently = MayChange && !Entry.IsRoot;
  State.Rescan = MayChange && Entry.IsDir;
  return State;
}

bool CommandEnabled(const TEntryMenuState& State, TEntryCommand Command) {
  switch (Command) {
    case TEntryCommand::Open:
      return State.Open;
    case TEntryCommand::ShowInFolder:
      return State.ShowInFolder;
    case TEntryCommand::CopyPath:
      return State.CopyPath;
    case TEntryCommand::MoveToTrash:
      return State.MoveToTrash;
    case TEntryCommand::DeletePermanently:
      return State.DeletePermanently;
    case TEntryCommand::Rescan:
      return State.Rescan;
  }
  return false;
}

std::string GroupedCount(int64_t N) {
  const bool Negative = N < 0;
  // Through the unsigned value, so that the smallest int64_t has a magnitude too.
  uint64_t Magnitude = Negative ? 0 - static_cast<uint64_t>(N) : static_cast<uint64_t>(N);
  std::string Digits;
  int InGroup = 0;
  do {
    if (InGroup == 3) {
      Digits.insert(Digits.begin(), ',');
      InGroup = 0;
    }
    Digits.insert(Digits.begin(), static_cast<char>('0' + Magnitude % 10));
    Magnitude /= 10;
    ++InGroup;
  } while (Magnitude != 0);
  return Negative ? "-" + Digits : Digits;
}

std::string TrashQuestion(const TEntryFacts& Entry, bool TrashInsideScan) {
  std::string Text =
      "Move this " + WhatGoes(Entry) + " to the trash?\r\n\r\n" + ShownPath(Entry.Path);
  if (TrashInsideScan)
    Text +=
        "\r\n\r\nThe trash lies inside the scanned directory, on the same volume: the space is "
        "freed only when the trash is emptied.";
  return Text;
}

std::string LinksNote(const TEntryFacts& Entry) {
  if (!Entry.OtherLinks) return {};
  if (!Entry.IsDir)
    return "\r\n\r\nIts data has other hard links, which keep it on disk: this frees no space.";
  if (Entry.KeptByLinks <= 0) return {};
  return "\r\n\r\nFiles in it have other hard links outside it, which keep their data on disk: "
         "this frees " +
         SizeToStr(Entry.KeptByLinks) + " less than its size.";
}

std::string DeleteQuestion(const TEntryFacts& Entry) {
  return "Delete this " + WhatGoes(Entry) + " permanently?\r\n\r\n" + ShownPath(Entry.Path) +
         "\r\n\r\nThis cannot be undone.";
}

TActionOutcome TrashEntry(TScanResult& Result, TSearchedDrive& Drive, const std::string& Path,
                          const TScanProgressEvent& OnProgress) {
  const TEntryFacts Entry = ChangeableEntry(Result, Path);
  const TRemoveOutcome Done = MoveToTrash(RootOf(Result), Entry.Path, ExpectOf(Result, Entry));
  TActionOutcome Out =
      Follow(Result, Drive, Entry, Done,
             Done.Changed != TDiskChange::None
                 ? ChangedText("move", " to the trash", RootOf(Result), Entry, Done.Changed)
                 : FailureText("Could not move " + Entry.Path + " to the trash", "", Entry, Done),
             OnProgress);
  if (Done.Removed && !Done.TrashDirInScan.empty()) {
    // The entry still lies in the scanned tree, in the trash: the nearest directory of the
    // result that holds the trash is looked at again (the trash may be new since the scan).
    std::string Holder = Done.TrashDirInScan;
    while (!HasEntry(Result, Holder)) Holder = std::string(ParentPath(Holder));
    RescanDirectory(Result, Drive, Holder, OnProgress);
  }
  return Out;
}

TActionOutcome DeleteEntry(TScanResult& Result, TSearchedDrive& Drive, const std::string& Path,
                           const TScanProgressEvent& OnProgress) {
  const TEntryFacts Entry = ChangeableEntry(Result, Path);
  const TRemoveOutcome Done =
      DeletePermanently(RootOf(Result), Entry.Path, ExpectOf(Result, Entry));
  return Follow(Result, Drive, Entry, Done,
                Done.Changed != TDiskChange::None
                    ? ChangedText("delete", "", RootOf(Result), Entry, Done.Changed)
                    : FailureText("Could not delete " + Entry.Path, " completely", Entry, Done),
                OnProgress);
}

TActionOutcome RescanDirectory(TScanResult& Result, TSearchedDrive& Drive,
                               const std::string& DirPath, const TScanProgressEvent& OnProgress) {
  const std::string Root = RootOf(Result);
  TActionOutcome Out;
  // Below a scanned directory that was replaced, a walk would show another tree under its name.
  if (DirPath != Root && Result.RootId.Known && DirectoryIdentity(Root) != Result.RootId) {
    Out.ErrorText = "Did not scan " + DirPath + " again: " + RootChangedText(Root);
    return Out;
  }
  std::string Dir = DirPath;
  for (;;) {
    // The walk starts at Dir's path, which would follow a link put in its place since the scan:
    // such a directory, or one that is gone, is looked at again from the directory above.
    const int32_t Reach = Dir == Root ? 0 : DirectoryBelowError(Root, Dir);
    if (Reach != 0 && Reach != kCrossVolumeCode) {
      Dir = std::string(ParentPath(Dir));
      continue;
    }
    if (!RescanSubtree(Result, Dir, Drive, kScanProgressInterval, OnProgress))
      return Out;  // cancelled
    Out.ResultChanged = true;
    if (Dir == Root || !CouldNotEnter(Result, Dir)) return Out;
    Dir = std::string(ParentPath(Dir));
  }
}

TFileActionPlan PlanFileAction(TFileAction Action, TScanResult& Result, TSearchedDrive& Drive,
                               const std::string& Path, bool ResultEditable, bool Busy) {
  const TEntryFacts Entry = EntryFacts(Result, Path);
  const TEntryMenuState State = EntryMenuState(Entry, ResultEditable, Busy);
  TFileActionPlan Plan;
  switch (Action) {
    case TFileAction::MoveToTrash:
      if (!State.MoveToTrash) break;
      Plan.Question =
          TrashQuestion(Entry, !TrashDirInsideScan(Result.Entries.RootPath(), Path).empty());
      Plan.Question += LinksNote(Entry);
      Plan.ConfirmText = kTrashConfirmText;
      Plan.Edit = [&Result, &Drive, Path](const TScanProgressEvent& Progress) {
        return TrashEntry(Result, Drive, Path, Progress);
      };
      break;
    case TFileAction::DeletePermanently:
      if (!State.DeletePermanently) break;
      Plan.Question = DeleteQuestion(Entry);
      Plan.Question += LinksNote(Entry);
      Plan.ConfirmText = kDeleteConfirmText;
      Plan.Edit = [&Result, &Drive, Path](const TScanProgressEvent& Progress) {
        return DeleteEntry(Result, Drive, Path, Progress);
      };
      break;
    case TFileAction::Rescan:
      if (!State.Rescan) break;
      Plan.Edit = [&Result, &Drive, Path](const TScanProgressEvent& Progress) {
        return RescanDirectory(Result, Drive, Path, Progress);
      };
      break;
  }
  return Plan;
}

}  // namespace qm
