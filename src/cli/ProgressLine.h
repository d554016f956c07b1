// The scan's progress on a terminal: one line on stderr, rewritten in place, with what the
// window's label and gauge show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DoSearchU.h"
#include "ScanCommand.h"  // GaugeValue

namespace qm {

// "NN% Current directory: DIR" with DIR made safe for a terminal; cut to Width bytes by leaving
// out the start of the directory, never inside a character. Gauge -1 leaves out the percentage.
std::string ProgressText(std::string_view Dir, int32_t Gauge, size_t Width);

class ProgressLine {
 public:
  // Fd is the terminal; UsedBytes the volume's used space.
  ProgressLine(int Fd, int64_t UsedBytes);
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Show(const TSearchedDrive& Drive);
  // Blanks the line and puts the cursor back at its start.
  void Clear();

 private:
  void Write(const std::string& Text);

  int Fd_;
  int64_t UsedBytes_;
  size_t Shown_ = 0;
};

}  // namespace qm
