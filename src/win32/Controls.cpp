#include "Controls.h"

#include "Win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "ControlText.h"
#include "Platform.h"
#include "ScanCommand.h"
#include "SpinText.h"

namespace {

// The notifications children send their parent, which a container hands to the top window.
bool ForwardedToTop(UINT Msg) {
  switch (Msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CONTEXTMENU:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK PanelProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (ForwardedToTop(Msg)) {
    HWND Top = GetAncestor(Wnd, GA_ROOT);
    if (Top != nullptr && Top != Wnd) return SendMessageW(Top, Msg, WParam, LParam);
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

struct TGaugeState {
  int Value = 0;
  int Redraws = 0;
};

TGaugeState* GaugeState(HWND Gauge) {
  return reinterpret_cast<TGaugeState*>(GetWindowLongPtrW(Gauge, GWLP_USERDATA));
}

int Percent(int Value) {
  return qm::GaugePercent(Value, 0, qm::kGaugeMax);
}

void PaintGauge(HWND Gauge) {
  PAINTSTRUCT Paint;
  HDC Dc = BeginPaint(Gauge, &Paint);
  RECT Client;
  GetClientRect(Gauge, &Client);
  const TGaugeState* State = GaugeState(Gauge);
  const int Value = State ? State->Value : 0;
  RECT Bar = Client;
  Bar.right = Client.left + static_cast<LONG>(static_cast<long long>(Client.right - Client.left) *
                                              Value / qm::kGaugeMax);
  RECT Rest = Client;
  Rest.left = Bar.right;
  FillRect(Dc, &Bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
  FillRect(Dc, &Rest, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  wchar_t Text[16];
  GetWindowTextW(Gauge, Text, 16);
  const auto Font = reinterpret_cast<HFONT>(SendMessageW(Gauge, WM_GETFONT, 0, 0));
  HGDIOBJ OldFont = Font ? SelectObject(Dc, Font) : nullptr;
  SetBkMode(Dc, TRANSPARENT);
  // The text reads on both parts: white over the bar, dark over the rest.
  for (const auto& [Part, Colour] :
       {std::pair{Bar, GetSysColor(COLOR_CAPTIONTEXT)}, std::pair{Rest, RGB(0, 0, 0)}}) {
    SaveDC(Dc);
    IntersectClipRect(Dc, Part.left, Part.top, Part.right, Part.bottom);
    SetTextColor(Dc, Colour);
    RECT All = Client;
    DrawTextW(Dc, Text, -1, &All, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(Dc, -1);
  }
  if (OldFont) SelectObject(Dc, OldFont);
  EndPaint(Gauge, &Paint);
}

LRESULT CALLBACK GaugeProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TGaugeState));
      break;
    case WM_CREATE:
      SetWindowTextW(Wnd, Wide(qm::GaugePercentText(0)).c_str());
      return 0;
    case WM_NCDESTROY:
      delete GaugeState(Wnd);
      SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
      break;
    case WM_SETFONT:
      SetPropW(Wnd, L"QmFont", reinterpret_cast<HANDLE>(WParam));
      if (LParam) InvalidateRect(Wnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(GetPropW(Wnd, L"QmFont"));
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintGauge(Wnd);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

void Register(const wchar_t* Name, WNDPROC Proc, int Background) {
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof(Class);
  Class.lpfnWndProc = Proc;
  Class.hInstance = GetModuleHandleW(nullptr);
  Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Class.hbrBackground = GetSysColorBrush(Background);
  Class.lpszClassName = Name;
  RegisterClassExW(&Class);
}

}  // namespace

void RegisterControlClasses() {
  static const bool Registered = [] {
    Register(kPanelClass, PanelProc, COLOR_BTNFACE);
    Register(kGaugeClass, GaugeProc, COLOR_WINDOW);
    return true;
  }();
  (void)Registered;
}

void SetGaugeValue(HWND Gauge, int Value) {
  TGaugeState* State = GaugeState(Gauge);
  if (!State) return;
  const int Before = Percent(State->Value);
  State->Value = std::clamp(Value, 0, qm::kGaugeMax);
  if (Percent(State->Value) == Before) return;
  ++State->Redraws;
  SetWindowTextW(Gauge, Wide(qm::GaugePercentText(Percent(State->Value))).c_str());
  InvalidateRect(Gauge, nullptr, FALSE);
}

int GaugeValue(HWND Gauge) {
  const TGaugeState* State = GaugeState(Gauge);
  return State ? State->Value : 0;
}

int GaugeRedraws(HWND Gauge) {
  const TGaugeState* State = GaugeState(Gauge);
  return State ? State->Redraws : 0;
}

// ---- Spin edit ----

void TSpinEdit::Create(HWND Parent, int Id) {
  Id_ = Id;
  HINSTANCE Instance = GetModuleHandleW(nullptr);
  Edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"0",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, 0,
                          0, 0, 0, Parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                          Instance, nullptr);
  Arrows_ = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                            0, 0, 0, Parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id + 1)),
                            Instance, nullptr);
  // Up is +1; the control's own position is never used, the steps go through the text.
  SendMessageW(Arrows_, UDM_SETRANGE32, 0, qm::kSpinMaxValue);
  LastText_ = L"0";
  SetWindowSubclass(Edit_, EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(Arrows_, ArrowsProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void TSpinEdit::Place(int Left, int Top, int Width, int Height) {
  const int ArrowWidth = std::min(Width / 2, MulDiv(qm::kSpinArrowWidth, Height, qm::kSpinHeight));
  MoveWindow(Edit_, Left, Top, Width - ArrowWidth, Height, TRUE);
  MoveWindow(Arrows_, Left + Width - ArrowWidth, Top, ArrowWidth, Height, TRUE);
}

std::wstring TSpinEdit::Text() const {
  return WindowText(Edit_);
}

int32_t TSpinEdit::Value() const {
  return qm::SpinValue(Narrow(Text()));
}

void TSpinEdit::SetValue(int32_t NewValue) {
  SetWindowTextW(Edit_,
                 Wide(qm::SpinValueText(NewValue, qm::kSpinMinValue, qm::kSpinMaxValue)).c_str());
}

void TSpinEdit::Step(int Delta) {
  SetValue(qm::SteppedSpinValue(Narrow(Text()), Delta, qm::kSpinMinValue, qm::kSpinMaxValue));
}

bool TSpinEdit::TypingRefused(wchar_t Char) const {
  // Enter is no number character here either: the box refuses it instead of starting a scan.
  if (Char == L'\r' || Char == L'\n') return true;
  return !qm::SpinTakesChar(Char, static_cast<unsigned char>(qm::DecimalSeparator()));
}

bool TSpinEdit::Command(WPARAM WParam) {
  if (LOWORD(WParam) != Id_ || HIWORD(WParam) != EN_CHANGE) return false;
  // The edit reports every setting of its text; only a real change counts.
  std::wstring Now = Text();
  if (Now == LastText_) return true;
  LastText_ = std::move(Now);
  if (OnChange) OnChange();
  return true;
}

bool TSpinEdit::Notify(const NMHDR& Header, LRESULT& Result) {
  if (Header.hwndFrom != Arrows_ || Header.code != UDN_DELTAPOS) return false;
  const auto& Change = reinterpret_cast<const NMUPDOWN&>(Header);
  // The arrows take the focus to the box, as a click into it would.
  if (GetFocus() != Edit_) SetFocus(Edit_);
  Step(Change.iDelta > 0 ? 1 : -1);
  Result = 1;  // the control keeps its own position
  return true;
}

namespace {

// A held arrow repeats by front/SpinText.h's timing, as the Linux window's arrows do; the up-down
// control's own repeat, which comctl32 times differently, is replaced.
constexpr UINT_PTR kRepeatTimer = 0x5152;
constexpr UINT kFirstRepeatMs = qm::kSpinFirstRepeatMs;
constexpr UINT kRepeatMs = qm::kSpinRepeatMs;

// The arrow under a point of the control: the upper half steps up.
int ArrowAt(HWND Arrows, LPARAM Point) {
  RECT Client;
  GetClientRect(Arrows, &Client);
  const POINT At{GET_X_LPARAM(Point), GET_Y_LPARAM(Point)};
  if (!PtInRect(&Client, At)) return 0;
  return At.y < (Client.top + Client.bottom) / 2 ? 1 : -1;
}

}  // namespace

void TSpinEdit::EndRepeat() {
  KillTimer(Arrows_, kRepeatTimer);
  Held_ = 0;
  Repeating_ = false;
}

void TSpinEdit::CancelRepeat() {
  EndRepeat();
  // The control lets go of its pressed arrow with the capture.
  if (GetCapture() == Arrows_) ReleaseCapture();
  KeyRepeatCancelled_ = true;
  PressCancelled_ = true;
}

LRESULT CALLBACK TSpinEdit::ArrowsProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam,
                                       UINT_PTR /*Subclass*/, DWORD_PTR Data) {
  auto* Self = reinterpret_cast<TSpinEdit*>(Data);
  switch (Msg) {
    case WM_LBUTTONDOWN: {
      // The control presses the arrow and steps once; the repeats are ours. A step cancelled
      // there came before the control took the capture, so the press ends only now.
      Self->PressCancelled_ = false;
      const LRESULT Result = DefSubclassProc(Wnd, Msg, WParam, LParam);
      Self->EndRepeat();
      if (Self->PressCancelled_) {
        if (GetCapture() == Wnd) ReleaseCapture();
        return Result;
      }
      Self->Held_ = ArrowAt(Wnd, LParam);
      Self->PointerOnHeld_ = Self->Held_ != 0;
      if (Self->Held_ != 0 && GetCapture() == Wnd)
        SetTimer(Wnd, kRepeatTimer, kFirstRepeatMs, nullptr);
      return Result;
    }
    case WM_MOUSEMOVE:
      // Moved off the arrow, the press pauses until the pointer comes back.
      if (Self->Held_ != 0) Self->PointerOnHeld_ = ArrowAt(Wnd, LParam) == Self->Held_;
      break;
    case WM_TIMER:
      if (WParam != kRepeatTimer) return 0;  // the control's own repeat
      if (Self->Held_ == 0 || GetCapture() != Wnd) {
        Self->EndRepeat();
        return 0;
      }
      if (!Self->Repeating_) {
        Self->Repeating_ = true;
        SetTimer(Wnd, kRepeatTimer, kRepeatMs, nullptr);
      }
      if (Self->PointerOnHeld_) Self->Step(Self->Held_);
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      Self->EndRepeat();
      break;
    case WM_NCDESTROY:
      Self->EndRepeat();
      RemoveWindowSubclass(Wnd, ArrowsProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(Wnd, Msg, WParam, LParam);
}

LRESULT CALLBACK TSpinEdit::EditProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam,
                                     UINT_PTR /*Subclass*/, DWORD_PTR Data) {
  auto* Self = reinterpret_cast<TSpinEdit*>(Data);
  switch (Msg) {
    case WM_GETDLGCODE:
      // Enter reaches the box (which refuses it) instead of the window's default button.
      if (LParam != 0 && reinterpret_cast<const MSG*>(LParam)->message == WM_KEYDOWN &&
          reinterpret_cast<const MSG*>(LParam)->wParam == VK_RETURN)
        return DLGC_WANTMESSAGE | DefSubclassProc(Wnd, Msg, WParam, LParam);
      break;
    case WM_KEYDOWN:
      if (WParam == VK_UP || WParam == VK_DOWN) {
        // A held key's repeats have the previous-state bit set; after a cancelled step they
        // are dropped until the key is pressed anew.
        const bool Repeat = (LParam & (LPARAM{1} << 30)) != 0;
        if (!Repeat) Self->KeyRepeatCancelled_ = false;
        if (Repeat && Self->KeyRepeatCancelled_) return 0;
        Self->Step(WParam == VK_UP ? 1 : -1);
        return 0;
      }
      break;
    case WM_CHAR:
      // Ctrl with a letter types a control character, which editing keys need.
      if (Self->TypingRefused(static_cast<wchar_t>(WParam))) {
        MessageBeep(MB_OK);
        return 0;
      }
      break;
    case WM_KILLFOCUS: {
      // A value out of range is set to the nearest bound; a text that is no number stays.
      if (qm::SpinClampsOnExit(Narrow(Self->Text()), qm::kSpinMinValue, qm::kSpinMaxValue))
        Self->SetValue(Self->Value());
      break;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(Wnd, EditProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(Wnd, Msg, WParam, LParam);
}
