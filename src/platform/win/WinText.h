// Paths cross the system boundary as UTF-16: the engine's paths are UTF-8 bytes, converted here
// both ways. A name the system holds with a lone surrogate (which no UTF-8 text can spell) gets
// the surrogate's three-byte form, which converts back to the same name, so every entry a listing
// shows can be reached again.
#pragma once

#include <string>
#include <string_view>

namespace qm::win {

std::wstring WideFromUtf8(std::string_view Text);
std::string Utf8FromWide(std::wstring_view Text);

}  // namespace qm::win
