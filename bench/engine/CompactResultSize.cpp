// Bytes per entry of a result held as the scanner's array and as the compact form, on the wide
// bench tree's shape made in memory (make-trees.py's "wide": 20,000 directories and 400,000
// files below the root, each placed in a random directory, depth up to 12, its names), so that
// no tree on disk is needed. Counted by the allocator (glibc's mallinfo2): what each form holds
// once built, without what building it freed again.
//
//   qm_compact_size [ROOT]   (default ROOT: /work/bench-trees/wide/)
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "CompactResult.h"
#include "DoSearchU.h"
#include "HeapCount.h"
#include "SizeOrder.h"

namespace {

constexpr int kDirs = 20000;
constexpr int kFiles = 400000;
constexpr int kMaxDepth = 12;
constexpr int64_t kCluster = 4096;

size_t HeapInUse() {
  const struct mallinfo2 M = mallinfo2();
  return M.uordblks + M.hblkhd;
}

struct TNode {
  int Parent = -1;
  int Depth = 0;
  bool IsDir = false;
  std::string Name;
  int64_t Length = 0;
  std::vector<int> Children;
};

// The tree as make-trees.py lays it out (its own random sequence, the same shape).
std::vector<TNode> WideTree(const std::string& Root) {
  std::mt19937_64 Rng(1);
  std::vector<TNode> Nodes(1);
  Nodes[0].IsDir = true;
  Nodes[0].Name = Root;
  std::vector<int> Dirs{0};
  char Buf[32];
  for (int I = 0; I < kDirs; ++I) {
    int Parent;
    do Parent = Dirs[Rng() % Dirs.size()];
    while (Nodes[static_cast<size_t>(Parent)].Depth >= kMaxDepth);
    std::snprintf(Buf, sizeof Buf, "d%05d/", I);
    Nodes.push_back(TNode{Parent, Nodes[static_cast<size_t>(Parent)].Depth + 1, true, Buf, 0, {}});
    Dirs.push_back(static_cast<int>(Nodes.size() - 1));
  }
  std::uniform_real_distribution<double> Unit(0.0, 1.0);
  for (int I = 0; I < kFiles; ++I) {
    const int Parent = Dirs[Rng() % Dirs.size()];
    std::snprintf(Buf, sizeof Buf, "f%06d.dat", I);
    const double Pareto = std::pow(1.0 - Unit(Rng), -1.0 / 1.2);
    const int64_t Length = Unit(Rng) < 0.97 ? static_cast<int64_t>(Pareto * 2000) : 0;
    Nodes.push_back(TNode{Parent, 0, false, Buf, Length, {}});
  }
  for (size_t K = 1; K < Nodes.size(); ++K)
    Nodes[static_cast<size_t>(Nodes[K].Parent)].Children.push_back(static_cast<int>(K));
  return Nodes;
}

// The entries in the order a walk completes them, each directory after what it holds.
std::vector<int> WalkOrder(const std::vector<TNode>& Nodes) {
  std::vector<int> Order;
  std::vector<std::pair<int, size_t>> Stack{{0, 0}};
  while (!Stack.empty()) {
    auto& [Node, Next] = Stack.back();
    const TNode& N = Nodes[static_cast<size_t>(Node)];
    if (Next < N.Children.size()) {
      const int Child = N.Children[Next++];
      if (Nodes[static_cast<size_t>(Child)].IsDir)
        Stack.emplace_back(Child, 0);
      else
        Order.push_back(Child);
    } else {
      Order.push_back(Node);
      Stack.pop_back();
    }
  }
  return Order;
}

}  // namespace

