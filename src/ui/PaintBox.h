// A drawing surface that hands its paint, pointer-move and double-click events to its owner.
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

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
};
