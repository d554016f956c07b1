/*
 * Writes or deletes the program's verb key for each class in qm::kExplorerClasses and reports the
 * outcome in one answer box.
 */
#include "ExplorerMenu.h"

#include "Win32.h"

#include <string>
#include <vector>

#include "Dialogs.h"
#include "Platform.h"
#include "WindowArgs.h"
#include "win/DesktopWin.h"

int RunExplorerCommand(bool Register) {
  const std::string Program = qm::win::ProgramFilePath();
  std::vector<std::string> Changed;
  for (const qm::TExplorerClass& Class : qm::kExplorerClasses) {
    const std::string Key = qm::ExplorerVerbKey(Class);
    int32_t Code = 0;
    if (Register) {
      Code = qm::win::SetUserShellVerb(Key, std::string(qm::kExplorerVerbText),
                                       qm::ExplorerVerbIcon(Program),
                                       qm::ExplorerVerbCommand(Program, Class));
    } else {
      Code = qm::win::DeleteUserShellVerb(Key);
      // A key that is already gone is no failure and is not listed as changed, so removing twice
      // still returns 0.
      if (Code == ERROR_FILE_NOT_FOUND) continue;
    }
    // The first failure ends the run; keys changed before it stay changed.
    if (Code != 0) {
      ShowAnswerBox(qm::ExplorerFailedText(Register, Key, qm::SysErrorMessage(Code)), true);
      return 1;
    }
    Changed.push_back(Key);
  }
  ShowAnswerBox(qm::ExplorerChangedText(Register, Changed, Program), false);
  return 0;
}
