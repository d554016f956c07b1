// The application's default error handling: an exception that leaves an event handler is shown
// in an error box and the program goes on. Qt cannot carry exceptions through its event loop,
// so every handler is wrapped at its connection (Guarded) and the box is shown right there.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <utility>

#include "ErrorText.h"

// The rules of qm::TitleFromProgramName, qm::ApplicationTitle and qm::ErrorBoxText, as text.
QString TitleFromProgramName(const QString& Name);
QString ApplicationTitle();
QString ErrorBoxText(const std::string& Message);

// Shows Message as the default error handling does: error icon, OK button, application title.
void ShowErrorBox(const std::string& Message);
// Replaces the box (tests); an empty function restores it.
void SetErrorBoxHook(std::function<void(const QString& Title, const QString& Text)> Hook);

// Runs Handler and shows whatever it throws (qm::RunGuarded).
template <class F>
void RunGuarded(F&& Handler) noexcept {
  qm::RunGuarded(std::forward<F>(Handler),
                 [](const std::string& Message) { ShowErrorBox(Message); });
}

// Wraps a handler for a signal connection; the signal's arguments are passed on.
template <class F>
auto Guarded(F Handler) {
  return [Handler = std::move(Handler)](auto&&... Args) {
    RunGuarded([&] { Handler(std::forward<decltype(Args)>(Args)...); });
  };
}
