#include "DiagramWnd.h"

#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

#include "FrontKeys.h"
#include "win/DesktopWin.h"
#include "win/WinText.h"

namespace qm::win32 {

namespace {

constexpr wchar_t kFrameClass[] = L"QuarrymapDiagram";
constexpr wchar_t kViewClass[] = L"QuarrymapDiagramView";

// The layout in the diagram's own pixels, scaled by the DPI.
constexpr int kPanelHeight = 41;
constexpr int kButtonTop = 8, kButtonWidth = 33, kButtonHeight = 25;
constexpr int kZoomInLeft = 8, kZoomOutLeft = 48;
constexpr int kLabelLeft = 120, kInfoTop = 4, kSizeTop = 20, kLabelHeight = 13;
constexpr int kLineStep = 20;  // a click on a scroll arrow
constexpr int kWheelStep = 3 * kLineStep;

struct TGdiDeleter {
  void operator()(HGDIOBJ Object) const { DeleteObject(Object); }
};
using TGdiObject = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, TGdiDeleter>;

struct TDcDeleter {
  void operator()(HDC Dc) const { DeleteDC(Dc); }
};
using TMemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, TDcDeleter>;

// Entry paths are the engine's UTF-8 bytes, converted by the OS layer's one rule.
std::wstring Wide(std::string_view Text) {
  return qm::win::WideFromUtf8(Text);
}

struct TDiagram {
  HWND Frame = nullptr;
  HWND View = nullptr;
  HWND ZoomIn = nullptr;
  HWND ZoomOut = nullptr;
  HWND Info = nullptr;
  HWND Size = nullptr;
  TDiagramHost Host;
  TTreeModel Model;
  std::vector<TBlockChange> Changes;  // by the model's items; empty: none shown
  TComparedSide ChangeSide;
  std::vector<std::optional<TColor>> Marks;  // by the model's items; empty: none shown
  TDiagramColors Colors;
  int Dpi = 96;

  HFONT ParentFont = nullptr;  // from WM_SETFONT, owned by the parent
  TGdiObject OwnFont;          // the message font, until the parent sends one
  TGdiObject DrawFont;         // the controls' font at 96 DPI: the paint scales it

  int32_t HorzRange = 0, VertRange = 0;  // in the diagram's pixels
  int32_t VisibleW = 0, VisibleH = 0;    // in device pixels
  bool InRelayout = false;

  std::string HoverPath;  // the bytes behind the info label's text
  bool LabelsShown = false;
  POINT HoverAt{0, 0};  // where the pointer was last seen over the view, in screen coordinates

