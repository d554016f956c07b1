// Ordering a scan-sized array and formatting sizes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "DoSearchU.h"
#include "Platform.h"

namespace {

// A million entries whose sizes look like a real tree: mostly small files in whole clusters,
// many ties, a few large ones, the root last and largest.
TAllfilesArr MakeEntries(size_t Count) {
  std::mt19937_64 Rng(42);
  std::geometric_distribution<int64_t> Clusters(0.05);
  TAllfilesArr Items(Count);
  int64_t Total = 0;
  for (size_t K = 0; K + 1 < Count; ++K) {
    const int64_t Size = 4096 * Clusters(Rng) * ((K % 1000 == 0) ? 1000 : 1);
    Items[K] = TAllfilesRec{"/home/user/project/src/some/dir/file" + std::to_string(K), Size, Size};
    Total += Size;
  }
  Items.back() = TAllfilesRec{"/home/user/", Total + 4096, Total};
  return Items;
}

void BM_SortItems(benchmark::State& State) {
  const TAllfilesArr Source = MakeEntries(static_cast<size_t>(State.range(0)));
  TSearchedDrive Drive;
  for (auto _ : State) {
    State.PauseTiming();
    Drive.Items = Source;
    Drive.LastItem = static_cast<int32_t>(Source.size()) - 1;
    State.ResumeTiming();
    Drive.SortItems(0, Drive.LastItem, 0, Drive.Items.back().Size);
    benchmark::DoNotOptimize(Drive.Items.data());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_SortItems)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SizeToStr(benchmark::State& State) {
  std::mt19937_64 Rng(7);
  std::vector<int64_t> Values(4096);
  for (int64_t& V : Values) V = static_cast<int64_t>(Rng() >> (Rng() % 63));
  size_t K = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(SizeToStr(Values[K++ & 4095], '.'));
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_SizeToStr);

// A whole scan of $QM_BENCH_TREE (the wide benchmark tree of bench/scripts/make-trees.py) through
// the plain and the prefetching lister, warm cache after the first run; skipped when unset.
void ScanTree(benchmark::State& State, const std::shared_ptr<qm::DirLister>& Lister) {
  const char* Tree = std::getenv("QM_BENCH_TREE");
  if (Tree == nullptr || *Tree == '\0') {
    State.SkipWithError("QM_BENCH_TREE is not set");
    return;
  }
  TFsInfoRec Info;
  GetFsInfo(Tree, Info);
  TSearchedDrive Drive;
  Drive.Lister = Lister;
  size_t Entries = 0;
  for (auto _ : State) {
    const TAllfilesArr Result = Drive.Search(Tree, 200, {}, Info);
    Entries = Result.size();
  }
  State.counters["entries"] = static_cast<double>(Entries);
  State.counters["entries_per_s"] =
      benchmark::Counter(static_cast<double>(Entries) * static_cast<double>(State.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_ScanTreePlain(benchmark::State& State) {
  ScanTree(State, qm::PlainDirLister());
}
BENCHMARK(BM_ScanTreePlain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ScanTreePrefetch(benchmark::State& State) {
  ScanTree(State, qm::PrefetchDirLister());
}
BENCHMARK(BM_ScanTreePrefetch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
