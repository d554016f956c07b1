// The bar gauge of the scanning group: a bar filled in proportion to its value and, centred on
// it, the whole percentage with the fraction dropped (99999 of 100000 shows "99%"). It redraws
// only when that percentage changes, however often the value is set.
#pragma once

#include <QWidget>

class TGauge : public QWidget {
  Q_OBJECT

 public:
  explicit TGauge(QWidget* Parent = nullptr);

  int minimum() const { return Minimum_; }
  int maximum() const { return Maximum_; }
  int value() const { return Value_; }
  void setMinimum(int Minimum);
  void setMaximum(int Maximum);
  void setValue(int Value);
  bool isTextVisible() const { return TextVisible_; }
  void setTextVisible(bool Visible);

  // value x 100 / range, truncated.
  int Percent() const;
  // "%d%%" of Percent().
  QString text() const;
  // How often a redraw was asked for since the gauge was made.
  int RedrawRequests() const { return RedrawRequests_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void Redraw();

  int Minimum_ = 0;
  int Maximum_ = 100;
  int Value_ = 0;
  bool TextVisible_ = true;
  int RedrawRequests_ = 0;
};
