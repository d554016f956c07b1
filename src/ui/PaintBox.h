// A drawing surface that hands its paint, pointer-move, double-click and context-menu events to
// its owner.
#pragma once

#include <QWidget>

class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* Parent = nullptr);

 signals:
  // Emitted from the paint event: a QPainter may be opened on the surface in the slot.
  void Paint(const QRect& Dirty);
  void MouseMove(int X, int Y);
  void DblClick();
  // The right button, the Menu key or Shift+F10; Pos is in the surface's coordinates, and for a
  // key it is where the pointer is.
  void ContextMenu(const QPoint& Pos, bool FromKeyboard);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
};
