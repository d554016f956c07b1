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
  for (QChar C : Text) {
    if (C.unicode() > 0x7f) return "?";
  }
  return Text.toStdString();
}

QToolButton* MakeArrow(QWidget* Parent, const char* Name, Qt::ArrowType Arrow) {
  auto* B = new QToolButton(Parent);
  B->setObjectName(Name);
  B->setArrowType(Arrow);
  B->setFocusPolicy(Qt::NoFocus);
  B->setAutoRepeat(true);
  B->setAutoRepeatDelay(qm::kSpinFirstRepeatMs);
  B->setAutoRepeatInterval(qm::kSpinRepeatMs);
  B->setFixedWidth(qm::kSpinArrowWidth);
  B->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  return B;
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* Parent)
    : QWidget(Parent),
      Edit_(new QLineEdit(this)),
      Up_(MakeArrow(this, "up", Qt::UpArrow)),
      Down_(MakeArrow(this, "down", Qt::DownArrow)) {
  Edit_->setObjectName("edit");
  Edit_->setAttribute(Qt::WA_InputMethodEnabled, false);  // composed text would skip the filter
  Edit_->setText("0");
  LastText_ = Edit_->text();
  Edit_->installEventFilter(this);
  connect(Edit_, &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);

  // A press steps at once; held down, the button presses again (kSpinFirstRepeatMs, kSpinRepeatMs).
  connect(Up_, &QToolButton::pressed, this, [this] { ArrowPressed(Up_, 1); });
  connect(Down_, &QToolButton::pressed, this, [this] { ArrowPressed(Down_, -1); });
  Up_->installEventFilter(this);
  Down_->installEventFilter(this);

  auto* Arrows = new QVBoxLayout;
  Arrows->setContentsMargins(0, 0, 0, 0);
  Arrows->setSpacing(0);
  Arrows->addWidget(Up_);
  Arrows->addWidget(Down_);
  auto* Row = new QHBoxLayout(this);
  Row->setContentsMargins(0, 0, 0, 0);
  Row->setSpacing(0);
  Row->addWidget(Edit_);
  Row->addLayout(Arrows);

  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(Edit_);
}

bool TSpinEdit::TryStrToInt32(std::string_view Text, int32_t& Result) {
  return qm::TryStrToInt32(Text, Result);
}

bool TSpinEdit::TryStrToInt32(const QString& Text, int32_t& Result) {
  return qm::TryStrToInt32(AsciiText(Text), Result);
}

int32_t TSpinEdit::Value() const {
  int32_t V = 0;
  return TryStrToInt32(Edit_->text(), V) ? V : 0;
}

void TSpinEdit::SetValue(int32_t NewValue) {
  SetText(QString::fromStdString(qm::SpinValueText(NewValue, MinValue_, MaxValue_)));
}

QString TSpinEdit::Text() const {
  return Edit_->text();
}

void TSpinEdit::SetText(const QString& NewText) {
  Edit_->setText(NewText);
}

QSize TSpinEdit::sizeHint() const {
  return {121, 22};
}

void TSpinEdit::Step(int Delta) {
  SetValue(qm::SteppedSpinValue(AsciiText(Edit_->text()), Delta, MinValue_, MaxValue_));
}

void TSpinEdit::ArrowPressed(QToolButton* Arrow, int Delta) {
  // A cancelled press stays cancelled while the button is held, also when the mouse leaves
  // the button and comes back, which presses it again.
  if (RepeatCancelled_) {
    Arrow->setDown(false);
    return;
  }
  // The arrows take the focus to the box, as a click into it would.
  if (!Edit_->hasFocus() && Edit_->isEnabled()) Edit_->setFocus(Qt::MouseFocusReason);
  Step(Delta);
}

void TSpinEdit::CancelRepeat() {
  RepeatCancelled_ = true;
  Up_->setDown(false);  // stops the button's repeat timer
  Down_->setDown(false);
}

void TSpinEdit::ClampOnExit() {
  if (qm::SpinClampsOnExit(AsciiText(Edit_->text()), MinValue_, MaxValue_)) SetValue(Value());
}

void TSpinEdit::TextChanged(const QString& NewText) {
  if (NewText == LastText_) return;
  LastText_ = NewText;
  emit Change();
}

bool TSpinEdit::KeyPress(const QKeyEvent& Event) {
  if (Event.isAutoRepeat() && RepeatCancelled_) return true;
  RepeatCancelled_ = false;
  switch (Event.key()) {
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
  if (Event.modifiers() & Qt::ControlModifier) return false;
  const QString Separator = QLocale().decimalPoint();
  // A separator of more than one character matches no single typed one.
  const char32_t Sep = Separator.size() == 1 ? Separator[0].unicode() : char32_t{0x110000};
  for (QChar C : Event.text()) {
    if (!qm::SpinTakesChar(C.unicode(), Sep)) {
      QApplication::beep();
      return true;
    }
  }
  return false;
}

bool TSpinEdit::eventFilter(QObject* Watched, QEvent* Event) {
  if ((Watched == Up_ || Watched == Down_) &&
      (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick)) {
    RepeatCancelled_ = false;  // a new press, not the held one
  }
  if (Watched == Edit_) {
    if (Event->type() == QEvent::KeyPress) return KeyPress(static_cast<QKeyEvent&>(*Event));
    if (Event->type() == QEvent::FocusOut) {
      // Only when the focus goes to another control: not when the window is left or a menu opens.
      Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
      if (Reason != Qt::ActiveWindowFocusReason && Reason != Qt::PopupFocusReason) ClampOnExit();
    }
  }
  return QWidget::eventFilter(Watched, Event);
}
