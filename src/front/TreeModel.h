// The diagram's model and geometry as plain data: blocks in rows, offsets in bytes, and the
// pixel arithmetic that painting, hit testing and zoom share. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CompactResult.h"
#include "DoSearchU.h"
#include "ScanPath.h"  // ParentPath, EntryName (a block's label)

using TColor = uint32_t;  // red in the low byte, then green, then blue

// Pixel rectangle; Right and Bottom are exclusive.
struct TRect {
  int32_t Left, Top, Right, Bottom;
};

struct TTreeItem {
  std::string Path;
  int64_t Size;
  int64_t Offset;
  int32_t Row;
  int32_t Parent;
  bool Alternate;
  // The bytes of the diagram's width that the block takes: its Size, or less below a directory
  // whose size reached the largest value, where the entries are squeezed into its block.
  int64_t Span;
  size_t Entry = SIZE_MAX;  // its index in the result the model was built from
};

namespace qm {

inline constexpr int32_t kRowHeight = 70;

// The largest extent a surface may take: Qt's widget size limit (QWIDGETSIZE_MAX).
inline constexpr int32_t kMaxSurfaceExtent = 16777215;

struct TTreeModel {
  std::vector<TTreeItem> Items;
  int64_t TreeWidth = 0;
  int32_t MaxRow = 0;
};

// Builds the model from a scan result ordered ascending by size, keeping the Limit largest
// entries. Each entry's parent is the latest earlier item whose path equals its parent path;
// it is placed right of the latest earlier item with the same parent. Where the entries of a
// directory whose size reached the largest value add up to more than that, they share its block
// in proportion to their sizes; parentless entries share the largest width the same way.
void BuildTreeModel(const TAllfilesArr& Files, int32_t Limit, TTreeModel& Model);
// The same from the compact form, the same model: only the Limit largest entries' paths are built.
void BuildTreeModel(const TCompactResult& Files, int32_t Limit, TTreeModel& Model);

// Pixels per byte for a surface SurfaceWidth pixels wide; 0 for an empty diagram.
double TreeScale(int64_t SurfaceWidth, int64_t TreeWidth);

// The block's pixel rectangle at Scale (its Offset and Span), products rounded half to even.
TRect ItemRect(const TTreeItem& Item, double Scale);

// Whether the item is too narrow to be painted.
bool TooNarrow(const TTreeItem& Item, double Scale);

// The rectangle the item paints when the pixels of Area are painted: none when it is too narrow
// or lies wholly outside Area, so that a paint costs what is visible.
std::optional<TRect> PaintedRect(const TTreeItem& Item, double Scale, const TRect& Area);

// The index of the first item whose rectangle holds the pixel (X, Y), the items too narrow to be
// painted included; -1 over the background.
int32_t ItemAt(const std::vector<TTreeItem>& Items, double Scale, int32_t X, int32_t Y);

// The colour of a block by row parity and alternation flag.
TColor ItemColor(const TTreeItem& Item, TColor Color1, TColor Color2, TColor Color3, TColor Color4);

// Whether the item gets the dotted separator line at its left edge.
bool HasSeparator(const std::vector<TTreeItem>& Items, size_t Index, double Scale);

// A block's two labels, its name (EntryName) and its size, start this far below its top.
inline constexpr int32_t kNameLabelTop = 5;
inline constexpr int32_t kSizeLabelTop = 25;

// Left edge of a label W pixels wide in Rect: centred when it is more than 5 pixels narrower
// than the block, otherwise 1 pixel in from the left edge.
int32_t LabelX(int32_t W, const TRect& Rect);

// The horizontal range after "+": one and a half times the larger of range and view, or the
// range unchanged once that would pass the surface's size limit.
int32_t ZoomInRange(int32_t Range, int32_t Visible);
// The horizontal range after "-": two thirds of the range, never below the view.
int32_t ZoomOutRange(int32_t Range, int32_t Visible);

// The scroll bars of an area whose client is FullWidth x FullHeight with both bars hidden, for
// the given ranges, and the view that they leave. The answer never depends on which bars
// happen to show: a bar is needed while its range exceeds the visible size that remains once
// the other bar's need is known.
struct TScrollBars {
  bool NeedH, NeedV;
  int32_t VisibleW, VisibleH;
};
TScrollBars ScrollBarsFor(int32_t FullWidth, int32_t FullHeight, int32_t VBarWidth,
                          int32_t HBarHeight, int32_t HorzRange, int32_t VertRange);

// The vertical range for a diagram whose deepest row is MaxRow, within the surface limit.
int32_t VertRangeFor(int32_t MaxRow);

}  // namespace qm
