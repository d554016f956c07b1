#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "Platform.h"
#include "PlatformLinux.h"
#include "ScopedEnv.h"

// glibc's newlocale does not free its copy of LOCPATH, which only these tests set.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:__argz_add_sep\n";
}

namespace qm {
namespace {

namespace fs = std::filesystem;

// Compiles a locale whose decimal separator is a comma into a private directory, so the test
// does not depend on the locales installed on the machine.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/qm_locale_XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    Dir = Template;
    std::ofstream(Dir + "/comma.src") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\n"
                                         "thousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
    // localedef warns about the categories left out and exits 1, yet writes LC_NUMERIC.
    const std::string Cmd =
        "localedef -c -i '" + Dir + "/comma.src' '" + Dir + "/qm_COMMA' >/dev/null 2>&1";
    (void)std::system(Cmd.c_str());
    if (!fs::exists(Dir + "/qm_COMMA/LC_NUMERIC")) GTEST_SKIP() << "localedef is not available";
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Dir;
};

TEST(Locale, CAndUnknownLocalesUseAFullStop) {
  EXPECT_EQ(DecimalSeparatorOf("C"), '.');
  EXPECT_EQ(DecimalSeparatorOf("POSIX"), '.');
  EXPECT_EQ(DecimalSeparatorOf("xx_NOWHERE.UTF-8"), '.');
  const ScopedEnv All("LC_ALL", "C");
  EXPECT_EQ(DecimalSeparatorOf(""), '.');
}

TEST_F(CommaLocale, UserLocaleFromTheEnvironmentGivesItsSeparator) {
  const ScopedEnv Path("LOCPATH", Dir);
  {
    const ScopedEnv All("LC_ALL", "qm_COMMA");
    EXPECT_EQ(DecimalSeparatorOf(""), ',');
  }
  {
    const ScopedEnv All("LC_ALL", "");
    const ScopedEnv Numeric("LC_NUMERIC", "qm_COMMA");
    EXPECT_EQ(DecimalSeparatorOf(""), ',');
  }
  // The process's own locale stays untouched.
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(CommaLocale, DecimalSeparatorReadsTheEnvironmentOfTheProcess) {
  // DecimalSeparator keeps its first answer, so ask a fresh child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScopedEnv Path("LOCPATH", Dir);
  const ScopedEnv All("LC_ALL", "qm_COMMA");
  // The child runs the test again from its start, SetUp included, and never reaches TearDown:
  // it removes its own copy of the locale before it ends.
  const auto Answer = [this](char Expected) {
    const bool Ok = DecimalSeparator() == Expected;
    fs::remove_all(Dir);
    std::exit(Ok ? 0 : 1);
  };
  EXPECT_EXIT(Answer(','), ::testing::ExitedWithCode(0), "");
  const ScopedEnv C("LC_ALL", "C");
  EXPECT_EXIT(Answer('.'), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qm
