// The number boxes' rules on the shared cases (SpinTextCases.h), which each window's tests also
// run against its own box.
#include "SpinText.h"

#include <gtest/gtest.h>

#include "SpinTextCases.h"

namespace qm {
namespace {

TEST(SpinText, ReadsTextAsThePlatformIntegerConversion) {
  for (const TSpinConversionCase& C : kSpinConversionCases) {
    // A value no case expects, so that a failed conversion which still writes to V is noticed.
    int32_t V = 12345;
    EXPECT_EQ(TryStrToInt32(C.text, V), C.ok) << C.text;
    EXPECT_EQ(V, C.ok ? C.value : 12345) << C.text;
    // Text that does not read counts as 0, which is why the failing cases carry the value 0.
    EXPECT_EQ(SpinValue(C.text), C.value) << C.text;
    // Reading is not enough: "-5" converts, and so does "$FFFFFFFF" as -1, but neither may be
    // saved.
    EXPECT_EQ(SpinTextSaves(C.text), C.ok && C.value >= 0) << C.text;
  }
  int32_t V = 0;
  EXPECT_FALSE(TryStrToInt32("\xd9\xa1\xd9\xa2", V)) << "Arabic digits in UTF-8";
}

TEST(SpinText, StepsAndLeavingClampToTheRange) {
  for (const TSpinStepCase& C : kSpinStepCases)
    EXPECT_EQ(std::to_string(SteppedSpinValue(C.before, C.delta, kSpinMinValue, kSpinMaxValue)),
              C.after)
        << C.before << " " << C.delta;
  for (const TSpinLeaveCase& C : kSpinLeaveCases) {
    // Only a text that clamps is written anew: "-$1" becomes "0", while "$10" stays as typed and
    // does not turn into "16".
    const bool Clamps = SpinClampsOnExit(C.text, kSpinMinValue, kSpinMaxValue);
    EXPECT_EQ(Clamps ? SpinValueText(SpinValue(C.text), kSpinMinValue, kSpinMaxValue)
                     : std::string(C.text),
              C.after)
        << C.text;
  }
  EXPECT_EQ(SpinValueText(5, 10, 3), "10") << "a maximum below the minimum counts as the minimum";
}

TEST(SpinText, TakesOnlyControlAndNumberCharacters) {
  // The second argument is the separator accepted besides digits and signs; with ',' given, '.' is
  // refused.
  for (char32_t C : {U'0', U'9', U'+', U'-', U',', U'\b', char32_t{0x7f}})
    EXPECT_TRUE(SpinTakesChar(C, U',')) << static_cast<uint32_t>(C);
  for (char32_t C : {U'a', U' ', U'$', U'x', U'.', U'\u0661'})
    EXPECT_FALSE(SpinTakesChar(C, U',')) << static_cast<uint32_t>(C);
}

}  // namespace
}  // namespace qm
