// A panel used as a colour button: raised outer and inner bevel, centred caption, filled with
// its colour. A mouse click emits Clicked; it never takes the keyboard focus.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <cstdint>

// Colours are kept as 0x00BBGGRR values (red in the low byte), the form they are stored in.
QColor QColorFromRgbValue(uint32_t Value);
uint32_t RgbValueFromQColor(const QColor& Color);

class TColorPanel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  explicit TColorPanel(QWidget* Parent = nullptr);

  uint32_t Color() const { return Color_; }
  void SetColor(uint32_t Value);
  QString Caption() const { return Caption_; }
  void SetCaption(const QString& Text);

 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  uint32_t Color_ = 0x00808080;  // the default background grey
  QString Caption_;
  bool Pressed_ = false;
};
