/*
 * Serves the rows held in Rows_ to Qt's views as a flat, read-only table. Both ways of filling
 * replace the rows between a begin and an end of a model reset, and the views then ask for counts,
 * headers and cell texts as they need them.
 */
#include "ListModel.h"

#include <iterator>
#include <utility>

#include "PathText.h"

TListModel::TListModel(QObject* Parent) : QAbstractTableModel(Parent) {}

void TListModel::Fill(const qm::TScanResult& Result, int64_t Limit, bool DuplicatesOnly) {
  // A fill can change the number of rows and of columns, so the views are told to drop what they
  // know, including the current index.
  beginResetModel();
  Rows_.Fill(Result, Limit, DuplicatesOnly);
  endResetModel();
}

void TListModel::Fill(const qm::TWindowSession& Session, int64_t Limit, bool DuplicatesOnly) {
  beginResetModel();
  Session.FillRows(Rows_, Limit, DuplicatesOnly);
  endResetModel();
}

void TListModel::KeepSource(qm::TCompactResult&& Source) {
  // No reset here: the rows shown stay, only the owner of their entries changes.
  Rows_.KeepSource(std::move(Source));
}

std::string TListModel::PathAt(int Row) const {
  return Rows_.PathAt(static_cast<size_t>(Row));
}

int TListModel::rowCount(const QModelIndex& Parent) const {
  // A valid parent is a cell, and cells have no children in a flat table.
  return Parent.isValid() ? 0 : static_cast<int>(Rows_.Count());
}

int TListModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(Rows_.Columns().size());
}

QVariant TListModel::data(const QModelIndex& Index, int Role) const {
  if (Role != Qt::DisplayRole || !Index.isValid() || Index.row() >= rowCount()) return {};
  if (Index.column() >= columnCount()) return {};
  // Every cell as bytes like a path: UTF-8 texts read the same.
  return TextFromBytes(
      Rows_.CellText(static_cast<size_t>(Index.row()), static_cast<size_t>(Index.column())));
}

QVariant TListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
  if (Section < 0 || Section >= columnCount()) return {};
  return QString::fromUtf8(Rows_.Columns()[static_cast<size_t>(Section)].Title);
}

Qt::ItemFlags TListModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
