/*
 * Keeps a value within a range and lets the current widget style draw it as a horizontal progress
 * bar. The setters of range and value restore Minimum_ <= Value_ <= Maximum_ before asking for a
 * repaint, so painting reads fields that agree.
 */
#include "Gauge.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>

#include "ScanCommand.h"  // GaugePercent

TGauge::TGauge(QWidget* Parent) : QWidget(Parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TGauge::setMinimum(int Minimum) {
  Minimum_ = Minimum;
  // A minimum above the maximum pulls the maximum up with it, which std::clamp needs: with 0 to
  // 100 and value 50, a minimum of 120 makes all three 120.
  Maximum_ = std::max(Maximum_, Minimum_);
  Value_ = std::clamp(Value_, Minimum_, Maximum_);
  Redraw();
}

void TGauge::setMaximum(int Maximum) {
  Maximum_ = Maximum;
  Minimum_ = std::min(Minimum_, Maximum_);
  Value_ = std::clamp(Value_, Minimum_, Maximum_);
  Redraw();
}

void TGauge::setValue(int Value) {
  const int Before = Percent();
  Value_ = std::clamp(Value, Minimum_, Maximum_);
  // In a range of 0 to 100000, going from 99000 to 99999 stays at 99 percent and paints nothing.
  if (Percent() != Before) Redraw();
}

void TGauge::setTextVisible(bool Visible) {
  if (TextVisible_ == Visible) return;
  TextVisible_ = Visible;
  Redraw();
}

int TGauge::Percent() const {
  return qm::GaugePercent(Value_, Minimum_, Maximum_);
}

QString TGauge::text() const {
  return QString::fromStdString(qm::GaugePercentText(Percent()));
}

QSize TGauge::sizeHint() const {
  return {150, fontMetrics().height() + 8};
}

void TGauge::Redraw() {
  ++RedrawRequests_;
  update();
}

void TGauge::paintEvent(QPaintEvent* /*Event*/) {
  QStyleOptionProgressBar Option;
  Option.initFrom(this);
  Option.minimum = Minimum_;
  Option.maximum = Maximum_;
  Option.progress = Value_;
  Option.text = text();
  Option.textVisible = TextVisible_;
  Option.textAlignment = Qt::AlignCenter;
  Option.state |= QStyle::State_Horizontal;
  QPainter Painter(this);
  style()->drawControl(QStyle::CE_ProgressBar, &Option, &Painter, this);
}
