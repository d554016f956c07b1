// The bar gauge of the scanning group: a bar filled in proportion to its value and, centred on
// it, the whole percentage with the fraction dropped (99999 of 100000 shows "99%"). It redraws
// only when that percentage changes, however often the value is set.
#pragma once

#include <QWidget>

class TGauge : public QWidget {
  Q_OBJECT

 public:
  explicit TGauge(QWidget* Parent = nullptr);

  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  int value() const { return value_; }
  void setMinimum(int Minimum);
  void setMaximum(int Maximum);
  void setValue(int Value);
  bool isTextVisible() const { return textVisible_; }
  void setTextVisible(bool Visible);

  // value x 100 / range, truncated.
  int Percent() const;
  // "%d%%" of Percent().
  QString text() const;
  // How often a redraw was asked for since the gauge was made.
  int RedrawRequests() const { return redrawRequests_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void Redraw();

  int minimum_ = 0;
  int maximum_ = 100;
  int value_ = 0;
  bool textVisible_ = true;
  int redrawRequests_ = 0;
};
