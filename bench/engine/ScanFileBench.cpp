// Loading a saved scan: ReadScanFile on $QM_BENCH_SCANFILE (the export that
// bench/scripts/load-compare.sh has quarrymap2-scan write for the huge tree); skipped when unset.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "ScanFile.h"

namespace {

void BM_ReadScanFile(benchmark::State& State) {
  const char* File = std::getenv("QM_BENCH_SCANFILE");
  if (File == nullptr || *File == '\0') {
    State.SkipWithError("QM_BENCH_SCANFILE is not set");
    return;
  }
  size_t Entries = 0;
  for (auto _ : State) {
    const qm::TSavedScan Saved = qm::ReadScanFile(File);
    Entries = Saved.Result.Entries.size();
  }
  State.counters["entries"] = static_cast<double>(Entries);
  State.counters["entries_per_s"] =
      benchmark::Counter(static_cast<double>(Entries) * static_cast<double>(State.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadScanFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
