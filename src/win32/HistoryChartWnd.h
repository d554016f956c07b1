// The History page's chart as a Win32 window of its own: the used space of the directory shown
// over time, painted from the session's toolkit-free model (front/HistoryChart.h) in the same
// order and marks as the Qt window's; a click chooses the scans to compare.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "HistoryChart.h"
#include "Win32.h"

namespace qm::win32 {

// What the chart asks of the window that holds it.
struct THistoryHost {
  // The chart for a surface of this size (the session's HistoryChart).
  std::function<THistoryChart(int32_t Width, int32_t Height)> Load;
  // A left click at (X, Y) on the chart (the session's HistoryClick).
  std::function<void(THistoryChart& Chart, int32_t X, int32_t Y)> Clicked;
  // The page's title and the line under it.
  std::function<void(const std::string& Title, const std::string& Hint)> ShowTexts;
};

// Creates the chart as a child of Parent with the given control id; it is empty until the first
// ReloadHistoryChart. Returns null when the window cannot be created.
HWND CreateHistoryChartWindow(HWND Parent, int Id, THistoryHost Host);
// Reads the history again (Host.Load) and repaints.
void ReloadHistoryChart(HWND Chart);
// The chart shown, or null before the first reload (tests).
const THistoryChart* HistoryChartOf(HWND Chart);

}  // namespace qm::win32
