// Every control of the window with its kind, parent, caption, position and size at 96 DPI as the
// window's table has them (front/WindowTable.h, which the Qt window is checked against too), the
// list's columns, the tab order, the default button and Enter rules, and
// the anchors when the window is resized.
#include "WindowFixture.h"

#include <commctrl.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ControlText.h"
#include "Controls.h"
#include "DoSearchU.h"
#include "PageLayout.h"
#include "WindowTable.h"

namespace {

// The window class each kind of control of the window's table is here, and for buttons their
// type; the page controls' pages, the group boxes and the panels are the program's own panel.
struct TKindClass {
  qm::TControlKind Kind;
  const wchar_t* Class;
  // BS_PUSHBUTTON is itself 0, so zero can't mark a control that is no button; the test compares
  // the type only when this is 0 or more.
  LONG ButtonType;  // -1: not a button
};
using K = qm::TControlKind;
// Some kinds share a class: Memo and Spin are both Edit, List and Table both list views. The class
// check can't tell those apart, while the three Button kinds differ by their type. A new kind
// needs an entry here, or the first test stops at its row.
constexpr TKindClass kKindClasses[] = {
    {K::Tabs, WC_TABCONTROLW, -1},
    {K::Page, kPanelClass, -1},
    {K::Label, L"Static", -1},
    {K::Combo, WC_COMBOBOXW, -1},
    {K::Button, L"Button", BS_PUSHBUTTON},
    {K::Group, kPanelClass, -1},
    {K::Memo, L"Edit", -1},
    {K::Gauge, kGaugeClass, -1},
    {K::Panel, kPanelClass, -1},
    {K::Check, L"Button", BS_AUTOCHECKBOX},
    {K::List, WC_LISTVIEWW, -1},
    {K::Table, WC_LISTVIEWW, -1},
    {K::Diagram, L"QuarrymapDiagram", -1},
    {K::Chart, L"QuarrymapHistory", -1},
    {K::Colour, L"Button", BS_OWNERDRAW},
    {K::Spin, L"Edit", -1},
};

// Returns a pointer into the constant table, so it stays valid, or null for a kind without an
// entry; the caller asserts on that before reading the class.
const TKindClass* ClassOfKind(qm::TControlKind Kind) {
  for (const TKindClass& Entry : kKindClasses)
    if (Entry.Kind == Kind) return &Entry;
  return nullptr;
}

RECT PlaceIn(HWND Wnd, HWND Parent) {
  RECT R;
  GetWindowRect(Wnd, &R);
  // Null as the source window means screen coordinates, which is what GetWindowRect gives. The
  // RECT is passed as two points, left/top and right/bottom, hence the 2.
  MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&R), 2);
  return R;
}

}  // namespace

