/*
 * Runs each test against a real TMainF, with its settings in a temporary folder and its dialogs
 * replaced by hooks that record into the fixture. SetUp prepares the application, the emptied
 * folder and the hooks before a test calls Open, and TearDown undoes this in reverse, window
 * first. WriteRegistry and StoredValues turn name and value pairs into the settings file's text
 * and back, so a test can prepare or inspect settings without the window.
 */
#include "MainWindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>

#include "ErrorBox.h"

// fontconfig keeps its caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

void EnsureApplication() {
  if (QApplication::instance()) return;
  // QApplication takes argc by reference and goes on using argv, so both must outlive it; hence
  // the statics.
  static int argc = 1;
  static char name[] = "qm_ui_main_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole test run
}

// One configuration folder per process, emptied before each test: the store may look up its
// folder only once.
const QString& ConfigHome() {
  static QTemporaryDir dir;  // removed when the process ends
  static const QString path = [] {
    // Runs on the first call only, so the variable is set before SetUp's test can open a window.
    // An unusable folder yields an empty path, which SetUp's assertion turns into a failure.
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    return dir.isValid() ? dir.path() : QString();
  }();
  return path;
}

void MainWindowTest::SetUp() {
  EnsureApplication();
  ConfigPath = ConfigHome();
  ASSERT_FALSE(ConfigPath.isEmpty());
  QDir(ConfigPath + QStringLiteral("/quarrymap2")).removeRecursively();
  // Both hooks capture this fixture and must be gone before it is destroyed. MainF is tested for
  // null because a box may come up with no window.
  SetErrorBoxHook([this](const QString& Title, const QString& Text) {
    Boxes.push_back({Title, Text, MainF && MainF->isVisible()});
  });
  SetColorDialogHook([this](const QColor& Initial) {
    DialogSeeds.push_back(Initial);
    return DialogAnswer;
  });
}

void MainWindowTest::TearDown() {
  // The window closes while the hooks are still in place, so a box raised during closing is
  // recorded too.
  Close();
  SetErrorBoxHook({});
  SetColorDialogHook({});
}

TMainF& MainWindowTest::Open() {
  Window = std::make_unique<TMainF>();
  Window->show();
  // ASSERT_TRUE cannot be used in a function that returns a value, so a window that never becomes
  // active fails the test but is still returned.
  EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  return *Window;
}

void MainWindowTest::Close() {
  if (!Window) return;
  Window->close();
  // Destroys the window even if it refused to close.
  Window.reset();
}

QString MainWindowTest::RegistryPath() const {
  return ConfigPath + QStringLiteral("/quarrymap2/registry.reg");
}

bool MainWindowTest::RegistryExists() const {
  return QFile::exists(RegistryPath());
}

std::string MainWindowTest::RegistryText() const {
  QFile f(RegistryPath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

void MainWindowTest::WriteRegistry(
    const std::vector<std::pair<std::string, uint32_t>>& Values) const {
  QDir().mkpath(ConfigPath + QStringLiteral("/quarrymap2"));
  std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\r\n";
  for (const auto& [name, value] : Values) {
    char line[64];
    // ListFiles with 1000 becomes "ListFiles"=dword:000003e8. Of the 63 usable characters 19 are
    // fixed, so a name of up to 44 fits whole.
    std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\r\n", name.c_str(), value);
    text += line;
  }
  QFile f(RegistryPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

std::vector<std::pair<std::string, uint32_t>> MainWindowTest::StoredValues() const {
  std::vector<std::pair<std::string, uint32_t>> values;
  // In multiline mode $ matches before the \n, so \s* has to take up the \r that ends each line.
  // The header and the section line do not match and are passed over.
  static const QRegularExpression line(QStringLiteral("^\"([^\"]+)\"=dword:([0-9a-fA-F]{8})\\s*$"),
                                       QRegularExpression::MultilineOption);
  auto it = line.globalMatch(QString::fromStdString(RegistryText()));
  while (it.hasNext()) {
    const auto m = it.next();
    values.emplace_back(m.captured(1).toStdString(), m.captured(2).toUInt(nullptr, 16));
  }
  return values;
}

std::vector<std::pair<std::string, uint32_t>> MainWindowTest::Defaults(int32_t ListFiles,
                                                                       int32_t TreeFiles) {
  return {{"Color0", 8421504u},
          {"Color1", 9039832u},
          {"Color2", 8511676u},
          {"Color3", 6993303u},
          {"Color4", 8702617u},
          {"ListFiles", static_cast<uint32_t>(ListFiles)},
          {"TreeFiles", static_cast<uint32_t>(TreeFiles)},
          {"KeepHistory", 0u}};
}
