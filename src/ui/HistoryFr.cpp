/*
 * Shows a chart model that it gets through the Load callback and keeps in Chart_. Reload fetches
 * the model for the current size, a resize only lays the same model out again, and a click is
 * handed to the Clicked callback, which may change the model. After each reload, click or mouse
 * move the title and hint go out through ShowTexts. Until the first Reload there is no model, and
 * the handlers do nothing with the chart.
 */
#include "HistoryFr.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <vector>

#include "ColorPanel.h"
#include "PathText.h"
#include "WindowSession.h"

namespace {

QColor Color(TColor C) {
  return QColorFromRgbValue(C);
}

}  // namespace

THistoryFr::THistoryFr(QWidget* Parent) : QWidget(Parent) {
  // Without tracking, moves would arrive only while a button is held, and the hint could not
  // follow the pointer.
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette P = palette();
  P.setColor(QPalette::Window, Qt::white);
  setPalette(P);
}

void THistoryFr::Reload() {
  if (!Load) return;
  Chart_ = Load(width(), height());
  TellTexts(Chart_->HintText());
  update();
}

void THistoryFr::TellTexts(const std::string& Hint) {
  if (ShowTexts && Chart_) ShowTexts(Chart_->TitleText(), Hint);
}

void THistoryFr::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (Chart_) Chart_->Resize(width(), height());
}

void THistoryFr::mousePressEvent(QMouseEvent* Event) {
  if (!Chart_ || Event->button() != Qt::LeftButton) return;
  const QPoint At = Event->position().toPoint();
  if (Clicked) Clicked(*Chart_, At.x(), At.y());
  // Read after the callback, so the hint reflects what the click did to the chart.
  TellTexts(Chart_->HintText());
  update();
}

void THistoryFr::mouseMoveEvent(QMouseEvent* Event) {
  if (!Chart_) return;
  const QPoint At = Event->position().toPoint();
  TellTexts(qm::TWindowSession::HistoryHintAt(*Chart_, At.x(), At.y()));
}

// The order and the marks the Windows window's chart paints too: grid and size labels, date
// labels, axes, the line, then the points over it.
void THistoryFr::paintEvent(QPaintEvent* /*Event*/) {
  if (!Chart_ || Chart_->Points().empty()) return;  // the title says there is nothing yet
  const qm::THistoryChart& C = *Chart_;
  const TRect& Plot = C.PlotArea();
  // A widget too small to leave any plot area gets no drawing at all.
  if (Plot.Right <= Plot.Left || Plot.Bottom <= Plot.Top) return;
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing, true);
  const QFontMetrics M = P.fontMetrics();
  for (const qm::TChartTick& T : C.SizeTicks()) {
    P.setPen(Color(qm::kChartGridColor));
    // Right and Bottom lie just outside the plot, so its last pixel is at Right - 1.
    P.drawLine(Plot.Left, T.Pos, Plot.Right - 1, T.Pos);
    P.setPen(Color(qm::kChartTextColor));
    const QString Text = QString::fromStdString(T.Text);
    P.drawText(Plot.Left - 6 - M.horizontalAdvance(Text), T.Pos + M.ascent() / 2, Text);
  }
  for (const qm::TChartTick& T : C.TimeTicks()) {
    const QString Text = QString::fromStdString(T.Text);
    // Centred under its tick, but never past the chart's right edge.
    const int W = M.horizontalAdvance(Text);
    // In a chart 300 wide, a label 60 wide at tick 290 would start at 260; the limit moves it to
    // 238.
    P.drawText(std::min(T.Pos - W / 2, width() - W - 2), Plot.Bottom + 4 + M.ascent(), Text);
  }
  P.setPen(Color(qm::kChartAxisColor));
  P.drawLine(Plot.Left, Plot.Top, Plot.Left, Plot.Bottom - 1);
  P.drawLine(Plot.Left, Plot.Bottom - 1, Plot.Right - 1, Plot.Bottom - 1);

  const std::vector<size_t> Line = C.LinePoints();
  P.setPen(QPen(Color(qm::kChartLineColor), 2));
  // Joins each point to the one before it; with fewer than two points there is no line. Line holds
  // indices into Points().
  for (size_t K = 1; K < Line.size(); ++K) {
    const qm::THistoryPoint& A = C.Points()[Line[K - 1]];
    const qm::THistoryPoint& B = C.Points()[Line[K]];
    P.drawLine(A.X, A.Y, B.X, B.Y);
  }
  const int R = qm::kChartPointRadius;
  for (size_t I = 0; I < C.Points().size(); ++I) {
    const qm::THistoryPoint& Pt = C.Points()[I];
    // An unreadable scan is drawn as a cross and skips the dot below, so it shows no selection
    // either.
    if (Pt.Mark == qm::THistoryMark::Unreadable) {
      P.setPen(QPen(Color(qm::kChartBadColor), 2));
      P.drawLine(Pt.X - R, Pt.Y - R, Pt.X + R, Pt.Y + R);
      P.drawLine(Pt.X - R, Pt.Y + R, Pt.X + R, Pt.Y - R);
      continue;
    }
    const bool Chosen = C.IsSelected(I);
    // A chosen point is two pixels larger in radius as well as differently coloured.
    const int Radius = Chosen ? R + 2 : R;
    P.setPen(Qt::NoPen);
    P.setBrush(Color(Chosen ? qm::kChartSelectedColor : qm::kChartLineColor));
    P.drawEllipse(QPoint(Pt.X, Pt.Y), Radius, Radius);
  }
}
