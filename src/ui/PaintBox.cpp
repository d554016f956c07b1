#include "PaintBox.h"

#include <QMouseEvent>
#include <QPaintEvent>

TPaintBox::TPaintBox(QWidget* Parent) : QWidget(Parent) {
  setMouseTracking(true);  // moves without a button pressed count too
}

void TPaintBox::paintEvent(QPaintEvent* Event) {
  emit Paint(Event->rect());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint P = Event->position().toPoint();
  emit MouseMove(P.x(), P.y());
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* /*Event*/) {
  emit DblClick();
}
