// The system's modal boxes the window opens: the error box, the colour dialog, the file dialogs
// of saved scans and the confirmation of a change on disk. Each can be replaced by a test hook
// (an empty function restores the system's box).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "ErrorText.h"
#include "Win32.h"

// The application's title in every box.
std::wstring ApplicationTitle();

// Shows Message with an error icon and OK, titled with the application's title, owned by Owner
// (none before the window exists).
void ShowErrorBox(HWND Owner, const std::string& Message);
using TErrorBoxHook = std::function<void(const std::wstring& Title, const std::wstring& Text)>;
void SetErrorBoxHook(TErrorBoxHook Hook);

// The box that answers the command line before any window exists (help, version, a wrong
// argument, what --register-explorer changed): Text with the information or error icon and OK.
void ShowAnswerBox(const std::string& Text, bool IsError);
using TAnswerBoxHook = std::function<void(const std::wstring& Text, bool IsError)>;
void SetAnswerBoxHook(TAnswerBoxHook Hook);

// Runs Handler and shows whatever it throws in the error box (qm::RunGuarded); the program
// goes on.
template <class F>
void RunGuarded(HWND Owner, F&& Handler) noexcept {
  qm::RunGuarded(std::forward<F>(Handler),
                 [Owner](const std::string& Message) { ShowErrorBox(Owner, Message); });
}

// The colour dialog seeded with Initial (0x00BBGGRR); the chosen colour, or nothing when
// cancelled. Its custom colours are not kept from one use to the next.
std::optional<uint32_t> RunColorDialog(HWND Owner, uint32_t Initial);
using TColorDialogHook = std::function<std::optional<uint32_t>(uint32_t Initial)>;
void SetColorDialogHook(TColorDialogHook Hook);

// The file dialogs of Open scan, Save scan and Compare... (a folder for CompareDirectory): the
// chosen name (UTF-8), or empty.
enum class TFileDialogKind { Open, Save, CompareScan, CompareDirectory };
std::string RunFileDialog(HWND Owner, TFileDialogKind Kind);
using TFileDialogHook = std::function<std::string(TFileDialogKind Kind)>;
void SetFileDialogHook(TFileDialogHook Hook);

// Asks before a change on disk, with the warning icon, a button named ConfirmText and Cancel,
// which is the default: Enter alone changes nothing. True when confirmed.
bool Confirm(HWND Owner, const std::string& Text, const std::wstring& ConfirmText);
using TConfirmHook = std::function<bool(const std::wstring& Text, const std::wstring& ConfirmText)>;
void SetConfirmHook(TConfirmHook Hook);