  int Device(int Pixels) const { return MulDiv(Pixels, Dpi, 96); }
  TBlockChange ChangeOf(size_t Index) const {
    return Index < Changes.size() ? Changes[Index] : TBlockChange();
  }
  int32_t Logical(int64_t DevicePixels) const {
    return static_cast<int32_t>(DevicePixels * 96 / Dpi);
  }
  HFONT Font() const {
    return ParentFont != nullptr ? ParentFont : static_cast<HFONT>(OwnFont.get());
  }
  int32_t SurfaceWidth() const { return std::max(HorzRange, Logical(VisibleW)); }
  double Scale() const { return TreeScale(SurfaceWidth(), Model.TreeWidth); }
};

// 96 where the system cannot tell (an invalid window), so that no scaling divides by zero.
int WindowDpi(HWND Window) {
  const UINT Dpi = GetDpiForWindow(Window);
  return Dpi == 0 ? 96 : static_cast<int>(Dpi);
}

TDiagram* StateOf(HWND Window) {
  return reinterpret_cast<TDiagram*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
}

int ScrollPos(HWND View, int Bar) {
  SCROLLINFO Info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(View, Bar, &Info);
  return Info.nPos;
}

void UpdateFonts(TDiagram& D) {
  if (D.ParentFont == nullptr) {
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    Metrics.lfMessageFont.lfHeight =
        MulDiv(Metrics.lfMessageFont.lfHeight, D.Dpi, static_cast<int>(GetDpiForSystem()));
    D.OwnFont.reset(CreateFontIndirectW(&Metrics.lfMessageFont));
  }
  LOGFONTW Font{};
  GetObjectW(D.Font(), sizeof(Font), &Font);
  Font.lfHeight = MulDiv(Font.lfHeight, 96, D.Dpi);
  D.DrawFont.reset(CreateFontIndirectW(&Font));
  for (HWND Child : {D.ZoomIn, D.ZoomOut, D.Info, D.Size})
    SendMessageW(Child, WM_SETFONT, reinterpret_cast<WPARAM>(D.Font()), TRUE);
}

// The top of the panel below the view, in the frame's client coordinates.
int PanelTop(const TDiagram& D) {
  RECT Client;
  GetClientRect(D.Frame, &Client);
  return std::max<int>(Client.bottom - D.Device(kPanelHeight), 0);
}

// A label is as wide as its text.
void FitLabel(const TDiagram& D, HWND Label, int Top) {
  std::wstring Text(static_cast<size_t>(GetWindowTextLengthW(Label)) + 1, L'\0');
  Text.resize(
      static_cast<size_t>(GetWindowTextW(Label, Text.data(), static_cast<int>(Text.size()))));
  SIZE Extent{0, 0};
  if (HDC Dc = GetDC(Label)) {
    const HGDIOBJ Old = SelectObject(Dc, D.Font());
    GetTextExtentPoint32W(Dc, Text.data(), static_cast<int>(Text.size()), &Extent);
    SelectObject(Dc, Old);
    ReleaseDC(Label, Dc);
  }
  MoveWindow(Label, D.Device(kLabelLeft), PanelTop(D) + D.Device(Top), Extent.cx,
             D.Device(kLabelHeight), TRUE);
}

void Layout(TDiagram& D) {
  if (D.View == nullptr) return;  // still being created
  RECT Client;
  GetClientRect(D.Frame, &Client);
  const int Top = PanelTop(D);
  MoveWindow(D.View, 0, 0, Client.right, Top, TRUE);
  MoveWindow(D.ZoomIn, D.Device(kZoomInLeft), Top + D.Device(kButtonTop), D.Device(kButtonWidth),
             D.Device(kButtonHeight), TRUE);
  MoveWindow(D.ZoomOut, D.Device(kZoomOutLeft), Top + D.Device(kButtonTop), D.Device(kButtonWidth),
             D.Device(kButtonHeight), TRUE);
  FitLabel(D, D.Info, kInfoTop);
  FitLabel(D, D.Size, kSizeTop);
  InvalidateRect(D.Frame, nullptr, TRUE);
}

void SetBar(HWND View, int Bar, int Range, int Page) {
  SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = SIF_RANGE | SIF_PAGE;
  Info.nMax = std::max(Range, 1) - 1;
  Info.nPage = static_cast<UINT>(Page);
  SetScrollInfo(View, Bar, &Info, TRUE);
}

// Shows the scroll bars that the ranges need and keeps each position while it stays valid; the
// ranges themselves never change here.
void Relayout(TDiagram& D) {
  if (D.InRelayout || D.View == nullptr) return;
  D.InRelayout = true;
  RECT Client;
  GetClientRect(D.View, &Client);
  const LONG_PTR Style = GetWindowLongPtrW(D.View, GWL_STYLE);
  const int VBar = GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(D.Dpi));
  const int HBar = GetSystemMetricsForDpi(SM_CYHSCROLL, static_cast<UINT>(D.Dpi));
  const int FullW = Client.right + ((Style & WS_VSCROLL) != 0 ? VBar : 0);
  const int FullH = Client.bottom + ((Style & WS_HSCROLL) != 0 ? HBar : 0);
  const int HRange = D.Device(D.HorzRange), VRange = D.Device(D.VertRange);
  const TScrollBars Bars = ScrollBarsFor(FullW, FullH, VBar, HBar, HRange, VRange);
  D.VisibleW = Bars.VisibleW;
  D.VisibleH = Bars.VisibleH;
  // The system shows a bar exactly while its range exceeds its page, which is the need that
  // ScrollBarsFor decided; it clamps the position and keeps it otherwise.
  SetBar(D.View, SB_HORZ, HRange, Bars.VisibleW);
  SetBar(D.View, SB_VERT, VRange, Bars.VisibleH);
  InvalidateRect(D.View, nullptr, FALSE);
  D.InRelayout = false;
}

void DrawLabel(HDC Dc, std::wstring_view Text, const TRect& Rect, int32_t Y) {
  SIZE Extent{0, 0};
  GetTextExtentPoint32W(Dc, Text.data(), static_cast<int>(Text.size()), &Extent);
  const RECT Clip{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};  // cut at the block's edge
  ExtTextOutW(Dc, LabelX(Extent.cx, Rect), Y, ETO_CLIPPED, &Clip, Text.data(),
              static_cast<UINT>(Text.size()), nullptr);
}

// Paints the visible part of the diagram off screen and copies it to Target at once.
void Paint(const TDiagram& D, HDC Target) {
  RECT Client;
  GetClientRect(D.View, &Client);
  const int W = Client.right, H = Client.bottom;
  if (W <= 0 || H <= 0) return;
  const TMemoryDc Memory(CreateCompatibleDC(Target));
  const TGdiObject Bitmap(CreateCompatibleBitmap(Target, W, H));
  if (!Memory || !Bitmap) return;
  HDC Dc = Memory.get();
  const HGDIOBJ OldBitmap = SelectObject(Dc, Bitmap.get());
  SetDCBrushColor(Dc, D.Colors.Back);
  FillRect(Dc, &Client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));

