// The main window on Win32: its pages with the controls of the window's layout, the scan
// command with its progress, the largest-entries list, the settings, the entry actions and
// saved scans. What it runs is its session's (front/WindowSession.h), which it shows as that
// session's view; this class only shows, asks and forwards.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "DoSearchU.h"
#include "EntryActions.h"
#include "ListRows.h"
#include "PageLayout.h"
#include "ResultEdit.h"
#include "SavedScan.h"
#include "Win32.h"
#include "WindowSession.h"
#include "WindowSettings.h"
#include "WindowTable.h"

// After Win32.h, which brings windows.h: HDROP, NMLVCUSTOMDRAW.
#include <commctrl.h>
#include <shellapi.h>

class TMainWnd : public qm::TWindowView {
 public:
  // Creates the window, hidden, and runs its start-up; a damaged stored setting is shown in
  // the error box before the window opens.
  TMainWnd();
  ~TMainWnd();
  TMainWnd(const TMainWnd&) = delete;
  TMainWnd& operator=(const TMainWnd&) = delete;

  HWND Handle() const { return Wnd_; }
  // Centred on its monitor's work area the first time.
  void Show(int CmdShow);
  // A control of the layout by its name ("StartBtn", "ListView", ...); null for no such name.
  HWND Control(std::string_view Name) const;
  // The names of the layout's controls, in creation order.
  const std::vector<std::string>& ControlNames() const { return Names_; }
  // The window's DPI, by which every position of the layout is scaled.
  UINT Dpi() const { return Dpi_; }

  // Ends the program's message loop when the window is destroyed.
  bool QuitOnDestroy = false;
  // Runs before each save of the settings; what it throws fails the save. Tests use it for a
  // registry that refuses the write, which Wine cannot be made to do.
  std::function<void()> BeforeSettingsSave;

  // The result shown (Session.Files), the scanner and every command.
  qm::TWindowSession Session{*this};
  // Called at each progress call of a scan, after the window has shown it (tests).
  std::function<void()> OnScanProgress;

  TSpinEdit ListSpin;
  TSpinEdit TreeSpin;
  // The fill colours of the five colour panels, background first (0x00BBGGRR).
  std::array<uint32_t, 5> PanelColors{};

  // The summary as the scan command built it, lines ending with "\r\n".
  const std::string& FsInfoMemoText() const { return FsInfoText_; }
  // The entry shown in a row of the list.
  std::string ListPath(int Row) const;
  int ListRows() const { return static_cast<int>(ListRows_.Count()); }

  // A WM_DROPFILES handle: one dropped path opens as an argument, two are compared (the older by
  // date); the handle is released.
  void DropFiles(HDROP Drop);

  // The entry actions on Path; the changing ones ask first.
  void OpenEntryAction(const std::string& Path) override;
  void ShowInFolderAction(const std::string& Path) override;
  void CopyPathAction(const std::string& Path) override;
  void TrashAction(const std::string& Path);
  void DeleteAction(const std::string& Path);
  void RescanAction(const std::string& Path);
  // The entry menu's items for Path, as the menu would enable them (command id, enabled).
  std::vector<std::pair<int, bool>> EntryMenuItems(const std::string& Path) const;
  // Opens the entry menu for Path at a screen position and runs the chosen item.
  void ShowEntryMenu(const std::string& Path, POINT ScreenPos);

  // One step of a message loop for this program's windows: the keyboard's dialog rules (Tab,
  // Enter, the default button) first, then the usual translation and dispatch.
  static void DispatchAppMessage(MSG& Msg);
  // Runs the message loop over every pending message once.
  static void ProcessMessages();

  // Replaces Compare...'s menu (tests): returns the chosen row's source, or nothing. An empty
  // function restores the menu.
  std::function<std::optional<qm::TCompareSource>()> ChooseCompareSource;

  // Ids of the entry menu's items: the first plus the row's command.
  enum TMenuId : int {
    kOpenItem = 100,
    kShowInFolderItem,
    kCopyPathItem,
    kTrashItem,
    kDeleteItem,
    kRescanItem
  };
  static constexpr int MenuIdOf(qm::TEntryCommand Command) {
    return kOpenItem + static_cast<int>(Command);
  }

 private:
  // The session's view.
  void SetBusy(bool Busy) override;
  void ShowError(const std::string& Message) override;
  bool Confirm(const std::string& Question, const std::string& ConfirmText) override;
  std::string ChooseScanFile(qm::TScanFileDialog Kind) override;
  void ShowSummary(const std::string& CrLfText) override;
  void ShowCaption(const std::string& Caption) override;
  void EnableSave(bool Enabled) override;
  void EnableCompare(bool Enabled) override;
  void ShowChangesState(bool Offered, bool Shown) override;
  void ShowProgressGroup(bool Shown) override;
  void ShowProgress(const std::string& Label, int32_t Gauge) override;
  void ShowStage(const std::string& Text) override;
  void ProcessEvents() override;
  void ShowSkippedGroup(bool Shown) override;
  void ShowSkippedLines(const std::vector<std::string>& Lines) override;
  void KeepListSource(qm::TCompactResult&& Entries) override;
  void FillList() override;
  void FillKindPages() override;
  void ShowFilter(const std::string& Text) override;
  void FillDiagram() override;
  qm::TListPlace ListPlace() override;
  void RestoreListPlace(const qm::TListPlace& Place) override;
  void ShowSearchPath(const std::string& Path) override;
  qm::TWindowSettings ShownSettings() override;
  void ApplySettings(const qm::TReadSettings& Read) override;
  void Close() override;

