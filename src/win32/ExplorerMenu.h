// --register-explorer and --unregister-explorer: "Analyze with Quarrymap 2" on Explorer's menu
// for the current user, added or removed, and the answer box that says what changed.
#pragma once

// Adds the verb (Register) or removes it for every class front/ProgramNames.h names, starting
// this program; shows what changed, or where it stopped, in the answer box (Dialogs.h). The
// program's exit code: 0 when done, 1 when a key could not be written or deleted.
int RunExplorerCommand(bool Register);
