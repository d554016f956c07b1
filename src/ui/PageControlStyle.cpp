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
  const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(Option);
  if (!frame || frame->shape != QTabBar::RoundedNorth)
    return QProxyStyle::subElementRect(Element, Option, Widget);
  const QRect r = frame->rect;
  const int tabH = frame->tabBarSize.height();
  // A larger font than the classic one makes taller tabs; then the pages start lower.
  const int top = std::max(kPageTop, tabH + 2);
  switch (Element) {
    case SE_TabWidgetTabBar:
      return QRect(r.left() + 2, r.top() + top - 2 - tabH,
                   std::min(frame->tabBarSize.width(), r.width() - 4), tabH);
    case SE_TabWidgetTabPane:
      return QRect(r.left(), r.top() + top - 4, r.width(), r.height() - top + 4);
    case SE_TabWidgetTabContents:
      return QRect(r.left() + kPageInset, r.top() + top, r.width() - 2 * kPageInset,
                   r.height() - top - kPageInset);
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
