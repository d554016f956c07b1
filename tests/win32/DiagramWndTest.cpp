// The Win32 diagram window, created in a top-level window of the test program and driven by
// the messages that a person's mouse and keys send; what it paints is read back through
// WM_PRINTCLIENT and compared with what TreeModel says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DiagramCases.h"
#include "DiagramWnd.h"
#include "win/WinTempTree.h"

namespace {

using qm::win32::TDiagramColors;
using qm::win32::TDiagramHost;

using namespace diagram_cases;

constexpr TColor kBlack = 0;

constexpr int kBorder = 2;  // the view's sunken edge on each side
constexpr int kPanel = 41;

void Pump() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
}

LPARAM Point(int X, int Y) {
  return MAKELPARAM(X, Y);
}

std::wstring WideText(HWND Window) {
  std::wstring Text(static_cast<size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
  Text.resize(
      static_cast<size_t>(GetWindowTextW(Window, Text.data(), static_cast<int>(Text.size()))));
  return Text;
}

std::string Text(HWND Window) {
  std::string Result;
  for (const wchar_t C : WideText(Window)) Result += static_cast<char>(C);  // ASCII paths only
  return Result;
}

// The pixels of the view's client area, as painted off screen.
class Capture {
 public:
  explicit Capture(HWND View) {
    RECT Client;
    GetClientRect(View, &Client);
    W = Client.right;
    H = Client.bottom;
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
    Info.bmiHeader.biWidth = W;
    Info.bmiHeader.biHeight = -H;  // top-down
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    HDC Screen = GetDC(nullptr);
    HDC Dc = CreateCompatibleDC(Screen);
    ReleaseDC(nullptr, Screen);
    HBITMAP Bitmap = CreateDIBSection(Dc, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ Old = SelectObject(Dc, Bitmap);
    SendMessageW(View, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Dc), PRF_CLIENT);
    GdiFlush();
    const auto* Words = static_cast<const uint32_t*>(Bits);
    Pixels.assign(Words, Words + static_cast<size_t>(W) * static_cast<size_t>(H));
    SelectObject(Dc, Old);
    DeleteObject(Bitmap);
    DeleteDC(Dc);
  }

  // The colour at (X, Y) as a COLORREF.
  TColor At(int X, int Y) const {
    const uint32_t P =
        Pixels[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)];
    return RGB((P >> 16) & 0xFF, (P >> 8) & 0xFF, P & 0xFF);
  }
  bool ColumnHas(TColor C, int X, int Y0, int Y1) const {
    for (int Y = Y0; Y < Y1; ++Y)
      if (At(X, Y) == C) return true;
    return false;
  }
  bool AreaHasDark(int X0, int Y0, int X1, int Y1) const {
    for (int Y = Y0; Y < Y1; ++Y)
      for (int X = X0; X < X1; ++X) {
        const TColor C = At(X, Y);
        if (GetRValue(C) + GetGValue(C) + GetBValue(C) < 300) return true;
      }
    return false;
  }

  int W = 0, H = 0;
  std::vector<uint32_t> Pixels;
};

struct MenuCall {
  std::string Path;
  POINT At;
};

