// qm_scan_check: scans trees through the plain and the prefetching lister and compares what the
// scanner makes of them (entries in order, sizes, counters, skipped directories), or times one
// lister for experiments.
//
//   qm_scan_check [--threads N] [--only plain|prefetch] PATH...
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DoSearchU.h"
#include "Platform.h"

namespace {

// Scans each path given and either compares two listers or times one. main parses the arguments,
// fills the file system facts for a path once and hands them to Scan, which runs a search on a
// drive object of its own and returns the findings as an Outcome. Without --only, the plain and
// the prefetching Outcome of a path go through SameArr and a check of the counters, and a
// difference in either makes the exit code 1.
struct Outcome {
  TAllfilesArr Files;
  TAllfilesArr Errors;
  int64_t FileCount = 0, DirCount = 0, TotalSize = 0;
  double Seconds = 0;
};

Outcome Scan(const std::string& Path, const std::shared_ptr<qm::DirLister>& Lister,
             const TFsInfoRec& Info) {
  TSearchedDrive Drive;
  Drive.Lister = Lister;
  Outcome O;
  // The clock encloses the search alone, so copying the errors and counters below does not count.
  const auto Start = std::chrono::steady_clock::now();
  O.Files = Drive.Search(Path, 200, {}, Info);
  O.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  O.Errors = Drive.Errors;
  O.FileCount = Drive.FileCount;
  O.DirCount = Drive.DirCount;
  O.TotalSize = Drive.TotalSize;
  return O;
}

// Compares position by position, so the same elements in another order count as different. Prints
// the first difference and stops there.
bool SameArr(const TAllfilesArr& A, const TAllfilesArr& B, const char* What) {
  if (A.size() != B.size()) {
    std::printf("  %s: %zu against %zu elements\n", What, A.size(), B.size());
    return false;
  }
  for (size_t K = 0; K < A.size(); ++K) {
    if (A[K].Path != B[K].Path || A[K].Size != B[K].Size || A[K].DataSize != B[K].DataSize) {
      std::printf("  %s differ at %zu: %s %lld %lld against %s %lld %lld\n", What, K,
                  A[K].Path.c_str(), static_cast<long long>(A[K].Size),
                  static_cast<long long>(A[K].DataSize), B[K].Path.c_str(),
                  static_cast<long long>(B[K].Size), static_cast<long long>(B[K].DataSize));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int Argc, char** Argv) {
  unsigned Threads = 0;
  std::string Only;
  std::vector<std::string> Paths;
  for (int I = 1; I < Argc; ++I) {
    // An option needs a value after it; as the last argument it is taken for a path.
    if (std::strcmp(Argv[I], "--threads") == 0 && I + 1 < Argc) {
      Threads = static_cast<unsigned>(std::stoul(Argv[++I]));
    } else if (std::strcmp(Argv[I], "--only") == 0 && I + 1 < Argc) {
      Only = Argv[++I];
    } else {
      Paths.emplace_back(Argv[I]);
    }
  }
  if (Paths.empty()) {
    std::fprintf(stderr, "usage: qm_scan_check [--threads N] [--only plain|prefetch] PATH...\n");
    return 2;
  }
  int Failed = 0;
  for (const std::string& Path : Paths) {
    TFsInfoRec Info;
    GetFsInfo(Path, Info);
    if (!Only.empty()) {
      const Outcome O =
          Scan(Path, Only == "plain" ? qm::PlainDirLister() : qm::PrefetchDirLister(Threads), Info);
      std::printf("%s %s: %zu entries, %zu skipped, %.3f s\n", Only.c_str(), Path.c_str(),
                  O.Files.size(), O.Errors.size(), O.Seconds);
      // With --only there is nothing to compare, so Failed stays 0.
      continue;
    }
    const Outcome P = Scan(Path, qm::PlainDirLister(), Info);
    const Outcome F = Scan(Path, qm::PrefetchDirLister(Threads), Info);
    // When the entries differ, the skipped directories are not compared; the counters below are
    // checked either way.
    bool Same = SameArr(P.Files, F.Files, "entries") && SameArr(P.Errors, F.Errors, "skipped");
    if (P.FileCount != F.FileCount || P.DirCount != F.DirCount || P.TotalSize != F.TotalSize) {
      std::printf("  counters differ\n");
      Same = false;
    }
    std::printf("%s %s: %zu entries, %zu skipped; plain %.3f s, prefetch %.3f s\n",
                Same ? "same" : "DIFFERENT", Path.c_str(), P.Files.size(), P.Errors.size(),
                P.Seconds, F.Seconds);
    if (!Same) ++Failed;
  }
  // 1 when at least one path differed; 2 is kept for wrong usage.
  return Failed == 0 ? 0 : 1;
}
