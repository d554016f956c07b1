// The built program started as a person would from a shell: help and version without a display,
// and one line instead of a crash when there is no display at all.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace {

struct TRun {
  int ExitCode = -1;
  QString Out, Err;
};

// Runs the program with Args in an environment without any display, or with Display as the
// X display.
TRun RunWithoutDisplay(const QStringList& Args, const QString& Display = {}) {
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
    Env.remove(QString::fromLatin1(Name));
  if (!Display.isEmpty()) Env.insert(QStringLiteral("DISPLAY"), Display);
  QProcess P;
  P.setProcessEnvironment(Env);
  P.start(QStringLiteral(QM_APP_EXE), Args);
  EXPECT_TRUE(P.waitForFinished(60000));
  TRun R;
  R.ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
  R.Out = QString::fromUtf8(P.readAllStandardOutput());
  R.Err = QString::fromUtf8(P.readAllStandardError());
  return R;
}

}  // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
  const TRun Version = RunWithoutDisplay({QStringLiteral("--version")});
  EXPECT_EQ(Version.ExitCode, 0);
  EXPECT_EQ(Version.Out, QStringLiteral("quarrymap2 " QM_VERSION "\n"));
  EXPECT_EQ(Version.Err, QString());
  for (const char* Help : {"--help", "-h"}) {
    SCOPED_TRACE(Help);
    const TRun R = RunWithoutDisplay({QString::fromLatin1(Help)});
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_TRUE(R.Out.startsWith(QStringLiteral("Usage: quarrymap2 [DIRECTORY | SCAN-FILE]\n")));
    EXPECT_EQ(R.Err, QString());
  }
}

TEST(CommandLine, WithoutADisplayOneLineAndExitOne) {
  const QString Line = QStringLiteral(
      "quarrymap2: no display available (set DISPLAY or WAYLAND_DISPLAY, or use "
      "quarrymap2-scan)\n");
  for (const QStringList& Args : {QStringList{}, QStringList{QStringLiteral("/")}}) {
    SCOPED_TRACE(Args.join(' ').toStdString());
    const TRun R = RunWithoutDisplay(Args);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Err, Line);
    EXPECT_EQ(R.Out, QString());
  }
  const TRun Bad = RunWithoutDisplay({QStringLiteral("--bogus")});
  EXPECT_EQ(Bad.ExitCode, 2);
  EXPECT_EQ(Bad.Err,
            QStringLiteral("quarrymap2: unknown option '--bogus' (see quarrymap2 --help)\n"));
}

// A display that is named but not there: one line and exit status 1, not the toolkit's abort.
TEST(CommandLine, UnreachableDisplayOneLineAndExitOne) {
  // No X server answers on a display number this high, nor on a socket that does not exist.
  const QString Display = QStringLiteral(":99");
  ASSERT_FALSE(QFile::exists(QStringLiteral("/tmp/.X11-unix/X99")));
  for (const QStringList& Args : {QStringList{}, QStringList{QStringLiteral("/")}}) {
    SCOPED_TRACE(Args.join(' ').toStdString());
    const TRun R = RunWithoutDisplay(Args, Display);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Err, QStringLiteral("quarrymap2: cannot connect to the display (DISPLAY=:99); "
                                    "check that it is running, or use quarrymap2-scan\n"));
    EXPECT_EQ(R.Out, QString());
  }
}
