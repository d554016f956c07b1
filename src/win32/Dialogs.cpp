/*
 * Shows the program's modal boxes and pickers through the Windows API, converting text between the
 * program's narrow strings and the system's wide ones. Each box or picker first looks for a hook
 * of its own type; when one is set, it gets the request and its answer, if any, is returned in
 * place of the user's. The hooks are state for the whole process, so one stays in force until its
 * setter is called again. A cancelled picker gives an empty result, and a cancelled confirmation
 * gives false.
 */
#include "Dialogs.h"

#include "Win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <vector>

#include "ControlText.h"
#include "ErrorText.h"
#include "SavedScan.h"

namespace {

// The type alone selects the slot: each T has one static instance, made on first use. Two hook
// types that were aliases of one type would share it.
template <class T>
T& Hook() {
  static T Instance;
  return Instance;
}

}  // namespace

std::wstring ApplicationTitle() {
  return Wide(qm::ApplicationTitle());
}

void ShowErrorBox(HWND Owner, const std::string& Message) {
  const std::wstring Title = ApplicationTitle();
  const std::wstring Text = Wide(qm::ErrorBoxText(Message));
  if (Hook<TErrorBoxHook>()) {
    Hook<TErrorBoxHook>()(Title, Text);
    return;
  }
  MessageBoxW(Owner, Text.c_str(), Title.c_str(), MB_OK | MB_ICONERROR);
}

// Passing an empty hook brings the real box back.
void SetErrorBoxHook(TErrorBoxHook NewHook) {
  Hook<TErrorBoxHook>() = std::move(NewHook);
}

// Has no owner window, so unlike the error box it disables none while it is open.
void ShowAnswerBox(const std::string& Text, bool IsError) {
  const std::wstring WideText = Wide(Text);
  if (Hook<TAnswerBoxHook>()) {
    Hook<TAnswerBoxHook>()(WideText, IsError);
    return;
  }
  MessageBoxW(nullptr, WideText.c_str(), ApplicationTitle().c_str(),
              MB_OK | (IsError ? MB_ICONERROR : MB_ICONINFORMATION));
}

void SetAnswerBoxHook(TAnswerBoxHook NewHook) {
  Hook<TAnswerBoxHook>() = std::move(NewHook);
}

// Initial and the result are COLORREF values with red in the low byte: pure red is 0x0000FF.
std::optional<uint32_t> RunColorDialog(HWND Owner, uint32_t Initial) {
  if (Hook<TColorDialogHook>()) return Hook<TColorDialogHook>()(Initial);
  // The dialog needs exactly 16 custom colours. They live only for this call, so colours the user
  // defines are white again next time.
  std::array<COLORREF, 16> Custom;
  Custom.fill(RGB(255, 255, 255));
  CHOOSECOLORW Dialog{};
  Dialog.lStructSize = sizeof(Dialog);
  Dialog.hwndOwner = Owner;
  Dialog.rgbResult = Initial;
  Dialog.lpCustColors = Custom.data();
  // Without this flag the dialog ignores rgbResult and Initial is lost.
  Dialog.Flags = CC_RGBINIT;
  if (!ChooseColorW(&Dialog)) return std::nullopt;
  return static_cast<uint32_t>(Dialog.rgbResult);
}

void SetColorDialogHook(TColorDialogHook NewHook) {
  Hook<TColorDialogHook>() = std::move(NewHook);
}

namespace {

// The shell's folder picker; empty when cancelled.
std::string ChooseFolder(HWND Owner) {
  BROWSEINFOW Info{};
  Info.hwndOwner = Owner;
  Info.lpszTitle = L"Compare with a directory";
  Info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE Chosen = SHBrowseForFolderW(&Info);
  if (Chosen == nullptr) return {};
  // Room for the longest extended path, 32767 characters and the null, where MAX_PATH would stop
  // at 260.
  std::vector<wchar_t> Path(32768, L'\0');
  const bool Got = SHGetPathFromIDListEx(Chosen, Path.data(), static_cast<DWORD>(Path.size()),
                                         GPFIDL_DEFAULT) != FALSE;
  // The item list belongs to the caller, and is freed only after its path has been read.
  CoTaskMemFree(Chosen);
  return Got ? Narrow(Path.data()) : std::string();
}

}  // namespace

std::string RunFileDialog(HWND Owner, TFileDialogKind Kind) {
  if (Hook<TFileDialogHook>()) return Hook<TFileDialogHook>()(Kind);
  // Pairs of "NAME (PATTERNS)" and the patterns, saved scans first; the list ends with an empty
  // pair. Windows separates patterns with ";" and calls every file "*.*".
  std::wstring Filters;
  for (const qm::TFileFilter& Filter : qm::kScanFileFilters) {
    std::wstring Patterns = Wide(Filter.Patterns);
    std::replace(Patterns.begin(), Patterns.end(), L' ', L';');
    if (Patterns == L"*") Patterns = L"*.*";
    // The nulls are added as characters, since a "\0" literal would append nothing. A filter named
    // Scans with "*.a *.b" gives "Scans (*.a *.b)", null, "*.a;*.b", null.
    Filters += Wide(Filter.Name) + L" (" + Wide(Filter.Patterns) + L")" + L'\0' + Patterns + L'\0';
  }
  std::vector<wchar_t> File(32768, L'\0');
  OPENFILENAMEW Dialog{};
  Dialog.lStructSize = sizeof(Dialog);
  Dialog.hwndOwner = Owner;
  // The terminator of c_str() follows the last pair's null and so closes the list.
  Dialog.lpstrFilter = Filters.c_str();
  Dialog.lpstrFile = File.data();
  Dialog.nMaxFile = static_cast<DWORD>(File.size());
  Dialog.lpstrDefExt = L"json";
  if (Kind == TFileDialogKind::CompareDirectory) return ChooseFolder(Owner);
  if (Kind == TFileDialogKind::Open || Kind == TFileDialogKind::CompareScan) {
    Dialog.lpstrTitle = Kind == TFileDialogKind::Open ? L"Open scan" : L"Compare with a saved scan";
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
  // Enter pressed at once cancels; confirming takes a deliberate choice.
  Config.nDefaultButton = IDCANCEL;
  int Pressed = IDCANCEL;
  // A dialog that cannot be shown counts as a refusal.
  if (FAILED(TaskDialogIndirect(&Config, &Pressed, nullptr, nullptr))) return false;
  return Pressed == IDOK;
}

void SetConfirmHook(TConfirmHook NewHook) {
  Hook<TConfirmHook>() = std::move(NewHook);
}
