#include "SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The box's text as the number rules read it: text beyond ASCII reads as no number.
std::string AsciiText(const QString& Text) {
  for (QChar c : Text) {
    if (c.unicode() > 0x7f) return "?";
  }
  return Text.toStdString();
}

QToolButton* MakeArrow(QWidget* parent, const char* name, Qt::ArrowType arrow) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setArrowType(arrow);
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRepeat(true);
  b->setAutoRepeatDelay(qm::kSpinFirstRepeatMs);
  b->setAutoRepeatInterval(qm::kSpinRepeatMs);
  b->setFixedWidth(qm::kSpinArrowWidth);
  b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  return b;
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      up_(MakeArrow(this, "up", Qt::UpArrow)),
      down_(MakeArrow(this, "down", Qt::DownArrow)) {
  edit_->setObjectName("edit");
  edit_->setAttribute(Qt::WA_InputMethodEnabled, false);  // composed text would skip the filter
  edit_->setText("0");
  lastText_ = edit_->text();
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);

  // A press steps at once; held down, the button presses again (kSpinFirstRepeatMs, kSpinRepeatMs).
  connect(up_, &QToolButton::pressed, this, [this] { ArrowPressed(up_, 1); });
  connect(down_, &QToolButton::pressed, this, [this] { ArrowPressed(down_, -1); });
  up_->installEventFilter(this);
  down_->installEventFilter(this);

  auto* arrows = new QVBoxLayout;
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  arrows->addWidget(up_);
  arrows->addWidget(down_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(edit_);
  row->addLayout(arrows);

  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(edit_);
}

bool TSpinEdit::TryStrToInt32(std::string_view Text, int32_t& Result) {
  return qm::TryStrToInt32(Text, Result);
}

bool TSpinEdit::TryStrToInt32(const QString& Text, int32_t& Result) {
  return qm::TryStrToInt32(AsciiText(Text), Result);
}

int32_t TSpinEdit::Value() const {
  int32_t v = 0;
  return TryStrToInt32(edit_->text(), v) ? v : 0;
}

void TSpinEdit::SetValue(int32_t NewValue) {
  SetText(QString::fromStdString(qm::SpinValueText(NewValue, minValue_, maxValue_)));
}

QString TSpinEdit::Text() const {
  return edit_->text();
}

void TSpinEdit::SetText(const QString& NewText) {
  edit_->setText(NewText);
}

QSize TSpinEdit::sizeHint() const {
  return {121, 22};
}

void TSpinEdit::Step(int Delta) {
  SetValue(qm::SteppedSpinValue(AsciiText(edit_->text()), Delta, minValue_, maxValue_));
}

void TSpinEdit::ArrowPressed(QToolButton* Arrow, int Delta) {
  // A cancelled press stays cancelled while the button is held, also when the mouse leaves
  // the button and comes back, which presses it again.
  if (repeatCancelled_) {
    Arrow->setDown(false);
    return;
  }
  // The arrows take the focus to the box, as a click into it would.
  if (!edit_->hasFocus() && edit_->isEnabled()) edit_->setFocus(Qt::MouseFocusReason);
  Step(Delta);
}

void TSpinEdit::CancelRepeat() {
  repeatCancelled_ = true;
  up_->setDown(false);  // stops the button's repeat timer
  down_->setDown(false);
}

void TSpinEdit::ClampOnExit() {
  if (qm::SpinClampsOnExit(AsciiText(edit_->text()), minValue_, maxValue_)) SetValue(Value());
}

void TSpinEdit::TextChanged(const QString& NewText) {
  if (NewText == lastText_) return;
  lastText_ = NewText;
  emit Change();
}

bool TSpinEdit::KeyPress(const QKeyEvent& event) {
  if (event.isAutoRepeat() && repeatCancelled_) return true;
  repeatCancelled_ = false;
  switch (event.key()) {
    case Qt::Key_Up:
      Step(1);
      return true;
    case Qt::Key_Down:
      Step(-1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      QApplication::beep();
      return true;
    default:
      break;
  }
  // Ctrl with a key types a control character (Ctrl+A is 0x01), which the box lets through;
  // some input paths deliver the plain letter as the text instead.
  if (event.modifiers() & Qt::ControlModifier) return false;
  const QString separator = QLocale().decimalPoint();
  // A separator of more than one character matches no single typed one.
  const char32_t sep = separator.size() == 1 ? separator[0].unicode() : char32_t{0x110000};
  for (QChar c : event.text()) {
    if (!qm::SpinTakesChar(c.unicode(), sep)) {
      QApplication::beep();
      return true;
    }
  }
  return false;
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == up_ || watched == down_) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    repeatCancelled_ = false;  // a new press, not the held one
  }
  if (watched == edit_) {
    if (event->type() == QEvent::KeyPress) return KeyPress(static_cast<QKeyEvent&>(*event));
    if (event->type() == QEvent::FocusOut) {
      // Only when the focus goes to another control: not when the window is left or a menu opens.
      Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) ClampOnExit();
    }
  }
  return QWidget::eventFilter(watched, event);
}
