// The Settings page of the Win32 window: the seven values in the registry, loaded at start,
// saved at each change typed into a spin edit or picked in the colour dialog (replaced by a
// test hook), and the error box for a damaged stored value.
#include "WindowFixture.h"

#include <commctrl.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Dialogs.h"
#include "SettingsStore.h"

namespace {

using TValues = std::vector<std::pair<const char*, DWORD>>;

// Serves messages as they come for Ms milliseconds.
void PumpFor(ULONGLONG Ms) {
  const ULONGLONG End = GetTickCount64() + Ms;
  for (ULONGLONG Now = GetTickCount64(); Now < End; Now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(End - Now), QS_ALLINPUT);
    TMainWnd::ProcessMessages();
  }
}

TValues Defaults(DWORD ListFiles = 1000, DWORD TreeFiles = 3000) {
  return {{"Color0", 8421504},      {"Color1", 9039832}, {"Color2", 8511676},
          {"Color3", 6993303},      {"Color4", 8702617}, {"ListFiles", ListFiles},
          {"TreeFiles", TreeFiles}, {"KeepHistory", 0}};
}

}  // namespace

class SettingsWinTest : public Win32WindowTest {
 protected:
  // The eight values as stored (missing ones as 0xDEADBEEF).
  static TValues StoredValues() {
    TValues Values = Defaults();
    for (auto& [Name, Value] : Values) Value = Stored(Name).value_or(0xDEADBEEF);
    return Values;
  }
  static void StoreAll(const TValues& Values) {
    for (const auto& [Name, Value] : Values) Store(Name, Value);
  }
  // A click into the box, then all of its text selected, as Ctrl+A does.
  void ClickIntoAndSelectAll(const char* Spin) {
    SendMessageW(C("PageControl1"), TCM_SETCURFOCUS, 6, 0);
    FocusOn(C(Spin));
    SendMessageW(C(Spin), EM_SETSEL, 0, -1);
  }
  std::array<uint32_t, 5> Defaults5() const {
    std::array<uint32_t, 5> Colours{};
    const TValues Values = Defaults();
    for (size_t I = 0; I < 5; ++I) Colours[I] = Values[I].second;
    return Colours;
  }
};

TEST_F(SettingsWinTest, FirstStartShowsDefaultsAndWritesNothingUntilAChange) {
  TMainWnd& F = Open();
  EXPECT_EQ(F.PanelColors, Defaults5());
  EXPECT_EQ(Text(C("ListSpin")), L"1000");
  EXPECT_EQ(Text(C("TreeSpin")), L"3000");
  EXPECT_TRUE(ErrorBoxes.empty());
  EXPECT_FALSE(KeyExists());
  ClickIntoAndSelectAll("TreeSpin");
  EXPECT_FALSE(KeyExists()) << "focusing and selecting is no change";
  Type(C("TreeSpin"), L"7");
  EXPECT_EQ(StoredValues(), Defaults(1000, 7)) << "all eight values";
}

TEST_F(SettingsWinTest, StoredLimitsAreShownClampedAndLoadingWritesNothing) {
  TValues Values = Defaults(static_cast<DWORD>(-5), 2000000000);
  Values[0].second = 0x00112233;
  StoreAll(Values);
  TMainWnd& F = Open();
  EXPECT_TRUE(ErrorBoxes.empty());
  EXPECT_EQ(Text(C("ListSpin")), L"0");
  EXPECT_EQ(Text(C("TreeSpin")), L"999999999");
  EXPECT_EQ(F.PanelColors[0], 0x00112233u);
  EXPECT_EQ(StoredValues(), Values) << "loading writes nothing";
}

TEST_F(SettingsWinTest, TypingSavesEachNumberAndRefusesOtherCharacters) {
  Open();
  HWND List = C("ListSpin");
  ClickIntoAndSelectAll("ListSpin");
  Type(List, L"2");
  EXPECT_EQ(StoredValues(), Defaults(2, 3000));
  Type(List, L"5");
  EXPECT_EQ(StoredValues(), Defaults(25, 3000));
  Type(List, L"a x");
  EXPECT_EQ(Text(List), L"25") << "only number characters are typed";
  Key(List, VK_RETURN);
  EXPECT_EQ(Text(List), L"25");
  EXPECT_EQ(Text(Window().Handle()), L"Quarrymap 2") << "Enter in a spin edit starts nothing";
}

