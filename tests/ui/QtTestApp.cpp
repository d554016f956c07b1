// A QApplication for the whole test run, created before the first test and destroyed after
// the last one.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace {

class QtAppEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    App = std::make_unique<QApplication>(Argc, Argv);
  }
  void TearDown() override { App.reset(); }

 private:
  int Argc = 1;
  char Name[8] = "qmtests";
  char* Argv[2] = {Name, nullptr};
  std::unique_ptr<QApplication> App;
};

// gtest owns the environment.
[[maybe_unused]] testing::Environment* const Registered =
    testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
