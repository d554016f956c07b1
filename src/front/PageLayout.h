// How the controls that follow the window's size are placed, in layout units (pixels at the
// layout's own scale, which a window multiplies by its DPI). Each is given its parent's inner
// size; everything else keeps the place the layout tables give it.
#pragma once

#include <cstdint>

#include "WindowTable.h"

namespace qm {

struct TBounds {
  int32_t Left, Top, Width, Height;
  bool operator==(const TBounds&) const = default;
};

// On the Search page: the progress group along the bottom, full width; the skipped directories
// from their place in the table to a right margin of 11.
TBounds ProgressGroupBounds(int32_t PageWidth, int32_t PageHeight);
TBounds SkippedGroupBounds(int32_t PageWidth, int32_t PageHeight);
// In the progress group: the gauge along its bottom, the Cancel button at its right.
TBounds GaugeBounds(int32_t GroupWidth, int32_t GroupHeight);
TBounds CancelButtonBounds(int32_t GroupWidth);
// How wide the current-directory label may grow: a long path stops short of Cancel instead of
// running under it.
int32_t CurrentDirRoom(int32_t LabelLeft, int32_t CancelLeft);
// In the skipped-directories group: the text, inside the group's frame.
TBounds SkippedTextBounds(int32_t GroupWidth, int32_t GroupHeight);
// On the List page: the settings panel along the top, the list below it.
TBounds ListPanelBounds(int32_t PageWidth);
TBounds ListViewBounds(int32_t PageWidth, int32_t PageHeight);

// On the History page: the title and hint lines along the top, the chart below them.
TBounds HistoryChartBounds(int32_t PageWidth, int32_t PageHeight);

// On the Types page: the categories under the note line, the types below them to the bottom.
// On the Ages page: the months and the years side by side under the note line, the owners'
// note and table along the bottom.
TBounds KindTableBounds(TKindTable Table, int32_t PageWidth, int32_t PageHeight);
int32_t OwnersNoteTop(int32_t PageHeight);

}  // namespace qm
