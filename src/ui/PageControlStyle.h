// Page controls (and their tab bars) lay out their pages like the classic ones: tabs 24 pixels
// high, pages inset by 4 pixels on the other three sides, whatever the desktop style reserves. The
// fixed positions of the controls on the pages rely on these page sizes.
#pragma once

#include <QProxyStyle>

class TPageControlStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QRect subElementRect(SubElement Element, const QStyleOption* Option,
                       const QWidget* Widget) const override;
  int pixelMetric(PixelMetric Metric, const QStyleOption* Option,
                  const QWidget* Widget) const override;
};
