// The diagram's costs: building the model from a large scan, a repaint of a large model at a
// usual view size, and one pointer movement that tests every block.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "PaintBox.h"
#include "ScrollBox.h"
#include "TreeFrU.h"

namespace {

// A scan result of about a million entries, ascending by size: 100 directories of 100
// subdirectories of 99 files each, below one root.
const TAllfilesArr& MillionEntries() {
  static const TAllfilesArr Files = [] {
    TAllfilesArr Out;
    Out.reserve(1'000'101);
    uint32_t Seed = 12345;
    auto Next = [&Seed] { return Seed = Seed * 1664525u + 1013904223u; };
    constexpr int64_t kCluster = 4096;
    int64_t RootSize = kCluster;
    char Buf[64];
    for (int D = 0; D < 100; ++D) {
      std::snprintf(Buf, sizeof Buf, "/bench/dir%03d/", D);
      const std::string Dir = Buf;
      int64_t DirSize = kCluster;
      for (int S = 0; S < 100; ++S) {
        std::snprintf(Buf, sizeof Buf, "sub%03d/", S);
        const std::string Sub = Dir + Buf;
        int64_t SubSize = kCluster;
        for (int F = 0; F < 99; ++F) {
          std::snprintf(Buf, sizeof Buf, "file%03d.dat", F);
          const int64_t Size = kCluster * (1 + Next() % 1000);
          Out.push_back({Sub + Buf, Size, Size});
          SubSize += Size;
        }
        Out.push_back({Sub, SubSize, SubSize});
        DirSize += SubSize;
      }
      Out.push_back({Dir, DirSize, DirSize});
      RootSize += DirSize;
    }
    Out.push_back({"/bench/", RootSize, RootSize});
    std::stable_sort(Out.begin(), Out.end(),
                     [](const TAllfilesRec& A, const TAllfilesRec& B) { return A.Size < B.Size; });
    return Out;
  }();
  return Files;
}

void BM_BuildTreeModel(benchmark::State& State) {
  const TAllfilesArr& Files = MillionEntries();
  const auto Limit = static_cast<int32_t>(State.range(0));
  qm::TTreeModel Model;
  for (auto _ : State) {
    qm::BuildTreeModel(Files, Limit, Model);
    benchmark::DoNotOptimize(Model.Items.data());
  }
  State.counters["items"] = static_cast<double>(Model.Items.size());
}
BENCHMARK(BM_BuildTreeModel)->Arg(1'000'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The first model after start: no earlier strings to reuse.
void BM_BuildTreeModelFresh(benchmark::State& State) {
  const TAllfilesArr& Files = MillionEntries();
  for (auto _ : State) {
    State.PauseTiming();
    auto Model = std::make_unique<qm::TTreeModel>();
    State.ResumeTiming();
    qm::BuildTreeModel(Files, 1'000'000, *Model);
    benchmark::DoNotOptimize(Model->Items.data());
    State.PauseTiming();
    Model.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_BuildTreeModelFresh)->Unit(benchmark::kMillisecond);

void BM_LoadTree(benchmark::State& State) {
  const TAllfilesArr& Files = MillionEntries();
  TTreeFr Frame;
  Frame.resize(1000, 700);
  for (auto _ : State) Frame.LoadTree(Files, 1'000'000);
  State.counters["items"] = static_cast<double>(Frame.TreeItems.size());
}
BENCHMARK(BM_LoadTree)->Unit(benchmark::kMillisecond);

// A frame of a usual size showing the 100,000 largest entries; Zoom "+" clicks first, then
// the view scrolled to the middle.
void BM_Repaint(benchmark::State& State) {
  TTreeFr Frame;
  Frame.BackColor = 0x00FFFFFF;
  Frame.Color1 = 0x008080FF;
  Frame.Color2 = 0x0080FF80;
  Frame.Color3 = 0x00FF8080;
  Frame.Color4 = 0x0080FFFF;
  Frame.resize(1000, 700);
  Frame.show();
  QApplication::processEvents();
  Frame.LoadTree(MillionEntries(), 100'000);
  for (int64_t I = 0; I < State.range(0); ++I) Frame.ZoomInBtn->click();
  QScrollBar* Bar = Frame.ScrollBox1->horizontalScrollBar();
  Bar->setValue(Bar->maximum() / 2);
  const QRect View(-Frame.PaintBox->x(), -Frame.PaintBox->y(), Frame.ScrollBox1->ClientWidth(),
                   Frame.ScrollBox1->ClientHeight());
  QImage Image(View.size(), QImage::Format_RGB32);
  for (auto _ : State) {
    Frame.PaintBox->render(&Image, QPoint(), QRegion(View));
    benchmark::DoNotOptimize(Image.bits());
  }
  State.counters["items"] = static_cast<double>(Frame.TreeItems.size());
  State.counters["surface_px"] = Frame.PaintBox->width();
}
BENCHMARK(BM_Repaint)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

// The pointer over the background below the rows: every block is tested.
void BM_HoverMiss(benchmark::State& State) {
  TTreeFr Frame;
  Frame.resize(1000, 700);
  Frame.LoadTree(MillionEntries(), 100'000);
  for (auto _ : State) Frame.PaintBoxMouseMove(500, Frame.PaintBox->height() - 1);
}
BENCHMARK(BM_HoverMiss)->Unit(benchmark::kMicrosecond);

}  // namespace
