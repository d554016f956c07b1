// The largest-entries list on a big result: filling it from a million entries with the limit
// at its maximum (the fill, then the view's layout and first paint), the duplicate filter over
// the same result, scrolling through it, and the redraw after an entry action on two million.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "ListModel.h"
#include "MainU.h"
#include "SpinEdit.h"
#include "TreeFrU.h"

namespace {

// Count entries ascending by size; every tenth pair is alike, so the filter finds some.
TAllfilesArr AscendingEntries(int Count) {
  TAllfilesArr files;
  files.reserve(static_cast<size_t>(Count));
  char name[64];
  for (int i = 0; i < Count; ++i) {
    const int64_t size = int64_t{4096} * (1 + i / 2);
    const bool alike = (i / 2) % 10 == 0;
    std::snprintf(name, sizeof name, "/bench/dir%04d/%s%07d.dat", i % 1000, alike ? "same" : "file",
                  alike ? i / 2 : i);
    files.push_back({name, size, alike ? size - 100 : size - (i % 2)});
  }
  return files;
}

// One window for all cases, its settings kept in a folder of its own.
TMainF& Window() {
  static QTemporaryDir config;
  static std::unique_ptr<TMainF> window = [] {
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    auto w = std::make_unique<TMainF>();
    w->resize(1000, 700);
    w->show();
    w->PageControl1->setCurrentWidget(w->ListTS);
    w->Session.Files.Entries = qm::TCompactResult::FromArray(AscendingEntries(1'000'000));
    w->ListSpin->SetValue(999999999);
    QApplication::processEvents();
    return w;
  }();
  return *window;
}

// The fill as the command runs it, then what the user waits for: the view laid out and painted.
void BM_FillList(benchmark::State& State) {
  TMainF& w = Window();
  w.DupecheckCB->setChecked(State.range(0) != 0);
  for (auto _ : State) {
    w.FillList();
    w.ListView->viewport()->repaint();
    benchmark::DoNotOptimize(w.ListModel->rowCount());
  }
  State.counters["rows"] = w.ListModel->rowCount();
  w.DupecheckCB->setChecked(false);
}
BENCHMARK(BM_FillList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the window redraws after an entry action, on a result of two million entries with the
// default limits: the summary, the list and the diagram, painted.
void BM_RedrawAfterEdit(benchmark::State& State) {
  TMainF& w = Window();
  qm::TCompactResult Kept = std::move(w.Session.Files.Entries);
  w.Session.Files.Entries = qm::TCompactResult::FromArray(AscendingEntries(2'000'000));
  w.ListSpin->SetValue(1000);
  for (auto _ : State) {
    w.FillList();
    w.TreeFr->LoadTree(w.Session.Files.Entries, w.TreeSpin->Value());
    w.ListView->viewport()->repaint();
    benchmark::DoNotOptimize(w.ListModel->rowCount());
  }
  State.counters["entries"] = static_cast<double>(w.Session.Files.Entries.size());
  w.Session.Files.Entries = std::move(Kept);
  w.ListSpin->SetValue(999999999);
  w.FillList();
}
BENCHMARK(BM_RedrawAfterEdit)->Unit(benchmark::kMillisecond);

// One page of scrolling anywhere in a million rows, painted.
void BM_ScrollPage(benchmark::State& State) {
  TMainF& w = Window();
  w.FillList();
  w.ListView->viewport()->repaint();
  QScrollBar* bar = w.ListView->verticalScrollBar();
  int position = 0;
  for (auto _ : State) {
    position = (position + 7919 * bar->pageStep()) % (bar->maximum() + 1);
    bar->setValue(position);
    w.ListView->viewport()->repaint();
  }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMicrosecond);

}  // namespace
