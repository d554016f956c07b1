#include "ProgressLine.h"

#include "Platform.h"
#include "TerminalText.h"

namespace qm {

namespace {

constexpr std::string_view kCut = "...";

size_t TerminalWidth(int Fd) {
  const size_t Columns = TerminalColumns(Fd);
  return Columns > 0 ? Columns : 80;
}

}  // namespace

std::string ProgressText(std::string_view Dir, int32_t Gauge, size_t Width) {
  std::string Text;
  if (Gauge >= 0) Text.append(GaugePercentText(GaugePercent(Gauge, 0, kGaugeMax))).append(" ");
  Text.append(kCurrentDirLabel);
  const std::string Shown = EscapeForTerminal(Dir);
  const size_t Room = Width > Text.size() ? Width - Text.size() : 0;
  if (Shown.size() <= Room) return Text.append(Shown);
  if (Room <= kCut.size()) return Text.substr(0, Width);
  // Keep the end of the path, which names where the scan is; start on a character boundary.
  size_t From = Shown.size() - (Room - kCut.size());
  while (From < Shown.size() && (static_cast<unsigned char>(Shown[From]) & 0xC0) == 0x80) ++From;
  return Text.append(kCut).append(Shown, From);
}

ProgressLine::ProgressLine(int Fd, int64_t UsedBytes) : Fd_(Fd), UsedBytes_(UsedBytes) {}

void ProgressLine::Show(const TSearchedDrive& Drive) {
  // One column is kept free so that the terminal never wraps the line.
  const size_t Width = TerminalWidth(Fd_);
  const std::string Text =
      ProgressText(Drive.CurrentDir, GaugeValue(Drive.TotalSize, UsedBytes_), Width - 1);
  std::string Out(1, '\r');
  Out.append(Text);
  if (Text.size() < Shown_) Out.append(Shown_ - Text.size(), ' ');
  Write(Out);
  Shown_ = Text.size();
}

void ProgressLine::Clear() {
  if (Shown_ == 0) return;
  std::string Out(1, '\r');
  Out.append(Shown_, ' ').push_back('\r');
  Write(Out);
  Shown_ = 0;
}

void ProgressLine::Write(const std::string& Text) {
  // Progress is a courtesy: a terminal that refuses it changes nothing about the scan.
  for (size_t Done = 0; Done < Text.size();) {
    const long long N = WriteSome(Fd_, Text.data() + Done, Text.size() - Done);
    if (N <= 0) return;
    Done += static_cast<size_t>(N);
  }
}

}  // namespace qm
