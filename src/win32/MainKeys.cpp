// The keyboard's dialog rules of the main window: Tab and Shift+Tab in the table's order across
// the page shown, the focus given back, Enter and the default button.
#include "MainWnd.h"

#include "Win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ControlText.h"
#include "Controls.h"
#include "Dialogs.h"

namespace {

// Whether the control that gets a Tab key takes it as input; a read-only text box does not,
// although a multi-line one asks for all keys.
bool WantsTab(MSG& Msg) {
  const auto Code =
      SendMessageW(Msg.hwnd, WM_GETDLGCODE, Msg.wParam, reinterpret_cast<LPARAM>(&Msg));
  if (Code & DLGC_WANTTAB) return true;
  return (Code & DLGC_WANTALLKEYS) && !(GetWindowLongPtrW(Msg.hwnd, GWL_STYLE) & ES_READONLY);
}

}  // namespace

// The control of the layout that holds Wnd (the directory box for its edit field), or null.
HWND TMainWnd::LayoutControlOf(HWND Wnd) const {
  for (; Wnd && Wnd != Wnd_; Wnd = GetParent(Wnd)) {
    for (const std::string& Name : Names_)
      if (Control(Name) == Wnd) return Wnd;
  }
  return nullptr;
}

// The next control in tab order (the layout's order, not the drawing order) that can take the
// focus now: a tab stop that is shown, on the page shown, and enabled.
HWND TMainWnd::NextTabStop(HWND From, bool Backwards) const {
  std::vector<HWND> Stops;
  for (const std::string& Name : Names_) {
    HWND Wnd = Control(Name);
    if ((GetWindowLongPtrW(Wnd, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(Wnd) &&
        IsWindowEnabled(Wnd))
      Stops.push_back(Wnd);
  }
  if (Stops.empty()) return nullptr;
  if (Backwards) std::reverse(Stops.begin(), Stops.end());
  const auto At = std::find(Stops.begin(), Stops.end(), LayoutControlOf(From));
  if (At == Stops.end() || At + 1 == Stops.end()) return Stops.front();
  return *(At + 1);
}

void TMainWnd::FocusControl(HWND Wnd) {
  if (!Wnd) return;
  SetFocus(Wnd);
  // Tab into a text box selects its text, as the dialog rules do.
  wchar_t Class[16] = {};
  GetClassNameW(Wnd, Class, 16);
  if (lstrcmpiW(Class, L"Edit") == 0) SendMessageW(Wnd, EM_SETSEL, 0, -1);
  if (lstrcmpiW(Class, WC_COMBOBOXW) == 0) SendMessageW(Wnd, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void TMainWnd::DirectoryCBEnter() {
  DefaultStart_ = true;
  SendMessageW(Control("StartBtn"), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void TMainWnd::DirectoryCBExit() {
  DefaultStart_ = false;
  SendMessageW(Control("StartBtn"), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

// The button Enter clicks: Start while the directory box has the focus (Enter without Shift, Ctrl
// or Alt), else a push button that has the focus itself. Nothing otherwise.
LRESULT TMainWnd::DefaultButtonId() const {
  HWND Start = Control("StartBtn");
  if (DefaultStart_) {
    const bool Modified =
        GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    if (Modified || !IsWindowVisible(Start) || !IsWindowEnabled(Start)) return 0;
    return MAKELONG(GetDlgCtrlID(Start), DC_HASDEFID);
  }
  HWND Focus = GetFocus();
  wchar_t Class[16] = {};
  if (Focus && GetClassNameW(Focus, Class, 16) && lstrcmpiW(Class, L"Button") == 0) {
    const LONG_PTR Type = GetWindowLongPtrW(Focus, GWL_STYLE) & BS_TYPEMASK;
    if (Type == BS_PUSHBUTTON || Type == BS_DEFPUSHBUTTON)
      return MAKELONG(GetDlgCtrlID(Focus), DC_HASDEFID);
  }
  return 0;
}

void TMainWnd::DispatchAppMessage(MSG& Msg) {
  HWND Top = Msg.hwnd ? GetAncestor(Msg.hwnd, GA_ROOT) : nullptr;
  auto* Self = Top ? static_cast<TMainWnd*>(GetPropW(Top, kMainProp)) : nullptr;
  if (Self && Msg.message == WM_KEYDOWN && Msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_MENU) >= 0 && !WantsTab(Msg)) {
    Self->FocusControl(Self->NextTabStop(GetFocus(), GetKeyState(VK_SHIFT) < 0));
    return;
  }
  if (Self && IsDialogMessageW(Top, &Msg)) return;
  TranslateMessage(&Msg);
  DispatchMessageW(&Msg);
}