TEST_F(SettingsWinTest, NegativeTextSavesNothingUntilTheFocusLeaves) {
  Open();
  HWND List = C("ListSpin");
  ClickIntoAndSelectAll("ListSpin");
  Type(List, L"-5");
  EXPECT_EQ(Text(List), L"-5");
  EXPECT_FALSE(KeyExists());
  Key(List, VK_TAB);
  EXPECT_EQ(GetFocus(), C("TreeSpin"));
  EXPECT_EQ(Text(List), L"0");
  EXPECT_EQ(StoredValues(), Defaults(0, 3000));
}

TEST_F(SettingsWinTest, AnEmptiedBoxSavesNothingAndLaterCountsAsZero) {
  Open();
  HWND List = C("ListSpin");
  ClickIntoAndSelectAll("ListSpin");
  Type(List, L"\b");
  Key(List, VK_TAB);
  EXPECT_EQ(Text(List), L"");
  EXPECT_FALSE(KeyExists());
  ClickIntoAndSelectAll("TreeSpin");
  Type(C("TreeSpin"), L"9");
  EXPECT_EQ(StoredValues(), Defaults(0, 9));
}

TEST_F(SettingsWinTest, StepsStopAtTheRangeAndTheArrowsStepToo) {
  Open();
  HWND Tree = C("TreeSpin");
  ClickIntoAndSelectAll("TreeSpin");
  Type(Tree, L"999999999");
  const TValues AtMax = StoredValues();
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quarrymap2");
  Key(Tree, VK_UP);
  EXPECT_EQ(Text(Tree), L"999999999");
  EXPECT_FALSE(KeyExists()) << "no change, no save";
  Key(Tree, VK_DOWN);
  EXPECT_EQ(Text(Tree), L"999999998");
  EXPECT_EQ(AtMax, Defaults(1000, 999999999));

  // The up arrow of an emptied box gives 1, and takes the focus to the box.
  HWND List = C("ListSpin");
  ClickIntoAndSelectAll("ListSpin");
  Type(List, L"\b");
  FocusOn(C("PageControl1"));
  HWND Arrows = C("ListSpin.Arrows");
  RECT Client;
  GetClientRect(Arrows, &Client);
  const LPARAM Upper = MAKELPARAM(Client.right / 2, Client.bottom / 4);
  PostMessageW(Arrows, WM_LBUTTONDOWN, MK_LBUTTON, Upper);
  PostMessageW(Arrows, WM_LBUTTONUP, 0, Upper);
  Pump();
  EXPECT_EQ(Text(List), L"1");
  EXPECT_EQ(GetFocus(), List);
  EXPECT_EQ(Stored("ListFiles"), 1u);
}

