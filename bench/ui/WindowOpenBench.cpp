// qm_window_open: a saved scan opened in the Qt window as a user's argument opens it, timed from
// the program's start to the list and the diagram painted, with the peak memory then; and on the
// same result the edits the window makes after a delete and a rescan, each with its redraw.
// For the scale benchmarks (bench/scripts/scale-run.sh), on files of qm_generate_scan:
//
//   qm_window_open --root PATH FILE
//
// PATH is the generator's --root: the entry removed is PATH/rescan-here/file000.dat, and the
// directory scanned again PATH/rescan-here, which must exist on disk (the script creates it).
// Prints one "name value" line per figure; exits with 1 when something could not be done.
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "ErrorBox.h"
#include "MainU.h"
#include "PaintBox.h"
#include "ResultEdit.h"
#include "TreeFrU.h"

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double>(TClock::now() - Start).count();
}

// The process's peak resident memory so far (VmHWM), in KiB; -1 where the system does not say.
long PeakKib() {
  std::ifstream Status("/proc/self/status");
  std::string Key;
  while (Status >> Key) {
    if (Key == "VmHWM:") {
      long Kib = -1;
      Status >> Kib;
      return Kib;
    }
    Status.ignore(1 << 12, '\n');
  }
  return -1;
}

// Counts the paint events Watched gets.
class TPaintCounter : public QObject {
 public:
  int Paints = 0;

 protected:
  bool eventFilter(QObject* /*Watched*/, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// Serves events until Painted says so, as the event loop would; after a few seconds without it
// the widget is made to paint at once.
void WaitForPaint(QWidget& Widget, const std::function<bool()>& Painted) {
  Widget.update();
  const TClock::time_point Start = TClock::now();
  while (!Painted() && SecondsSince(Start) < 5)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!Painted()) {
    std::cerr << "qm_window_open: " << Widget.objectName().toStdString()
              << " not painted by the event loop: painted at once\n";
    Widget.repaint();
  }
}

template <class T>
T& Child(QWidget& Parent, const char* Name) {
  T* Found = Parent.findChild<T*>(QString::fromLatin1(Name));
  if (Found == nullptr) {
    std::cerr << "qm_window_open: no widget " << Name << '\n';
    std::exit(1);
  }
  return *Found;
}

}  // namespace

int main(int Argc, char** Argv) {
  const TClock::time_point Start = TClock::now();
  std::string Root;
  std::string File;
  for (int K = 1; K < Argc; ++K) {
    const std::string Arg = Argv[K];
    if (Arg == "--root" && K + 1 < Argc) {
      Root = Argv[++K];
    } else if (File.empty() && !Arg.starts_with("-")) {
      File = Arg;
    } else {
      File.clear();
      break;
    }
  }
  if (Root.empty() || File.empty()) {
    std::cerr << "usage: qm_window_open --root PATH FILE\n";
    return 2;
  }
  while (Root.size() > 1 && Root.back() == '/') Root.pop_back();
  const std::string RealDir = Root + "/rescan-here/";
  const std::string Removed = RealDir + "file000.dat";

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(Argc, Argv);
  // The window's settings are its own, not the user's.
  QTemporaryDir Config;
  qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit());
  bool Failed = false;
  SetErrorBoxHook([&Failed](const QString& /*Title*/, const QString& Text) {
    std::cerr << "qm_window_open: " << Text.toStdString() << '\n';
    Failed = true;
  });

  auto Window = std::make_unique<TMainF>();
  Window->resize(1000, 700);
  Window->show();
  QApplication::processEvents();
  auto& Pages = Child<QTabWidget>(*Window, "PageControl1");
  auto& List = Child<QAbstractItemView>(*Window, "ListView");
  auto& Diagram = Child<TPaintBox>(*Window, "PaintBox");
  TPaintCounter ListPaints;
  List.viewport()->installEventFilter(&ListPaints);
  int DiagramPaints = 0;
  QObject::connect(&Diagram, &TPaintBox::Paint, [&DiagramPaints] { ++DiagramPaints; });

  // As the program opens its argument.
  RunGuarded([&] { Window->Session.OpenFromArgument(File); });
  const double Loaded = SecondsSince(Start);
  qm::TScanResult& Files = Window->Session.Files;
  if (Failed || Files.Entries.empty()) {
    std::cerr << "qm_window_open: " << File << " was not opened\n";
    return 1;
  }
  const size_t Entries = Files.Entries.size();

  ListPaints.Paints = 0;
  Pages.setCurrentWidget(&Child<QWidget>(*Window, "ListTS"));
  WaitForPaint(*List.viewport(), [&] { return ListPaints.Paints > 0; });
  const double ListPainted = SecondsSince(Start);
  DiagramPaints = 0;
  Pages.setCurrentWidget(&Child<QWidget>(*Window, "TreeTS"));
  WaitForPaint(Diagram, [&] { return DiagramPaints > 0; });
  const double DiagramPainted = SecondsSince(Start);
  const long PeakAtPaint = PeakKib();
  const int Rows = List.model()->rowCount();
  const auto Blocks = Window->TreeFr->TreeItems.size();

  double RemoveEdit = 0, RemoveTotal = 0, RescanEdit = 0, RescanTotal = 0;
  size_t AfterRemove = 0;
  bool Rescanned = false;
  try {
    // What the window does after a delete: the result edited, then redrawn where it stood.
    TClock::time_point Step = TClock::now();
    qm::RemoveEntry(Files, Removed);
    RemoveEdit = SecondsSince(Step);
    DiagramPaints = 0;
    Window->Session.ShowFiles();
    WaitForPaint(Diagram, [&] { return DiagramPaints > 0; });
    RemoveTotal = SecondsSince(Step);
    AfterRemove = Files.Entries.size();

    // A rescan of the real directory, which brings the removed file back.
    Step = TClock::now();
    Rescanned = qm::RescanSubtree(Files, RealDir, *Window->Session.SearchedDrive);
    RescanEdit = SecondsSince(Step);
    DiagramPaints = 0;
    Window->Session.ShowFiles();
    WaitForPaint(Diagram, [&] { return DiagramPaints > 0; });
    RescanTotal = SecondsSince(Step);
  } catch (const std::exception& E) {
    std::cerr << "qm_window_open: " << E.what() << '\n';
  }

  std::printf("entries %zu\n", Entries);
  std::printf("list_rows %d\n", Rows);
  std::printf("diagram_blocks %zu\n", static_cast<size_t>(Blocks));
  std::printf("opened_s %.2f\n", Loaded);
  std::printf("list_painted_s %.2f\n", ListPainted);
  std::printf("diagram_painted_s %.2f\n", DiagramPainted);
  std::printf("peak_at_paint_kib %ld\n", PeakAtPaint);
  std::printf("remove_edit_s %.3f\n", RemoveEdit);
  std::printf("remove_with_redraw_s %.3f\n", RemoveTotal);
  std::printf("entries_after_remove %zu\n", AfterRemove);
  std::printf("rescan_edit_s %.3f\n", RescanEdit);
  std::printf("rescan_with_redraw_s %.3f\n", RescanTotal);
  std::printf("entries_after_rescan %zu\n", Files.Entries.size());
  std::printf("peak_kib %ld\n", PeakKib());
  return Rescanned && AfterRemove + 1 == Entries ? 0 : 1;
}
