// The program entry: the command line, the application, the main window, the message loop.
// Help and version answer before the toolkit starts, so they need no display; without one, or
// with one that cannot be reached, the program says so in one line instead of letting the
// toolkit abort.
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ErrorBox.h"
#include "MainU.h"
#include "ProgramNames.h"
#include "WindowArgs.h"

namespace {

std::vector<std::string> ArgsAfterName(int Argc, char** Argv) {
  std::vector<std::string> Args;
  for (int K = 1; K < Argc; ++K) Args.emplace_back(Argv[K]);
  return Args;
}

std::optional<std::string> EnvValue(const char* Name) {
  const char* Value = std::getenv(Name);
  if (Value == nullptr) return std::nullopt;
  return std::string(Value);
}

// What the toolkit says while it starts, held back: when it cannot open the display it names
// (none running there, or no access), it ends with a fatal message and a core dump; the program
// says so in one line instead and exits with 1, as without a display.
struct TStartupMessage {
  QtMsgType Type;
  QByteArray Category;
  QString Text;
};
std::vector<TStartupMessage> HeldMessages;
QtMessageHandler TakenHandler = nullptr;

void HoldStartupMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Type != QtFatalMsg) {
    HeldMessages.push_back({Type, QByteArray(Context.category), Text});
    return;
  }
  std::cerr << qm::DisplayUnreachableText(EnvValue) << std::endl;
  std::_Exit(1);  // the toolkit is half made: nothing of it can be torn down
}

// The held messages go where they would have gone, once the toolkit has started.
void ReleaseStartupMessages() {
  qInstallMessageHandler(TakenHandler);
  for (const TStartupMessage& M : HeldMessages)
    TakenHandler(M.Type, QMessageLogContext(nullptr, 0, nullptr, M.Category.constData()), M.Text);
  HeldMessages.clear();
}

}  // namespace

int main(int argc, char* argv[]) {
  using TAction = qm::TWindowArgs::TAction;
  const qm::TWindowArgs Args = qm::ParseWindowArgs(ArgsAfterName(argc, argv));
  if (Args.Action == TAction::Help) {
    std::cout << qm::WindowHelpText();
    return 0;
  }
  if (Args.Action == TAction::Version) {
    std::cout << qm::WindowVersionText(qm::kProgramVersion);
    return 0;
  }
  if (Args.Action == TAction::Error) {
    std::cerr << Args.ErrorText << '\n';
    return 2;
  }
  if (qm::DisplayMissing(Args.QtPlatform, EnvValue)) {
    std::cerr << qm::NoDisplayText() << '\n';
    return 1;
  }

  TakenHandler = qInstallMessageHandler(HoldStartupMessage);
  QApplication App(argc, argv);
  ReleaseStartupMessages();
  // Creating the window runs FormCreate; an error there has been shown before it opens.
  auto Window = std::make_unique<TMainF>();
  App.setWindowIcon(Window->windowIcon());
  Window->show();
  if (!Args.Path.empty()) {
    // Once the window is on screen, so that a scan shows its progress.
    std::error_code Error;
    const std::filesystem::path Cwd = std::filesystem::current_path(Error);
    const auto Absolute = [&](const std::string& Given) {
      return Error || Given.empty() ? Given : qm::AbsoluteArgPath(Given, Cwd.string());
    };
    const std::string Path = Absolute(Args.Path), Older = Absolute(Args.OlderPath);
    QTimer::singleShot(0, Window.get(), [&Window, Path, Older] {
      RunGuarded([&] { Window->Session.OpenArguments(Older, Path); });
    });
  }
  return App.exec();
}
