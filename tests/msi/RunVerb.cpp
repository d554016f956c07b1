// Runs an Explorer verb on a path as Explorer does, and waits for the window it opens:
//   qm_run_verb CLASS VERB PATH CAPTION [HOLD_MS]
// reads HKEY_CLASSES_ROOT\CLASS\shell\VERB\command, puts PATH in place of %1 and %V, starts
// that command line, and waits (up to a minute) until a visible top-level window of the new
// process has the caption CAPTION; then keeps it open HOLD_MS milliseconds (for a screenshot),
// closes it and waits for the process to end. Prints the command line and every caption seen;
// exits 0 when the caption came and the program ended with 0.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct TSearch {
  DWORD ProcessId = 0;
  HWND Found = nullptr;
  std::wstring Caption;
};

BOOL CALLBACK TakeWindow(HWND Wnd, LPARAM Param) {
  auto& Search = *reinterpret_cast<TSearch*>(Param);
  DWORD Owner = 0;
  GetWindowThreadProcessId(Wnd, &Owner);
  if (Owner != Search.ProcessId || !IsWindowVisible(Wnd) || GetWindow(Wnd, GW_OWNER) != nullptr)
    return TRUE;
  wchar_t Text[1024] = {};
  GetWindowTextW(Wnd, Text, 1024);
  Search.Found = Wnd;
  Search.Caption = Text;
  return FALSE;
}

std::wstring ReplaceAll(std::wstring Text, const std::wstring& What, const std::wstring& With) {
  for (size_t At = Text.find(What); At != std::wstring::npos;
       At = Text.find(What, At + With.size()))
    Text.replace(At, What.size(), With);
  return Text;
}

}  // namespace

int wmain(int Argc, wchar_t** Argv) {
  if (Argc < 5) {
    std::fwprintf(stderr, L"usage: qm_run_verb CLASS VERB PATH CAPTION [HOLD_MS]\n");
    return 2;
  }
  const std::wstring Key = std::wstring(Argv[1]) + L"\\shell\\" + Argv[2] + L"\\command";
  const std::wstring Path = Argv[3], Expected = Argv[4];
  const DWORD HoldMs = Argc > 5 ? static_cast<DWORD>(_wtoi(Argv[5])) : 0;
  wchar_t Template[2048] = {};
  DWORD Size = sizeof(Template);
  if (RegGetValueW(HKEY_CLASSES_ROOT, Key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, Template,
                   &Size) != ERROR_SUCCESS) {
    std::fwprintf(stderr, L"no command at HKEY_CLASSES_ROOT\\%ls\n", Key.c_str());
    return 1;
  }
  std::wstring Command = ReplaceAll(ReplaceAll(Template, L"%1", Path), L"%V", Path);
  std::wprintf(L"command: %ls\n", Command.c_str());
  std::fflush(stdout);

  STARTUPINFOW Startup{};
  Startup.cb = sizeof(Startup);
  PROCESS_INFORMATION Process{};
  if (!CreateProcessW(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &Startup, &Process)) {
    std::fwprintf(stderr, L"could not start it (error %lu)\n", GetLastError());
    return 1;
  }
  TSearch Search;
  Search.ProcessId = Process.dwProcessId;
  std::wstring Seen;
  bool Matched = false;
  for (int Step = 0; Step < 600 && !Matched; ++Step) {
    if (WaitForSingleObject(Process.hProcess, 100) == WAIT_OBJECT_0) break;
    Search.Found = nullptr;
    EnumWindows(TakeWindow, reinterpret_cast<LPARAM>(&Search));
    if (Search.Found == nullptr || Search.Caption == Seen) continue;
    Seen = Search.Caption;
    std::wprintf(L"caption: %ls\n", Seen.c_str());
    std::fflush(stdout);
    Matched = Seen == Expected;
  }
  if (Matched) {
    Sleep(HoldMs);
    PostMessageW(Search.Found, WM_CLOSE, 0, 0);
  } else {
    std::fwprintf(stderr, L"no window with the caption %ls\n", Expected.c_str());
    TerminateProcess(Process.hProcess, 1);
  }
  DWORD Exit = 1;
  if (WaitForSingleObject(Process.hProcess, 30000) != WAIT_OBJECT_0)
    TerminateProcess(Process.hProcess, 1);
  GetExitCodeProcess(Process.hProcess, &Exit);
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  std::wprintf(L"exit: %lu\n", Exit);
  return Matched && Exit == 0 ? 0 : 1;
}
