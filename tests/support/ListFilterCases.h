// The largest-entries list's cases, shared by the tests of both windows: the walk from the
// largest entry with the limit and the duplicate filter on crafted results. Paths are written
// with "/"; a window whose separator is another puts its own in their place (WithSeparator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DoSearchU.h"

struct TFilterCase {
  const char* What;
  TAllfilesArr Files;  // ascending by Size, as a scan leaves them
  int32_t Limit;
  bool DuplicatesOnly;
  std::vector<size_t> Shown;  // indexes into Files, in row order
};

inline const std::vector<TFilterCase>& FilterCases() {
  // Three pairs of alike entries with single entries between them.
  const TAllfilesArr pairsAndLoners = {{"/t/a/p", 10, 1}, {"/t/b/p", 10, 1}, {"/t/l1", 20, 2},
                                       {"/t/a/q", 30, 3}, {"/t/b/q", 30, 3}, {"/t/l2", 40, 4},
                                       {"/t/a/r", 50, 5}, {"/t/b/r", 50, 5}, {"/t/", 60, 6}};
  static const std::vector<TFilterCase> cases = {
      {"limit 0 lists one entry", {{"/t/a", 1, 1}, {"/t/b", 2, 2}, {"/t/", 7, 3}}, 0, false, {2}},
      {"limit 1 lists one entry", {{"/t/a", 1, 1}, {"/t/b", 2, 2}, {"/t/", 7, 3}}, 1, false, {2}},
      {"limit 2 lists two", {{"/t/a", 1, 1}, {"/t/b", 2, 2}, {"/t/", 7, 3}}, 2, false, {2, 1}},
      {"one entry, unfiltered", {{"/t/", 4096, 0}}, 1000, false, {0}},
      {"one entry has no neighbour", {{"/t/", 4096, 0}}, 1000, true, {}},
      {"two alike neighbours",
       {{"/t/a/f", 4096, 10}, {"/t/b/f", 4096, 10}, {"/t/", 20480, 20}},
       1000,
       true,
       {1, 0}},
      {"three alike in a row",
       {{"/t/a/f", 4096, 10}, {"/t/b/f", 4096, 10}, {"/t/c/f", 4096, 10}, {"/t/", 32768, 30}},
       1000,
       true,
       {2, 1, 0}},
      {"separated by another name",
       {{"/t/a/f", 4096, 10}, {"/t/g", 4096, 10}, {"/t/b/f", 4096, 10}, {"/t/", 28672, 30}},
       1000,
       true,
       {}},
      {"names differing in case",
       {{"/t/a/F", 4096, 10}, {"/t/b/f", 4096, 10}, {"/t/", 20480, 20}},
       1000,
       true,
       {}},
      {"data sizes differ",
       {{"/t/a/f", 4096, 10}, {"/t/b/f", 4096, 11}, {"/t/", 20480, 21}},
       1000,
       true,
       {}},
      {"neighbouring empty directories",
       {{"/t/a/", 4096, 0}, {"/t/b/", 4096, 0}, {"/t/", 12288, 0}},
       1000,
       true,
       {1, 0}},
      {"a file and a directory of equal sizes",
       {{"/t/a/", 4096, 0}, {"/t/x", 4096, 0}, {"/t/", 12288, 0}},
       1000,
       true,
       {}},
      {"names compared as bytes",
       {{"/t/a/\xFF", 4096, 9}, {"/t/b/\xFE", 4096, 9}, {"/t/c/\xFE", 4096, 9}, {"/t/", 16384, 27}},
       1000,
       true,
       {2, 1}},
      {"filtered entries do not use up the limit", pairsAndLoners, 3, true, {7, 6, 4}},
      {"the walk goes on to the first entry", pairsAndLoners, 100, true, {7, 6, 4, 3, 1, 0}},
      {"limit 0 with the filter lists one duplicate",
       {{"/t/a/p", 10, 1}, {"/t/b/p", 10, 1}, {"/t/l1", 20, 2}},
       0,
       true,
       {1}},
  };
  return cases;
}

// Files with every "/" of their paths replaced by Separator.
inline TAllfilesArr WithSeparator(TAllfilesArr Files, char Separator) {
  for (TAllfilesRec& File : Files)
    for (char& C : File.Path)
      if (C == '/') C = Separator;
  return Files;
}
