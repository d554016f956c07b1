/*
 * Scrolls one surface by moving it inside the viewport. Range setters, resizes and style changes
 * all lead to Relayout, which chooses the bars, sets their limits and lets PlaceSurface position
 * the surface; a scroll needs only PlaceSurface. The visible size comes from the whole client
 * area, not from the viewport, which changes as bars come and go.
 */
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
  Surface_ = NewSurface;
  if (Surface_ != nullptr) {
    Surface_->setParent(viewport());
    // Needed because setParent hides the widget.
    Surface_->show();
  }
  Relayout();
}

void TScrollBox::SetHorzRange(int32_t Range) {
  HRange_ = std::max(Range, 0);
  Relayout();
}

void TScrollBox::SetVertRange(int32_t Range) {
  VRange_ = std::max(Range, 0);
  Relayout();
}

QSize TScrollBox::minimumSizeHint() const {
  return QSize(2 * frameWidth(), 2 * frameWidth());
}

bool TScrollBox::event(QEvent* Event) {
  const bool Result = QAbstractScrollArea::event(Event);
  // resizeEvent is told of the viewport's resizes, so the area's own are caught here.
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
  // Switching a bar's policy can resize the viewport and re-enter here through resizeEvent; the
  // outer call finishes the layout.
  if (InRelayout_) return;
  InRelayout_ = true;
  const QSize Full = contentsRect().size();
  const qm::TScrollBars Bars =
      qm::ScrollBarsFor(Full.width(), Full.height(), verticalScrollBar()->sizeHint().width(),
                        horizontalScrollBar()->sizeHint().height(), HRange_, VRange_);
  VisibleW_ = Bars.VisibleW;
  VisibleH_ = Bars.VisibleH;

  setHorizontalScrollBarPolicy(Bars.NeedH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Bars.NeedV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // setRange clamps the position and keeps it otherwise.
  QScrollBar* H = horizontalScrollBar();
  // With a range of 500 and 300 visible, positions run from 0 to 200; a range that fits leaves
  // only 0.
  H->setRange(0, std::max(HRange_ - VisibleW_, 0));
  H->setPageStep(std::max(VisibleW_, 1));
  H->setSingleStep(20);
  QScrollBar* V = verticalScrollBar();
  V->setRange(0, std::max(VRange_ - VisibleH_, 0));
  V->setPageStep(std::max(VisibleH_, 1));
  V->setSingleStep(20);
  PlaceSurface();
  InRelayout_ = false;
}

void TScrollBox::PlaceSurface() {
  if (Surface_ == nullptr) return;
  // At scroll position 50 the surface's left edge sits at -50.
  Surface_->setGeometry(-horizontalScrollBar()->value(), -verticalScrollBar()->value(),
                        std::max(HRange_, VisibleW_), std::max(VRange_, VisibleH_));
}