  // The blocks are laid out in the diagram's pixels; the world transform scales them, and the
  // font with them, to the window's DPI and moves them by the scroll positions.
  const int HPos = ScrollPos(D.View, SB_HORZ), VPos = ScrollPos(D.View, SB_VERT);
  SetGraphicsMode(Dc, GM_ADVANCED);
  const float Factor = static_cast<float>(D.Dpi) / 96.0F;
  const XFORM Transform{Factor, 0, 0, Factor, static_cast<float>(-HPos), static_cast<float>(-VPos)};
  SetWorldTransform(Dc, &Transform);
  const TRect Area{D.Logical(HPos), D.Logical(VPos), D.Logical(HPos + W) + 1,
                   D.Logical(VPos + H) + 1};

  const TGdiObject Dotted(CreatePen(PS_DOT, 0, RGB(0, 0, 0)));
  const HGDIOBJ OldFont = SelectObject(Dc, D.DrawFont.get());
  const HGDIOBJ OldPen = SelectObject(Dc, Dotted.get());
  SetBkMode(Dc, TRANSPARENT);  // text and the dots' gaps leave the block's colour
  SetTextColor(Dc, GetSysColor(COLOR_WINDOWTEXT));
  const double S = D.Scale();
  const auto& Items = D.Model.Items;
  for (size_t I = 0; I < Items.size(); ++I) {
    const std::optional<TRect> Painted = PaintedRect(Items[I], S, Area);
    if (!Painted) continue;
    const TRect& R = *Painted;
    const TBlockChange Change = D.ChangeOf(I);
    const TColor C =
        I < D.Marks.size() && D.Marks[I]
            ? *D.Marks[I]
            : BlockChangeColor(Change, ItemColor(Items[I], D.Colors.Color1, D.Colors.Color2,
                                                 D.Colors.Color3, D.Colors.Color4));
    SetDCBrushColor(Dc, C);
    const RECT Block{R.Left, R.Top, R.Right, R.Bottom};
    FillRect(Dc, &Block, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    DrawLabel(Dc, Wide(EntryName(Items[I].Path)), R, R.Top + kNameLabelTop);
    DrawLabel(Dc, Wide(SizeToStr(Items[I].Size)), R, R.Top + kSizeLabelTop);
    if (const std::string Label = BlockChangeLabel(Change); !Label.empty())
      DrawLabel(Dc, Wide(Label), R, R.Top + kChangeLabelTop);
    if (HasSeparator(Items, I, S)) {
      MoveToEx(Dc, R.Left, R.Top, nullptr);
      LineTo(Dc, R.Left, R.Bottom);  // the end point is not drawn
    }
  }
  SelectObject(Dc, OldPen);
  SelectObject(Dc, OldFont);
  ModifyWorldTransform(Dc, nullptr, MWT_IDENTITY);
  BitBlt(Target, 0, 0, W, H, Dc, 0, 0, SRCCOPY);
  SelectObject(Dc, OldBitmap);
}

// The labels name the block at (X, Y) in the diagram's pixels, or nothing over the background.
void Hover(TDiagram& D, int32_t X, int32_t Y) {
  if (!D.LabelsShown) {
    D.LabelsShown = true;
    ShowWindow(D.Info, SW_SHOWNA);
    ShowWindow(D.Size, SW_SHOWNA);
  }
  const int32_t Index = ItemAt(D.Model.Items, D.Scale(), X, Y);
  const TTreeItem* Item = Index < 0 ? nullptr : &D.Model.Items[static_cast<size_t>(Index)];
  D.HoverPath = Item != nullptr ? Item->Path : std::string();
  SetWindowTextW(D.Info, Wide(D.HoverPath).c_str());
  SetWindowTextW(D.Size,
                 Item != nullptr
                     ? Wide(BlockChangeSizeText(Item->Size, D.ChangeOf(static_cast<size_t>(Index)),
                                                D.ChangeSide))
                           .c_str()
                     : L"");
  FitLabel(D, D.Info, kInfoTop);
  FitLabel(D, D.Size, kSizeTop);
}

void HoverAtClientPoint(TDiagram& D, POINT P) {
  D.HoverAt = P;
  ClientToScreen(D.View, &D.HoverAt);
  Hover(D, D.Logical(P.x + ScrollPos(D.View, SB_HORZ)),
        D.Logical(P.y + ScrollPos(D.View, SB_VERT)));
}

// The labels name what is under the pointer now, not an entry the result may have lost.
void HoverAgain(TDiagram& D) {
  if (!D.LabelsShown) return;
  POINT At = D.HoverAt;
  ScreenToClient(D.View, &At);
  HoverAtClientPoint(D, At);
}

void OpenHovered(const TDiagram& D) {
  if (D.HoverPath.empty()) return;
  if (D.Host.Open) {
    D.Host.Open(D.HoverPath);
    return;
  }
  // What the shell does with the entry is the shell's; a failure shows nothing.
  qm::win::ShellOpen(D.HoverPath);
}

// From the mouse, the menu is for the block under the pointer; from the keyboard, for the block
// the labels name, placed where the pointer is.
void RequestMenu(TDiagram& D, std::optional<POINT> ScreenPos) {
  POINT At{0, 0};
  if (ScreenPos) {
    At = *ScreenPos;
    POINT Client = At;
    ScreenToClient(D.View, &Client);
    HoverAtClientPoint(D, Client);
  } else {
    GetCursorPos(&At);
  }
  if (!D.HoverPath.empty() && D.Host.Menu) D.Host.Menu(D.HoverPath, At);
}

bool IsMenuKey(WPARAM Key) {
  return qm::OpensEntryMenu(FrontKey(Key), HeldMods());
}

void ScrollTo(TDiagram& D, int Bar, int Pos) {
  SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = SIF_POS;
  Info.nPos = Pos;
  SetScrollInfo(D.View, Bar, &Info, TRUE);  // clamps to the range
  InvalidateRect(D.View, nullptr, FALSE);
}

void Scroll(TDiagram& D, int Bar, int Code) {
  SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = SIF_ALL;
  GetScrollInfo(D.View, Bar, &Info);
  const int Page = static_cast<int>(Info.nPage);
  switch (Code) {
    case SB_LINEUP:
      return ScrollTo(D, Bar, Info.nPos - D.Device(kLineStep));
    case SB_LINEDOWN:
      return ScrollTo(D, Bar, Info.nPos + D.Device(kLineStep));
    case SB_PAGEUP:
      return ScrollTo(D, Bar, Info.nPos - Page);
    case SB_PAGEDOWN:
      return ScrollTo(D, Bar, Info.nPos + Page);
    case SB_THUMBTRACK:  // the view follows the thumb while it is dragged
    case SB_THUMBPOSITION:
      return ScrollTo(D, Bar, Info.nTrackPos);
    case SB_TOP:
      return ScrollTo(D, Bar, Info.nMin);
    case SB_BOTTOM:
      return ScrollTo(D, Bar, Info.nMax);
    default:
      return;
  }
}

// The keys that scroll a scroll area that has the keyboard: arrows by a step, the page keys by
// a page.
bool ScrollKey(TDiagram& D, WPARAM Key) {
  switch (Key) {
    case VK_LEFT:
      Scroll(D, SB_HORZ, SB_LINEUP);
      return true;
    case VK_RIGHT:
      Scroll(D, SB_HORZ, SB_LINEDOWN);
      return true;
    case VK_UP:
      Scroll(D, SB_VERT, SB_LINEUP);
      return true;
    case VK_DOWN:
      Scroll(D, SB_VERT, SB_LINEDOWN);
      return true;
    case VK_PRIOR:
      Scroll(D, SB_VERT, SB_PAGEUP);
      return true;
    case VK_NEXT:
      Scroll(D, SB_VERT, SB_PAGEDOWN);
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK ViewProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    const auto* Create = reinterpret_cast<const CREATESTRUCTW*>(LParam);
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Create->lpCreateParams));
  }
  TDiagram* D = StateOf(Window);
  if (D == nullptr) return DefWindowProcW(Window, Message, WParam, LParam);
  switch (Message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT Ps;
      HDC Dc = BeginPaint(Window, &Ps);
      Paint(*D, Dc);
      EndPaint(Window, &Ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(*D, reinterpret_cast<HDC>(WParam));
      return 0;
    case WM_SIZE:
      Relayout(*D);
      return 0;
    case WM_HSCROLL:
      Scroll(*D, SB_HORZ, LOWORD(WParam));
      return 0;
    case WM_VSCROLL:
      Scroll(*D, SB_VERT, LOWORD(WParam));
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      const int Notches = GET_WHEEL_DELTA_WPARAM(WParam);
      const bool Horz = Message == WM_MOUSEHWHEEL || (GET_KEYSTATE_WPARAM(WParam) & MK_SHIFT) != 0;
      const int Sign = Message == WM_MOUSEHWHEEL ? 1 : -1;
      const int Bar = Horz ? SB_HORZ : SB_VERT;
      ScrollTo(*D, Bar,
               ScrollPos(Window, Bar) + Sign * Notches * D->Device(kWheelStep) / WHEEL_DELTA);
      return 0;
    }
    case WM_MOUSEMOVE:
      HoverAtClientPoint(
          *D, POINT{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))});
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      SetFocus(Window);  // clicked, the diagram takes the keyboard for the menu keys
      return 0;
    case WM_LBUTTONDBLCLK:
      OpenHovered(*D);
      return 0;
    case WM_CONTEXTMENU:
      if (LParam == -1) {
        RequestMenu(*D, std::nullopt);
      } else {
        RequestMenu(*D,
                    POINT{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))});
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (IsMenuKey(WParam)) {
        RequestMenu(*D, std::nullopt);
        return 0;
      }
      if (Message == WM_KEYDOWN && ScrollKey(*D, WParam)) return 0;
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;  // a dialog's navigation leaves the arrows to the diagram
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Handled on the way down: the system would ask for the menu a second time.
      if (IsMenuKey(WParam)) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(Window, Message, WParam, LParam);
}

