#include "PaintBox.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

#include "FrontKeys.h"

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

void TPaintBox::contextMenuEvent(QContextMenuEvent* Event) {
  const bool FromKeyboard = Event->reason() == QContextMenuEvent::Keyboard;
  emit ContextMenu(FromKeyboard ? mapFromGlobal(QCursor::pos()) : Event->pos(), FromKeyboard);
}

// Shift+F10 asks for the menu as the Menu key does; the system sends no menu event for it, as
// it does for the Menu key.
void TPaintBox::keyPressEvent(QKeyEvent* Event) {
  const qm::TKey Key = FrontKey(*Event);
  if (Key != qm::TKey::Menu && qm::OpensEntryMenu(Key, FrontMods(*Event))) {
    emit ContextMenu(mapFromGlobal(QCursor::pos()), true);
    return;
  }
  QWidget::keyPressEvent(Event);
}
