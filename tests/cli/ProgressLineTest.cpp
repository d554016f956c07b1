/*
 * Checks the two halves of a progress display: a ratio of two amounts becomes a gauge in
 * thousandths of a percent, and that gauge with a path becomes one line of text no wider than
 * asked.
 */
#include "ProgressLine.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ProgressLineTest, GaugeRoundsHalvesToEvenAndClamps) {
  const struct {
    int64_t Total, Used;
    // A full gauge is 100000 and -1 means no ratio. Halves go to the even neighbour: 3 of 200000
    // is 1.5 and gives 2, 5 of 200000 is 2.5 and also gives 2.
    int32_t Gauge;
  } Cases[] = {
      {0, 100, 0},
      {1, 4, 25000},
      {99999, 100000, 99999},
      {1, 200000, 0},
      {3, 200000, 2},
      {5, 200000, 2},
      {250, 100, 100000},
      {1, 0, -1},
      {1, -5, -1},
      {int64_t{1} << 62, int64_t{1} << 62, 100000},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(GaugeValue(C.Total, C.Used), C.Gauge) << C.Total << " / " << C.Used;
}

TEST(ProgressLineTest, TextShowsWholePercentAndFitsTheWidth) {
  EXPECT_EQ(ProgressText("/home/", 99999, 80), "99% Current directory: /home/");
  EXPECT_EQ(ProgressText("/home/", -1, 80), "Current directory: /home/");
  EXPECT_EQ(ProgressText("/a\x1b[2J/", 0, 80), "0% Current directory: /a\\x1B[2J/");
  // Too long: the end of the path stays, cut at a character boundary.
  const std::string Long = "/" + std::string(100, 'x') + "/\xc3\xa9\xc3\xa9\xc3\xa9/end/";
  const std::string Cut = ProgressText(Long, 50000, 40);
  EXPECT_LE(Cut.size(), 40u);
  EXPECT_EQ(Cut.rfind("50% Current directory: ...", 0), 0u) << Cut;
  EXPECT_EQ(Cut.substr(Cut.size() - 5), "/end/");
  const std::string Tail = Cut.substr(std::string("50% Current directory: ...").size());
  // In UTF-8 a byte of the form 10xxxxxx continues a character, so the kept tail must not start
  // with one.
  EXPECT_NE(static_cast<unsigned char>(Tail[0]) & 0xC0, 0x80) << Cut;
}

}  // namespace
}  // namespace qm
