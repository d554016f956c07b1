/*
 * Paints a history chart in a child window and passes mouse input to its host's callbacks. Each
 * window's state hangs on GWLP_USERDATA: CreateHistoryChartWindow attaches it once the window
 * exists, ChartProc and the exported functions reach it through StateOf, and WM_NCDESTROY frees
 * it. Nothing but a white background is drawn until ReloadHistoryChart has fetched a chart from
 * Host.Load at the current client size; later size changes resize that same chart. Clicks and
 * reloads first change the model, then send the texts to the host and invalidate the window, so
 * painting only reads the model.
 */
#include "HistoryChartWnd.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "WindowSession.h"
#include "win/WinText.h"

namespace qm::win32 {

namespace {

constexpr const wchar_t* kChartClass = L"QuarrymapHistory";

struct TChartState {
  THistoryHost Host;
  std::optional<THistoryChart> Chart;
  HFONT Font = nullptr;  // the parent's, from WM_SETFONT
};

// Null while CreateWindowExW is still running and again from WM_NCDESTROY on, so callers check it.
TChartState* StateOf(HWND Wnd) {
  return reinterpret_cast<TChartState*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
}

std::wstring Wide(std::string_view Text) {
  return qm::win::WideFromUtf8(Text);
}

SIZE ClientSize(HWND Wnd) {
  RECT R;
  GetClientRect(Wnd, &R);
  return {R.right - R.left, R.bottom - R.top};
}

void TellTexts(TChartState& S, const std::string& Hint) {
  if (S.Host.ShowTexts && S.Chart) S.Host.ShowTexts(S.Chart->TitleText(), Hint);
}

// A pen or brush made for one paint and deleted with it.
struct TGdi {
  HGDIOBJ Object;
  ~TGdi() { DeleteObject(Object); }
};

void Line(HDC Dc, int X1, int Y1, int X2, int Y2) {
  MoveToEx(Dc, X1, Y1, nullptr);
  LineTo(Dc, X2, Y2);
}

// The order and the marks the Qt window's chart paints too: grid and size labels, date labels,
// axes, the line, then the points over it.
void PaintChart(HDC Dc, const THistoryChart& C, int Width) {
  const TRect& Plot = C.PlotArea();
  if (Plot.Right <= Plot.Left || Plot.Bottom <= Plot.Top) return;
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, kChartTextColor);
  const TGdi Grid{CreatePen(PS_SOLID, 1, kChartGridColor)};
  const TGdi Axis{CreatePen(PS_SOLID, 1, kChartAxisColor)};
  const TGdi LinePen{CreatePen(PS_SOLID, 2, kChartLineColor)};
  const TGdi BadPen{CreatePen(PS_SOLID, 2, kChartBadColor)};
  const TGdi Dot{CreateSolidBrush(kChartLineColor)};
  const TGdi Chosen{CreateSolidBrush(kChartSelectedColor)};
  const HGDIOBJ OldPen = SelectObject(Dc, Grid.Object);
  for (const TChartTick& T : C.SizeTicks()) {
    SelectObject(Dc, Grid.Object);
    Line(Dc, Plot.Left, T.Pos, Plot.Right, T.Pos);
    const std::wstring Text = Wide(T.Text);
    SetTextAlign(Dc, TA_RIGHT | TA_BASELINE);
    TEXTMETRICW M;
    GetTextMetricsW(Dc, &M);
    // The baseline sits half the ascent below the grid line, which centres the digits on it: with
    // T.Pos 100 and an ascent of 12 it is at 106.
    TextOutW(Dc, Plot.Left - 6, T.Pos + M.tmAscent / 2, Text.c_str(),
             static_cast<int>(Text.size()));
  }
  SetTextAlign(Dc, TA_LEFT | TA_TOP);
  for (const TChartTick& T : C.TimeTicks()) {
    const std::wstring Text = Wide(T.Text);
    // Centred under its tick, but never past the chart's right edge.
    SIZE Extent{};
    GetTextExtentPoint32W(Dc, Text.c_str(), static_cast<int>(Text.size()), &Extent);
    // With Width 400, a label 60 wide and a tick at 390, centring gives 360, the limit gives 338,
    // and the label ends at 398.
    const int Left = std::min<int>(T.Pos - Extent.cx / 2, Width - Extent.cx - 2);
    TextOutW(Dc, Left, Plot.Bottom + 4, Text.c_str(), static_cast<int>(Text.size()));
  }
  SelectObject(Dc, Axis.Object);
  Line(Dc, Plot.Left, Plot.Top, Plot.Left, Plot.Bottom);
  Line(Dc, Plot.Left, Plot.Bottom - 1, Plot.Right, Plot.Bottom - 1);

