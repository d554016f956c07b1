#include "ListModel.h"

#include <utility>
#include "PathText.h"

TListModel::TListModel(QObject* Parent) : QAbstractTableModel(Parent) {}

void TListModel::Fill(const TAllfilesArr& Source, std::vector<size_t> Rows) {
  beginResetModel();
  source_ = &Source;
  rows_ = std::move(Rows);
  if (source_ != &kept_) kept_ = TAllfilesArr();
  endResetModel();
}

void TListModel::KeepSource(TAllfilesArr&& Source) {
  if (&Source == &kept_) return;
  kept_ = std::move(Source);
  source_ = &kept_;
}

const TAllfilesRec& TListModel::EntryAt(int Row) const {
  return (*source_)[rows_[static_cast<size_t>(Row)]];
}

const std::string& TListModel::PathAt(int Row) const {
  return EntryAt(Row).Path;
}

int TListModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TListModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : 2;
}

QVariant TListModel::data(const QModelIndex& Index, int Role) const {
  if (Role != Qt::DisplayRole || !Index.isValid() || Index.row() >= rowCount()) return {};
  const TAllfilesRec& entry = EntryAt(Index.row());
  if (Index.column() == 0) return TextFromBytes(entry.Path);
  return QString::fromStdString(SizeToStr(entry.Size));
}

QVariant TListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
  if (Section == 0) return QStringLiteral("Name");
  if (Section == 1) return QStringLiteral("Size");
  return {};
}

Qt::ItemFlags TListModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
