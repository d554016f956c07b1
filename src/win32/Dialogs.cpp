#include "Dialogs.h"

#include "Win32.h"

#include <commctrl.h>
#include <commdlg.h>

#include <array>
#include <cwctype>
#include <vector>

#include "WinText.h"

namespace {

template <class T>
T& Hook() {
  static T Instance;
  return Instance;
}

}  // namespace

std::wstring TitleFromProgramName(std::wstring Name) {
  Name = Name.substr(0, Name.find(L'.'));
  for (size_t I = 1; I < Name.size(); ++I) Name[I] = static_cast<wchar_t>(std::towlower(Name[I]));
  return Name;
}

// The program's own name, as the Qt window has it, not the running file's: the file's name is a
// packaging matter, and the tests' program shows the same title.
std::wstring ApplicationTitle() {
  return TitleFromProgramName(L"Quarrymap2.exe");
}

std::string ErrorBoxText(const std::string& Message) {
  std::string Text = Message;
  if (!Text.empty() && static_cast<unsigned char>(Text.back()) > static_cast<unsigned char>('.'))
    Text += '.';
  return Text;
}

void ShowErrorBox(HWND Owner, const std::string& Message) {
  const std::wstring Title = ApplicationTitle();
  const std::wstring Text = Wide(ErrorBoxText(Message));
  if (Hook<TErrorBoxHook>()) {
    Hook<TErrorBoxHook>()(Title, Text);
    return;
  }
  MessageBoxW(Owner, Text.c_str(), Title.c_str(), MB_OK | MB_ICONERROR);
}

void SetErrorBoxHook(TErrorBoxHook NewHook) {
  Hook<TErrorBoxHook>() = std::move(NewHook);
}

std::optional<uint32_t> RunColorDialog(HWND Owner, uint32_t Initial) {
  if (Hook<TColorDialogHook>()) return Hook<TColorDialogHook>()(Initial);
  std::array<COLORREF, 16> Custom;
  Custom.fill(RGB(255, 255, 255));
  CHOOSECOLORW Dialog{};
  Dialog.lStructSize = sizeof(Dialog);
  Dialog.hwndOwner = Owner;
  Dialog.rgbResult = Initial;
  Dialog.lpCustColors = Custom.data();
  Dialog.Flags = CC_RGBINIT;
  if (!ChooseColorW(&Dialog)) return std::nullopt;
  return static_cast<uint32_t>(Dialog.rgbResult);
}

void SetColorDialogHook(TColorDialogHook NewHook) {
  Hook<TColorDialogHook>() = std::move(NewHook);
}

std::string RunFileDialog(HWND Owner, TFileDialogKind Kind) {
  if (Hook<TFileDialogHook>()) return Hook<TFileDialogHook>()(Kind);
  // Pairs of name and pattern, saved scans first; the list ends with an empty pair.
  static const wchar_t kFilters[] =
      L"Scan files (*.json *.json.gz *.json.zst)\0*.json;*.json.gz;*.json.zst\0"
      L"All files (*)\0*.*\0";
  std::vector<wchar_t> File(32768, L'\0');
  OPENFILENAMEW Dialog{};
  Dialog.lStructSize = sizeof(Dialog);
  Dialog.hwndOwner = Owner;
  Dialog.lpstrFilter = kFilters;
  Dialog.lpstrFile = File.data();
  Dialog.nMaxFile = static_cast<DWORD>(File.size());
  Dialog.lpstrDefExt = L"json";
  if (Kind == TFileDialogKind::Open) {
    Dialog.lpstrTitle = L"Open scan";
    Dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&Dialog)) return {};
  } else {
    Dialog.lpstrTitle = L"Save scan";
    Dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&Dialog)) return {};
  }
  return Narrow(File.data());
}

void SetFileDialogHook(TFileDialogHook NewHook) {
  Hook<TFileDialogHook>() = std::move(NewHook);
}

bool Confirm(HWND Owner, const std::string& Text, const std::wstring& ConfirmText) {
  const std::wstring Question = Wide(Text);
  if (Hook<TConfirmHook>()) return Hook<TConfirmHook>()(Question, ConfirmText);
  const std::wstring Title = ApplicationTitle();
  const TASKDIALOG_BUTTON Buttons[] = {{IDOK, ConfirmText.c_str()}};
  TASKDIALOGCONFIG Config{};
  Config.cbSize = sizeof(Config);
  Config.hwndParent = Owner;
  Config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  Config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
  Config.pszWindowTitle = Title.c_str();
  Config.pszMainIcon = TD_WARNING_ICON;
  Config.pszContent = Question.c_str();
  Config.cButtons = 1;
  Config.pButtons = Buttons;
  Config.nDefaultButton = IDCANCEL;
  int Pressed = IDCANCEL;
  if (FAILED(TaskDialogIndirect(&Config, &Pressed, nullptr, nullptr))) return false;
  return Pressed == IDOK;
}

void SetConfirmHook(TConfirmHook NewHook) {
  Hook<TConfirmHook>() = std::move(NewHook);
}
