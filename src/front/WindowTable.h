// The main window as data, for every window alike: its controls, the entry menu's rows and the
// list's columns. The Windows window builds its controls, its menu and its columns from these
// tables; the Qt window builds its menu and columns from them, and its Designer file is checked
// against the controls' table. A control, a menu row or a column is added here, once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm {

// What a control is; each window maps a kind to its own class (and, on Windows, its styles).
enum class TControlKind {
  Tabs,     // a page control
  Page,     // one page of a page control, its Text the tab's
  Label,    // one line of text, sized to it
  Combo,    // a box to type in with a drop-down list
  Button,   // a push button
  Group,    // a frame with a caption around other controls
  Memo,     // read-only text of several lines
  Gauge,    // the progress bar with its percentage
  Panel,    // a plain holder of other controls
  Check,    // a check box
  List,     // the largest-entries list, its columns from kListColumns
  Diagram,  // the diagram
  Chart,    // the History page's chart
  Table,    // a table of counts with bars (kKindTables), its columns from kKindColumns
  Colour,   // a colour panel that opens the colour dialog
  Spin,     // a number box with up and down arrows
};

// One control of the main window at 96 DPI.
struct TControlRow {
  const char* Name;
  TControlKind Kind;
  const char* Parent;                // the control that holds it, nullptr for the window; a page's
                                     // is its page control
  const char* Text;                  // caption, text, title or tab text (UTF-8); nullptr: none of
                                     // its own (filled by the window, or not shown)
  int32_t Left, Top, Width, Height;  // Left < 0: placed by its page control; Width < 0: as wide
                                     // and high as its text
};

