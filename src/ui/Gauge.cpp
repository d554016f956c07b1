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
  minimum_ = Minimum;
  maximum_ = std::max(maximum_, minimum_);
  value_ = std::clamp(value_, minimum_, maximum_);
  Redraw();
}

void TGauge::setMaximum(int Maximum) {
  maximum_ = Maximum;
  minimum_ = std::min(minimum_, maximum_);
  value_ = std::clamp(value_, minimum_, maximum_);
  Redraw();
}

void TGauge::setValue(int Value) {
  const int before = Percent();
  value_ = std::clamp(Value, minimum_, maximum_);
  if (Percent() != before) Redraw();
}

void TGauge::setTextVisible(bool Visible) {
  if (textVisible_ == Visible) return;
  textVisible_ = Visible;
  Redraw();
}

int TGauge::Percent() const {
  return qm::GaugePercent(value_, minimum_, maximum_);
}

QString TGauge::text() const {
  return QString::fromStdString(qm::GaugePercentText(Percent()));
}

QSize TGauge::sizeHint() const {
  return {150, fontMetrics().height() + 8};
}

void TGauge::Redraw() {
  ++redrawRequests_;
  update();
}

void TGauge::paintEvent(QPaintEvent* /*Event*/) {
  QStyleOptionProgressBar option;
  option.initFrom(this);
  option.minimum = minimum_;
  option.maximum = maximum_;
  option.progress = value_;
  option.text = text();
  option.textVisible = textVisible_;
  option.textAlignment = Qt::AlignCenter;
  option.state |= QStyle::State_Horizontal;
  QPainter painter(this);
  style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}