// Held down, an arrow steps at once, again after 400 ms, then every 100 ms, and no more after
// the release. Timers come late on a busy machine but never early, so the counts are bounds.
TEST_F(SettingsWinTest, AHeldArrowRepeatsAfter400MsThenEvery100Ms) {
  Open();
  HWND List = C("ListSpin");
  ClickIntoAndSelectAll("ListSpin");
  Type(List, L"0");
  HWND Arrows = C("ListSpin.Arrows");
  RECT Client;
  GetClientRect(Arrows, &Client);
  const LPARAM Upper = MAKELPARAM(Client.right / 2, Client.bottom / 4);
  const ULONGLONG Start = GetTickCount64();
  PostMessageW(Arrows, WM_LBUTTONDOWN, MK_LBUTTON, Upper);
  PumpFor(250);
  if (GetTickCount64() - Start < 400) {
    EXPECT_EQ(Text(List), L"1") << "the press steps once, and nothing repeats before 400 ms";
  }
  PumpFor(650);
  PostMessageW(Arrows, WM_LBUTTONUP, 0, Upper);
  Pump();
  const auto Held = static_cast<int>(GetTickCount64() - Start);
  const int Steps = std::stoi(Text(List));
  EXPECT_GE(Steps, 2) << "held past 400 ms, the arrow repeats";
  EXPECT_LE(Steps, 2 + (Held - 400) / 100) << "no faster than every 100 ms after the first";
  EXPECT_EQ(Stored("ListFiles"), static_cast<DWORD>(Steps)) << "each step is saved";
  PumpFor(300);
  EXPECT_EQ(std::stoi(Text(List)), Steps) << "no step after the release";

  // Moved off the arrow while held, the press pauses.
  PostMessageW(Arrows, WM_LBUTTONDOWN, MK_LBUTTON, Upper);
  PostMessageW(Arrows, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(Client.right / 2, Client.bottom * 3));
  PumpFor(700);
  PostMessageW(Arrows, WM_LBUTTONUP, 0, Upper);
  Pump();
  EXPECT_EQ(std::stoi(Text(List)), Steps + 1) << "only the press stepped";
}

// A held arrow whose save fails is one action: one step, one box, no repeats; likewise a held
// key. The next press is a new action.
TEST_F(SettingsWinTest, AFailedSaveFromAHeldArrowOrKeyShowsOneBox) {
  StoreAll(Defaults(5, 7));
  TMainWnd& F = Open();
  F.BeforeSettingsSave = [] { throw qm::SettingsError("Failed to set data for 'Color0'"); };
  HWND List = C("ListSpin");
  ClickIntoAndSelectAll("ListSpin");
  HWND Arrows = C("ListSpin.Arrows");
  RECT Client;
  GetClientRect(Arrows, &Client);
  const LPARAM Upper = MAKELPARAM(Client.right / 2, Client.bottom / 4);
  PostMessageW(Arrows, WM_LBUTTONDOWN, MK_LBUTTON, Upper);
  PumpFor(800);  // longer than the repeat delay
  ASSERT_EQ(ErrorBoxes.size(), 1u);
  EXPECT_EQ(ErrorBoxes[0].second, L"Failed to set data for 'Color0'");
  EXPECT_EQ(Text(List), L"6") << "one step";
  EXPECT_NE(GetCapture(), Arrows) << "the arrow is let go";
  PostMessageW(Arrows, WM_LBUTTONUP, 0, Upper);
  Pump();

  // A new click: one step, one box. Then a held key: its repeats are dropped after the box.
  PostMessageW(Arrows, WM_LBUTTONDOWN, MK_LBUTTON, Upper);
  PostMessageW(Arrows, WM_LBUTTONUP, 0, Upper);
  Pump();
  EXPECT_EQ(ErrorBoxes.size(), 2u);
  EXPECT_EQ(Text(List), L"7");
  const UINT Scan = MapVirtualKeyW(VK_UP, MAPVK_VK_TO_VSC);
  PostMessageW(List, WM_KEYDOWN, VK_UP, static_cast<LPARAM>(1 | (Scan << 16)));
  for (int I = 0; I < 3; ++I)
    PostMessageW(List, WM_KEYDOWN, VK_UP, static_cast<LPARAM>(1 | (Scan << 16) | (1u << 30)));
  PostMessageW(List, WM_KEYUP, VK_UP,
               static_cast<LPARAM>(1 | (Scan << 16) | (1u << 30) | (1u << 31)));
  Pump();
  EXPECT_EQ(ErrorBoxes.size(), 3u);
  EXPECT_EQ(Text(List), L"8") << "the held key's repeats are dropped";
  Key(List, VK_UP);
  EXPECT_EQ(ErrorBoxes.size(), 4u);
  EXPECT_EQ(Text(List), L"9") << "a new press steps";
  EXPECT_EQ(StoredValues(), Defaults(5, 7)) << "nothing was written";
}

