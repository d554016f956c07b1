// A table of the Types and Ages pages in a QTreeWidget: its columns (kKindColumns), its rows
// from the front model with a bar painted in each row's colour, and the row shown as chosen.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <optional>
#include <vector>

#include "KindPages.h"
#include "WindowTable.h"

// Paints the bar column: a bar as long as the row's share of its table's largest row.
class TKindBarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override;
};

// Columns, headers and the bar's painter of Table, which shows Row's table.
void SetUpKindTable(QTreeWidget* Table, const qm::TKindTableRow& Row);
// Shows Rows, the row Current (if any) as the current one, without a signal of a change.
void FillKindTable(QTreeWidget* Table, const std::vector<qm::TKindRow>& Rows,
                   std::optional<size_t> Current);
// Makes Current the current row (none: no row), without a signal of a change.
void ShowKindRow(QTreeWidget* Table, std::optional<size_t> Current);
