#include "PageControlStyle.h"

#include <QFontMetrics>
#include <QStyleOptionTabWidgetFrame>
#include <QWidget>
#include <algorithm>

namespace {
constexpr int kPageTop = 24;  // tabs plus the pane's edge
constexpr int kPageInset = 4;
constexpr int kTabHeight = 22;
}  // namespace

QRect TPageControlStyle::subElementRect(SubElement Element, const QStyleOption* Option,
                                        const QWidget* Widget) const {
  const auto* Frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(Option);
  if (!Frame || Frame->shape != QTabBar::RoundedNorth)
    return QProxyStyle::subElementRect(Element, Option, Widget);
  const QRect R = Frame->rect;
  const int TabH = Frame->tabBarSize.height();
  // A larger font than the classic one makes taller tabs; then the pages start lower.
  const int Top = std::max(kPageTop, TabH + 2);
  switch (Element) {
    case SE_TabWidgetTabBar:
      return QRect(R.left() + 2, R.top() + Top - 2 - TabH,
                   std::min(Frame->tabBarSize.width(), R.width() - 4), TabH);
    case SE_TabWidgetTabPane:
      return QRect(R.left(), R.top() + Top - 4, R.width(), R.height() - Top + 4);
    case SE_TabWidgetTabContents:
      return QRect(R.left() + kPageInset, R.top() + Top, R.width() - 2 * kPageInset,
                   R.height() - Top - kPageInset);
    default:
      return QProxyStyle::subElementRect(Element, Option, Widget);
  }
}

int TPageControlStyle::pixelMetric(PixelMetric Metric, const QStyleOption* Option,
                                   const QWidget* Widget) const {
  // Tabs as high as the classic ones where the font allows it.
  if (Metric == PM_TabBarTabVSpace && Widget)
    return std::max(4, kTabHeight - QFontMetrics(Widget->font()).height());
  return QProxyStyle::pixelMetric(Metric, Option, Widget);
}