TEST_F(SettingsWinTest, ADamagedValueStopsTheLoadThereAndIsShownBeforeTheWindow) {
  TValues Damaged = Defaults(11, 22);
  Damaged[0].second = 0x00010203;
  Damaged[1].second = 0x00040506;
  Damaged.erase(Damaged.begin() + 2);  // Color2 missing
  StoreAll(Damaged);
  bool VisibleAtTheBox = true;
  SetErrorBoxHook([&](const std::wstring& Title, const std::wstring& Text) {
    ErrorBoxes.emplace_back(Title, Text);
    VisibleAtTheBox = false;
    for (HWND Top = GetTopWindow(nullptr); Top; Top = GetWindow(Top, GW_HWNDNEXT)) {
      wchar_t Class[32] = {};
      GetClassNameW(Top, Class, 32);
      if (std::wstring(Class) == L"Quarrymap2Main" && IsWindowVisible(Top)) VisibleAtTheBox = true;
    }
  });
  TMainWnd& F = Open();
  ASSERT_EQ(ErrorBoxes.size(), 1u);
  EXPECT_EQ(ErrorBoxes[0].first, L"Quarrymap2");
  // Ends with an apostrophe, which sorts before the full stop: nothing is appended.
  EXPECT_EQ(ErrorBoxes[0].second, L"Failed to get data for 'Color2'");
  EXPECT_FALSE(VisibleAtTheBox) << "the box comes before the window";
  EXPECT_TRUE(IsWindowVisible(F.Handle()));
  const auto D = Defaults5();
  EXPECT_EQ(F.PanelColors, (std::array<uint32_t, 5>{0x00010203, 0x00040506, D[2], D[3], D[4]}));
  EXPECT_EQ(Text(C("ListSpin")), L"1000");
  EXPECT_EQ(Text(C("TreeSpin")), L"3000");

  // The handlers are attached again: the next change repairs the key.
  ClickIntoAndSelectAll("ListSpin");
  Type(C("ListSpin"), L"3");
  TValues Repaired = Defaults(3, 3000);
  Repaired[0].second = 0x00010203;
  Repaired[1].second = 0x00040506;
  EXPECT_EQ(StoredValues(), Repaired);
}

TEST_F(SettingsWinTest, AValueOfAnotherTypeIsNamedInTheBox) {
  StoreAll(Defaults());
  StoreString("ListFiles", L"12");
  Open();
  ASSERT_EQ(ErrorBoxes.size(), 1u);
  // Short enough for a 32-bit value, but text.
  EXPECT_EQ(ErrorBoxes[0].second, L"Invalid data type for 'ListFiles'");
  EXPECT_EQ(Text(C("ListSpin")), L"1000");
}

TEST_F(SettingsWinTest, ColourDialogOkAppliesAndSavesCancelChangesNothing) {
  TMainWnd& F = Open();
  SendMessageW(C("PageControl1"), TCM_SETCURFOCUS, 6, 0);
  Pump();
  std::vector<uint32_t> Seeds;
  std::optional<uint32_t> Answer;
  SetColorDialogHook([&](uint32_t Initial) {
    Seeds.push_back(Initial);
    return Answer;
  });
  Click(C("Color3Btn"));
  ASSERT_EQ(Seeds.size(), 1u);
  EXPECT_EQ(Seeds[0], Defaults5()[3]) << "seeded with the panel's colour";
  EXPECT_EQ(F.PanelColors, Defaults5());
  EXPECT_FALSE(KeyExists()) << "cancelled: nothing written";

  Answer = 0x00030201;
  Click(C("Color3Btn"));
  EXPECT_EQ(F.PanelColors[3], 0x00030201u);
  TValues Expected = Defaults();
  Expected[3].second = 0x00030201;
  EXPECT_EQ(StoredValues(), Expected);
  // The panel shows it: its middle is painted in the colour.
  RedrawWindow(C("Color3Btn"), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT Client;
  GetClientRect(C("Color3Btn"), &Client);
  HDC Dc = GetDC(C("Color3Btn"));
  EXPECT_EQ(GetPixel(Dc, 6, Client.bottom / 2), static_cast<COLORREF>(0x00030201));
  ReleaseDC(C("Color3Btn"), Dc);
}