  const std::vector<size_t> Points = C.LinePoints();
  SelectObject(Dc, LinePen.Object);
  // Points holds indexes into C.Points(), so the line runs straight past points left out of it;
  // fewer than two draw nothing.
  for (size_t K = 1; K < Points.size(); ++K) {
    const THistoryPoint& A = C.Points()[Points[K - 1]];
    const THistoryPoint& B = C.Points()[Points[K]];
    Line(Dc, A.X, A.Y, B.X, B.Y);
  }
  const int R = kChartPointRadius;
  const HGDIOBJ OldBrush = SelectObject(Dc, Dot.Object);
  SelectObject(Dc, GetStockObject(NULL_PEN));
  for (size_t I = 0; I < C.Points().size(); ++I) {
    const THistoryPoint& P = C.Points()[I];
    if (P.Mark == THistoryMark::Unreadable) {
      SelectObject(Dc, BadPen.Object);
      Line(Dc, P.X - R, P.Y - R, P.X + R + 1, P.Y + R + 1);
      Line(Dc, P.X - R, P.Y + R, P.X + R + 1, P.Y - R - 1);
      // Back to no pen, or the dots that follow would get an outline in the bad colour.
      SelectObject(Dc, GetStockObject(NULL_PEN));
      continue;
    }
    const int Radius = C.IsSelected(I) ? R + 2 : R;
    SelectObject(Dc, C.IsSelected(I) ? Chosen.Object : Dot.Object);
    // The box's right and bottom edges are exclusive, hence the + 1: with P.X 10 and Radius 3 it
    // runs from 7 to 14, even about 10.
    Ellipse(Dc, P.X - Radius, P.Y - Radius, P.X + Radius + 1, P.Y + Radius + 1);
  }
  // The old brush and pen go back before the TGdi destructors run, because a GDI object must not
  // be deleted while selected.
  SelectObject(Dc, OldBrush);
  SelectObject(Dc, OldPen);
}

void Paint(HWND Wnd, TChartState& S) {
  PAINTSTRUCT Ps;
  HDC Target = BeginPaint(Wnd, &Ps);
  const SIZE Size = ClientSize(Wnd);
  // Drawn aside and copied at once, so that the chart does not flicker.
  HDC Dc = CreateCompatibleDC(Target);
  // Made from Target, not Dc: a new memory DC holds a monochrome bitmap, and one compatible with
  // it would have no colours. An empty client area still asks for 1 by 1.
  HBITMAP Bitmap =
      CreateCompatibleBitmap(Target, std::max<LONG>(Size.cx, 1), std::max<LONG>(Size.cy, 1));
  const HGDIOBJ OldBitmap = SelectObject(Dc, Bitmap);
  const RECT All{0, 0, Size.cx, Size.cy};
  FillRect(Dc, &All, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const HGDIOBJ OldFont =
      SelectObject(Dc, S.Font ? static_cast<HGDIOBJ>(S.Font) : GetStockObject(DEFAULT_GUI_FONT));
  if (S.Chart && !S.Chart->Points().empty()) PaintChart(Dc, *S.Chart, Size.cx);
  SelectObject(Dc, OldFont);
  BitBlt(Target, 0, 0, Size.cx, Size.cy, Dc, 0, 0, SRCCOPY);
  SelectObject(Dc, OldBitmap);
  DeleteObject(Bitmap);
  DeleteDC(Dc);
  EndPaint(Wnd, &Ps);
}

LRESULT CALLBACK ChartProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TChartState* S = StateOf(Wnd);
  if (S == nullptr) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  switch (Msg) {
    case WM_PAINT:
      Paint(Wnd, *S);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased; Paint fills the whole surface itself, and erasing first
      // would flicker.
      return 1;
    case WM_SETFONT:
      S->Font = reinterpret_cast<HFONT>(WParam);
      if (LParam) InvalidateRect(Wnd, nullptr, FALSE);
      return 0;
    case WM_SIZE:
      if (S->Chart) S->Chart->Resize(LOWORD(LParam), HIWORD(LParam));
      InvalidateRect(Wnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      if (S->Chart && S->Host.Clicked) {
        // The casts keep the sign: a coordinate sent as 0xFFFF is -1, not 65535.
        S->Host.Clicked(*S->Chart, static_cast<int16_t>(LOWORD(LParam)),
                        static_cast<int16_t>(HIWORD(LParam)));
        TellTexts(*S, S->Chart->HintText());
        InvalidateRect(Wnd, nullptr, FALSE);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (S->Chart)
        TellTexts(*S, TWindowSession::HistoryHintAt(*S->Chart, static_cast<int16_t>(LOWORD(LParam)),
                                                    static_cast<int16_t>(HIWORD(LParam))));
      return 0;
    case WM_NCDESTROY: {
      // Cleared first, so that a later message finds no state instead of a freed one. Owned
      // deletes it after DefWindowProcW has returned.
      SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
      const std::unique_ptr<TChartState> Owned(S);  // the window owned its state
      return DefWindowProcW(Wnd, Msg, WParam, LParam);
    }
    default:
      return DefWindowProcW(Wnd, Msg, WParam, LParam);
  }
}

bool RegisterChartClass() {
  WNDCLASSEXW Class{};
  // Registering a name twice fails, so a second chart window uses the class already there.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kChartClass, &Class)) return true;
  Class.cbSize = sizeof(Class);
  Class.lpfnWndProc = ChartProc;
  Class.hInstance = GetModuleHandleW(nullptr);
  Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Class.lpszClassName = kChartClass;
  return RegisterClassExW(&Class) != 0;
}

}  // namespace

// The window starts at size 0 by 0 and its parent places it. The state is made only after creation
// succeeded, so a failure leaves nothing to free.
HWND CreateHistoryChartWindow(HWND Parent, int Id, THistoryHost Host) {
  if (!RegisterChartClass()) return nullptr;
  HWND Wnd = CreateWindowExW(0, kChartClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                             GetModuleHandleW(nullptr), nullptr);
  if (Wnd == nullptr) return nullptr;
  auto State = std::make_unique<TChartState>();
  State->Host = std::move(Host);
  SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(State.get()));
  State.release();  // WM_NCDESTROY frees it
  return Wnd;
}

void ReloadHistoryChart(HWND Chart) {
  TChartState* S = StateOf(Chart);
  if (S == nullptr || !S->Host.Load) return;
  const SIZE Size = ClientSize(Chart);
  // Replaces the whole chart, so references into the previous one must not be kept across a
  // reload.
  S->Chart = S->Host.Load(Size.cx, Size.cy);
  TellTexts(*S, S->Chart->HintText());
  InvalidateRect(Chart, nullptr, FALSE);
}

// The pointer is into the window's own state: it ends with the window, and a reload changes the
// chart behind it.
const THistoryChart* HistoryChartOf(HWND Chart) {
  const TChartState* S = StateOf(Chart);
  return S && S->Chart ? &*S->Chart : nullptr;
}

}  // namespace qm::win32