TEST_F(Win32WindowTest, EveryControlHasItsKindParentCaptionAndPlace) {
  TMainWnd& F = Open();
  // Sizes below are compared as exact pixels, so at any other scale the test ends here instead of
  // failing on row after row.
  ASSERT_EQ(F.Dpi(), 96u) << "the table is for 96 DPI";
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2");
  RECT Client;
  // The client area is measured, so the caption bar and borders don't count toward 780 by 540.
  GetClientRect(F.Handle(), &Client);
  EXPECT_EQ(Client.right, 780);
  EXPECT_EQ(Client.bottom, 540);
  for (const qm::TControlRow& Row : qm::kControls) {
    SCOPED_TRACE(Row.Name);
    HWND Wnd = C(Row.Name);
    ASSERT_NE(Wnd, nullptr);
    const TKindClass* Kind = ClassOfKind(Row.Kind);
    ASSERT_NE(Kind, nullptr) << static_cast<int>(Row.Kind);
    wchar_t Class[64] = {};
    GetClassNameW(Wnd, Class, 64);
    // Window class names are case-insensitive in Windows, so the comparison ignores case too.
    EXPECT_EQ(_wcsicmp(Class, Kind->Class), 0) << Narrow(Class);
    if (Kind->ButtonType >= 0) {
      // The button type is a number in the low bits of the style, not a set of flags, so it is
      // masked out and compared whole. A push button that is the default at this moment has type
      // BS_DEFPUSHBUTTON and would not match.
      EXPECT_EQ(GetWindowLongW(Wnd, GWL_STYLE) & BS_TYPEMASK, Kind->ButtonType);
    }
    // Pages lie over their page control, beside it in the same parent.
    HWND Parent = Row.Parent ? C(Row.Parent) : F.Handle();
    // The table names the page control as a page's parent, so the real parent is one level up. The
    // position below is measured in that same window.
    if (Row.Kind == qm::TControlKind::Page) Parent = GetParent(Parent);
    EXPECT_EQ(GetParent(Wnd), Parent);
    if (Row.Text) {
      EXPECT_EQ(Text(Wnd), W(Row.Text));
    }
    RECT R = PlaceIn(Wnd, Parent);
    // A spin edit is the box and its arrows together.
    if (HWND Arrows = F.Control(std::string(Row.Name) + ".Arrows")) {
      // The arrows must begin exactly where the box ends; the right edge then moves to theirs, so
      // the width compared below covers both. The height stays that of the box.
      EXPECT_EQ(PlaceIn(Arrows, Parent).left, R.right);
      R.right = PlaceIn(Arrows, Parent).right;
    }
    // A negative Left leaves both Left and Top unchecked; negative Width and Height are handled
    // one by one.
    if (Row.Left >= 0) {
      EXPECT_EQ(R.left, Row.Left);
      EXPECT_EQ(R.top, Row.Top);
    }
    if (Row.Width >= 0) {
      EXPECT_EQ(R.right - R.left, Row.Width);
    } else {
      // Without a fixed width the control must only be at least as wide as its text, which depends
      // on the font.
      EXPECT_GE(R.right - R.left, TextExtent(Wnd).cx) << "not cut off";
    }
    if (Row.Height >= 0) {
      EXPECT_EQ(R.bottom - R.top, Row.Height);
    }
  }
  EXPECT_EQ(Text(C("SearchGauge")), L"0%") << "the gauge's percentage text";
}

