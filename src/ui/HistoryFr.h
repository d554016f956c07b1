// The History page's chart: the used space of the directory shown over time, painted from the
// session's toolkit-free model (front/HistoryChart.h); a click chooses the scans to compare.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "HistoryChart.h"

class THistoryFr : public QWidget {
  Q_OBJECT

 public:
  explicit THistoryFr(QWidget* Parent = nullptr);

  // Where the chart comes from (the session's HistoryChart for a size), what a click does to it
  // (the session's HistoryClick) and where the line under the title goes; the window sets them.
  std::function<qm::THistoryChart(int32_t Width, int32_t Height)> Load;
  std::function<void(qm::THistoryChart& Chart, int32_t X, int32_t Y)> Clicked;
  std::function<void(const std::string& Title, const std::string& Hint)> ShowTexts;

  // Reads the history again and repaints.
  void Reload();
  // The chart shown; nothing before the first Reload.
  const std::optional<qm::THistoryChart>& Chart() const { return Chart_; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void TellTexts(const std::string& Hint);

  std::optional<qm::THistoryChart> Chart_;
};