LRESULT CALLBACK FrameProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    const auto* Create = reinterpret_cast<const CREATESTRUCTW*>(LParam);
    auto* D = static_cast<TDiagram*>(Create->lpCreateParams);
    D->Frame = Window;
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(D));
  }
  TDiagram* D = StateOf(Window);
  if (D == nullptr) return DefWindowProcW(Window, Message, WParam, LParam);
  switch (Message) {
    case WM_NCDESTROY: {
      SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
      const std::unique_ptr<TDiagram> Owned(D);  // the window owned its state
      return DefWindowProcW(Window, Message, WParam, LParam);
    }
    case WM_SIZE:
      Layout(*D);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT Ps;
      HDC Dc = BeginPaint(Window, &Ps);
      RECT Panel;
      GetClientRect(Window, &Panel);
      Panel.top = PanelTop(*D);
      DrawEdge(Dc, &Panel, EDGE_RAISED, BF_RECT);
      EndPaint(Window, &Ps);
      return 0;
    }
    case WM_SETFONT:
      D->ParentFont = reinterpret_cast<HFONT>(WParam);
      UpdateFonts(*D);
      Layout(*D);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(D->Font());
    case WM_DPICHANGED_AFTERPARENT:
      D->Dpi = WindowDpi(Window);
      UpdateFonts(*D);
      Layout(*D);
      Relayout(*D);
      return 0;
    case WM_COMMAND:
      if (HIWORD(WParam) == BN_CLICKED && LOWORD(WParam) == kZoomInId) {
        DiagramZoomIn(Window);
        return 0;
      }
      if (HIWORD(WParam) == BN_CLICKED && LOWORD(WParam) == kZoomOutId) {
        DiagramZoomOut(Window);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(Window, Message, WParam, LParam);
}

