// The error box's title and text, as the default error handling shows them in every window.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace qm {

// The program's own name. The application's title is derived from it as the title rule says;
// the Linux binary is called quarrymap2 only by packaging convention, so the title does not
// come from argv[0].
inline constexpr const char* kProgramName = "Quarrymap2";

// The name up to its first full stop, every character after the first in lower case (ASCII
// letters; the program's name has no others).
std::string TitleFromProgramName(std::string_view Name);
// "Quarrymap2"
std::string ApplicationTitle();
// Message with a full stop appended when its last byte sorts after "." (as unsigned bytes).
std::string ErrorBoxText(std::string Message);

// What the error box says for an exception that carries no message of its own.
inline constexpr const char* kUnknownErrorText = "Unknown error";

// Runs Handler and hands what it throws to ShowError as the error box's message: the
// exception's own, else kUnknownErrorText. The program goes on, as the default error handling
// of every window does.
template <class F, class S>
void RunGuarded(F&& Handler, S&& ShowError) noexcept {
  try {
    std::forward<F>(Handler)();
  } catch (const std::exception& Error) {
    ShowError(std::string(Error.what()));
  } catch (...) {
    ShowError(std::string(kUnknownErrorText));
  }
}

}  // namespace qm
