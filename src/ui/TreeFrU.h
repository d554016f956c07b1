// The row diagram frame: the largest entries of a scan as blocks in rows, with hover
// information, horizontal zoom, open on double-click and a context menu for a block.
#pragma once

#include <QFrame>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Comparison.h"
#include "DoSearchU.h"
#include "TreeModel.h"

class QLabel;
class QPainter;
class QPushButton;
class TPaintBox;
class TScrollBox;

class TTreeFr : public QFrame {
  Q_OBJECT

 public:
  explicit TTreeFr(QWidget* Owner = nullptr);

  QFrame* Panel1;
  QPushButton* ZoomInBtn;
  QPushButton* ZoomOutBtn;
  QLabel* InfoLabel;
  QLabel* SizeLabel;
  TScrollBox* ScrollBox1;
  TPaintBox* PaintBox;

  int64_t TreeWidth = 0;
  int32_t MaxRow = 0;
  std::vector<TTreeItem> TreeItems;

  TColor BackColor = 0;
  TColor Color1 = 0;
  TColor Color2 = 0;
  TColor Color3 = 0;
  TColor Color4 = 0;

  // Each block's change since Side, in the order of TreeItems; none shows the usual colours.
  std::vector<qm::TBlockChange> Changes;
  qm::TComparedSide ChangeSide;

  void LoadTree(const TAllfilesArr& Files, int32_t Limit);
  // The same from the compact form of a result.
  void LoadTree(const qm::TCompactResult& Files, int32_t Limit);
  void GetItemRect(int32_t Index, TRect& Rect);
  // Colours the blocks of the model shown by their changes since Side (none: as usual).
  void ShowChanges(std::vector<qm::TBlockChange> BlockChanges, qm::TComparedSide Side);
  // Each block's mark, in the order of TreeItems: a marked block is filled with its colour.
  std::vector<std::optional<TColor>> Marks;
  void ShowMarks(std::vector<std::optional<TColor>> BlockMarks);

  void PaintBoxPaint(const QRect& Dirty);
  void PaintBoxMouseMove(int X, int Y);
  void PaintBoxDblClick();
  void PaintBoxContextMenu(const QPoint& Pos, bool FromKeyboard);
  void ZoomInBtnClick();
  void ZoomOutBtnClick();
  void FrameResize();
  void DrawLabel(const QString& Text, TRect Rect, int32_t Y, QPainter& Canvas);

 signals:
  // A context menu was asked for on the block of the entry Path, to open at GlobalPos.
  void EntryMenuRequested(const std::string& Path, const QPoint& GlobalPos);

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // Builds the model with Build (the diagram's strings serve again as its buffers) and shows it.
  void ShowModel(const std::function<void(qm::TTreeModel&)>& Build);
  double Scale() const;
  void SetHoverText(const std::string& Path, const QString& Size);
  void HoverAgain();
  // The block's change, or an unchanged one.
  qm::TBlockChange ChangeOf(size_t Index) const;

  std::string HoverPath_;  // the bytes behind InfoLabel's text
  QPoint HoverAt_;         // where the pointer was last seen over the diagram, on the screen
};
