// The rows of the largest-entries list (qm::TListRows) as a Qt model: texts are made only for
// the rows the view paints, so a million rows fill at once.
#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <string>
#include <vector>

#include "DoSearchU.h"
#include "ListRows.h"
#include "WindowSession.h"

class TListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TListModel(QObject* Parent = nullptr);

  // Shows the entries of Result the list takes (qm::TListRows::Fill), with the notes of its hard
  // links. Result must stay unchanged until the next Fill or KeepSource.
  void Fill(const qm::TScanResult& Result, int64_t Limit, bool DuplicatesOnly);
  // The rows the session's list shows now: the changes of its comparison, or its largest entries.
  void Fill(const qm::TWindowSession& Session, int64_t Limit, bool DuplicatesOnly);
  // The columns shown (the list's, or the changes').
  std::span<const qm::TListColumn> Columns() const { return Rows_.Columns(); }
  // Takes over the entries the rows point into, so that the owner may replace its own while the
  // list still shows the previous result.
  void KeepSource(qm::TCompactResult&& Source);

  // The raw bytes of the path of the entry shown in Row.
  std::string PathAt(int Row) const;

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation,
                      int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

 private:
  qm::TListRows Rows_;
};