HWND Child(HWND Parent, const wchar_t* Class, const wchar_t* Text, DWORD Style, int Id) {
  return CreateWindowExW(0, Class, Text, WS_CHILD | Style, 0, 0, 0, 0, Parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                         GetModuleHandleW(nullptr), nullptr);
}

// The model D now holds, laid out and shown.
void ShowNewModel(TDiagram& D) {
  D.VertRange = VertRangeFor(D.Model.MaxRow);
  Relayout(D);
  // Measured only now, after a vertical scroll bar that the new height brings: the whole
  // diagram fits the view again, whatever the zoom was.
  D.HorzRange = D.Logical(D.VisibleW);
  Relayout(D);
  HoverAgain(D);
}

}  // namespace

bool RegisterDiagramClasses() {
  static const bool Registered = [] {
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW Frame{};
    Frame.cbSize = sizeof(Frame);
    Frame.lpfnWndProc = FrameProc;
    Frame.hInstance = Instance;
    Frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    Frame.lpszClassName = kFrameClass;
    WNDCLASSEXW View = Frame;
    View.style = CS_DBLCLKS;
    View.lpfnWndProc = ViewProc;
    View.hbrBackground = nullptr;
    View.lpszClassName = kViewClass;
    return RegisterClassExW(&Frame) != 0 && RegisterClassExW(&View) != 0;
  }();
  return Registered;
}

