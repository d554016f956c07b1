#include "ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <string>

namespace {
std::function<void(const QString&, const QString&)>& Hook() {
  static std::function<void(const QString&, const QString&)> hook;
  return hook;
}
}  // namespace

QString TitleFromProgramName(const QString& Name) {
  const qsizetype dot = Name.indexOf(QLatin1Char('.'));
  const QString base = dot < 0 ? Name : Name.left(dot);
  if (base.isEmpty()) return base;
  return base.left(1) + base.mid(1).toLower();
}

QString ApplicationTitle() {
  return TitleFromProgramName(QString::fromLatin1(kProgramName));
}

QString ErrorBoxText(const std::string& Message) {
  std::string text = Message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
    text += '.';
  return QString::fromStdString(text);
}

void ShowErrorBox(const std::string& Message) {
  const QString title = ApplicationTitle();
  const QString text = ErrorBoxText(Message);
  if (Hook()) {
    Hook()(title, text);
    return;
  }
  // Before the window is shown the box has no owner; afterwards it belongs to the active one.
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

void SetErrorBoxHook(std::function<void(const QString& Title, const QString& Text)> NewHook) {
  Hook() = std::move(NewHook);
}
