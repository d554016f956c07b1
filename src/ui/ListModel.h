// The rows of the largest-entries list: indexes into a scan result, shown as path and size
// text. Texts are made only for the rows the view paints, so a million rows fill at once.
#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <string>
#include <vector>

#include "DoSearchU.h"

class TListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TListModel(QObject* Parent = nullptr);

  // Shows Rows of Source, in that order. Source must stay unchanged until the next Fill or
  // KeepSource.
  void Fill(const TAllfilesArr& Source, std::vector<size_t> Rows);
  // Takes over the array the rows point into, so that the owner may replace its own while the
  // list still shows the previous result.
  void KeepSource(TAllfilesArr&& Source);

  // The raw bytes of the entry shown in Row.
  const std::string& PathAt(int Row) const;
  const TAllfilesRec& EntryAt(int Row) const;

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation,
                      int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

 private:
  const TAllfilesArr* source_ = nullptr;
  TAllfilesArr kept_;
  std::vector<size_t> rows_;
};