HWND CreateDiagramWindow(HWND Parent, int Id, const RECT& Rect, TDiagramHost Host) {
  if (!RegisterDiagramClasses()) return nullptr;
  auto State = std::make_unique<TDiagram>();
  State->Host = std::move(Host);
  State->Dpi = WindowDpi(Parent);
  TDiagram& D = *State;
  const HWND Frame = CreateWindowExW(
      WS_EX_CONTROLPARENT, kFrameClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, Rect.left,
      Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top, Parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), GetModuleHandleW(nullptr), State.get());
  if (Frame == nullptr) return nullptr;
  State.release();  // WM_NCDESTROY frees it
  D.ZoomIn = Child(Frame, L"BUTTON", L"+", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kZoomInId);
  D.ZoomOut = Child(Frame, L"BUTTON", L"-", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kZoomOutId);
  // Hidden until the pointer first moves over the diagram.
  D.Info = Child(Frame, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kInfoLabelId);
  D.Size = Child(Frame, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kSizeLabelId);
  D.View = CreateWindowExW(
      WS_EX_CLIENTEDGE, kViewClass, L"",
      WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_CLIPSIBLINGS, 0, 0, 0, 0, Frame,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDiagramViewId)), GetModuleHandleW(nullptr), &D);
  if (D.ZoomIn == nullptr || D.ZoomOut == nullptr || D.Info == nullptr || D.Size == nullptr ||
      D.View == nullptr) {
    DestroyWindow(Frame);
    return nullptr;
  }
  UpdateFonts(D);
  Layout(D);
  Relayout(D);
  return Frame;
}

