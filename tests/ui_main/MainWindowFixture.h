// Opens the main window offscreen with its settings in a temporary folder, and catches error
// boxes and colour dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MainU.h"

void EnsureApplication();

struct TShownBox {
  QString Title;
  QString Text;
  bool WindowVisible = false;  // whether the main window was on screen when it came up
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates and shows the window and waits until it is active.
  TMainF& Open();
  void Close();

  QString RegistryPath() const;
  bool RegistryExists() const;
  std::string RegistryText() const;
  void WriteRegistry(const std::vector<std::pair<std::string, uint32_t>>& Values) const;
  // The stored dword values, in file order.
  std::vector<std::pair<std::string, uint32_t>> StoredValues() const;

  static std::vector<std::pair<std::string, uint32_t>> Defaults(int32_t ListFiles = 1000,
                                                                int32_t TreeFiles = 3000);

  QString ConfigPath;  // XDG_CONFIG_HOME of this test
  std::vector<TShownBox> Boxes;
  std::vector<QColor> DialogSeeds;
  std::optional<QColor> DialogAnswer;  // what the next colour dialog returns
  std::unique_ptr<TMainF> Window;
};