TEST_F(Win32WindowTest, OpensOnTheSearchPageWithEmptyBoxAndDriveRoots) {
  TMainWnd& F = Open();
  EXPECT_EQ(SendMessageW(C("PageControl1"), TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(C("PageControl2"), TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(IsWindowVisible(C("SearchTS")));
  EXPECT_FALSE(IsWindowVisible(C("ListTS")));
  EXPECT_FALSE(IsWindowVisible(C("SearchGB")));
  EXPECT_FALSE(IsWindowVisible(C("DirErrorsGB")));
  EXPECT_EQ(SendMessageW(C("DupecheckCB"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(C("SaveScanBtn")));
  EXPECT_EQ(SendMessageW(C("ListView"), LVM_GETITEMCOUNT, 0, 0), 0);

  std::vector<std::string> Drives;
  GetDriveList(Drives);
  HWND Box = C("DirectoryCB");
  // The counts must agree before the loop, which uses the drive index as the item index.
  ASSERT_EQ(SendMessageW(Box, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(Drives.size()));
  for (size_t I = 0; I < Drives.size(); ++I) {
    wchar_t Item[16] = {};
    SendMessageW(Box, CB_GETLBTEXT, I, reinterpret_cast<LPARAM>(Item));
    EXPECT_EQ(std::wstring(Item), W(Drives[I]));
  }
  EXPECT_EQ(SendMessageW(Box, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(Box, CB_GETMINVISIBLE, 0, 0), 8);

  HWND List = C("ListView");
  const auto Style = GetWindowLongPtrW(List, GWL_STYLE);
  EXPECT_TRUE(Style & LVS_OWNERDATA);
  EXPECT_TRUE(Style & LVS_SINGLESEL);
  EXPECT_TRUE(Style & LVS_NOSORTHEADER);
  EXPECT_FALSE(Style & LVS_EDITLABELS);
  EXPECT_TRUE(ListView_GetExtendedListViewStyle(List) & LVS_EX_FULLROWSELECT);
  // The list's columns are the table's, in its order, with its titles and widths.
  HWND Header = ListView_GetHeader(List);
  // Asserted first because the loop indexes the table by the header's count.
  ASSERT_EQ(Header_GetItemCount(Header), static_cast<int>(std::size(qm::kListColumns)));
  for (int Column = 0; Column < Header_GetItemCount(Header); ++Column) {
    const qm::TListColumn& Want = qm::kListColumns[static_cast<size_t>(Column)];
    EXPECT_EQ(ColumnTitle(List, Column), W(Want.Title));
    EXPECT_EQ(ListView_GetColumnWidth(List, Column), Want.Width) << Want.Title;
  }
  // The loop above compares with the table, so this literal also catches a change made to the
  // table itself.
  EXPECT_EQ(ListView_GetColumnWidth(List, 0), 500);
  for (const char* Memo : {"FsInfoMemo", "DirErrorsMemo", "Memo1", "Memo2"})
    EXPECT_TRUE(GetWindowLongPtrW(C(Memo), GWL_STYLE) & ES_READONLY) << Memo;
  EXPECT_TRUE(GetWindowLongPtrW(C("DirErrorsMemo"), GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(GetWindowLongPtrW(C("FsInfoMemo"), GWL_STYLE) & WS_VSCROLL);
  for (const char* Panel : {"BackgroundBtn", "Color1Btn", "Color2Btn", "Color3Btn", "Color4Btn"})
    EXPECT_FALSE(GetWindowLongPtrW(C(Panel), GWL_STYLE) & WS_TABSTOP)
        << "not reachable by keyboard";
  // The icon in both sizes.
  EXPECT_NE(GetClassLongPtrW(F.Handle(), GCLP_HICON), 0);
  EXPECT_NE(GetClassLongPtrW(F.Handle(), GCLP_HICONSM), 0);
  EXPECT_FALSE(KeyExists()) << "opening writes nothing";
}

TEST_F(Win32WindowTest, TabWalksTheControlsInTheLayoutsOrder) {
  Open();
  EXPECT_EQ(GetFocus(), C("PageControl1")) << "the page tabs have the focus first";
  const char* SearchOrder[] = {"DirectoryCB", "StartBtn", "OpenScanBtn", "FsInfoMemo",
                               "PageControl1"};
  // Each Tab goes to whatever has the focus by then, so one wrong stop upsets the later ones too.
  // The last name is the starting control: the order must wrap round.
  for (const char* Next : SearchOrder) {
    Key(GetFocus(), VK_TAB);
    HWND Focus = GetFocus();
    if (GetParent(Focus) == C("DirectoryCB")) Focus = GetParent(Focus);  // the box's edit field
    EXPECT_EQ(Focus, C(Next)) << Next;
  }
  // The Settings page: the two spin edits after the page tabs.
  SendMessageW(C("PageControl1"), TCM_SETCURFOCUS, 6, 0);
  FocusOn(C("PageControl1"));
  ASSERT_TRUE(IsWindowVisible(C("SettingsTS")));
  for (const char* Next : {"ListSpin", "TreeSpin", "KeepHistoryCB", "PageControl1"}) {
    Key(GetFocus(), VK_TAB);
    EXPECT_EQ(GetFocus(), C(Next)) << Next;
  }
}

TEST_F(Win32WindowTest, EnterInTheBoxStartsTheScanAndNowhereElse) {
  TMainWnd& F = Open();
  HWND Box = C("DirectoryCB");
  // The box holds a path before Enter is pressed elsewhere, so a scan started by mistake would
  // show in the caption.
  SetWindowTextW(Box, L"C:\\windows\\");
  Key(GetFocus(), VK_RETURN);
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2") << "Enter right after start does nothing";

  // The focus and the keys belong to the edit field inside the combo box, its first child, not to
  // the combo box itself.
  HWND Field = GetWindow(Box, GW_CHILD);
  FocusOn(Field);
  EXPECT_TRUE(GetWindowLongPtrW(C("StartBtn"), GWL_STYLE) & BS_DEFPUSHBUTTON)
      << "Start is the default button while the box has the focus";
  SetWindowTextW(Box, L"C:\\windows\\system32\\drivers");
  Key(Field, VK_RETURN);
  // The caption is the evidence of a scan and of its directory; the path was typed without the
  // final backslash and is shown with one.
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - C:\\windows\\system32\\drivers\\");

  FocusOn(C("FsInfoMemo"));
  EXPECT_FALSE(GetWindowLongPtrW(C("StartBtn"), GWL_STYLE) & BS_DEFPUSHBUTTON);
  // A different path from the one scanned, so that an unwanted scan would change the caption.
  SetWindowTextW(Box, L"C:\\windows\\system32\\spool");
  Key(C("FsInfoMemo"), VK_RETURN);
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - C:\\windows\\system32\\drivers\\")
      << "Enter in the summary starts nothing";

  // Tab from the box to Start, then Enter clicks it.
  FocusOn(Field);
  Key(Field, VK_TAB);
  ASSERT_EQ(GetFocus(), C("StartBtn"));
  Key(C("StartBtn"), VK_RETURN);
  EXPECT_EQ(Text(F.Handle()), L"Quarrymap 2 - C:\\windows\\system32\\spool\\");
}

TEST_F(Win32WindowTest, AWiderWindowWidensWhatIsAnchoredAndMovesNothingElse) {
  TMainWnd& F = Open();
  RECT Frame;
  GetWindowRect(F.Handle(), &Frame);
  // SetWindowPos takes the outer size, so the additions go to the frame. The client area grows by
  // as much, from 780 by 540 to 880 by 590.
  SetWindowPos(F.Handle(), nullptr, 0, 0, Frame.right - Frame.left + 100,
               Frame.bottom - Frame.top + 50, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  // A width is the same in screen and client coordinates, so no mapping is needed here.
  const auto Width = [&](const char* Name) {
    RECT R;
    GetWindowRect(C(Name), &R);
    return R.right - R.left;
  };
  EXPECT_EQ(Width("PageControl1"), 880);
  EXPECT_EQ(Width("SearchGB"), 872);
  EXPECT_EQ(Width("SearchGauge"), 868);
  EXPECT_EQ(Width("DirErrorsGB"), 645);
  EXPECT_EQ(Width("ListView"), 872);
  EXPECT_EQ(Width("TreeFr"), 872);
  EXPECT_EQ(Width("Memo2"), 864);
  const RECT Cancel = PlaceIn(C("CancelScanBtn"), C("SearchGB"));
  EXPECT_EQ(Cancel.left, 785) << "Cancel keeps its distance to the right edge";
  const RECT Progress = PlaceIn(C("SearchGB"), C("SearchTS"));
  EXPECT_EQ(Progress.top, 489) << "the progress group stays along the bottom";
  for (const auto& [Name, Left, Top] :
       {std::tuple{"DirectoryCB", 16, 48}, {"StartBtn", 16, 88}, {"GroupBox1", 16, 136}}) {
    const RECT R = PlaceIn(C(Name), C("SearchTS"));
    EXPECT_EQ(R.left, Left) << Name;
    EXPECT_EQ(R.top, Top) << Name;
  }
  EXPECT_EQ(Width("GroupBox1"), 185);
  EXPECT_EQ(Width("StartBtn"), 113);

  // The tables of Types and Ages and the owners' note follow their page by the shared rules; the
  // bars take what the other columns leave of a table's width.
  RECT Page;
  GetClientRect(C("TypesTS"), &Page);
  // This one page's size is the input for every table below and for the note on AgesTS, so the
  // checks rely on those pages being equally large.
  ASSERT_EQ(Page.right, 872);
  for (const qm::TKindTableRow& Row : qm::kKindTables) {
    SCOPED_TRACE(Row.Control);
    const qm::TBounds Want = qm::KindTableBounds(Row.Table, Page.right, Page.bottom);
    const RECT R = PlaceIn(C(Row.Control), GetParent(C(Row.Control)));
    EXPECT_EQ(R.left, Want.Left);
    EXPECT_EQ(R.top, Want.Top);
    EXPECT_EQ(R.right - R.left, Want.Width);
    EXPECT_EQ(R.bottom - R.top, Want.Height);
    RECT Inside;
    // The client width leaves out borders and any vertical scroll bar, so columns adding up to
    // exactly this fill the table with no need to scroll sideways.
    GetClientRect(C(Row.Control), &Inside);
    int Columns = 0;
    for (int K = 0; K < static_cast<int>(std::size(qm::kKindColumns)); ++K)
      Columns += ListView_GetColumnWidth(C(Row.Control), K);
    EXPECT_EQ(Columns, Inside.right);
  }
  EXPECT_EQ(PlaceIn(C("OwnersNoteL"), C("AgesTS")).top, qm::OwnersNoteTop(Page.bottom));
  EXPECT_EQ(PlaceIn(C("OwnersNoteL"), C("AgesTS")).left, 8);
}
