/*
 * Converts text between UTF-8 bytes and UTF-16, reads a window's text and completes line breaks.
 */
#include "ControlText.h"

#include "Win32.h"
#include "win/WinText.h"

std::wstring Wide(std::string_view Bytes) {
  return qm::win::WideFromUtf8(Bytes);
}

std::string Narrow(std::wstring_view Text) {
  return qm::win::Utf8FromWide(Text);
}

std::wstring WindowText(HWND Wnd) {
  // The extra unit leaves room for the terminator; the resize then keeps just the characters
  // copied.
  std::wstring Text(static_cast<size_t>(GetWindowTextLengthW(Wnd)) + 1, L'\0');
  Text.resize(static_cast<size_t>(GetWindowTextW(Wnd, Text.data(), static_cast<int>(Text.size()))));
  return Text;
}

std::wstring WithCrLf(std::wstring_view Text) {
  std::wstring Result;
  Result.reserve(Text.size() + Text.size() / 16);
  for (size_t I = 0; I < Text.size(); ++I) {
    // An LF already preceded by CR gets no second one.
    if (Text[I] == L'\n' && (I == 0 || Text[I - 1] != L'\r')) Result += L'\r';
    Result += Text[I];
  }
  return Result;
}
