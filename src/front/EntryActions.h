// The actions a window offers on one entry of a scan result (open, show in folder, copy the path,
// move to the trash, delete, scan again), decided without a toolkit: which are possible, what
// the confirmations say, and how the result follows what really happened on disk. A window only
// asks, confirms and redraws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "DoSearchU.h"
#include "ResultEdit.h"
#include "WindowTable.h"

namespace qm {

// What the menu and the confirmations say about one entry of a result.
struct TEntryFacts {
  std::string Path;  // as in the result; a directory ends with the separator
  bool IsDir = false;
  bool IsRoot = false;  // the scanned directory itself
  int64_t Size = 0;
  int64_t EntryCount = 0;  // the entries that leave the result with it: itself and all below
  // Files in it (or the file itself) have hard links outside it, which keep their data on disk;
  // KeptByLinks is the part of Size that a removal therefore does not free.
  bool OtherLinks = false;
  int64_t KeptByLinks = 0;
};

// The facts of the entry Path of Result. Throws EQmError when Path is not one of its entries.
TEntryFacts EntryFacts(const TScanResult& Result, std::string_view Path);

// Whether the result can follow edits: a finished scan kept with its walk order.
bool Editable(const TScanResult& Result);

// Which items of the entry menu are enabled.
struct TEntryMenuState {
  bool Open = true;
  bool ShowInFolder = true;
  bool CopyPath = true;
  bool MoveToTrash = false;
  bool DeletePermanently = false;
  bool Rescan = false;
};

// The entry menu's rows, their texts, keys and separators, are kEntryMenuRows
// (front/WindowTable.h). The confirmations' buttons say kTrashConfirmText and
// kDeleteConfirmText; Cancel is their default button.
inline constexpr const char* kTrashConfirmText = "Move to trash";
inline constexpr const char* kDeleteConfirmText = "Delete";

// Busy: a scan or another action is running. Actions that change files need an editable result
// and never apply to the scanned directory itself.
TEntryMenuState EntryMenuState(const TEntryFacts& Entry, bool ResultEditable, bool Busy);
// Whether State enables the menu's row for Command.
bool CommandEnabled(const TEntryMenuState& State, TEntryCommand Command);
// "3,456": thousands grouped with commas, as every count in the program's texts.
std::string GroupedCount(int64_t N);

// The confirmations say what goes first, on a line of its own, then the path on the next: "Move
// this directory (1.2 G, 3,456 entries) to the trash?", a blank line, PATH, and a note when the
// trash lies inside the scanned tree, where what goes into it still takes its space. The path
// shows control characters and invalid bytes as escapes (EscapeForTerminal), and one longer than
// kShownPathMax characters loses its middle to an ellipsis, so that no name can change what the
// question seems to say or push it out of its box; a zero-width space after every kShownRunMax
// characters without a space or separator lets a box wrap it.
inline constexpr size_t kShownPathMax = 200;
inline constexpr size_t kShownRunMax = 40;
std::string TrashQuestion(const TEntryFacts& Entry, bool TrashInsideScan);
// The sentence added to either question when the entry's data, or part of it, has hard links
// outside it, so that removing it frees nothing or less than its size; empty otherwise.
std::string LinksNote(const TEntryFacts& Entry);
// "Delete this file (1 G, 1 entry) permanently?", PATH, and that this cannot be undone.
std::string DeleteQuestion(const TEntryFacts& Entry);

// What an action did to the result.
struct TActionOutcome {
  bool ResultChanged = false;
  std::string ErrorText;  // empty when everything went as asked
};

// Moves the entry Path of Result to the trash, or deletes it with everything in it, through the
// OS layer, then edits Result to match the disk: the entry leaves it when it is gone; after a
// failure the deepest directory that still exists is scanned again with Drive, so that the
// result shows what a new scan would. Throws EQmError for a path that is not an entry, or for
// the scanned directory itself.
TActionOutcome TrashEntry(TScanResult& Result, TSearchedDrive& Drive, const std::string& Path,
                          const TScanProgressEvent& OnProgress = {});
TActionOutcome DeleteEntry(TScanResult& Result, TSearchedDrive& Drive, const std::string& Path,
                           const TScanProgressEvent& OnProgress = {});

// Scans the directory DirPath of Result again and puts what is there now in its place; when the
// directory is gone or can no longer be entered, the nearest directory above it that can is
// scanned instead, so that the result stays true. Nothing below a scanned directory that was
// replaced since the scan is walked: the outcome says it needs a new scan.
TActionOutcome RescanDirectory(TScanResult& Result, TSearchedDrive& Drive,
                               const std::string& DirPath,
                               const TScanProgressEvent& OnProgress = {});

// The actions of the entry menu that change files, and what a window does for one of them: ask
// Question (unless ConfirmText is null) with a button saying ConfirmText, then run Edit while
// the window stays busy. Edit is empty when the action is not offered now.
enum class TFileAction { MoveToTrash, DeletePermanently, Rescan };
struct TFileActionPlan {
  std::string Question;
  const char* ConfirmText = nullptr;
  std::function<TActionOutcome(const TScanProgressEvent&)> Edit;
};

// The plan for Action on the entry Path of Result, scanned with Drive; both must outlive Edit.
// Throws EQmError when Path is not one of Result's entries.
TFileActionPlan PlanFileAction(TFileAction Action, TScanResult& Result, TSearchedDrive& Drive,
                               const std::string& Path, bool ResultEditable, bool Busy);

}  // namespace qm
