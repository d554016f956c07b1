/*
 * Converts between byte strings in the system's ANSI code page and the UTF-16 that Win32 uses, and
 * prepares text read from or meant for windows.
 */
#include "WinText.h"

#include "Win32.h"

std::wstring Wide(std::string_view Bytes) {
  if (Bytes.empty()) return {};
  const int Size = static_cast<int>(Bytes.size());
  // The first call only measures. With an explicit length no terminator is counted or needed.
  const int Chars = MultiByteToWideChar(CP_ACP, 0, Bytes.data(), Size, nullptr, 0);
  std::wstring Text(static_cast<size_t>(Chars), L'\0');
  MultiByteToWideChar(CP_ACP, 0, Bytes.data(), Size, Text.data(), Chars);
  return Text;
}

std::string Narrow(std::wstring_view Text) {
  if (Text.empty()) return {};
  const int Size = static_cast<int>(Text.size());
  const int Bytes = WideCharToMultiByte(CP_ACP, 0, Text.data(), Size, nullptr, 0, nullptr, nullptr);
  std::string Result(static_cast<size_t>(Bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, Text.data(), Size, Result.data(), Bytes, nullptr, nullptr);
  return Result;
}

std::wstring WindowText(HWND Wnd) {
  // The extra character is room for the terminator; the resize then cuts to what was copied.
  std::wstring Text(static_cast<size_t>(GetWindowTextLengthW(Wnd)) + 1, L'\0');
  Text.resize(static_cast<size_t>(GetWindowTextW(Wnd, Text.data(), static_cast<int>(Text.size()))));
  return Text;
}

std::wstring WithCrLf(std::wstring_view Text) {
  std::wstring Result;
  Result.reserve(Text.size() + Text.size() / 16);
  for (size_t I = 0; I < Text.size(); ++I) {
    // "a\nb\r\n" becomes "a\r\nb\r\n": an existing pair is not doubled.
    if (Text[I] == L'\n' && (I == 0 || Text[I - 1] != L'\r')) Result += L'\r';
    Result += Text[I];
  }
  return Result;
}
