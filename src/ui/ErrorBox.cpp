/*
 * Builds the title and text of an error message with the shared qm functions and shows them in a
 * modal box. When a hook is installed, it receives both strings instead and no window opens.
 */
#include "ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <string>

namespace {
std::function<void(const QString&, const QString&)>& Hook() {
  // Created on the first call, so the hook can be set at any point of start-up; it begins empty,
  // which selects the real box.
  static std::function<void(const QString&, const QString&)> Hook;
  return Hook;
}
}  // namespace

QString TitleFromProgramName(const QString& Name) {
  return QString::fromStdString(qm::TitleFromProgramName(Name.toStdString()));
}

QString ApplicationTitle() {
  return QString::fromStdString(qm::ApplicationTitle());
}

QString ErrorBoxText(const std::string& Message) {
  return QString::fromStdString(qm::ErrorBoxText(Message));
}

void ShowErrorBox(const std::string& Message) {
  const QString Title = ApplicationTitle();
  const QString Text = ErrorBoxText(Message);
  if (Hook()) {
    Hook()(Title, Text);
    return;
  }
  // Before the window is shown the box has no owner; afterwards it belongs to the active one.
  QMessageBox Box(QMessageBox::Critical, Title, Text, QMessageBox::Ok,
                  QApplication::activeWindow());
  // Runs its own event loop and returns once the box is closed.
  Box.exec();
}

void SetErrorBoxHook(std::function<void(const QString& Title, const QString& Text)> NewHook) {
  Hook() = std::move(NewHook);
}