  struct TControl;
  // The property that leads from the window's handle to this object, for the message loop.
  static constexpr const wchar_t* kMainProp = L"QmMainWnd";
  // The colour panels in the order of PanelColors.
  static constexpr const char* kColorPanels[] = {"BackgroundBtn", "Color1Btn", "Color2Btn",
                                                 "Color3Btn", "Color4Btn"};
  // The id of the first control; each next one takes the next id.
  static constexpr int kFirstId = 1000;
  static LRESULT CALLBACK WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT Handle(UINT Msg, WPARAM WParam, LPARAM LParam);

  void CreateControls();
  void AddListColumns(HWND List);
  // The list's columns as the rows show them (the list's, or the changes').
  void SetListColumns(HWND List);
  // Compare...'s menu under its button; the chosen row's command is run.
  void CompareBtnClick();
  void AddSpin(const char* Name, const char* ParentName);
  TSpinEdit& SpinNamed(std::string_view Name);
  HWND Add(const char* Name, const char* ParentName, const wchar_t* Class, const wchar_t* Text,
           DWORD Style, DWORD ExStyle, RECT Place96);
  HWND AddGroup(const char* Name, const char* ParentName, const wchar_t* Caption, RECT Place96);
  void CreateFonts();
  void ApplyFonts();
  void Arrange();
  void PageArea(HWND Pages, RECT& Size) const;
  void Place(const char* Name, int Left, int Top, int Width, int Height);
  void Place(const char* Name, const qm::TBounds& Bounds);
  // Layout units (pixels at 96 DPI) in the window's pixels, and back.
  int S(int Pixels96) const;
  int U(int Pixels) const;
  void FitLabel(const char* Name, int MaxWidth = 0);
  void ShowPage(HWND Pages, int Index);
  // Shows the page of PageControl1 named Page ("ListTS", ...).
  void ShowPageNamed(std::string_view Page);
  void PlacePages(std::string_view Tabs, const RECT& Area);
  HWND LayoutControlOf(HWND Wnd) const;
  HWND NextTabStop(HWND From, bool Backwards) const;
  void FocusControl(HWND Wnd);
  void SetControlText(const char* Name, std::wstring_view Text);

  void FormCreate();
  void LoadSettings();
  void SaveSettings();
  void CreateDiagram(const char* Name, const char* ParentName);
  void CreateHistoryChart(const char* Name, const char* ParentName);
  void ApplyTreeColors();
  void ListSpinChange(TSpinEdit& Sender);
  void BackgroundBtnClick(int Panel);
  void DirectoryCBEnter();
  void DirectoryCBExit();
  LRESULT DefaultButtonId() const;

  void StartBtnClick();
  void RunStartCommand();
  void SetCurrentDirText(const std::wstring& Text);

  int SelectedRow() const;
  void ListViewDblClick();
  bool ListKey(WORD Key);
  void ListContextMenu(LPARAM ScreenPos);
  void DrawColorPanel(const DRAWITEMSTRUCT& Item);

  // The Types and Ages pages (MainKinds.cpp).
  std::optional<qm::TKindTable> KindTableOf(HWND Wnd) const;
  void AddKindColumns(HWND Table, std::string_view Name);
  void FitKindColumns(HWND Table);
  void FitFilterLabel();
  void ShowKindRows();
  LRESULT KindTableNotify(qm::TKindTable Table, const NMHDR& Header);
  LRESULT DrawKindBar(qm::TKindTable Table, NMLVCUSTOMDRAW& Draw);

  void Command(WORD Id, WORD Code, HWND From);
  LRESULT Notify(const NMHDR& Header);

  HWND Wnd_ = nullptr;
  UINT Dpi_ = 96;
  HFONT Font_ = nullptr;
  HFONT HelpFont_ = nullptr;
  std::map<std::string, HWND, std::less<>> Controls_;
  std::vector<std::string> Names_;
  bool Centred_ = false;
  bool DefaultStart_ = false;  // Start is the default button: the directory box has the focus
  std::string FsInfoText_;
  qm::TListRows ListRows_;
  std::span<const qm::TListColumn> ListColumns_;  // the columns the list view has
  std::wstring DispText_;                         // the text the list view asked for last
  HWND TreeFr_ = nullptr;                         // the diagram on the Treeview page
  HWND HistoryFr_ = nullptr;                      // the chart on the History page
  HWND LastFocus_ = nullptr;      // the control that had the focus when the window was left
  bool KindTablesQuiet_ = false;  // the window fills or selects the tables' rows itself
};

// Replaces what Open does with an entry (tests); an empty function restores the shell's.
using TEntryOpener = std::function<void(const std::string& Path)>;
TEntryOpener SetEntryOpener(TEntryOpener Opener);
