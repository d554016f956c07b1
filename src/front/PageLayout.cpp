/*
 * Computes control rectangles by integer arithmetic from the parent's size, with no state, so the
 * functions can be called in any order. Fixed heights and margins are taken off first and the
 * remainder goes to the part that stretches. Neighbours share constants, such as the list and its
 * panel or the owners' table and its note, so changing one constant moves both together.
 */
#include "PageLayout.h"

#include <algorithm>

namespace qm {

namespace {

constexpr int32_t kProgressGroupHeight = 73;
constexpr TBounds kSkippedGroup = {216, 136, 0, 209};  // Width follows the page
constexpr int32_t kSkippedRightMargin = 11;
constexpr int32_t kListPanelHeight = 33;

}  // namespace

TBounds ProgressGroupBounds(int32_t PageWidth, int32_t PageHeight) {
  return {0, PageHeight - kProgressGroupHeight, PageWidth, kProgressGroupHeight};
}

TBounds SkippedGroupBounds(int32_t PageWidth, int32_t /*PageHeight*/) {
  // A page 600 wide gives 600 - 216 - 11 = 373; the zero width in the constant is not used.
  return {kSkippedGroup.Left, kSkippedGroup.Top,
          PageWidth - kSkippedGroup.Left - kSkippedRightMargin, kSkippedGroup.Height};
}

TBounds GaugeBounds(int32_t GroupWidth, int32_t GroupHeight) {
  // In the progress group, 73 high, the gauge runs from 48 to 71 and leaves two units at the
  // bottom.
  return {2, GroupHeight - 25, GroupWidth - 4, 23};
}

TBounds CancelButtonBounds(int32_t GroupWidth) {
  return {GroupWidth - 87, 16, 75, 25};
}

int32_t CurrentDirRoom(int32_t LabelLeft, int32_t CancelLeft) {
  return std::max(CancelLeft - LabelLeft - 8, 0);
}

TBounds SkippedTextBounds(int32_t GroupWidth, int32_t GroupHeight) {
  return {2, 15, GroupWidth - 4, GroupHeight - 17};
}

TBounds ListPanelBounds(int32_t PageWidth) {
  return {0, 0, PageWidth, kListPanelHeight};
}

TBounds ListViewBounds(int32_t PageWidth, int32_t PageHeight) {
  return {0, kListPanelHeight, PageWidth, PageHeight - kListPanelHeight};
}

TBounds HistoryChartBounds(int32_t PageWidth, int32_t PageHeight) {
  constexpr int32_t kHistoryTextsHeight = 48;
  return {0, kHistoryTextsHeight, PageWidth, std::max(PageHeight - kHistoryTextsHeight, 0)};
}

namespace {

constexpr int32_t kNoteLineHeight = 28;  // the note line above the first tables
constexpr int32_t kCategoriesHeight = 190;
constexpr int32_t kOwnersHeight = 166;
constexpr int32_t kOwnersNoteHeight = 20;
constexpr int32_t kTableGap = 4;

}  // namespace

TBounds KindTableBounds(TKindTable Table, int32_t PageWidth, int32_t PageHeight) {
  // The years take the odd unit: a width of 601 gives months 298 wide and years 299 wide from 302,
  // ending exactly at the page's edge.
  const int32_t Half = (PageWidth - kTableGap) / 2;
  // Both gaps fall between these tables and the owners' note: at height 500 they end at 28 + 278 =
  // 306, the note starts at 314 and the owners' table at 334.
  const int32_t AgesHeight =
      PageHeight - kNoteLineHeight - kOwnersHeight - kOwnersNoteHeight - 2 * kTableGap;
  switch (Table) {
    case TKindTable::Categories:
      return {0, kNoteLineHeight, PageWidth, kCategoriesHeight};
    case TKindTable::Types: {
      const int32_t Top = kNoteLineHeight + kCategoriesHeight + kTableGap;
      return {0, Top, PageWidth, PageHeight - Top};
    }
    case TKindTable::Months:
      return {0, kNoteLineHeight, Half, AgesHeight};
    case TKindTable::Years:
      return {Half + kTableGap, kNoteLineHeight, PageWidth - Half - kTableGap, AgesHeight};
    case TKindTable::Owners:
      return {0, PageHeight - kOwnersHeight, PageWidth, kOwnersHeight};
  }
  return {};
}

int32_t OwnersNoteTop(int32_t PageHeight) {
  return PageHeight - kOwnersHeight - kOwnersNoteHeight;
}

}  // namespace qm