int main(int Argc, char** Argv) {
  const std::string Root = Argc > 1 ? Argv[1] : "/work/bench-trees/wide/";
  std::vector<TNode> Nodes = WideTree(Root);
  const std::vector<int> Order = WalkOrder(Nodes);
  // Sizes as an ext4 scan counts them: lengths rounded to clusters, a cluster per directory.
  std::vector<int64_t> Size(Nodes.size()), Data(Nodes.size());
  std::vector<std::string> Paths(Nodes.size());
  for (auto It = Order.rbegin(); It != Order.rend(); ++It) {
    const TNode& N = Nodes[static_cast<size_t>(*It)];
    Paths[static_cast<size_t>(*It)] =
        (N.Parent < 0 ? std::string() : Paths[static_cast<size_t>(N.Parent)]) + N.Name;
  }
  for (const int K : Order) {
    const TNode& N = Nodes[static_cast<size_t>(K)];
    const size_t I = static_cast<size_t>(K);
    if (!N.IsDir) {
      Size[I] = (N.Length + kCluster - 1) / kCluster * kCluster;
      Data[I] = N.Length;
    } else {
      Size[I] += kCluster;
    }
    if (N.Parent >= 0) {
      Size[static_cast<size_t>(N.Parent)] += Size[I];
      Data[static_cast<size_t>(N.Parent)] += Data[I];
    }
  }

  // The scanner's array as it holds it: grown by twice its length and a hundred, never shrunk,
  // then ordered in place.
  const size_t Before = HeapInUse();
  TAllfilesArr Array;
  size_t PathBytes = 0;
  for (const int K : Order) {
    const size_t I = static_cast<size_t>(K);
    if (Array.size() == Array.capacity()) Array.reserve(Array.size() * 2 + 100);
    Array.push_back(TAllfilesRec{Paths[I], Size[I], Data[I]});
    PathBytes += Paths[I].size();
  }
  qm::OrderAsScanned(Array);
  const size_t ArrayBytes = HeapInUse() - Before;

  // The compact form, built from the walk's order and ordered by itself.
  TAllfilesArr Walked;
  Walked.reserve(Order.size());
  for (const int K : Order) {
    const size_t I = static_cast<size_t>(K);
    Walked.push_back(TAllfilesRec{Paths[I], Size[I], Data[I]});
  }
  const size_t BeforeCompact = HeapInUse();
  qm::THeapCount& Heap = qm::gHeapCount;
  const size_t LiveBefore = Heap.Live;
  Heap.Peak = Heap.Live;
  qm::TCompactResult Compact = qm::TCompactResult::FromWalk(Walked);
  const size_t BuildPeak = Heap.Peak - LiveBefore;
  Heap.Peak = Heap.Live;
  Compact.OrderAsScanned();
  const size_t OrderPeak = Heap.Peak - LiveBefore;
  const size_t CompactBytes = HeapInUse() - BeforeCompact;

  const TAllfilesArr Back = Compact.ToArray();
  const auto Same = [](const TAllfilesRec& A, const TAllfilesRec& B) {
    return A.Path == B.Path && A.Size == B.Size && A.DataSize == B.DataSize;
  };
  if (!std::equal(Back.begin(), Back.end(), Array.begin(), Array.end(), Same)) {
    std::fprintf(stderr, "the compact form does not give the array back\n");
    return 1;
  }
  const double N = static_cast<double>(Array.size());
  std::printf("entries %zu, average path %.1f bytes, root %s\n", Array.size(),
              static_cast<double>(PathBytes) / N, Root.c_str());
  std::printf("array:   %.1f bytes per entry held (%zu elements of %zu bytes, paths on the heap)\n",
              static_cast<double>(ArrayBytes) / N, Array.capacity(), sizeof(TAllfilesRec));
  std::printf(
      "compact: %.1f bytes per entry held (%zu-byte records, %.1f bytes of names)\n",
      static_cast<double>(CompactBytes) / N, sizeof(qm::TCompactRec),
      static_cast<double>(Compact.BytesHeld() - Compact.size() * sizeof(qm::TCompactRec)) / N);
  std::printf("compact: at most %.1f bytes per entry while converted, %.1f while ordered\n",
              static_cast<double>(BuildPeak) / N, static_cast<double>(OrderPeak) / N);
  return 0;
}
