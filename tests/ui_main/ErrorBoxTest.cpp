// The application's default error handling: title, full-stop rule, and that a handler's
// exception is shown and the program goes on.
#include <gtest/gtest.h>

#include <QString>
#include <stdexcept>
#include <string>
#include <vector>

#include "ErrorBox.h"
#include "MainWindowFixture.h"

// Checks the message and title rules against tables of input and expected text, then runs a
// throwing handler through Guarded. A hook collects what would be shown, so the outcome can be
// compared afterwards.
TEST(ErrorBoxText, FullStopOnlyAfterCharactersThatSortAfterIt) {
  const struct {
    std::string Message;
    const char* Shown;
  } cases[] = {
      {"Disk full", "Disk full."},
      {"Code 5", "Code 5."},
      {"Failed to get data for 'Color2'", "Failed to get data for 'Color2'"},
      {"failed (GetDiskFreeSpaceEx)", "failed (GetDiskFreeSpaceEx)"},
      {"Already a sentence.", "Already a sentence."},
      {"dash-", "dash-"},     // '-' sorts before '.'
      {"slash/", "slash/."},  // '/' sorts after '.'
      {"", ""},
      {"s\xc3\xa5", "s\xc3\xa5."},  // a byte above 0x7F sorts after '.' when unsigned
  };
  // The last byte decides: '5' (0x35) sorts after '.' (0x2E) and gains a full stop, while ')'
  // (0x29) does not. An empty message stays empty.
  for (const auto& c : cases)
    EXPECT_EQ(ErrorBoxText(c.Message), QString::fromUtf8(c.Shown)) << c.Message;
}

TEST(ErrorBoxTitle, ProgramNameUpToFirstFullStopRestInLowerCase) {
  const struct {
    const char* Name;
    const char* Title;
  } cases[] = {
      {"Quarrymap2", "Quarrymap2"},
      {"QUARRYMAP2.EXE", "Quarrymap2"},
      {"quarrymap2", "quarrymap2"},
      {"Quarry.Map.exe", "Quarry"},
      {".hidden", ""},
  };
  // QUARRYMAP2.EXE is cut to QUARRYMAP2, then all but its first letter is lowered. A small first
  // letter stays small.
  for (const auto& c : cases)
    EXPECT_EQ(TitleFromProgramName(QString::fromLatin1(c.Name)), QString::fromLatin1(c.Title))
        << c.Name;
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("Quarrymap2"));
}

TEST(ErrorBoxGuard, ExceptionIsShownAndTheProgramGoesOn) {
  std::vector<std::pair<QString, QString>> shown;
  SetErrorBoxHook(
      [&](const QString& Title, const QString& Text) { shown.emplace_back(Title, Text); });
  int after = 0;
  auto handler = Guarded([](int Value) {
    if (Value == 1) throw std::runtime_error("Failed to set data for 'Color0'");
    if (Value == 2) throw 42;
  });
  handler(0);
  ++after;
  handler(1);
  ++after;
  handler(2);
  ++after;
  // The hook refers to the local vector, so it is removed before that goes out of scope.
  SetErrorBoxHook({});
  // Reaching 3 proves that neither exception left the handler. The thrown int carries no message,
  // hence the fixed text below.
  EXPECT_EQ(after, 3);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, QStringLiteral("Quarrymap2"));
  EXPECT_EQ(shown[0].second, QStringLiteral("Failed to set data for 'Color0'"));
  EXPECT_EQ(shown[1].second, QStringLiteral("Unknown error."));
}
