// Every control of the main window at 96 DPI with its kind, the control that holds it, its
// caption and its place, shared by the tests of both windows: each maps the kinds to its own
// classes and a page's holder to where its toolkit puts pages.
#pragma once

struct TLayoutCase {
  const char* Name;
  const char* Kind;              // tabs, page, label, combo, button, group, memo, gauge, panel,
                                 // check, list, diagram, colour or spin
  const char* Parent;            // for a page, its page control
  const char* Text;              // caption, text, title or tab text (UTF-8); nullptr: not checked
  int Left, Top, Width, Height;  // Left < 0: not checked (pages); Width < 0: sized to its text
};

inline constexpr TLayoutCase kLayoutCases[] = {
    {"PageControl1", "tabs", nullptr, nullptr, 0, 0, 780, 540},
    {"SearchTS", "page", "PageControl1", "Search", -1, -1, 772, 512},
    {"Label1", "label", "SearchTS", "Choose a drive or directory to get quarrymap from.", 16, 32,
     -1, -1},
    {"DirectoryCB", "combo", "SearchTS", "", 16, 48, 289, 21},
    {"StartBtn", "button", "SearchTS", "Get quarrymap!", 16, 88, 113, 41},
    {"OpenScanBtn", "button", "SearchTS", "Open scan...", 136, 88, 89, 41},
    {"SaveScanBtn", "button", "SearchTS", "Save scan...", 232, 88, 89, 41},
    {"GroupBox1", "group", "SearchTS", "File system summary", 16, 136, 185, 209},
    {"FsInfoMemo", "memo", "GroupBox1", "", 2, 15, 181, 192},
    {"SearchGB", "group", "SearchTS", "Scanning, please wait", 0, 439, 772, 73},
    {"SearchGauge", "gauge", "SearchGB", nullptr, 2, 48, 768, 23},
    {"CurrentDirL", "label", "SearchGB", "CurrentDirL", 8, 24, -1, -1},
    {"CancelScanBtn", "button", "SearchGB", "Cancel", 685, 16, 75, 25},
    {"DirErrorsGB", "group", "SearchTS", "Skipped directories", 216, 136, 545, 209},
    {"DirErrorsMemo", "memo", "DirErrorsGB", "", 2, 15, 541, 192},
    {"ListTS", "page", "PageControl1", "List", -1, -1, 772, 512},
    {"Panel1", "panel", "ListTS", nullptr, 0, 0, 772, 33},
    {"DupecheckCB", "check", "Panel1", "Show only possible duplicates", 8, 8, 193, 17},
    {"ListView", "list", "ListTS", nullptr, 0, 33, 772, 479},
    {"TreeTS", "page", "PageControl1", "Treeview", -1, -1, 772, 512},
    {"TreeFr", "diagram", "TreeTS", nullptr, 0, 0, 772, 512},
    {"SettingsTS", "page", "PageControl1", "Settings", -1, -1, 772, 512},
    {"GroupBox2", "group", "SettingsTS", "Colors in Treeview", 16, 16, 153, 193},
    {"BackgroundBtn", "colour", "GroupBox2", "Background", 16, 24, 121, 25},
    {"Color1Btn", "colour", "GroupBox2", "Color 1", 16, 56, 121, 25},
    {"Color2Btn", "colour", "GroupBox2", "Color 2", 16, 88, 121, 25},
    {"Color3Btn", "colour", "GroupBox2", "Color 3", 16, 120, 121, 25},
    {"Color4Btn", "colour", "GroupBox2", "Color 4", 16, 152, 121, 25},
    {"Label2", "label", "SettingsTS", "Max. files in List", 184, 16, -1, -1},
    {"ListSpin", "spin", "SettingsTS", "1000", 184, 32, 121, 22},
    {"Label3", "label", "SettingsTS", "Max. files in Treeview", 184, 72, -1, -1},
    {"TreeSpin", "spin", "SettingsTS", "3000", 184, 88, 121, 22},
    {"TabSheet1", "page", "PageControl1", "Help/About", -1, -1, 772, 512},
    {"PageControl2", "tabs", "TabSheet1", nullptr, 0, 0, 772, 512},
    {"TabSheet2", "page", "PageControl2", "English", -1, -1, 764, 484},
    {"TabSheet3", "page", "PageControl2", "Svenska (Swedish)", -1, -1, 764, 484},
    {"Memo2", "memo", "TabSheet2", nullptr, 0, 0, 764, 484},
    {"Memo1", "memo", "TabSheet3", nullptr, 0, 0, 764, 484},
};
