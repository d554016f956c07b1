#include "ScrollBox.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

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

// Decides the scroll bars from the whole client area, so that the answer never depends on
// which bars happen to be shown at the moment: a bar is needed while its range exceeds the
// visible size that remains once the other bar's need is known.
void TScrollBox::Relayout() {
  if (InRelayout) return;
  InRelayout = true;
  const QSize Full = contentsRect().size();
  const int VBarW = verticalScrollBar()->sizeHint().width();
  const int HBarH = horizontalScrollBar()->sizeHint().height();
  bool NeedV = VRange > Full.height();
  bool NeedH = HRange > Full.width() - (NeedV ? VBarW : 0);
  if (NeedH && !NeedV) NeedV = VRange > Full.height() - HBarH;
  if (NeedV) NeedH = HRange > Full.width() - VBarW;
  VisibleW = std::max(Full.width() - (NeedV ? VBarW : 0), 0);
  VisibleH = std::max(Full.height() - (NeedH ? HBarH : 0), 0);

  setHorizontalScrollBarPolicy(NeedH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(NeedV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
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
