// The program entry: the command line, the common controls, the main window, the message loop.
#include "Win32.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ControlText.h"
#include "Dialogs.h"
#include "ExplorerMenu.h"
#include "MainWnd.h"
#include "Platform.h"
#include "ProgramNames.h"
#include "WindowArgs.h"

namespace {

// The arguments as the OS layer reads them (UTF-16, a drive's "C:\" repaired).
std::vector<std::string> ArgsAfterName() {
  qm::ProgramArgs Args(0, nullptr);
  if (Args.Count() < 2) return {};
  return std::vector<std::string>(Args.Values() + 1, Args.Values() + Args.Count());
}

// A program without a console answers help and version in a box.
int Answer(const std::string& Text, bool IsError) {
  ShowAnswerBox(Text, IsError);
  return IsError ? 2 : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int CmdShow) {
  using TAction = qm::TWindowArgs::TAction;
  const qm::TWindowArgs Args = qm::ParseWindowArgs(ArgsAfterName());
  if (Args.Action == TAction::Help) return Answer(qm::WindowHelpText(), false);
  if (Args.Action == TAction::Version)
    return Answer(qm::WindowVersionText(qm::kProgramVersion), false);
  if (Args.Action == TAction::Error) return Answer(Args.ErrorText, true);
  if (Args.Action == TAction::RegisterExplorer || Args.Action == TAction::UnregisterExplorer)
    return RunExplorerCommand(Args.Action == TAction::RegisterExplorer);

  // The shell's folder view (Show in folder) needs COM on this thread.
  const HRESULT Com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX Controls{sizeof(Controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&Controls);
  int ExitCode = 0;
  {
    // Creating the window runs its start-up; an error there has been shown before it opens.
    TMainWnd Window;
    Window.QuitOnDestroy = true;
    Window.Show(CmdShow);
    if (!Args.Path.empty()) {
      std::error_code Error;
      const std::filesystem::path Cwd = std::filesystem::current_path(Error);
      const auto Absolute = [&](const std::string& Given) {
        return Error || Given.empty() ? Given : qm::AbsoluteArgPath(Given, Narrow(Cwd.wstring()));
      };
      const std::string Path = Absolute(Args.Path), Older = Absolute(Args.OlderPath);
      RunGuarded(Window.Handle(), [&] { Window.Session.OpenArguments(Older, Path); });
    }
    MSG Msg;
    while (GetMessageW(&Msg, nullptr, 0, 0) > 0) TMainWnd::DispatchAppMessage(Msg);
    ExitCode = static_cast<int>(Msg.wParam);
  }
  if (SUCCEEDED(Com)) CoUninitialize();
  return ExitCode;
}
