// A comparison as every window's tests check it: the lines `quarrymap2-scan --compare` prints
// for two results, and the rows a window's list must show for those lines. One oracle for the
// Qt window, the Windows window and the command line.
#pragma once

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "ScanCompare.h"

namespace qm::test {

// The change lines of `--compare` (change, size now, new/gone/changed, path), at most Limit.
inline std::vector<std::string> CompareLines(const TScanComparison& Changes, size_t Limit) {
  std::vector<std::string> Lines;
  for (size_t K = 0; K < Changes.Changes.size() && K < Limit; ++K) {
    const TEntryChange& C = Changes.Changes[K];
    Lines.push_back(SignedSizeText(C.Change()) + '\t' + SizeToStr(C.NewSize) + '\t' +
                    ChangeKindText(C) + '\t' + C.Path);
  }
  return Lines;
}

// The list's row for a line: name, size, change, status. A gone entry shows the size it took,
// which is its change without the minus.
inline std::array<std::string, 4> RowOfCompareLine(const std::string& Line) {
  std::array<std::string, 4> Fields;
  std::istringstream In(Line);
  for (std::string& F : Fields) std::getline(In, F, '\t');
  const std::string& Change = Fields[0];
  const std::string Size = Fields[2] == "gone" ? Change.substr(1) : Fields[1];
  return {Fields[3], Size, Change, Fields[2]};
}

// The two states of the tree the windows compare (paths below the scanned directory "top",
// lengths in bytes): between them one file grows, one shrinks, a directory with its file goes
// and one comes.
struct TTreeFile {
  const char* Rel;
  int64_t Length;
};
inline constexpr TTreeFile kTreeBefore[] = {{"top/a/one.bin", 100000},
                                            {"top/b/two.bin", 200000},
                                            {"top/c/three.bin", 300000},
                                            {"top/d/gone.bin", 50000}};
inline constexpr TTreeFile kTreeAfter[] = {{"top/a/one.bin", 400000},
                                           {"top/b/two.bin", 200000},
                                           {"top/c/three.bin", 10000},
                                           {"top/e/new.bin", 70000}};

}  // namespace qm::test
