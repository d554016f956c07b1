/*
 * Paints a flat rectangle of one colour with two bevel rings and a caption, and turns a left press
 * and release inside it into a click. The two conversion functions translate between packed colour
 * numbers and QColor. The setters store a new value and schedule a repaint, and paintEvent then
 * draws from those fields alone. The mouse handlers share Pressed_, which links a release to its
 * press.
 */
#include "ColorPanel.h"

#include <QMouseEvent>
#include <QPainter>

QColor QColorFromRgbValue(uint32_t Value) {
  // The top byte is ignored: 0x00FF8000 gives red 0, green 128 and blue 255.
  return QColor(static_cast<int>(Value & 0xFFu), static_cast<int>((Value >> 8) & 0xFFu),
                static_cast<int>((Value >> 16) & 0xFFu));
}

uint32_t RgbValueFromQColor(const QColor& Color) {
  // The colour may be held in another model such as HSV, so it is converted first; alpha is
  // dropped.
  const QColor C = Color.toRgb();
  return static_cast<uint32_t>(C.red()) | (static_cast<uint32_t>(C.green()) << 8) |
         (static_cast<uint32_t>(C.blue()) << 16);
}

TColorPanel::TColorPanel(QWidget* Parent) : QFrame(Parent) {
  setFocusPolicy(Qt::NoFocus);
  setFrameStyle(QFrame::NoFrame);
}

void TColorPanel::SetColor(uint32_t Value) {
  if (Value == Color_) return;
  Color_ = Value;
  update();
}

void TColorPanel::SetCaption(const QString& Text) {
  if (Text == Caption_) return;
  Caption_ = Text;
  update();
}

namespace {
// One raised bevel ring: light top-left, dark bottom-right, one pixel wide.
void DrawBevel(QPainter& P, const QRect& R, const QColor& Light, const QColor& Dark) {
  P.setPen(Light);
  // Stops one pixel short, so the top-right and bottom-left corners belong to the dark lines.
  P.drawLine(R.left(), R.top(), R.right() - 1, R.top());
  P.drawLine(R.left(), R.top(), R.left(), R.bottom() - 1);
  P.setPen(Dark);
  P.drawLine(R.left(), R.bottom(), R.right(), R.bottom());
  P.drawLine(R.right(), R.top(), R.right(), R.bottom());
}
}  // namespace

void TColorPanel::paintEvent(QPaintEvent*) {
  QPainter P(this);
  const QColor Fill = QColorFromRgbValue(Color_);
  QRect R = rect();
  P.fillRect(R, Fill);
  DrawBevel(P, R, palette().color(QPalette::Light), palette().color(QPalette::Dark));
  R.adjust(1, 1, -1, -1);
  DrawBevel(P, R, Fill.lighter(140), Fill.darker(140));
  // The caption stays readable on any fill.
  P.setPen(Fill.lightness() < 110 ? Qt::white : Qt::black);
  P.setFont(font());
  P.drawText(rect(), Qt::AlignCenter, Caption_);
}

void TColorPanel::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) Pressed_ = true;
  QFrame::mousePressEvent(Event);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* Event) {
  // Worked out before Pressed_ is cleared below; a release outside the panel cancels the click.
  const bool Click =
      Pressed_ && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
  if (Event->button() == Qt::LeftButton) Pressed_ = false;
  QFrame::mouseReleaseEvent(Event);
  // Emitted last, when the panel's own state is already settled for whatever the slot does.
  if (Click) emit Clicked();
}
