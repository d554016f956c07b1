// Size text: three significant digits, units chosen at 1000 x 1024^k.
#include <limits>

#include "ScanHelpers.h"

namespace {

struct SizeCase {
  int64_t N;
  const char* Text;
};

void PrintTo(const SizeCase& C, std::ostream* Os) {
  *Os << C.N << " -> " << C.Text;
}

class SizeToStrTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeToStrTest, ShowsThreeSignificantDigitsAndAUnit) {
  EXPECT_EQ(SizeToStr(GetParam().N, '.'), GetParam().Text);
}

constexpr int64_t K = 1024;
constexpr int64_t M = K * K;
constexpr int64_t G = M * K;

INSTANTIATE_TEST_SUITE_P(
    Table, SizeToStrTest,
    testing::Values(
        SizeCase{0, "0 bytes"}, SizeCase{1, "1 bytes"}, SizeCase{999, "999 bytes"},
        SizeCase{1000, "0.977 K"}, SizeCase{1023, "0.999 K"}, SizeCase{1024, "1 K"},
        SizeCase{1152, "1.13 K"}, SizeCase{1536, "1.5 K"}, SizeCase{100 * K, "100 K"},
        SizeCase{999 * K + 512 - 1, "999 K"}, SizeCase{999 * K + 512, "1E3 K"},
        SizeCase{1024000 - 1, "1E3 K"}, SizeCase{1024000, "0.977 M"},
        SizeCase{117 * M + 3 * M / 4, "118 M"}, SizeCase{999 * M + M / 2, "1E3 M"},
        SizeCase{1048576000 - 1, "1E3 M"}, SizeCase{1048576000, "0.977 G"}, SizeCase{M, "1 M"},
        SizeCase{G, "1 G"}, SizeCase{5 * G, "5 G"}, SizeCase{5 * G + G / 2, "5.5 G"},
        SizeCase{1024 * G, "1.02E3 G"}, SizeCase{10 * 1024 * G, "1.02E4 G"},
        SizeCase{-5, "-5 bytes"}, SizeCase{-1234, "-1.23E3 bytes"},
        // Beyond what a double holds exactly: the digits come from the exact quotient.
        SizeCase{std::numeric_limits<int64_t>::max(), "8.59E9 G"},
        SizeCase{std::numeric_limits<int64_t>::min(), "-9.22E18 bytes"},
        // 1004999999.99999999534 G: its 18 significant digits round up to 1005000000, which
        // then rounds to 1.01E9; one unit less leaves a 4 in the 19th digit and gives 1E9.
        SizeCase{1005000000 * G - 5, "1.01E9 G"}, SizeCase{1005000000 * G - 6, "1E9 G"}));

TEST(SizeToStrSeparatorTest, UsesTheGivenSeparator) {
  EXPECT_EQ(SizeToStr(1536, ','), "1,5 K");
  EXPECT_EQ(SizeToStr(1024 * G, ','), "1,02E3 G");
  EXPECT_EQ(SizeToStr(1000, ','), "0,977 K");
}

}  // namespace