// In tab order: a window creates them in this order, so that Tab walks them so.
inline constexpr TControlRow kControls[] = {
    {"PageControl1", TControlKind::Tabs, nullptr, nullptr, 0, 0, 780, 540},
    {"SearchTS", TControlKind::Page, "PageControl1", "Search", -1, -1, 772, 512},
    {"Label1", TControlKind::Label, "SearchTS",
     "Choose a drive or directory to get quarrymap from.", 16, 32, -1, -1},
    {"DirectoryCB", TControlKind::Combo, "SearchTS", "", 16, 48, 289, 21},
    {"StartBtn", TControlKind::Button, "SearchTS", "Get quarrymap!", 16, 88, 113, 41},
    {"OpenScanBtn", TControlKind::Button, "SearchTS", "Open scan...", 136, 88, 89, 41},
    {"SaveScanBtn", TControlKind::Button, "SearchTS", "Save scan...", 232, 88, 89, 41},
    {"CompareBtn", TControlKind::Button, "SearchTS", "Compare...", 328, 88, 89, 41},
    {"GroupBox1", TControlKind::Group, "SearchTS", "File system summary", 16, 136, 185, 209},
    {"FsInfoMemo", TControlKind::Memo, "GroupBox1", "", 2, 15, 181, 192},
    {"SearchGB", TControlKind::Group, "SearchTS", "Scanning, please wait", 0, 439, 772, 73},
    {"SearchGauge", TControlKind::Gauge, "SearchGB", nullptr, 2, 48, 768, 23},
    {"CurrentDirL", TControlKind::Label, "SearchGB", "CurrentDirL", 8, 24, -1, -1},
    {"CancelScanBtn", TControlKind::Button, "SearchGB", "Cancel", 685, 16, 75, 25},
    {"DirErrorsGB", TControlKind::Group, "SearchTS", "Skipped directories", 216, 136, 545, 209},
    {"DirErrorsMemo", TControlKind::Memo, "DirErrorsGB", "", 2, 15, 541, 192},
    {"ListTS", TControlKind::Page, "PageControl1", "List", -1, -1, 772, 512},
    // The list before the check box above it: the rows are what the page is for.
    {"ListView", TControlKind::List, "ListTS", nullptr, 0, 33, 772, 479},
    {"Panel1", TControlKind::Panel, "ListTS", nullptr, 0, 0, 772, 33},
    {"DupecheckCB", TControlKind::Check, "Panel1", "Show only possible duplicates", 8, 8, 193, 17},
    {"ShowChangesCB", TControlKind::Check, "Panel1", "Show changes", 216, 8, 121, 17},
    {"FilterL", TControlKind::Label, "Panel1", nullptr, 352, 8, -1, -1},
    {"ClearFilterBtn", TControlKind::Button, "Panel1", "Show all", 684, 4, 81, 25},
    {"TreeTS", TControlKind::Page, "PageControl1", "Treeview", -1, -1, 772, 512},
    {"TreeFr", TControlKind::Diagram, "TreeTS", nullptr, 0, 0, 772, 512},
    {"TypesTS", TControlKind::Page, "PageControl1", "Types", -1, -1, 772, 512},
    {"TypesNoteL", TControlKind::Label, "TypesTS", nullptr, 8, 8, -1, -1},
    {"CategoriesLV", TControlKind::Table, "TypesTS", nullptr, 0, 28, 772, 190},
    {"TypesLV", TControlKind::Table, "TypesTS", nullptr, 0, 222, 772, 290},
    {"AgesTS", TControlKind::Page, "PageControl1", "Ages", -1, -1, 772, 512},
    {"AgesNoteL", TControlKind::Label, "AgesTS", nullptr, 8, 8, -1, -1},
    {"MonthsLV", TControlKind::Table, "AgesTS", nullptr, 0, 28, 384, 290},
    {"YearsLV", TControlKind::Table, "AgesTS", nullptr, 388, 28, 384, 290},
    {"OwnersNoteL", TControlKind::Label, "AgesTS", nullptr, 8, 326, -1, -1},
    {"OwnersLV", TControlKind::Table, "AgesTS", nullptr, 0, 346, 772, 166},
    {"HistoryTS", TControlKind::Page, "PageControl1", "History", -1, -1, 772, 512},
    {"HistoryTitleL", TControlKind::Label, "HistoryTS", nullptr, 8, 8, -1, -1},
    {"HistoryHintL", TControlKind::Label, "HistoryTS", nullptr, 8, 26, -1, -1},
    {"HistoryFr", TControlKind::Chart, "HistoryTS", nullptr, 0, 48, 772, 464},
    {"SettingsTS", TControlKind::Page, "PageControl1", "Settings", -1, -1, 772, 512},
    {"GroupBox2", TControlKind::Group, "SettingsTS", "Colors in Treeview", 16, 16, 153, 193},
    {"BackgroundBtn", TControlKind::Colour, "GroupBox2", "Background", 16, 24, 121, 25},
    {"Color1Btn", TControlKind::Colour, "GroupBox2", "Color 1", 16, 56, 121, 25},
    {"Color2Btn", TControlKind::Colour, "GroupBox2", "Color 2", 16, 88, 121, 25},
    {"Color3Btn", TControlKind::Colour, "GroupBox2", "Color 3", 16, 120, 121, 25},
    {"Color4Btn", TControlKind::Colour, "GroupBox2", "Color 4", 16, 152, 121, 25},
    {"Label2", TControlKind::Label, "SettingsTS", "Max. files in List", 184, 16, -1, -1},
    {"ListSpin", TControlKind::Spin, "SettingsTS", "1000", 184, 32, 121, 22},
    {"Label3", TControlKind::Label, "SettingsTS", "Max. files in Treeview", 184, 72, -1, -1},
    {"TreeSpin", TControlKind::Spin, "SettingsTS", "3000", 184, 88, 121, 22},
    {"KeepHistoryCB", TControlKind::Check, "SettingsTS", "Keep a history of scans", 184, 128, 177,
     17},
    {"TabSheet1", TControlKind::Page, "PageControl1", "Help/About", -1, -1, 772, 512},
    {"PageControl2", TControlKind::Tabs, "TabSheet1", nullptr, 0, 0, 772, 512},
    {"TabSheet2", TControlKind::Page, "PageControl2", "English", -1, -1, 764, 484},
    {"Memo2", TControlKind::Memo, "TabSheet2", nullptr, 0, 0, 764, 484},
    {"TabSheet3", TControlKind::Page, "PageControl2", "Svenska (Swedish)", -1, -1, 764, 484},
    {"Memo1", TControlKind::Memo, "TabSheet3", nullptr, 0, 0, 764, 484},
};

