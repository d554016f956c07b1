#include "ListModel.h"

#include <utility>

#include "PathText.h"

TListModel::TListModel(QObject* Parent) : QAbstractTableModel(Parent) {}

void TListModel::Fill(const TAllfilesArr& Source, int64_t Limit, bool DuplicatesOnly) {
  beginResetModel();
  rows_.Fill(Source, Limit, DuplicatesOnly);
  endResetModel();
}

void TListModel::Fill(const qm::TScanResult& Result, int64_t Limit, bool DuplicatesOnly) {
  beginResetModel();
  rows_.Fill(Result, Limit, DuplicatesOnly);
  endResetModel();
}

void TListModel::KeepSource(TAllfilesArr&& Source) {
  rows_.KeepSource(std::move(Source));
}

const TAllfilesRec& TListModel::EntryAt(int Row) const {
  return rows_.EntryAt(static_cast<size_t>(Row));
}

const std::string& TListModel::PathAt(int Row) const {
  return EntryAt(Row).Path;
}

int TListModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(rows_.Count());
}

int TListModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(qm::kListColumnTitles.size());
}

QVariant TListModel::data(const QModelIndex& Index, int Role) const {
  if (Role != Qt::DisplayRole || !Index.isValid() || Index.row() >= rowCount()) return {};
  const auto Row = static_cast<size_t>(Index.row());
  if (Index.column() == 0) return TextFromBytes(rows_.PathAt(Row));
  if (Index.column() == 2) return QString::fromStdString(rows_.NoteText(Row));
  return QString::fromStdString(rows_.SizeText(Row));
}

QVariant TListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
  if (Section < 0 || Section >= columnCount()) return {};
  return QString::fromLatin1(qm::kListColumnTitles[static_cast<size_t>(Section)]);
}

Qt::ItemFlags TListModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