class DiagramWndTest : public testing::Test {
 protected:
  // One top-level window for all tests: without a window manager, Wine waits for a while for
  // the X server to confirm that a top-level window went away.
  static void SetUpTestSuite() {
    // As the program declares in its manifest: the windows get the screen's own DPI.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // Away from the window: the X server's pointer would otherwise send its own movements.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    WNDCLASSW Class{};
    Class.lpfnWndProc = DefWindowProcW;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.lpszClassName = L"QmDiagramTestTop";
    RegisterClassW(&Class);
    Top = CreateWindowExW(0, L"QmDiagramTestTop", L"Diagram test", WS_POPUP | WS_VISIBLE, 0, 0, 800,
                          600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  static void TearDownTestSuite() {
    DestroyWindow(Top);
    Pump();
  }

  void SetUp() override {
    ASSERT_NE(Top, nullptr);
    TDiagramHost Host;
    Host.Open = [this](const std::string& Path) { Opened.push_back(Path); };
    Host.Menu = [this](const std::string& Path, POINT At) { Menus.push_back({Path, At}); };
    const RECT Rect{0, 0, 800, 600};
    Diagram = qm::win32::CreateDiagramWindow(Top, 7, Rect, Host);
    ASSERT_NE(Diagram, nullptr);
    View = GetDlgItem(Diagram, qm::win32::kDiagramViewId);
    qm::win32::SetDiagramColors(Diagram, TDiagramColors{kBack, kColor1, kColor2, kColor3, kColor4});
    Pump();
  }
  void TearDown() override {
    if (Diagram != nullptr) DestroyWindow(Diagram);
    Pump();
  }

  // A diagram whose view is ViewWidth x ViewHeight while no scroll bar shows.
  void SetView(int ViewWidth, int ViewHeight = 400) {
    MoveWindow(Top, 0, 0, ViewWidth + 2 * kBorder, ViewHeight + 2 * kBorder + kPanel, TRUE);
    MoveWindow(Diagram, 0, 0, ViewWidth + 2 * kBorder, ViewHeight + 2 * kBorder + kPanel, TRUE);
    Pump();
  }

  void Hover(int X, int Y) {
    SendMessageW(View, WM_MOUSEMOVE, 0, Point(X, Y));
    Pump();
  }

  HWND Control(int Id) const { return GetDlgItem(Diagram, Id); }
  std::string Info() const { return Text(Control(qm::win32::kInfoLabelId)); }
  std::string Size() const { return Text(Control(qm::win32::kSizeLabelId)); }
  qm::win32::TDiagramView ViewState() const { return qm::win32::DiagramView(Diagram); }

  SCROLLINFO Bar(int Which) const {
    SCROLLINFO Info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(View, Which, &Info);
    return Info;
  }
  bool BarShown(int Which) const {
    return (GetWindowLongPtrW(View, GWL_STYLE) & (Which == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
  }

  static HWND Top;
  HWND Diagram = nullptr;
  HWND View = nullptr;
  std::vector<std::string> Opened;
  std::vector<MenuCall> Menus;
};

HWND DiagramWndTest::Top = nullptr;

RECT ChildRect(HWND Parent, HWND Child) {
  RECT R;
  GetWindowRect(Child, &R);
  MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&R), 2);
  return R;
}

TEST_F(DiagramWndTest, StartsEmptyWithTheLayoutsControls) {
  SetView(600, 300);
  const int PanelTop = 300 + 2 * kBorder;
  struct ControlCase {
    int Id;
    const char* Text;
    RECT Rect;
  };
  const ControlCase Cases[] = {
      {qm::win32::kZoomInId, "+", {8, PanelTop + 8, 8 + 33, PanelTop + 8 + 25}},
      {qm::win32::kZoomOutId, "-", {48, PanelTop + 8, 48 + 33, PanelTop + 8 + 25}},
      {qm::win32::kDiagramViewId, "", {0, 0, 600 + 2 * kBorder, PanelTop}}};
  for (const ControlCase& C : Cases) {
    const RECT R = ChildRect(Diagram, Control(C.Id));
    EXPECT_EQ(Text(Control(C.Id)), C.Text) << C.Id;
    EXPECT_EQ(R.left, C.Rect.left) << C.Id;
    EXPECT_EQ(R.top, C.Rect.top) << C.Id;
    EXPECT_EQ(R.right, C.Rect.right) << C.Id;
    EXPECT_EQ(R.bottom, C.Rect.bottom) << C.Id;
  }
  RECT Client;
  GetClientRect(View, &Client);
  EXPECT_EQ(Client.right, 600);
  EXPECT_EQ(Client.bottom, 300);
  const RECT InfoRect = ChildRect(Diagram, Control(qm::win32::kInfoLabelId));
  const RECT SizeRect = ChildRect(Diagram, Control(qm::win32::kSizeLabelId));
  EXPECT_EQ(InfoRect.left, 120);
  EXPECT_EQ(InfoRect.top, PanelTop + 4);
  EXPECT_EQ(SizeRect.top, PanelTop + 20);
  EXPECT_EQ(SizeRect.bottom - SizeRect.top, 13);
  EXPECT_FALSE(IsWindowVisible(Control(qm::win32::kInfoLabelId)));
  EXPECT_FALSE(IsWindowVisible(Control(qm::win32::kSizeLabelId)));
  EXPECT_TRUE(qm::win32::DiagramModel(Diagram).Items.empty());
  EXPECT_EQ(ViewState().Dpi, 96);

  // Before the first scan: the background only; the first movement shows empty labels.
  const Capture Image(View);
  for (int Y = 0; Y < Image.H; Y += 7)
    for (int X = 0; X < Image.W; X += 7) ASSERT_EQ(Image.At(X, Y), kBack) << X << "," << Y;
  Hover(10, 10);
  EXPECT_TRUE(IsWindowVisible(Control(qm::win32::kInfoLabelId)));
  EXPECT_TRUE(IsWindowVisible(Control(qm::win32::kSizeLabelId)));
  EXPECT_EQ(Info(), "");
  EXPECT_EQ(Size(), "");
}

TEST_F(DiagramWndTest, PaintsTheWorkedExample) {
  for (const PaintCase& C : WorkedExamplePaints()) {
    SCOPED_TRACE("width " + std::to_string(C.Width));
    SetView(C.Width);
    qm::win32::SetDiagramResult(Diagram, WorkedExample(), 10);
    ASSERT_EQ(ViewState().SurfaceWidth, C.Width);
    const Capture Image(View);
    for (const PixelCase& P : C.Pixels)
      EXPECT_EQ(Image.At(P.X, P.Y), P.Colour) << P.X << "," << P.Y;
    for (const LineCase& L : C.Lines)
      EXPECT_EQ(Image.ColumnHas(kBlack, L.X, L.Y0, L.Y1), L.Black) << "x " << L.X << " y " << L.Y0;
    // The dotted pen leaves gaps in the block's colour.
    EXPECT_TRUE(Image.ColumnHas(kColor4, 0, 40, 70));
  }
  // At 500 pixels: the name line starts 5 pixels, the size line 25 pixels below the row's top,
  // and labels too wide for a block are cut at its edge (C:\b.txt is 18 pixels wide at 60).
  const Capture Wide(View);
  EXPECT_FALSE(Wide.AreaHasDark(100, 70, 200, 75));
  EXPECT_TRUE(Wide.AreaHasDark(100, 75, 200, 90));
  EXPECT_TRUE(Wide.AreaHasDark(100, 95, 200, 110));
  EXPECT_FALSE(Wide.AreaHasDark(100, 120, 200, 140));
  SetView(60);
  qm::win32::SetDiagramResult(Diagram, WorkedExample(), 10);
  EXPECT_FALSE(Capture(View).AreaHasDark(54, 70, 60, 140));
}

// Every block of a scan of a real tree is painted in TreeModel's colour inside TreeModel's
// rectangle, and the pointer over it names it.
TEST_F(DiagramWndTest, RealScanIsPaintedWhereTheModelSays) {
  WinTempTree T;
  T.Dir("big");
  T.Dir("big\\deeper");
  T.File("big\\deeper\\inner.bin", 300000);
  T.File("big\\second.bin", 120000);
  T.File("small.txt", 90000);
  T.File("tiny.txt", 10);
  TFsInfoRec FsInfo;
  GetFsInfo(T.Root(), FsInfo);
  TSearchedDrive Drive;
  const TAllfilesArr Files = Drive.Search(T.Root(), 200, nullptr, FsInfo);
  ASSERT_EQ(Files.size(), 7u);

  SetView(700, 300);
  qm::win32::SetDiagramResult(Diagram, Files, 3000);
  const qm::TTreeModel& Model = qm::win32::DiagramModel(Diagram);
  ASSERT_EQ(Model.Items.size(), 7u);
  EXPECT_EQ(Model.Items[0].Path, T.Root());
  EXPECT_EQ(Model.MaxRow, 3);
  const double Scale = qm::TreeScale(ViewState().SurfaceWidth, Model.TreeWidth);
  const Capture Image(View);
  int Checked = 0;
  for (const TTreeItem& Item : Model.Items) {
    SCOPED_TRACE(Item.Path);
    const TRect R = qm::ItemRect(Item, Scale);
    if (qm::TooNarrow(Item, Scale) || R.Right - R.Left < 3) continue;
    const TColor Want = qm::ItemColor(Item, kColor1, kColor2, kColor3, kColor4);
    // Below the labels, the first pixel right of the separator and the last one of the block.
    EXPECT_EQ(Image.At(R.Left + 1, R.Top + 60), Want);
    EXPECT_EQ(Image.At(R.Right - 1, R.Top + 69), Want);
    Hover((R.Left + R.Right) / 2, R.Top + 1);
    EXPECT_EQ(Info(), Item.Path);
    EXPECT_EQ(Size(), SizeToStr(Item.Size));
    ++Checked;
  }
  EXPECT_GE(Checked, 5);

  // Held on screen for a screenshot when asked: QM_DIAGRAM_HOLD_MS milliseconds.
  if (const char* Hold = std::getenv("QM_DIAGRAM_HOLD_MS")) {
    SetView(900, 300);
    InvalidateRect(Top, nullptr, TRUE);
    const DWORD End = GetTickCount() + static_cast<DWORD>(std::atoi(Hold));
    while (GetTickCount() < End) {
      Pump();
      Sleep(20);
    }
  }
}

TEST_F(DiagramWndTest, ScrollRangesFollowTheModelAndTheZoomButtons) {
  SetView(600, 300);
  // Eight rows need 560 pixels: the vertical bar comes, and the width it leaves is the range.
  TAllfilesArr Deep;
  std::string Path = "C:\\";
  std::vector<std::string> Dirs;
  for (int I = 0; I < 6; ++I) Dirs.push_back(Path += "d" + std::to_string(I) + "\\");
  Deep.push_back({Path + "f", 10, 10});
  for (auto It = Dirs.rbegin(); It != Dirs.rend(); ++It)
    Deep.push_back({*It, 20 + 10 * static_cast<int64_t>(Deep.size()), 0});
  Deep.push_back({"C:\\", 1000, 0});
  qm::win32::SetDiagramResult(Diagram, Deep, 100);
  ASSERT_EQ(qm::win32::DiagramModel(Diagram).MaxRow, 7);

  const int VBar = GetSystemMetrics(SM_CXVSCROLL);
  const int HBar = GetSystemMetrics(SM_CYHSCROLL);
  EXPECT_TRUE(BarShown(SB_VERT));
  EXPECT_FALSE(BarShown(SB_HORZ));
  EXPECT_EQ(ViewState().VertRange, 560);
  EXPECT_EQ(Bar(SB_VERT).nMax + 1, 560);
  EXPECT_EQ(static_cast<int>(Bar(SB_VERT).nPage), 300);
  const int Visible = 600 - VBar;
  EXPECT_EQ(ViewState().HorzRange, Visible);
  EXPECT_EQ(ViewState().VisibleWidth, Visible);

  // "+" as a click on the button: half as wide again, the horizontal bar comes.
  const std::vector<int> Steps = {3 * Visible / 2, 3 * (3 * Visible / 2) / 2};
  SendMessageW(Control(qm::win32::kZoomInId), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(ViewState().HorzRange, Steps[0]);
  EXPECT_TRUE(BarShown(SB_HORZ));
  EXPECT_EQ(Bar(SB_HORZ).nMax + 1, Steps[0]);
  EXPECT_EQ(static_cast<int>(Bar(SB_HORZ).nPage), Visible);
  EXPECT_EQ(static_cast<int>(Bar(SB_VERT).nPage), 300 - HBar);
  SendMessageW(Control(qm::win32::kZoomInId), BM_CLICK, 0, 0);
  EXPECT_EQ(ViewState().HorzRange, Steps[1]);
  EXPECT_EQ(ViewState().SurfaceWidth, Steps[1]);

  // The scroll position keeps its pixel value while it stays valid.
  for (int I = 0; I < 30; ++I) SendMessageW(View, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(ViewState().HorzPos, 600);
  SendMessageW(Control(qm::win32::kZoomOutId), BM_CLICK, 0, 0);
  EXPECT_EQ(ViewState().HorzRange, Steps[1] * 2 / 3);
  EXPECT_EQ(ViewState().HorzPos, Steps[1] * 2 / 3 - Visible);  // clamped
  SendMessageW(Control(qm::win32::kZoomOutId), BM_CLICK, 0, 0);
  SendMessageW(Control(qm::win32::kZoomOutId), BM_CLICK, 0, 0);
  EXPECT_EQ(ViewState().HorzRange, Visible);  // never below the view
  EXPECT_FALSE(BarShown(SB_HORZ));
  EXPECT_EQ(ViewState().HorzPos, 0);

  // A new result after zooming fits the view again; a shallow one needs no bars at all.
  qm::win32::DiagramZoomIn(Diagram);
  qm::win32::SetDiagramResult(Diagram, WorkedExample(), 10);
  EXPECT_FALSE(BarShown(SB_VERT));
  EXPECT_FALSE(BarShown(SB_HORZ));
  EXPECT_EQ(ViewState().HorzRange, 600);
  EXPECT_EQ(ViewState().VertRange, 210);

  // Scrolled down, the pointer and the paint both follow the content.
  qm::win32::SetDiagramResult(Diagram, Deep, 100);
  SendMessageW(View, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_EQ(ViewState().VertPos, 60);  // three steps of 20 pixels a notch
  // With the keyboard: arrows by a step, the page keys by a page, within the range.
  const std::pair<WPARAM, int> Keys[] = {
      {VK_DOWN, 80}, {VK_NEXT, 260}, {VK_UP, 240}, {VK_PRIOR, 0}};
  for (const auto& [Key, Pos] : Keys) {
    SendMessageW(View, WM_KEYDOWN, Key, 1);
    EXPECT_EQ(ViewState().VertPos, Pos) << Key;
  }
  EXPECT_EQ(SendMessageW(View, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
  SendMessageW(View, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(ViewState().VertPos, 560 - 300);
  Hover(5, 490 - 260 + 10);  // row 7, the file
  EXPECT_EQ(Info(), Path + "f");
  const Capture Image(View);
  EXPECT_EQ(Image.At(300, 490 - 260 + 60), kBack);  // the file's row ends left of here
  EXPECT_EQ(Image.At(8, 420 - 260 + 60), kColor4);  // its directory, on an even row
}

TEST_F(DiagramWndTest, HoverNamesTheBlockUnderThePointer) {
  SetView(60);
  qm::win32::SetDiagramResult(Diagram, WorkedExample(), 10);
  EXPECT_FALSE(IsWindowVisible(Control(qm::win32::kInfoLabelId)));
  for (const HoverCase& C : WorkedExampleHovers()) {
    Hover(C.X, C.Y);
    EXPECT_TRUE(IsWindowVisible(Control(qm::win32::kInfoLabelId)));
    EXPECT_TRUE(IsWindowVisible(Control(qm::win32::kSizeLabelId)));
    EXPECT_EQ(Info(), C.Rel ? ExamplePath(C.Rel) : "") << C.X << "," << C.Y;
    EXPECT_EQ(Size(), C.Rel ? SizeToStr(C.Size) : "") << C.X << "," << C.Y;
  }
  // The label is as wide as its text, a long path's too.
  const HWND InfoLabel = Control(qm::win32::kInfoLabelId);
  auto ExpectFitted = [&] {
    HDC Dc = GetDC(InfoLabel);
    SelectObject(Dc, reinterpret_cast<HFONT>(SendMessageW(Diagram, WM_GETFONT, 0, 0)));
    const std::wstring Shown = WideText(InfoLabel);
    SIZE Extent;
    GetTextExtentPoint32W(Dc, Shown.data(), static_cast<int>(Shown.size()), &Extent);
    ReleaseDC(InfoLabel, Dc);
    const RECT Label = ChildRect(Diagram, InfoLabel);
    EXPECT_EQ(Label.right - Label.left, Extent.cx);
  };
  Hover(30, 10);
  ExpectFitted();
  const std::string Long = ExamplePath(std::string(1500, 'x'));
  qm::win32::SetDiagramResult(Diagram, {{Long, 40, 40}, {ExamplePath(""), 100, 40}}, 10);
  Hover(5, 100);
  EXPECT_EQ(Info(), Long);
  ExpectFitted();
  // A new result, as after a delete: the labels name what is under the pointer now.
  qm::win32::SetDiagramResult(Diagram, {{ExamplePath("y"), 40, 40}, {ExamplePath(""), 100, 40}},
                              10);
  EXPECT_EQ(Info(), ExamplePath("y"));
  EXPECT_EQ(Size(), SizeToStr(40));
  Hover(30, 10);
  qm::win32::SetDiagramResult(Diagram, TAllfilesArr{}, 10);
  EXPECT_EQ(Info(), "");
  EXPECT_EQ(Size(), "");
}

TEST_F(DiagramWndTest, DoubleClickOpensTheEntryFoundLast) {
  SetView(100);
  qm::win32::SetDiagramResult(Diagram, {{"C:\\d\\x.txt", 40, 40}, {"C:\\d\\", 100, 40}}, 10);
  SendMessageW(View, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(10, 100));
  EXPECT_TRUE(Opened.empty());  // no pointer movement yet: nothing found
  Hover(10, 100);
  SendMessageW(View, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(10, 100));
  EXPECT_EQ(Opened, std::vector<std::string>{"C:\\d\\x.txt"});
  Hover(90, 100);  // the gap right of the children
  SendMessageW(View, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(90, 100));
  EXPECT_EQ(Opened.size(), 1u);
}

TEST_F(DiagramWndTest, MenuIsReportedForTheBlockOfTheClickOrTheLabels) {
  SetView(60);
  qm::win32::SetDiagramResult(Diagram, WorkedExample(), 10);
  POINT OnB{40, 100};
  ClientToScreen(View, &OnB);
  POINT OnGap{57, 100};
  ClientToScreen(View, &OnGap);

  // The right button: the block under it, at the click.
  SendMessageW(View, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(View), MAKELPARAM(OnB.x, OnB.y));
  ASSERT_EQ(Menus.size(), 1u);
  EXPECT_EQ(Menus[0].Path, "C:\\b.txt");
  EXPECT_EQ(Menus[0].At.x, OnB.x);
  EXPECT_EQ(Menus[0].At.y, OnB.y);
  EXPECT_EQ(Info(), "C:\\b.txt");
  SendMessageW(View, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(View), MAKELPARAM(OnGap.x, OnGap.y));
  EXPECT_EQ(Menus.size(), 1u);  // nothing over the background

  // From the keyboard: the block that the labels name.
  Hover(5, 150);
  struct KeyCase {
    UINT Message;
    WPARAM Key;
    bool Shift;
    bool Menu;
  };
  const KeyCase Keys[] = {{WM_KEYDOWN, VK_APPS, false, true},
                          {WM_KEYUP, VK_APPS, false, false},  // not a second time
                          {WM_SYSKEYDOWN, VK_F10, true, true},
                          {WM_SYSKEYUP, VK_F10, true, false},
                          {WM_SYSKEYDOWN, VK_F10, false, false},
                          {WM_KEYDOWN, VK_RETURN, false, false}};
  BYTE State[256];
  for (const KeyCase& K : Keys) {
    GetKeyboardState(State);
    State[VK_SHIFT] = K.Shift ? 0x80 : 0;
    SetKeyboardState(State);
    const size_t Before = Menus.size();
    SendMessageW(View, K.Message, K.Key, 1);
    ASSERT_EQ(Menus.size(), Before + (K.Menu ? 1 : 0)) << K.Message << " " << K.Key;
    if (K.Menu) {
      EXPECT_EQ(Menus.back().Path, "C:\\A\\c.txt");
    }
  }
  GetKeyboardState(State);
  State[VK_SHIFT] = 0;
  SetKeyboardState(State);
  SendMessageW(View, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(View), -1);
  EXPECT_EQ(Menus.back().Path, "C:\\A\\c.txt");
  Pump();  // F10 alone may have started a menu loop's message
}

// Pumps messages until Done holds, for input that comes back from the X server.
template <typename F>
bool PumpUntil(F Done) {
  for (int I = 0; I < 200 && !Done(); ++I) {
    Pump();
    Sleep(10);
  }
  return Done();
}

// The pointer and the right button as the system delivers them, not as messages the test sends.
TEST_F(DiagramWndTest, RealPointerMovesAndRightClicks) {
  SetView(60);
  qm::win32::SetDiagramResult(Diagram, WorkedExample(), 10);
  POINT OnB{40, 100};
  ClientToScreen(View, &OnB);
  SetCursorPos(OnB.x, OnB.y);
  EXPECT_TRUE(PumpUntil([&] { return Info() == ExamplePath("b.txt"); })) << Info();

  INPUT Clicks[2] = {};
  Clicks[0].type = Clicks[1].type = INPUT_MOUSE;
  Clicks[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
  Clicks[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  SendInput(2, Clicks, sizeof(INPUT));
  EXPECT_TRUE(PumpUntil([&] { return !Menus.empty(); }));
  ASSERT_EQ(Menus.size(), 1u);
  EXPECT_EQ(Menus[0].Path, ExamplePath("b.txt"));
  EXPECT_EQ(Menus[0].At.x, OnB.x);
  EXPECT_EQ(Menus[0].At.y, OnB.y);
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  Pump();
}

TEST_F(DiagramWndTest, ColoursTakeEffectAtTheNextPaint) {
  SetView(100, 300);
  qm::win32::SetDiagramResult(Diagram, WorkedExample(), 10);
  EXPECT_EQ(Capture(View).At(50, 250), kBack);
  qm::win32::SetDiagramColors(Diagram, TDiagramColors{kColor3, kColor4, kColor1, kColor2, kBack});
  const Capture Image(View);
  EXPECT_EQ(Image.At(50, 250), kColor3);  // the background
  EXPECT_EQ(Image.At(50, 60), kBack);     // Color4 now: the top block
  EXPECT_EQ(Image.At(20, 130), kColor1);  // Color2: C:\A\ on row 1
}

// A marked block is filled with its mark's colour, the others as usual; a new result has none.
TEST_F(DiagramWndTest, MarkedBlocksTakeTheirMarksColourUntilTheNextResult) {
  constexpr TColor kMark = 0x00123456;
  SetView(100, 300);
  qm::win32::SetDiagramResult(Diagram, WorkedExample(), 10);
  const qm::TTreeModel& Model = qm::win32::DiagramModel(Diagram);
  const double Scale = qm::TreeScale(ViewState().SurfaceWidth, Model.TreeWidth);
  const int32_t TopBlock = qm::ItemAt(Model.Items, Scale, 50, 60);
  ASSERT_GE(TopBlock, 0);
  std::vector<std::optional<TColor>> Marks(Model.Items.size());
  Marks[static_cast<size_t>(TopBlock)] = kMark;
  qm::win32::SetDiagramMarks(Diagram, Marks);
  const Capture Marked(View);
  EXPECT_EQ(Marked.At(50, 60), kMark);
  EXPECT_EQ(Marked.At(20, 130), kColor2) << "C:\\A\\ is not marked";
  EXPECT_EQ(Marked.At(50, 250), kBack);

  qm::win32::SetDiagramResult(Diagram, WorkedExample(), 10);
  EXPECT_TRUE(qm::win32::DiagramMarks(Diagram).empty());
  EXPECT_EQ(Capture(View).At(50, 60), kColor4);
}

// Run by ScalesByTheWindowsDpi in a second process of this program whose screen has 144 DPI
// (150 %): the layout and the blocks grow by half, the diagram's own pixels stay as they are.
TEST_F(DiagramWndTest, DISABLED_LayoutAt144Dpi) {
  ASSERT_EQ(ViewState().Dpi, 144);
  const int Panel = 62;  // 41 * 1.5, rounded
  MoveWindow(Diagram, 0, 0, 600 + 2 * kBorder, 330 + 2 * kBorder + Panel, TRUE);
  Pump();
  const int PanelTop = 330 + 2 * kBorder;
  const RECT Plus = ChildRect(Diagram, Control(qm::win32::kZoomInId));
  const RECT Minus = ChildRect(Diagram, Control(qm::win32::kZoomOutId));
  EXPECT_EQ(Plus.left, 12);
  EXPECT_EQ(Plus.top, PanelTop + 12);
  EXPECT_EQ(Plus.right - Plus.left, 50);
  EXPECT_EQ(Plus.bottom - Plus.top, 38);
  EXPECT_EQ(Minus.left, 72);
  EXPECT_EQ(ChildRect(Diagram, Control(qm::win32::kInfoLabelId)).left, 180);

  qm::win32::SetDiagramResult(Diagram, WorkedExample(), 10);
  EXPECT_EQ(ViewState().VisibleWidth, 400);
  EXPECT_EQ(ViewState().HorzRange, 400);
  EXPECT_EQ(ViewState().VertRange, 210);
  EXPECT_FALSE(BarShown(SB_VERT));
  // Rows of 105 pixels: C:\ 0-600, C:\A\ 0-360 and C:\b.txt 360-540, C:\A\c.txt 0-300.
  const Capture Image(View);
  const PixelCase Pixels[] = {{300, 90, kColor4},  {200, 195, kColor2}, {359, 195, kColor2},
                              {361, 195, kColor1}, {545, 195, kBack},   {150, 300, kColor4},
                              {305, 300, kBack}};
  for (const PixelCase& P : Pixels) EXPECT_EQ(Image.At(P.X, P.Y), P.Colour) << P.X << "," << P.Y;
  Hover(370, 150);
  EXPECT_EQ(Info(), ExamplePath("b.txt"));
  Hover(10, 220);
  EXPECT_EQ(Info(), ExamplePath("A/c.txt"));

  qm::win32::DiagramZoomIn(Diagram);
  EXPECT_EQ(ViewState().HorzRange, 600);
  EXPECT_EQ(Bar(SB_HORZ).nMax + 1, 900);
}

// The screen's DPI, as Wine reads it from the registry when a process starts.
class ScopedLogPixels {
 public:
  explicit ScopedLogPixels(DWORD Dpi) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                    KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &Key, nullptr);
    DWORD Size = sizeof(Old);
    HadOld = RegQueryValueExW(Key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&Old),
                              &Size) == ERROR_SUCCESS;
    Set(Dpi);
  }
  ~ScopedLogPixels() {
    if (HadOld) {
      Set(Old);
    } else {
      RegDeleteValueW(Key, L"LogPixels");
    }
    RegCloseKey(Key);
  }
  ScopedLogPixels(const ScopedLogPixels&) = delete;
  ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;

 private:
  void Set(DWORD Dpi) {
    RegSetValueExW(Key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Dpi),
                   sizeof(Dpi));
  }
  HKEY Key = nullptr;
  DWORD Old = 0;
  bool HadOld = false;
};

TEST(DiagramWndDpi, ScalesByTheWindowsDpi) {
  const ScopedLogPixels Dpi(144);
  wchar_t Self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, Self, MAX_PATH), 0u);
  std::wstring Command = std::wstring(L"\"") + Self +
                         L"\" --gtest_also_run_disabled_tests"
                         L" --gtest_filter=DiagramWndTest.DISABLED_LayoutAt144Dpi";
  STARTUPINFOW Startup{};
  Startup.cb = sizeof(Startup);
  PROCESS_INFORMATION Process{};
  ASSERT_TRUE(CreateProcessW(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &Startup, &Process));
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Code = 1;
  GetExitCodeProcess(Process.hProcess, &Code);
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  EXPECT_EQ(Code, 0u);
}

}  // namespace
