// Comparing two saved scans: CompareScans on $QM_BENCH_COMPARE_OLD and $QM_BENCH_COMPARE_NEW,
// read once before the timing (bench/scripts/compare-cost.sh generates a pair: a tree and a
// later scan of it); skipped when either is unset. Besides the time, the heap the comparison
// takes, counted by operator new: its highest point above what the two results hold, and all it
// asked for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "HeapCount.h"
#include "ScanCompare.h"
#include "ScanFile.h"

namespace {

const qm::TScanResult* Side(const char* Variable, std::optional<qm::TSavedScan>& Kept) {
  const char* File = std::getenv(Variable);
  if (File == nullptr || *File == '\0') return nullptr;
  if (!Kept) Kept = qm::ReadScanFile(File);
  return &Kept->Result;
}

void BM_CompareScans(benchmark::State& State) {
  static std::optional<qm::TSavedScan> OldScan, NewScan;
  const qm::TScanResult* Old = Side("QM_BENCH_COMPARE_OLD", OldScan);
  const qm::TScanResult* New = Side("QM_BENCH_COMPARE_NEW", NewScan);
  if (Old == nullptr || New == nullptr) {
    State.SkipWithError("QM_BENCH_COMPARE_OLD and QM_BENCH_COMPARE_NEW are not both set");
    return;
  }
  size_t Changes = 0, Peak = 0, Asked = 0, Blocks = 0;
  for (auto _ : State) {
    qm::THeapCount& Heap = qm::gHeapCount;
    const size_t Before = Heap.Live;
    Heap.Peak = Heap.Live;
    Heap.Asked = Heap.Blocks = 0;
    {
      const qm::TScanComparison Result = qm::CompareScans(*Old, *New);
      Changes = Result.Changes.size();
      benchmark::DoNotOptimize(Result.NewTotal);
    }
    Peak = std::max(Peak, Heap.Peak - Before);
    Asked = Heap.Asked;
    Blocks = Heap.Blocks;
  }
  const double Entries = static_cast<double>(Old->Entries.size() + New->Entries.size());
  State.counters["entries"] = Entries;
  State.counters["changes"] = static_cast<double>(Changes);
  State.counters["peak_heap_MiB"] = static_cast<double>(Peak) / 0x1.0p20;
  State.counters["peak_bytes_per_entry"] = static_cast<double>(Peak) / Entries;
  State.counters["allocated_MiB"] = static_cast<double>(Asked) / 0x1.0p20;
  State.counters["allocations"] = static_cast<double>(Blocks);
}
BENCHMARK(BM_CompareScans)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
