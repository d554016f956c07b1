// The row diagram as a Win32 window of its own: the largest entries of a scan as blocks in
// rows, in a view with its own scroll bars, with a panel below holding the zoom buttons and the
// labels that name the block under the pointer. Every piece of geometry, colour and hit testing
// comes from TreeModel, the same as the Qt window's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Comparison.h"
#include "DoSearchU.h"
#include "TreeModel.h"
#include "win/Win32.h"

namespace qm::win32 {

// Control ids of the diagram's children, for GetDlgItem on the diagram window.
inline constexpr int kDiagramViewId = 101;
inline constexpr int kZoomInId = 102;
inline constexpr int kZoomOutId = 103;
inline constexpr int kInfoLabelId = 104;
inline constexpr int kSizeLabelId = 105;

// What the diagram asks of the window that holds it.
struct TDiagramHost {
  // A double-click on a block: Path is the entry's path as the scan found it (a directory's
  // ends with a backslash). Empty: the entry is opened with ShellExecuteW's "open" verb.
  std::function<void(const std::string& Path)> Open;
  // The right button, the Menu key or Shift+F10 on a block: the entry's path and the point in
  // screen coordinates where its menu belongs. Not called over the background.
  std::function<void(const std::string& Path, POINT ScreenPos)> Menu;
};

struct TDiagramColors {
  TColor Back = 0, Color1 = 0, Color2 = 0, Color3 = 0, Color4 = 0;
};

// Creates the diagram as a child of Parent with the given control id, at Rect in Parent's
// client coordinates (the caller resizes it with MoveWindow like any child). It takes the
// parent's font from WM_SETFONT, the message font until then, and scales its layout by its
// DPI. Returns null when the window cannot be created.
HWND CreateDiagramWindow(HWND Parent, int Id, const RECT& Rect, TDiagramHost Host);

// Replaces the diagram with the Limit largest entries of Files (ordered ascending by size, as a
// scan leaves them): both scroll ranges are set anew and any zoom is undone. Labels shown name
// the new block under the pointer's last place, or nothing.
void SetDiagramResult(HWND Diagram, const TAllfilesArr& Files, int32_t Limit);
void SetDiagramResult(HWND Diagram, const qm::TCompactResult& Files, int32_t Limit);

// Colours the blocks of the model shown by their changes since Side, in the order of its items
// (none: the usual colours); a new result clears them.
void SetDiagramChanges(HWND Diagram, std::vector<qm::TBlockChange> Changes, qm::TComparedSide Side);

// Fills the blocks of the model shown that have a mark with its colour instead of their usual
// or changed one, in the order of its items (none: no marks); a new result clears them.
void SetDiagramMarks(HWND Diagram, std::vector<std::optional<TColor>> Marks);
const std::vector<std::optional<TColor>>& DiagramMarks(HWND Diagram);

// The colours of the next paint; the diagram is repainted.
void SetDiagramColors(HWND Diagram, const TDiagramColors& Colors);

// What the "+" and "-" buttons do: the horizontal range grows by half or shrinks by a third.
void DiagramZoomIn(HWND Diagram);
void DiagramZoomOut(HWND Diagram);

// What the diagram shows, for the window that holds it and for tests. Sizes and positions are
// in the diagram's own pixels (96 per inch, before the DPI scaling).
struct TDiagramView {
  int32_t HorzRange = 0, VertRange = 0;  // the scrollable extent
  int32_t VisibleWidth = 0, VisibleHeight = 0;
  int32_t HorzPos = 0, VertPos = 0;
  int32_t SurfaceWidth = 0;  // the width the blocks are laid out in
  int32_t Dpi = 96;
};
TDiagramView DiagramView(HWND Diagram);

// The current model; empty before the first result.
const TTreeModel& DiagramModel(HWND Diagram);

// Registers the window classes; CreateDiagramWindow does it too. Returns false on failure.
bool RegisterDiagramClasses();

}  // namespace qm::win32
