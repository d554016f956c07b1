// The main window's messages: the window procedure, the handler of each message, the commands and
// notifications of its controls, and the loop that serves them while a command runs.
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
#include "WindowTable.h"

// Takes whatever waits in this thread's queue, for all its windows, and returns as soon as the
// queue is empty. ShowProgress, ShowStage and ProcessEvents call it, so a handler can start here
// while a command further up the stack has not finished.
void TMainWnd::ProcessMessages() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    if (Msg.message == WM_QUIT) {
      // For the loop that runs the program, once the command has returned.
      PostQuitMessage(static_cast<int>(Msg.wParam));
      // Another round would take the quit message just posted and post it again, without end.
      return;
    }
    DispatchAppMessage(Msg);
  }
}

LRESULT CALLBACK TMainWnd::WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // CreateWindowExW hands over the constructor's this pointer here. Wnd_ is set before any handler
  // runs, and the constructor relies on that too, as it ignores the call's return value.
  if (Msg == WM_NCCREATE) {
    auto* Self = static_cast<TMainWnd*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
    Self->Wnd_ = Wnd;
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
    SetPropW(Wnd, kMainProp, reinterpret_cast<HANDLE>(Self));
  }
  auto* Self = reinterpret_cast<TMainWnd*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
  // A few messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when no object is
  // attached yet.
  if (!Self) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  // The window's last message. With Wnd_ null the destructor does not destroy the window a second
  // time.
  if (Msg == WM_NCDESTROY) {
    RemovePropW(Wnd, kMainProp);
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
    Self->Wnd_ = nullptr;
    return DefWindowProcW(Wnd, Msg, WParam, LParam);
  }
  LRESULT Result = 0;
  RunGuarded(Wnd, [&] { Result = Self->Handle(Msg, WParam, LParam); });
  return Result;
}