void SetDiagramResult(HWND Diagram, const TAllfilesArr& Files, int32_t Limit) {
  TDiagram& D = *StateOf(Diagram);
  D.Changes.clear();
  D.Marks.clear();
  BuildTreeModel(Files, Limit, D.Model);
  ShowNewModel(D);
}

void SetDiagramResult(HWND Diagram, const qm::TCompactResult& Files, int32_t Limit) {
  TDiagram& D = *StateOf(Diagram);
  D.Changes.clear();
  D.Marks.clear();
  BuildTreeModel(Files, Limit, D.Model);
  ShowNewModel(D);
}

void SetDiagramChanges(HWND Diagram, std::vector<TBlockChange> Changes, TComparedSide Side) {
  TDiagram& D = *StateOf(Diagram);
  D.Changes = std::move(Changes);
  D.ChangeSide = std::move(Side);
  HoverAgain(D);
  InvalidateRect(D.View, nullptr, FALSE);
}

void SetDiagramMarks(HWND Diagram, std::vector<std::optional<TColor>> Marks) {
  TDiagram& D = *StateOf(Diagram);
  D.Marks = std::move(Marks);
  InvalidateRect(D.View, nullptr, FALSE);
}

const std::vector<std::optional<TColor>>& DiagramMarks(HWND Diagram) {
  return StateOf(Diagram)->Marks;
}

void SetDiagramColors(HWND Diagram, const TDiagramColors& Colors) {
  TDiagram& D = *StateOf(Diagram);
  D.Colors = Colors;
  InvalidateRect(D.View, nullptr, FALSE);
}

void DiagramZoomIn(HWND Diagram) {
  TDiagram& D = *StateOf(Diagram);
  D.HorzRange = ZoomInRange(D.HorzRange, D.Logical(D.VisibleW));
  Relayout(D);
}

void DiagramZoomOut(HWND Diagram) {
  TDiagram& D = *StateOf(Diagram);
  D.HorzRange = ZoomOutRange(D.HorzRange, D.Logical(D.VisibleW));
  Relayout(D);
}

TDiagramView DiagramView(HWND Diagram) {
  const TDiagram& D = *StateOf(Diagram);
  TDiagramView V;
  V.HorzRange = D.HorzRange;
  V.VertRange = D.VertRange;
  V.VisibleWidth = D.Logical(D.VisibleW);
  V.VisibleHeight = D.Logical(D.VisibleH);
  V.HorzPos = D.Logical(ScrollPos(D.View, SB_HORZ));
  V.VertPos = D.Logical(ScrollPos(D.View, SB_VERT));
  V.SurfaceWidth = D.SurfaceWidth();
  V.Dpi = D.Dpi;
  return V;
}

const TTreeModel& DiagramModel(HWND Diagram) {
  return StateOf(Diagram)->Model;
}

}  // namespace qm::win32
