/*
 * Sets up tree widgets as flat tables and fills them, with text in the leading columns and a
 * painted bar in the last. Set-up comes first, as it makes the columns and installs the delegate;
 * a table can then be filled again and again. The fill stores each row's bar share and colour as
 * item data, and the delegate reads them back by role when the view paints. Filling ends by
 * choosing the current row through the same function that callers use to move it.
 */
#include "KindTable.h"

#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <iterator>

#include "ColorPanel.h"
#include "PathText.h"

namespace {

constexpr int kBarRole = Qt::UserRole;
constexpr int kColorRole = Qt::UserRole + 1;
// Index of the last column. Loops over the text columns stop before it.
constexpr int kBarColumn = static_cast<int>(std::size(qm::kKindColumns)) - 1;

}  // namespace

void TKindBarDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                             const QModelIndex& Index) const {
  QStyledItemDelegate::paint(Painter, Option, Index);  // the selection's background
  const double Bar = Index.data(kBarRole).toDouble();
  const QRect Room = Option.rect.adjusted(2, 3, -4, -3);
  // Rounds to the nearest pixel: in a room 100 wide, 0.256 gives 26, while 0.004 gives 0 and
  // paints nothing.
  const int Width = static_cast<int>(Bar * Room.width() + 0.5);
  if (Width <= 0) return;
  Painter->fillRect(QRect(Room.left(), Room.top(), Width, Room.height()),
                    Index.data(kColorRole).value<QColor>());
}

void SetUpKindTable(QTreeWidget* Table, const qm::TKindTableRow& Row) {
  QStringList Titles;
  for (const qm::TKindColumn& C : qm::kKindColumns)
    Titles << QString::fromUtf8(C.Title ? C.Title : Row.Title);
  Table->setColumnCount(static_cast<int>(Titles.size()));
  Table->setHeaderLabels(Titles);
  Table->setRootIsDecorated(false);
  Table->setUniformRowHeights(true);
  Table->setAllColumnsShowFocus(true);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int K = 0; K < kBarColumn; ++K) Table->setColumnWidth(K, qm::kKindColumns[K].Width);
  // The bar takes what the other columns leave, however narrow the table: no sideways scrolling.
  Table->header()->setMinimumSectionSize(16);
  Table->header()->setStretchLastSection(true);
  Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The view does not take ownership of a delegate, so the table is made its parent.
  Table->setItemDelegateForColumn(kBarColumn, new TKindBarDelegate(Table));
}

void FillKindTable(QTreeWidget* Table, const std::vector<qm::TKindRow>& Rows,
                   std::optional<size_t> Current) {
  // Without this, clearing and choosing would emit currentItemChanged as if the user had picked a
  // row.
  const QSignalBlocker Quiet(Table);
  Table->clear();
  QList<QTreeWidgetItem*> Items;
  Items.reserve(static_cast<qsizetype>(Rows.size()));
  for (const qm::TKindRow& R : Rows) {
    auto* Item = new QTreeWidgetItem();
    for (int K = 0; K < kBarColumn; ++K) {
      const qm::TKindColumn& C = qm::kKindColumns[K];
      Item->setText(K, TextFromBytes(qm::KindCellText(R, C.Cell)));
      if (C.Cell != qm::TKindCell::Label) Item->setTextAlignment(K, Qt::AlignRight);
    }
    Item->setData(kBarColumn, kBarRole, R.Bar);
    Item->setData(kBarColumn, kColorRole, QColorFromRgbValue(R.Color));
    Items.push_back(Item);
  }
  Table->addTopLevelItems(Items);
  ShowKindRow(Table, Current);
}

void ShowKindRow(QTreeWidget* Table, std::optional<size_t> Current) {
  const QSignalBlocker Quiet(Table);
  // An index past the end gives null as well, and so ends as no row.
  QTreeWidgetItem* Item = Current ? Table->topLevelItem(static_cast<int>(*Current)) : nullptr;
  if (Item != nullptr) {
    Table->setCurrentItem(Item);
  } else {
    Table->setCurrentItem(nullptr);
    Table->clearSelection();
  }
}
