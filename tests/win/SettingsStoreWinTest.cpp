/*
 * Checks how qm::SettingsStore keeps integers in the current user's registry. What the store
 * writes is looked up with plain registry calls, and values of other types are planted with such
 * calls before the store reads them, so matching mistakes in writing and reading would still show.
 * Failures are compared by the exact text of the SettingsError thrown. The tests share one key
 * name made from the process id, so they need the key deleted between them, while another process
 * running the same tests uses a different key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SettingsStore.h"
#include "win/Win32.h"

namespace {

// Each test works on its own key below the user's Software key and removes it afterwards.
class WinRegistryStore : public ::testing::Test {
 protected:
  const std::string Sub = "Software\\Quarrymap2Test-" + std::to_string(GetCurrentProcessId());
  // The store is given paths with a leading backslash, the registry calls take Sub without it. Sub
  // stays declared above, as members are initialized in that order.
  const std::string KeyPath = "\\" + Sub;

  void TearDown() override {
    // Covers the key and the copies named in the last test; a test that makes further copies needs
    // their suffixes here. Results are ignored, because a key that a test did not make cannot be
    // deleted.
    for (const char* Suffix : {"", ".bad", ".bad.1", ".bad.2"})
      RegDeleteTreeA(HKEY_CURRENT_USER, (Sub + Suffix).c_str());
  }

  // Stores a value of any type directly, as another program could.
  void PutRaw(const std::string& Name, DWORD Type, const void* Data, DWORD Size) {
    HKEY Key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &Key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(Key, Name.c_str(), 0, Type, static_cast<const BYTE*>(Data), Size),
              ERROR_SUCCESS);
    RegCloseKey(Key);
  }
  void PutString(const std::string& Name, const std::string& Text) {
    // The size counts the terminating null: "ab" is stored as 3 bytes.
    PutRaw(Name, REG_SZ, Text.c_str(), static_cast<DWORD>(Text.size() + 1));
  }

  static std::string ReadError(qm::SettingsStore& Store, const std::string& Name) {
    try {
      (void)Store.ReadInteger(Name);
    } catch (const qm::SettingsError& E) {
      return E.what();
    }
    return "no error";
  }
};

TEST_F(WinRegistryStore, OpensWithoutCreatingOnlyAnExistingKey) {
  qm::SettingsStore Store;
  EXPECT_FALSE(Store.OpenKey(KeyPath, false));
  HKEY Probe = nullptr;
  // The refused open must also have left no key behind.
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, Sub.c_str(), 0, KEY_READ, &Probe), ERROR_SUCCESS);

  EXPECT_TRUE(Store.OpenKey(KeyPath, true));
  Store.CloseKey();
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, Sub.c_str(), 0, KEY_READ, &Probe), ERROR_SUCCESS);
  RegCloseKey(Probe);
  EXPECT_TRUE(Store.OpenKey(KeyPath, false));
}

TEST_F(WinRegistryStore, WritesDwordsAndReadsThemBack) {
  {
    qm::SettingsStore Store;
    ASSERT_TRUE(Store.OpenKey(KeyPath, true));
    Store.WriteInteger("Color0", 8421504);
    Store.WriteInteger("ListFiles", -5);
    Store.WriteInteger("TreeFiles", 2000000000);
  }  // released with the key still open
  HKEY Key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, Sub.c_str(), 0, KEY_READ, &Key), ERROR_SUCCESS);
  // Size goes in as the room in Data and comes back as the stored length.
  DWORD Type = 0, Data = 0, Size = sizeof(Data);
  EXPECT_EQ(
      RegQueryValueExA(Key, "ListFiles", nullptr, &Type, reinterpret_cast<BYTE*>(&Data), &Size),
      ERROR_SUCCESS);
  RegCloseKey(Key);
  EXPECT_EQ(Type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(Size, 4u);
  // This is -5 as 32 bits in two's complement: 4294967296 - 5 = 4294967291.
  EXPECT_EQ(Data, 0xFFFFFFFBu);

  qm::SettingsStore Store;
  ASSERT_TRUE(Store.OpenKey(KeyPath, false));
  EXPECT_EQ(Store.ReadInteger("Color0"), 8421504);
  EXPECT_EQ(Store.ReadInteger("ListFiles"), -5);
  EXPECT_EQ(Store.ReadInteger("TreeFiles"), 2000000000);
}

TEST_F(WinRegistryStore, ReadChecksTypeAndSizeBeforeData) {
  const char Eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  PutString("Short", "ab");            // 3 bytes with its terminator
  PutString("Long", "a longer text");  // more than 4 bytes
  PutRaw("Binary8", REG_BINARY, Eight, 8);
  PutRaw("Binary2", REG_BINARY, Eight, 2);
  PutRaw("Qword", REG_QWORD, Eight, 8);

  qm::SettingsStore Store;
  ASSERT_TRUE(Store.OpenKey(KeyPath, false));
  // A missing value and one of more than 4 bytes give the same message; the type is blamed only
  // when the data fits, as the 3 bytes of "Short" and the 2 of "Binary2" do.
  EXPECT_EQ(ReadError(Store, "Color2"), "Failed to get data for 'Color2'");
  EXPECT_EQ(ReadError(Store, "Short"), "Invalid data type for 'Short'");
  EXPECT_EQ(ReadError(Store, "Long"), "Failed to get data for 'Long'");
  EXPECT_EQ(ReadError(Store, "Binary8"), "Failed to get data for 'Binary8'");
  EXPECT_EQ(ReadError(Store, "Binary2"), "Invalid data type for 'Binary2'");
  EXPECT_EQ(ReadError(Store, "Qword"), "Failed to get data for 'Qword'");
}

TEST_F(WinRegistryStore, ReadAndWriteWithoutAnOpenKeyFail) {
  qm::SettingsStore Store;
  EXPECT_EQ(ReadError(Store, "Color1"), "Failed to get data for 'Color1'");
  try {
    Store.WriteInteger("Color1", 1);
    ADD_FAILURE() << "no error";
  } catch (const qm::SettingsError& E) {
    EXPECT_STREQ(E.what(), "Failed to set data for 'Color1'");
  }
  ASSERT_TRUE(Store.OpenKey(KeyPath, true));
  Store.CloseKey();
  // The key still exists in the registry, yet a closed store must fail like one never opened.
  EXPECT_EQ(ReadError(Store, "Color1"), "Failed to get data for 'Color1'");
}

// After a failed read the first write that changes a value keeps the key as it was, in a new
// sibling key each time, so the values that were never read are not lost to defaults.
TEST_F(WinRegistryStore, AfterAFailedReadTheFirstChangeKeepsTheKeyAsItWas) {
  PutString("Color0", "red");
  const DWORD Limit = 250;
  PutRaw("ListFiles", REG_DWORD, &Limit, sizeof(Limit));
  // The first round leaves ".bad" in place, so the second must pick ".bad.1".
  for (const char* Copy : {".bad", ".bad.1"}) {
    SCOPED_TRACE(Copy);
    qm::SettingsStore Store;
    Store.KeepCopyBeforeWriting();
    ASSERT_TRUE(Store.OpenKey(KeyPath, true));
    Store.WriteInteger("ListFiles", 250);  // unchanged: nothing kept yet
    HKEY Probe = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (Sub + Copy).c_str(), 0, KEY_READ, &Probe),
              ERROR_SUCCESS);
    Store.WriteInteger("Color0", 5);
    Store.WriteInteger("TreeFiles", 7);
    Store.CloseKey();

    qm::SettingsStore Kept;
    ASSERT_TRUE(Kept.OpenKey("\\" + Sub + Copy, false));
    // The copy still has the text in Color0 and no TreeFiles, which shows it was taken before
    // either write.
    EXPECT_EQ(ReadError(Kept, "Color0"), "Invalid data type for 'Color0'");
    EXPECT_EQ(Kept.ReadInteger("ListFiles"), 250);
    EXPECT_EQ(ReadError(Kept, "TreeFiles"), "Failed to get data for 'TreeFiles'");
    PutString("Color0", "red");  // damaged again for the second round
    // TreeFiles has to go too, or the second copy would hold the 7 from this round and its check
    // would fail.
    HKEY Key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, Sub.c_str(), 0, KEY_ALL_ACCESS, &Key),
              ERROR_SUCCESS);
    RegDeleteValueA(Key, "TreeFiles");
    RegCloseKey(Key);
  }
}

}  // namespace
