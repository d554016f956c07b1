// A one-line number box with up and down arrow buttons, as the settings' limits need it:
// its value is its text read as a 32-bit integer, setting the value clamps it to the range,
// typing is limited to number characters, and Change() reports every real change of the text.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string_view>

#include "SpinText.h"

class QKeyEvent;
class QLineEdit;
class QToolButton;

class TSpinEdit : public QWidget {
  Q_OBJECT

 public:
  explicit TSpinEdit(QWidget* Parent = nullptr);

  // The text as a signed 32-bit integer, 0 when it is not one; not clamped.
  int32_t Value() const;
  // Clamps to MinValue..MaxValue and shows the result.
  void SetValue(int32_t NewValue);
  int32_t MinValue() const { return MinValue_; }
  int32_t MaxValue() const { return MaxValue_; }
  void SetMinValue(int32_t V) { MinValue_ = V; }
  void SetMaxValue(int32_t V) { MaxValue_ = V; }

  QString Text() const;
  void SetText(const QString& NewText);

  // The integer conversion of the platform: leading blanks, an optional sign, then decimal
  // digits or hexadecimal ones after "$", "x", "X", "0x" or "0X", and nothing after them.
  // Hexadecimal numbers are 32-bit patterns ("$FFFFFFFF" is -1); decimal ones must fit.
  static bool TryStrToInt32(std::string_view Text, int32_t& Result);
  static bool TryStrToInt32(const QString& Text, int32_t& Result);

  QSize sizeHint() const override;

  // Ends the step in progress, for a handler whose work on it failed: a held arrow button
  // stops repeating and the repeats of a held key are dropped. The next press steps again.
  void CancelRepeat();

 signals:
  // The text changed: typed, stepped or set. Not raised when the new text equals the old one.
  void Change();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Step(int Delta);
  void ArrowPressed(QToolButton* Arrow, int Delta);
  bool KeyPress(const QKeyEvent& Event);
  void ClampOnExit();
  void TextChanged(const QString& NewText);

  QLineEdit* Edit_;
  QToolButton* Up_;
  QToolButton* Down_;
  QString LastText_;
  int32_t MinValue_ = qm::kSpinMinValue;
  int32_t MaxValue_ = qm::kSpinMaxValue;
  bool RepeatCancelled_ = false;
};
