#include "DesktopWin.h"

#include "WinText.h"

#include "Win32.h"

#include <shellapi.h>

#include <cwchar>
#include <vector>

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

std::string ProgramFilePath() {
  // The buffer grows until the whole path fits (a long path may exceed MAX_PATH).
  std::vector<wchar_t> Buffer(MAX_PATH);
  for (;;) {
    const DWORD Length =
        GetModuleFileNameW(nullptr, Buffer.data(), static_cast<DWORD>(Buffer.size()));
    if (Length == 0) return std::string();
    if (Length < Buffer.size()) return Utf8FromWide(std::wstring_view(Buffer.data(), Length));
    Buffer.resize(Buffer.size() * 2);
  }
}

namespace {

const wchar_t* const kUserClasses = L"Software\\Classes\\";

// Creates (or opens) Key below the user's classes and sets its default value, or the value
// Name when given, to Data.
LSTATUS SetUserClassString(const std::wstring& Key, const wchar_t* Name, const std::string& Data) {
  HKEY Handle = nullptr;
  LSTATUS Status =
      RegCreateKeyExW(HKEY_CURRENT_USER, (kUserClasses + Key).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &Handle, nullptr);
  if (Status != ERROR_SUCCESS) return Status;
  const std::wstring Text = WideFromUtf8(Data);
  Status = RegSetValueExW(Handle, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Text.c_str()),
                          static_cast<DWORD>((Text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(Handle);
  return Status;
}

}  // namespace

int32_t SetUserShellVerb(const std::string& Key, const std::string& Text, const std::string& Icon,
                         const std::string& Command) {
  const std::wstring Verb = WideFromUtf8(Key);
  LSTATUS Status = SetUserClassString(Verb, nullptr, Text);
  if (Status == ERROR_SUCCESS) Status = SetUserClassString(Verb, L"Icon", Icon);
  if (Status == ERROR_SUCCESS) Status = SetUserClassString(Verb + L"\\command", nullptr, Command);
  return static_cast<int32_t>(Status);
}

int32_t DeleteUserShellVerb(const std::string& Key) {
  std::wstring Path = kUserClasses + WideFromUtf8(Key);
  const LSTATUS Status = RegDeleteTreeW(HKEY_CURRENT_USER, Path.c_str());
  if (Status != ERROR_SUCCESS) return static_cast<int32_t>(Status);
  // The keys above it that are left empty ("Directory\shell", "Directory") mean nothing to
  // Explorer: they go too, up to the classes' root. One that holds anything stays.
  for (size_t Cut = Path.rfind(L'\\');
       Cut != std::wstring::npos && Cut + 1 > std::wcslen(kUserClasses); Cut = Path.rfind(L'\\')) {
    Path.resize(Cut);
    HKEY Handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Path.c_str(), 0, KEY_READ, &Handle) != ERROR_SUCCESS)
      break;
    DWORD SubKeys = 0, Values = 0;
    const bool Empty =
        RegQueryInfoKeyW(Handle, nullptr, nullptr, nullptr, &SubKeys, nullptr, nullptr, &Values,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
        SubKeys == 0 && Values == 0;
    RegCloseKey(Handle);
    if (!Empty || RegDeleteKeyW(HKEY_CURRENT_USER, Path.c_str()) != ERROR_SUCCESS) break;
  }
  return 0;
}

}  // namespace qm::win