// What the entry menu's rows do; a window maps each to its handler.
enum class TEntryCommand { Open, ShowInFolder, CopyPath, MoveToTrash, DeletePermanently, Rescan };

// One row of the entry menu.
struct TEntryMenuRow {
  TEntryCommand Command;
  const char* Name;  // the row's object name where a toolkit names it
  const char* Text;
  const char* Keys;  // the list's keys for it, as the menu names them; nullptr: none
  bool SeparatorBefore;
};

inline constexpr TEntryMenuRow kEntryMenuRows[] = {
    {TEntryCommand::Open, "OpenAct", "Open", "Enter", false},
    {TEntryCommand::ShowInFolder, "ShowInFolderAct", "Show in folder", nullptr, false},
    {TEntryCommand::CopyPath, "CopyPathAct", "Copy path", "Ctrl+C", false},
    {TEntryCommand::MoveToTrash, "TrashAct", "Move to trash", "Del", true},
    {TEntryCommand::DeletePermanently, "DeleteAct", "Delete permanently\u2026", "Shift+Del", false},
    {TEntryCommand::Rescan, "RescanAct", "Rescan this directory", nullptr, true},
};

// Where Compare... takes the older side from; each a row of its menu.
enum class TCompareSource { SavedScan, Directory };

struct TCompareMenuRow {
  TCompareSource Source;
  const char* Name;  // the row's object name where a toolkit names it
  const char* Text;
};

inline constexpr TCompareMenuRow kCompareMenuRows[] = {
    {TCompareSource::SavedScan, "CompareScanAct", "Saved scan..."},
    {TCompareSource::Directory, "CompareDirAct", "Directory to scan..."},
};

// What a column of the list shows for a row (TListRows::CellText).
enum class TListCell {
  Path,      // the entry's path, its raw bytes
  Size,      // the space it takes, as SizeToStr writes it (a gone entry's: what it took)
  Note,      // for a hard link whose file's size another link carries, that it is counted there
  Change,    // how much it grew or shrank since the older side, with its sign
  Kind,      // whether it is new, gone or changed
  Modified,  // when it was last modified, local time; empty when not known
};

// One column of the list: its header, its width at 96 DPI and what its cells show.
struct TListColumn {
  const char* Title;
  int32_t Width;
  TListCell Cell;
};

inline constexpr TListColumn kListColumns[] = {
    {"Name", 500, TListCell::Path},
    {"Size", 80, TListCell::Size},
    // Before the note, which few rows have: seen without scrolling sideways.
    {"Modified", 120, TListCell::Modified},
    {"Note", 180, TListCell::Note},
};

// The list's columns while it shows the changes of a comparison ("Show changes").
inline constexpr TListColumn kChangeListColumns[] = {
    {"Name", 500, TListCell::Path},
    {"Size", 80, TListCell::Size},
    {"Change", 80, TListCell::Change},
    {"Status", 100, TListCell::Kind},
};

// The tables of the Types and Ages pages, each shown by one control of kind Table.
enum class TKindTable { Categories, Types, Months, Years, Owners };
inline constexpr size_t kKindTableCount = 5;
struct TKindTableRow {
  TKindTable Table;
  const char* Control;  // its control in kControls
  const char* Title;    // the title of its first column
};
inline constexpr TKindTableRow kKindTables[] = {
    {TKindTable::Categories, "CategoriesLV", "Category"},
    {TKindTable::Types, "TypesLV", "Type"},
    {TKindTable::Months, "MonthsLV", "Last 12 months"},
    {TKindTable::Years, "YearsLV", "Year"},
    {TKindTable::Owners, "OwnersLV", "Owner"},
};

// What a column of those tables shows for a row (front/KindPages.h).
enum class TKindCell { Label, Size, Files, Share, Bar };
struct TKindColumn {
  const char* Title;  // nullptr: the table's own title (TKindTableRow::Title)
  int32_t Width;      // 0: what is left of the table's width
  TKindCell Cell;
};
inline constexpr TKindColumn kKindColumns[] = {
    {nullptr, 140, TKindCell::Label}, {"Size", 64, TKindCell::Size},
    {"Files", 56, TKindCell::Files},  {"Share", 56, TKindCell::Share},
    {"", 0, TKindCell::Bar},
};

}  // namespace qm
