// The window's own small controls: a container that hands its children's notifications to the
// main window, the progress gauge with its percentage text and the spin edit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Win32.h"

// Registers the window classes below once per process.
void RegisterControlClasses();

// A borderless container in the button-face colour (pages, group boxes' insides, panels): the
// keyboard's Tab walks into it, and what its children tell their parent goes to the top window.
inline constexpr const wchar_t* kPanelClass = L"QmPanel";

// A horizontal bar gauge from 0 to qm::kGaugeMax: the value over the range in the active-caption
// colour on white, with a single border and the whole percentage centred on it, which is also its
// window text ("42%"). It redraws only when that percentage changes.
inline constexpr const wchar_t* kGaugeClass = L"QmGauge";
void SetGaugeValue(HWND Gauge, int Value);
int GaugeValue(HWND Gauge);
// How often the gauge has asked to be redrawn since it was made.
int GaugeRedraws(HWND Gauge);

// A one-line number box with an up-down control: its value is its text read as a 32-bit
// integer, setting the value clamps it to the range, typing is limited to number characters,
// Up and Down step by one, and OnChange reports every real change of the text.
class TSpinEdit {
 public:
  TSpinEdit() = default;
  TSpinEdit(const TSpinEdit&) = delete;
  TSpinEdit& operator=(const TSpinEdit&) = delete;

  // The edit gets Id, the up-down control Id + 1.
  void Create(HWND Parent, int Id);
  HWND Edit() const { return Edit_; }
  HWND Arrows() const { return Arrows_; }
  int Id() const { return Id_; }

  // The text as a signed 32-bit integer, 0 when it is not one; not clamped.
  int32_t Value() const;
  // Clamps to the range and shows the result.
  void SetValue(int32_t NewValue);
  std::wstring Text() const;

  // Raised for each change of the text; empty while detached.
  std::function<void()> OnChange;

  // Ends a held arrow or key at this step (its save failed): one action shows one error box;
  // the next press steps again.
  void CancelRepeat();

  // The parent's share of the work: EN_CHANGE and UDN_DELTAPOS. True when handled.
  bool Command(WPARAM WParam);
  bool Notify(const NMHDR& Header, LRESULT& Result);
  // Places the box (and its arrows, at its right edge) in the parent's pixels.
  void Place(int Left, int Top, int Width, int Height);

 private:
  static LRESULT CALLBACK EditProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam,
                                   UINT_PTR Subclass, DWORD_PTR Data);
  static LRESULT CALLBACK ArrowsProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam,
                                     UINT_PTR Subclass, DWORD_PTR Data);
  void EndRepeat();
  void Step(int Delta);
  bool TypingRefused(wchar_t Char) const;

  HWND Edit_ = nullptr;
  HWND Arrows_ = nullptr;
  int Id_ = 0;
  std::wstring LastText_;
  // The arrow held down (+1 up, -1 down, 0 none), whether the pointer is still on it, and
  // whether the first repeat has come.
  int Held_ = 0;
  bool PointerOnHeld_ = false;
  bool Repeating_ = false;
  bool KeyRepeatCancelled_ = false;
  bool PressCancelled_ = false;
};
