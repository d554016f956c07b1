// The Help/About page with its two languages and the window's fonts, and the layout scaled by
// the window's DPI when it moves to a screen of another one.
#include "WindowFixture.h"

#include <commctrl.h>

#include <string>

#include "ControlText.h"
#include "HelpTexts.h"

namespace {

LOGFONTW FontOf(HWND Wnd) {
  LOGFONTW Font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Wnd, WM_GETFONT, 0, 0)), sizeof(Font), &Font);
  return Font;
}

int TextWidth(HWND Wnd, const wchar_t* Text) {
  HDC Dc = GetDC(Wnd);
  HGDIOBJ Old = SelectObject(Dc, reinterpret_cast<HFONT>(SendMessageW(Wnd, WM_GETFONT, 0, 0)));
  SIZE Size{};
  GetTextExtentPoint32W(Dc, Text, static_cast<int>(wcslen(Text)), &Size);
  SelectObject(Dc, Old);
  ReleaseDC(Wnd, Dc);
  return Size.cx;
}

SIZE SizeOf(HWND Wnd) {
  RECT R;
  GetWindowRect(Wnd, &R);
  return {R.right - R.left, R.bottom - R.top};
}

}  // namespace

TEST_F(Win32WindowTest, HelpPagesShowBothLanguagesInAFixedPitchFont) {
  Open();
  EXPECT_EQ(Text(C("Memo2")), WithCrLf(W(qm::EnglishHelpText())));
  EXPECT_EQ(Text(C("Memo1")), WithCrLf(W(qm::SwedishHelpText())));
  EXPECT_EQ(Text(C("Memo2")).rfind(L"Quarrymap 2.1\r\n", 0), 0u);
  EXPECT_NE(Text(C("Memo1")).find(L"Ha det s\u00E5 kul"), std::wstring::npos);

  // Every character as wide as the next, 16 pixels high, for both texts.
  for (const char* Memo : {"Memo1", "Memo2"}) {
    EXPECT_EQ(FontOf(C(Memo)).lfHeight, -16) << Memo;
    EXPECT_EQ(TextWidth(C(Memo), L"iiii"), TextWidth(C(Memo), L"WWWW")) << Memo;
  }
  // The other controls use the system's dialog font in the layout's size.
  EXPECT_EQ(FontOf(C("StartBtn")).lfHeight, -11);

  // English first; the Swedish tab shows the Swedish text.
  SendMessageW(C("PageControl1"), TCM_SETCURFOCUS, 7, 0);
  Pump();
  EXPECT_TRUE(IsWindowVisible(C("Memo2")));
  EXPECT_FALSE(IsWindowVisible(C("Memo1")));
  SendMessageW(C("PageControl2"), TCM_SETCURFOCUS, 1, 0);
  Pump();
  EXPECT_TRUE(IsWindowVisible(C("Memo1")));
  EXPECT_FALSE(IsWindowVisible(C("Memo2")));
}

TEST_F(Win32WindowTest, AnotherDpiScalesTheLayoutAndTheFonts) {
  TMainWnd& F = Open();
  RECT Frame;
  GetWindowRect(F.Handle(), &Frame);
  // As Windows tells a window that moved to a screen of 150 %: the new DPI and a frame for it.
  RECT Suggested{Frame.left, Frame.top, Frame.left + 1200, Frame.top + 850};
  SendMessageW(F.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&Suggested));
  Pump();
  EXPECT_EQ(F.Dpi(), 144u);
  const SIZE Start = SizeOf(C("StartBtn"));
  EXPECT_EQ(Start.cx, 170);  // 113 x 1.5, rounded
  EXPECT_EQ(Start.cy, 62);
  RECT Box;
  GetWindowRect(C("DirectoryCB"), &Box);
  MapWindowPoints(nullptr, C("SearchTS"), reinterpret_cast<POINT*>(&Box), 2);
  EXPECT_EQ(Box.left, 24);
  EXPECT_EQ(Box.top, 72);
  EXPECT_EQ(ListView_GetColumnWidth(C("ListView"), 0), 750);
  EXPECT_EQ(ListView_GetColumnWidth(C("ListView"), 1), 120);
  EXPECT_EQ(ListView_GetColumnWidth(C("CategoriesLV"), 0), qm::kKindColumns[0].Width * 3 / 2);
  EXPECT_EQ(ListView_GetColumnWidth(C("CategoriesLV"), 1), 96);
  EXPECT_EQ(FontOf(C("StartBtn")).lfHeight, -17);
  EXPECT_EQ(FontOf(C("Memo2")).lfHeight, -24);
  // The anchored controls still follow the page.
  RECT Page;
  GetClientRect(C("SearchTS"), &Page);
  EXPECT_NEAR(SizeOf(C("SearchGB")).cx, Page.right, 1);
  EXPECT_GE(SizeOf(C("Label1")).cx, TextWidth(C("Label1"), Text(C("Label1")).c_str()));
}
