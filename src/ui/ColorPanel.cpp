#include "ColorPanel.h"

#include <QMouseEvent>
#include <QPainter>

QColor QColorFromRgbValue(uint32_t Value) {
  return QColor(static_cast<int>(Value & 0xFFu), static_cast<int>((Value >> 8) & 0xFFu),
                static_cast<int>((Value >> 16) & 0xFFu));
}

uint32_t RgbValueFromQColor(const QColor& Color) {
  const QColor c = Color.toRgb();
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

TColorPanel::TColorPanel(QWidget* parent) : QFrame(parent) {
  setFocusPolicy(Qt::NoFocus);
  setFrameStyle(QFrame::NoFrame);
}

void TColorPanel::SetColor(uint32_t Value) {
  if (Value == color_) return;
  color_ = Value;
  update();
}

void TColorPanel::SetCaption(const QString& Text) {
  if (Text == caption_) return;
  caption_ = Text;
  update();
}

namespace {
// One raised bevel ring: light top-left, dark bottom-right, one pixel wide.
void DrawBevel(QPainter& p, const QRect& r, const QColor& light, const QColor& dark) {
  p.setPen(light);
  p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
  p.setPen(dark);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}
}  // namespace

void TColorPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor fill = QColorFromRgbValue(color_);
  QRect r = rect();
  p.fillRect(r, fill);
  DrawBevel(p, r, palette().color(QPalette::Light), palette().color(QPalette::Dark));
  r.adjust(1, 1, -1, -1);
  DrawBevel(p, r, fill.lighter(140), fill.darker(140));
  // The caption stays readable on any fill.
  p.setPen(fill.lightness() < 110 ? Qt::white : Qt::black);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, caption_);
}

void TColorPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QFrame::mousePressEvent(event);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) pressed_ = false;
  QFrame::mouseReleaseEvent(event);
  if (click) emit Clicked();
}
