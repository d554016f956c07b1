// The engine's byte strings (paths, the system's texts, the shared layer's texts) as the UTF-16
// text of Windows controls and back, by the OS layer's one conversion: the bytes are UTF-8, and
// a name with a lone surrogate comes back as the same name.
#pragma once

#include <string>
#include <string_view>

#include "Win32.h"

std::wstring Wide(std::string_view Bytes);
std::string Narrow(std::wstring_view Text);

// The text of a window or control.
std::wstring WindowText(HWND Wnd);

// CR LF line breaks, as a multi-line edit control wants them.
std::wstring WithCrLf(std::wstring_view Text);