LRESULT TMainWnd::Handle(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_SIZE:
      Arrange();
      return 0;
    case WM_SETFOCUS:
      // The control that had the focus gets it back; the first time, the page tabs.
      FocusControl(LastFocus_ && IsWindowVisible(LastFocus_) && IsWindowEnabled(LastFocus_)
                       ? LastFocus_
                       : NextTabStop(nullptr, false));
      return 0;
    case WM_ACTIVATE:
      // The focus is still on a control at this point. On the next activation DefWindowProcW gives
      // the focus to the window itself, and WM_SETFOCUS above passes it on to the control kept
      // here.
      if (LOWORD(WParam) == WA_INACTIVE) LastFocus_ = LayoutControlOf(GetFocus());
      break;
    case WM_DPICHANGED: {
      // The DPI is stored first, since sizes are scaled by it. Arrange is called at the end as
      // well, because SetWindowPos brings a WM_SIZE only when the size really changes.
      Dpi_ = HIWORD(WParam);
      CreateFonts();
      ApplyFonts();
      const auto* Suggested = reinterpret_cast<const RECT*>(LParam);
      SetWindowPos(Wnd_, nullptr, Suggested->left, Suggested->top,
                   Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      Arrange();
      return 0;
    }
    case WM_SETCURSOR:
      // A child's default handling asks its parent first. TRUE ends the matter there, so the
      // control does not put its own cursor in place of the wait cursor.
      if (Session.Busy()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case DM_GETDEFID:
      return DefaultButtonId();
    case WM_COMMAND:
      Command(LOWORD(WParam), HIWORD(WParam), reinterpret_cast<HWND>(LParam));
      return 0;
    case WM_NOTIFY:
      return Notify(*reinterpret_cast<const NMHDR*>(LParam));
    case WM_DRAWITEM:
      DrawColorPanel(*reinterpret_cast<const DRAWITEMSTRUCT*>(LParam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // The help texts are read on white; everything else in the page's colour.
      const auto From = reinterpret_cast<HWND>(LParam);
      const bool Help = From == Control("Memo1") || From == Control("Memo2");
      // One colour index serves the text background and the brush; if they differed, the text
      // would stand in boxes of another colour. The brush belongs to the system and is not
      // deleted.
      const int Colour = Help ? COLOR_WINDOW : COLOR_BTNFACE;
      SetBkColor(reinterpret_cast<HDC>(WParam), GetSysColor(Colour));
      SetTextColor(reinterpret_cast<HDC>(WParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(Colour));
    }
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<HDROP>(WParam));
      return 0;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(WParam) == Control("ListView")) {
        ListContextMenu(LParam);
        return 0;
      }
      break;
    case WM_CLOSE:
      // DefWindowProcW would destroy the window at once; here a false from CloseRequested keeps it
      // open.
      if (Session.CloseRequested()) DestroyWindow(Wnd_);
      return 0;
    case WM_DESTROY:
      Session.SearchedDrive.reset();
      if (QuitOnDestroy) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Wnd_, Msg, WParam, LParam);
}

void TMainWnd::Command(WORD Id, WORD Code, HWND From) {
  if (ListSpin.Command(MAKEWPARAM(Id, Code)) || TreeSpin.Command(MAKEWPARAM(Id, Code))) return;
  // A click on a real button carries that button's handle. Null means the keyboard handling found
  // no control with the id IDOK.
  if (Id == IDOK && From == nullptr) {
    // Enter where no button is the default: in the list it opens the selected entry.
    if (GetFocus() == Control("ListView")) ListViewDblClick();
    // In a table of Types or Ages, on its current row: the list of that row's files.
    if (KindTableOf(GetFocus()) && ListView_GetNextItem(GetFocus(), -1, LVNI_FOCUSED) >= 0)
      ShowPageNamed("ListTS");
    return;
  }
  if (From == Control("DirectoryCB")) {
    if (Code == CBN_SETFOCUS) DirectoryCBEnter();
    if (Code == CBN_KILLFOCUS) DirectoryCBExit();
    return;
  }
  if (Code != BN_CLICKED) return;
  if (From == Control("StartBtn")) {
    RunStartCommand();
  } else if (From == Control("CancelScanBtn")) {
    Session.CancelScan();
  } else if (From == Control("OpenScanBtn")) {
    Session.OpenScanCommand();
  } else if (From == Control("SaveScanBtn")) {
    Session.SaveScanCommand();
  } else if (From == Control("CompareBtn")) {
    CompareBtnClick();
  } else if (From == Control("DupecheckCB")) {
    FillList();
  } else if (From == Control("ShowChangesCB")) {
    Session.SetShowChanges(Button_GetCheck(From) == BST_CHECKED);
  } else if (From == Control("ClearFilterBtn")) {
    Session.ClearFilter();
  } else if (From == Control("KeepHistoryCB")) {
    SaveSettings();
  } else {
    // A panel's place in kColorPanels is also the index of its colour in PanelColors.
    for (int I = 0; I < 5; ++I)
      if (From == Control(kColorPanels[I])) BackgroundBtnClick(I);
  }
}

LRESULT TMainWnd::Notify(const NMHDR& Header) {
  LRESULT Result = 0;
  if (ListSpin.Notify(Header, Result) || TreeSpin.Notify(Header, Result)) return Result;
  if (Header.hwndFrom == Control("PageControl1") || Header.hwndFrom == Control("PageControl2")) {
    if (Header.code == TCN_SELCHANGE)
      ShowPage(Header.hwndFrom,
               static_cast<int>(SendMessageW(Header.hwndFrom, TCM_GETCURSEL, 0, 0)));
    return 0;
  }
  if (const std::optional<qm::TKindTable> Table = KindTableOf(Header.hwndFrom))
    return KindTableNotify(*Table, Header);
  if (Header.hwndFrom != Control("ListView")) return 0;
  switch (Header.code) {
    case LVN_GETDISPINFOW: {
      // The list view reads the answer from the structure it sent, so the const header is written
      // through.
      auto& Info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(Header));
      // FillList changes the rows before it tells the list view their new count. A request in
      // between, say for row 70 when 40 are left, gets no text.
      if (!(Info.item.mask & LVIF_TEXT) || Info.item.iItem < 0 || Info.item.iItem >= ListRows())
        return 0;
      if (Info.item.iSubItem < 0 ||
          static_cast<size_t>(Info.item.iSubItem) >= ListRows_.Columns().size())
        return 0;
      // The control reads pszText after this method has returned, so the text lives in a member; a
      // local string would be gone by then. The next request overwrites it.
      DispText_ = Wide(ListRows_.CellText(static_cast<size_t>(Info.item.iItem),
                                          static_cast<size_t>(Info.item.iSubItem)));
      Info.item.pszText = DispText_.data();
      return 0;
    }
    case NM_DBLCLK:
      ListViewDblClick();
      return 0;
    case LVN_KEYDOWN:
      ListKey(reinterpret_cast<const NMLVKEYDOWN&>(Header).wVKey);
      return 0;
    default:
      return 0;
  }
}
