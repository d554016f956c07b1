// The program entry: the application, the main window, the message loop. The program takes no
// command-line arguments of its own; Qt still sees argv for its standard options.
#include <QApplication>
#include <memory>

#include "MainU.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Creating the window runs FormCreate; an error there has been shown before it opens.
  auto window = std::make_unique<TMainF>();
  app.setWindowIcon(window->windowIcon());
  window->show();
  return app.exec();
}
