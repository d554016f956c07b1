#include "ScrollBox.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

#include "TreeModel.h"

TScrollBox::TScrollBox(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The view follows the thumb while it is dragged.
  horizontalScrollBar()->setTracking(true);
  verticalScrollBar()->setTracking(true);
  Relayout();
}

void TScrollBox::SetSurface(QWidget* NewSurface) {
  Surface = NewSurface;
  if (Surface != nullptr) {
    Surface->setParent(viewport());
    Surface->show();
  }
  Relayout();
}

void TScrollBox::SetHorzRange(int32_t Range) {
  HRange = std::max(Range, 0);
  Relayout();
}

void TScrollBox::SetVertRange(int32_t Range) {
  VRange = std::max(Range, 0);
  Relayout();
}

QSize TScrollBox::minimumSizeHint() const {
  return QSize(2 * frameWidth(), 2 * frameWidth());
}

bool TScrollBox::event(QEvent* Event) {
  const bool Result = QAbstractScrollArea::event(Event);
  if (Event->type() == QEvent::Resize || Event->type() == QEvent::StyleChange) Relayout();
  return Result;
}

// The viewport's resize, after the scroll bars came or went.
void TScrollBox::resizeEvent(QResizeEvent* /*Event*/) {
  Relayout();
}

void TScrollBox::scrollContentsBy(int /*Dx*/, int /*Dy*/) {
  PlaceSurface();
}

// Decides the scroll bars from the whole client area (ScrollBarsFor).
void TScrollBox::Relayout() {
  if (InRelayout) return;
  InRelayout = true;
  const QSize Full = contentsRect().size();
  const qm::TScrollBars Bars =
      qm::ScrollBarsFor(Full.width(), Full.height(), verticalScrollBar()->sizeHint().width(),
                        horizontalScrollBar()->sizeHint().height(), HRange, VRange);
  VisibleW = Bars.VisibleW;
  VisibleH = Bars.VisibleH;

  setHorizontalScrollBarPolicy(Bars.NeedH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Bars.NeedV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // setRange clamps the position and keeps it otherwise.
  QScrollBar* H = horizontalScrollBar();
  H->setRange(0, std::max(HRange - VisibleW, 0));
  H->setPageStep(std::max(VisibleW, 1));
  H->setSingleStep(20);
  QScrollBar* V = verticalScrollBar();
  V->setRange(0, std::max(VRange - VisibleH, 0));
  V->setPageStep(std::max(VisibleH, 1));
  V->setSingleStep(20);
  PlaceSurface();
  InRelayout = false;
}

void TScrollBox::PlaceSurface() {
  if (Surface == nullptr) return;
  Surface->setGeometry(-horizontalScrollBar()->value(), -verticalScrollBar()->value(),
                       std::max(HRange, VisibleW), std::max(VRange, VisibleH));
}
