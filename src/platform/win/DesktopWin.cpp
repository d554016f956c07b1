#include "DesktopWin.h"

#include "WinText.h"

#include "Win32.h"

#include <shellapi.h>

namespace qm::win {

int ShellOpen(const std::string& Path) {
  const std::wstring File = WideFromUtf8(Path);
  SHELLEXECUTEINFOW Info{};
  Info.cbSize = sizeof Info;
  Info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  Info.lpVerb = L"open";
  Info.lpFile = File.c_str();
  Info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&Info)) return 0;
  const DWORD Code = GetLastError();
  return Code != ERROR_SUCCESS ? static_cast<int>(Code) : static_cast<int>(ERROR_GEN_FAILURE);
}

}  // namespace qm::win
