// The window's settings loaded and saved through the real store, below a temporary
// XDG_CONFIG_HOME: the order of reading, what a damaged value stops, and that the values it
// left unread survive the next save.
#include "WindowSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "ScopedEnv.h"
#include "TempTree.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

class WindowSettingsTest : public ::testing::Test {
 protected:
  TempTree Home;
  ScopedEnv Config{"XDG_CONFIG_HOME", Home.Root()};
  fs::path File() const { return fs::path(Home.Root()) / "quarrymap2" / "registry.reg"; }
  void Store(const std::string& Values) const {
    fs::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary)
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n"
        << Values;
  }
  // Loads with a fresh store; returns what Apply was given and the error text, if any.
  std::pair<TReadSettings, std::string> Load(TSettingsKeeper& Keeper) const {
    SettingsStore Reg;
    TReadSettings Got;
    int Applied = 0;
    std::string Error;
    try {
      Keeper.Load(Reg, [&](const TReadSettings& Read) {
        Got = Read;
        ++Applied;
      });
    } catch (const SettingsError& E) {
      Error = E.what();
    }
    EXPECT_EQ(Applied, 1) << "what was read is applied once, also after a damaged value";
    return {Got, Error};
  }
};

TEST_F(WindowSettingsTest, SavedValuesLoadBackInOrder) {
  TSettingsKeeper Keeper;
  TWindowSettings Values;
  Values.Colors = {1, 2, 3, 4, 0xFFFFFFFF};
  Values.ListFiles = 10;
  Values.TreeFiles = 20;
  Values.KeepHistory = true;
  {
    SettingsStore Reg;
    Keeper.Save(Reg, Values);
  }
  const auto [Read, Error] = Load(Keeper);
  EXPECT_EQ(Error, "");
  for (size_t I = 0; I < 5; ++I) EXPECT_EQ(Read.Colors[I], Values.Colors[I]) << I;
  EXPECT_EQ(Read.ListFiles, 10);
  EXPECT_EQ(Read.TreeFiles, 20);
  EXPECT_EQ(Read.KeepHistory, true);
}

// The history's switch came later than the other values: a store without it loads whole, with
// the switch off; one with a damaged switch stops there, as any damaged value does.
TEST_F(WindowSettingsTest, TheHistorySwitchIsReadWhereItIsStored) {
  const std::string Older =
      "\"Color0\"=dword:00000001\n\"Color1\"=dword:00000002\n\"Color2\"=dword:00000003\n"
      "\"Color3\"=dword:00000004\n\"Color4\"=dword:00000005\n\"ListFiles\"=dword:00000007\n"
      "\"TreeFiles\"=dword:00000008\n";
  const struct {
    const char* Name;
    std::string Stored;
    std::optional<bool> KeepHistory;
    std::string Error;
  } Cases[] = {
      {"older version", Older, std::nullopt, ""},
      {"on", Older + "\"KeepHistory\"=dword:00000001\n", true, ""},
      {"off", Older + "\"KeepHistory\"=dword:00000000\n", false, ""},
      {"damaged", Older + "\"KeepHistory\"=\"yes\"\n", std::nullopt,
       "Invalid data type for 'KeepHistory'"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Store(C.Stored);
    TSettingsKeeper Keeper;
    const auto [Read, Error] = Load(Keeper);
    EXPECT_EQ(Error, C.Error);
    EXPECT_EQ(Read.TreeFiles, 8);
    EXPECT_EQ(Read.KeepHistory, C.KeepHistory);
  }
}

TEST_F(WindowSettingsTest, NoStoredKeyReadsNothing) {
  TSettingsKeeper Keeper;
  const auto [Read, Error] = Load(Keeper);
  EXPECT_EQ(Error, "");
  EXPECT_FALSE(Read.Colors[0] || Read.ListFiles || Read.TreeFiles);
  EXPECT_FALSE(Keeper.Unread());
}

TEST_F(WindowSettingsTest, ADamagedValueStopsTheLoadAndItsRestSurvivesTheNextSave) {
  const std::string Stored =
      "\"Color0\"=dword:00000001\n\"Color1\"=dword:00000002\n\"Color2\"=\"red\"\n"
      "\"Color3\"=dword:00000004\n\"ListFiles\"=dword:00000007\n";
  Store(Stored);
  TSettingsKeeper Keeper;
  const auto [Read, Error] = Load(Keeper);
  EXPECT_EQ(Error, "Invalid data type for 'Color2'");
  EXPECT_EQ(Read.Colors[0], 1u);
  EXPECT_EQ(Read.Colors[1], 2u);
  EXPECT_FALSE(Read.Colors[2] || Read.Colors[3] || Read.ListFiles) << "nothing after it is read";
  EXPECT_TRUE(Keeper.Unread());

  const std::string Before = ReadText(File());
  {
    SettingsStore Reg;
    Keeper.Save(Reg, TWindowSettings{});
  }
  EXPECT_FALSE(Keeper.Unread());
  EXPECT_EQ(ReadText(fs::path(File()).concat(".bad")), Before) << "the unread values are kept";
  const auto [Again, AgainError] = Load(Keeper);
  EXPECT_EQ(AgainError, "");
  EXPECT_EQ(Again.Colors[2], kDefaultColors[2]);
  EXPECT_EQ(Again.TreeFiles, kDefaultTreeFiles);
}

}  // namespace
}  // namespace qm
