// A fixture that opens the Win32 window inside the test program, in a registry without stored
// settings, and drives it through messages: text put into controls, keys and clicks posted to
// them and served by the window's own message loop, then the controls read back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MainWnd.h"
#include "Win32.h"

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the window (its start-up runs: settings load, drive list) and shows it.
  TMainWnd& Open();
  TMainWnd& Window() { return *window_; }
  HWND C(const char* Name) const;

  // Serves every message waiting, as the program's loop would, a few rounds.
  static void Pump();
  // A key press (down and up) posted to Target, then served.
  static void Key(HWND Target, UINT VirtualKey);
  // Characters typed into Target, one WM_CHAR each, then served.
  static void Type(HWND Target, const std::wstring& Text);
  // A click on a button, served.
  static void Click(HWND Button);
  // A click into a control gives it the focus.
  static void FocusOn(HWND Target);
  static std::wstring Text(HWND Wnd);

  // Types Path into the directory box and clicks Start.
  void Scan(const std::string& Path);
  // The rows of the list view, as it gives them to a reader: name and size.
  std::vector<std::pair<std::wstring, std::wstring>> ListRows() const;

  // Stored settings: a value of the window's key, or nothing when absent.
  static std::optional<DWORD> Stored(const char* Name);
  static bool KeyExists();
  static void Store(const char* Name, DWORD Value);
  static void StoreString(const char* Name, const wchar_t* Text);

  // The error boxes shown, title and text each.
  std::vector<std::pair<std::wstring, std::wstring>> ErrorBoxes;

 private:
  std::unique_ptr<TMainWnd> window_;
};

// UTF-16 text of UTF-8 bytes, for comparisons.
std::wstring W(const std::string& Bytes);

// The size of a control's own text in its font.
SIZE TextExtent(HWND Wnd);
// A list view's cell as a reader gets it, and a column's title.
std::wstring CellText(HWND List, int Row, int Column);
std::wstring ColumnTitle(HWND List, int Column);
