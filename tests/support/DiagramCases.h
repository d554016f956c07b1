// The worked example of the row diagram and what a window paints and names for it: one table
// for the tests of the Qt and of the Win32 diagram, which must behave the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DoSearchU.h"
#include "Platform.h"
#include "TreeModel.h"

namespace diagram_cases {

// Colours whose red and blue bytes differ, so that a swapped byte order shows.
inline constexpr TColor kBack = 0x00A0C0E0;
inline constexpr TColor kColor1 = 0x008080FF;
inline constexpr TColor kColor2 = 0x0080FF80;
inline constexpr TColor kColor3 = 0x00FF8080;
inline constexpr TColor kColor4 = 0x0080FFFF;

// A path below the example's root (/c/ or C:\), its parts given with '/'.
inline std::string ExamplePath(std::string_view Rel) {
  std::string Path = qm::kPathDelim == '/' ? "/c/" : "C:\\";
  for (const char C : Rel) Path += C == '/' ? qm::kPathDelim : C;
  return Path;
}

// Ascending by size, as the scan delivers it: b.txt 30, A/c.txt 50, A/ 60, the root 100.
inline TAllfilesArr WorkedExample() {
  return {{ExamplePath("b.txt"), 30, 30},
          {ExamplePath("A/c.txt"), 50, 50},
          {ExamplePath("A/"), 60, 50},
          {ExamplePath(""), 100, 80}};
}

struct PixelCase {
  int X, Y;
  TColor Colour;
};

// A stretch of a pixel column that holds some black dots of a separator line, or none.
struct LineCase {
  int X, Y0, Y1;
  bool Black;
};

struct PaintCase {
  int Width;  // of the view, no scroll bar showing
  std::vector<PixelCase> Pixels;
  std::vector<LineCase> Lines;
};

// The example painted 60 and 500 pixels wide, sampled below the labels.
inline std::vector<PaintCase> WorkedExamplePaints() {
  return {// Blocks 0-60 (row 0), 0-36 and 36-54 (row 1), 0-30 (row 2). Separator lines at x 0 on
          // rows 0 and 1 only; none where b.txt starts.
          {60,
           {{30, 60, kColor4},
            {59, 60, kColor4},
            {20, 130, kColor2},
            {35, 130, kColor2},
            {36, 130, kColor1},
            {53, 130, kColor1},
            {54, 130, kBack},
            {15, 200, kColor4},
            {29, 200, kColor4},
            {30, 200, kBack},
            {30, 250, kBack}},
           {{0, 40, 70, true}, {0, 110, 140, true}, {0, 180, 210, false}, {36, 110, 140, false}}},
          {500,
           {{250, 60, kColor4},
            {150, 130, kColor2},
            {299, 130, kColor2},
            {302, 130, kColor1},
            {449, 130, kColor1},
            {450, 130, kBack},
            {100, 200, kColor4},
            {250, 200, kBack}},
           {{0, 40, 70, true},
            {0, 110, 140, true},
            {0, 180, 210, true},
            {300, 110, 140, true},
            {299, 70, 140, false},
            {301, 70, 140, false}}}};
}

// The pointer at (X, Y) over the example 60 pixels wide: the labels name the entry Rel (below
// the root, as ExamplePath takes it) of Size, or nothing when Rel is null.
struct HoverCase {
  int X, Y;
  const char* Rel;
  int64_t Size;
};

inline std::vector<HoverCase> WorkedExampleHovers() {
  return {{30, 10, "", 100},      {0, 70, "A/", 60},        {35, 139, "A/", 60},
          {36, 100, "b.txt", 30}, {29, 150, "A/c.txt", 50}, {55, 100, nullptr, 0},
          {30, 150, nullptr, 0},  {10, 300, nullptr, 0}};
}

}  // namespace diagram_cases
