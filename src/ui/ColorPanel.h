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
  explicit TColorPanel(QWidget* parent = nullptr);

  uint32_t Color() const { return color_; }
  void SetColor(uint32_t Value);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& Text);

 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  uint32_t color_ = 0x00808080;  // the default background grey
  QString caption_;
  bool pressed_ = false;
};
