// Result edits on a scan-sized result: 2,000,000 entries from a generated tree (no disk), many
// ties, a few large files.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "DoSearchU.h"
#include "EntryActions.h"
#include "Platform.h"
#include "ResultEdit.h"

namespace {

constexpr int kTop = 200;     // directories below the root
constexpr int kMiddle = 100;  // directories in each of those
constexpr int kFiles = 100;   // files in each of those
const std::string kRoot = "/bench/";

// The listing of one generated directory: its depth below the root decides what it holds.
class GeneratedListing : public qm::DirListing {
 public:
  GeneratedListing(int Depth, uint64_t Seed) : Depth_(Depth), Seed_(Seed) {}
  int32_t Next(qm::DirEntry& Entry) override {
    const int Count = Depth_ == 0 ? kTop : Depth_ == 1 ? kMiddle : kFiles;
    if (Pos_ >= Count) return qm::kNoMoreFiles;
    const int K = Pos_++;
    Name_.assign(1, Depth_ < 2 ? 'd' : 'f').append(std::to_string(K));
    // Lengths from a small set, as real trees have: ties everywhere, a rare large file.
    const uint64_t H = (Seed_ * 1000003u + static_cast<uint64_t>(K)) * 0x9E3779B97F4A7C15u;
    const int64_t Length = (H >> 60) == 0 ? static_cast<int64_t>((H >> 20) % 1'000'000'000)
                                          : static_cast<int64_t>((H >> 40) % 16) * 4000;
    Entry = qm::DirEntry{Name_, Depth_ < 2, Length};
    return 0;
  }

 private:
  int Depth_;
  uint64_t Seed_;
  int Pos_ = 0;
  std::string Name_;
};

class GeneratedSession : public qm::DirScanSession {
 public:
  std::unique_ptr<qm::DirListing> Open(const std::string& DirPath) override {
    int Depth = 0;
    uint64_t Seed = 0;
    for (size_t K = kRoot.size(); K < DirPath.size(); ++K) {
      if (DirPath[K] == '/') ++Depth;
      Seed = Seed * 31 + static_cast<unsigned char>(DirPath[K]);
    }
    return std::make_unique<GeneratedListing>(Depth, Seed);
  }
};

class GeneratedLister : public qm::DirLister {
 public:
  std::unique_ptr<qm::DirScanSession> BeginScan(const std::string&) override {
    return std::make_unique<GeneratedSession>();
  }
};

TFsInfoRec Ext4() {
  TFsInfoRec Info;
  Info.ClusterSize = 4096;
  Info.EntryOverhead = 4096;
  Info.FileSystem = "ext4";
  return Info;
}

qm::TScanResult& SharedResult(TSearchedDrive& Drive) {
  static std::optional<qm::TScanResult> Result;
  if (!Result) Result = qm::ScanForEdits(Drive, kRoot, 1000, {}, Ext4());
  return *Result;
}

void BM_RemoveFile(benchmark::State& State) {
  TSearchedDrive Drive;
  Drive.Lister = std::make_shared<GeneratedLister>();
  qm::TScanResult& Result = SharedResult(Drive);
  static int K = 0;  // a file not removed yet, across repetitions too
  for (auto _ : State) {
    const std::string Path =
        kRoot + "d" + std::to_string(K % kTop) + "/d" + std::to_string(K / kTop % kMiddle) + "/f7";
    ++K;
    qm::RemoveEntry(Result, Path);
  }
  State.counters["entries"] = static_cast<double>(Result.Entries.size());
}
BENCHMARK(BM_RemoveFile)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RescanDirectory(benchmark::State& State) {
  TSearchedDrive Drive;
  Drive.Lister = std::make_shared<GeneratedLister>();
  qm::TScanResult& Result = SharedResult(Drive);
  for (auto _ : State) qm::RescanSubtree(Result, kRoot + "d3/d5/", Drive, 1000);
  State.counters["entries"] = static_cast<double>(Result.Entries.size());
}
BENCHMARK(BM_RescanDirectory)->Unit(benchmark::kMillisecond)->Iterations(10);

// What the confirmation of a trash or delete needs first: the directory's size and entry count.
void BM_ConfirmationFacts(benchmark::State& State) {
  TSearchedDrive Drive;
  Drive.Lister = std::make_shared<GeneratedLister>();
  const qm::TScanResult& Result = SharedResult(Drive);
  for (auto _ : State) benchmark::DoNotOptimize(qm::EntryFacts(Result, kRoot + "d3/").EntryCount);
}
BENCHMARK(BM_ConfirmationFacts)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
