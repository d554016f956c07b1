/*
 * Runs the real main window inside the test process and drives it with posted messages. SetUp
 * clears the registry key and captures error boxes before Open creates the window, so hooks and
 * stored values are in place when start-up runs. Input helpers post to a control and then pump, so
 * their effects can be read back from controls or the registry. TearDown destroys the window
 * before it clears the hooks and keys.
 */
#include "WindowFixture.h"

#include <commctrl.h>

#include "ControlText.h"
#include "Dialogs.h"

namespace {
const wchar_t* const kKey = L"Software\\Quarrymap2";
}

std::wstring W(const std::string& Bytes) {
  return Wide(Bytes);
}

SIZE TextExtent(HWND Wnd) {
  const std::wstring Text = WindowText(Wnd);
  HDC Dc = GetDC(Wnd);
  // A fresh DC holds the system font, so the control's own font must be selected or the size would
  // be wrong.
  HGDIOBJ Old = SelectObject(Dc, reinterpret_cast<HFONT>(SendMessageW(Wnd, WM_GETFONT, 0, 0)));
  SIZE Size{};
  GetTextExtentPoint32W(Dc, Text.c_str(), static_cast<int>(Text.size()), &Size);
  SelectObject(Dc, Old);
  ReleaseDC(Wnd, Dc);
  return Size;
}

std::wstring CellText(HWND List, int Row, int Column) {
  wchar_t Buffer[1024] = {};
  LVITEMW Item{};
  Item.iSubItem = Column;
  Item.pszText = Buffer;
  // The limit counts the terminating null, so a longer cell text comes back cut to 1023
  // characters.
  Item.cchTextMax = 1024;
  SendMessageW(List, LVM_GETITEMTEXTW, static_cast<WPARAM>(Row), reinterpret_cast<LPARAM>(&Item));
  return Buffer;
}

std::wstring ColumnTitle(HWND List, int Column) {
  wchar_t Title[64] = {};
  LVCOLUMNW Col{};
  Col.mask = LVCF_TEXT;
  Col.pszText = Title;
  Col.cchTextMax = 64;
  SendMessageW(List, LVM_GETCOLUMNW, static_cast<WPARAM>(Column), reinterpret_cast<LPARAM>(&Col));
  return Title;
}

void Win32WindowTest::SetUp() {
  INITCOMMONCONTROLSEX Controls{sizeof(Controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&Controls);
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  SetErrorBoxHook([this](const std::wstring& Title, const std::wstring& Text) {
    ErrorBoxes.emplace_back(Title, Text);
  });
}

void Win32WindowTest::TearDown() {
  // The window goes first, while the hooks are still set, so a box raised during its destruction
  // cannot block the run.
  window_.reset();
  Pump();
  SetErrorBoxHook({});
  SetColorDialogHook({});
  SetFileDialogHook({});
  SetConfirmHook({});
  SetEntryOpener({});
  for (const wchar_t* Suffix : {L"", L".bad", L".bad.1"})
    RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kKey) + Suffix).c_str());
}

TMainWnd& Win32WindowTest::Open() {
  window_ = std::make_unique<TMainWnd>();
  window_->Show(SW_SHOWNORMAL);
  SetForegroundWindow(window_->Handle());
  Pump();
  return *window_;
}

HWND Win32WindowTest::C(const char* Name) const {
  HWND Wnd = window_->Control(Name);
  // A missing control fails the test without stopping it, and the null handle is still returned.
  EXPECT_NE(Wnd, nullptr) << Name;
  return Wnd;
}

void Win32WindowTest::Pump() {
  // Later rounds serve messages that were posted while an earlier round ran.
  for (int Round = 0; Round < 3; ++Round) TMainWnd::ProcessMessages();
}

void Win32WindowTest::Key(HWND Target, UINT VirtualKey) {
  const UINT Scan = MapVirtualKeyW(VirtualKey, MAPVK_VK_TO_VSC);
  // The low word is the repeat count and the scan code starts at bit 16; Enter, scan 0x1C, gives
  // 0x001C0001. Key-up also sets bits 30 and 31, giving 0xC01C0001.
  PostMessageW(Target, WM_KEYDOWN, VirtualKey, static_cast<LPARAM>(1 | (Scan << 16)));
  PostMessageW(Target, WM_KEYUP, VirtualKey,
               static_cast<LPARAM>(1 | (Scan << 16) | (1u << 30) | (1u << 31)));
  Pump();
}

void Win32WindowTest::Type(HWND Target, const std::wstring& Text) {
  for (wchar_t Char : Text) {
    PostMessageW(Target, WM_CHAR, Char, 1);
    Pump();
  }
}

void Win32WindowTest::Click(HWND Button) {
  PostMessageW(Button, BM_CLICK, 0, 0);
  Pump();
}

void Win32WindowTest::FocusOn(HWND Target) {
  SetFocus(Target);
  Pump();
}

std::wstring Win32WindowTest::Text(HWND Wnd) {
  return WindowText(Wnd);
}

void Win32WindowTest::Scan(const std::string& Path) {
  SetWindowTextW(C("DirectoryCB"), W(Path).c_str());
  Click(C("StartBtn"));
}

std::vector<std::pair<std::wstring, std::wstring>> Win32WindowTest::ListRows() const {
  HWND List = window_->Control("ListView");
  const auto Count = static_cast<int>(SendMessageW(List, LVM_GETITEMCOUNT, 0, 0));
  std::vector<std::pair<std::wstring, std::wstring>> Rows;
  for (int Row = 0; Row < Count; ++Row) {
    Rows.emplace_back(CellText(List, Row, 0), CellText(List, Row, 1));
  }
  return Rows;
}

std::optional<DWORD> Win32WindowTest::Stored(const char* Name) {
  DWORD Value = 0;
  DWORD Size = sizeof(Value);
  // The type filter makes a value stored as a string yield nullopt, just like an absent one.
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, W(Name).c_str(), RRF_RT_REG_DWORD, nullptr, &Value,
                   &Size) != ERROR_SUCCESS)
    return std::nullopt;
  return Value;
}

bool Win32WindowTest::KeyExists() {
  HKEY Key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &Key) != ERROR_SUCCESS) return false;
  RegCloseKey(Key);
  return true;
}

void Win32WindowTest::Store(const char* Name, DWORD Value) {
  // Creates the key when absent, so settings can be stored before Open.
  ASSERT_EQ(
      RegSetKeyValueW(HKEY_CURRENT_USER, kKey, W(Name).c_str(), REG_DWORD, &Value, sizeof(Value)),
      ERROR_SUCCESS);
}

void Win32WindowTest::StoreString(const char* Name, const wchar_t* Text) {
  // The size is in bytes and includes the terminator: "ab" takes 6.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, W(Name).c_str(), REG_SZ, Text,
                            static_cast<DWORD>((wcslen(Text) + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}
