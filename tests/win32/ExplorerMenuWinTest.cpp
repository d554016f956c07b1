// --register-explorer and --unregister-explorer: the command line's rules on Windows, the keys
// below the user's classes as Explorer reads them, and the answer box that says what changed
// (replaced by a test hook). Run in a prefix of its own: the user's verb keys are removed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "ExplorerMenu.h"
#include "Win32.h"
#include "WindowArgs.h"
#include "win/DesktopWin.h"
#include "win/WinText.h"

namespace {

using TAction = qm::TWindowArgs::TAction;

// A string value below HKEY_CURRENT_USER\Software\Classes, or nothing when absent.
std::optional<std::wstring> ClassValue(const std::string& Key, const wchar_t* Name) {
  const std::wstring Path = L"Software\\Classes\\" + qm::win::WideFromUtf8(Key);
  wchar_t Buffer[1024] = {};
  DWORD Size = sizeof(Buffer);
  if (RegGetValueW(HKEY_CURRENT_USER, Path.c_str(), Name, RRF_RT_REG_SZ, nullptr, Buffer, &Size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(Buffer);
}

bool UserClassKeyExists(const wchar_t* Key) {
  HKEY Handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Classes\\") + Key).c_str(), 0,
                    KEY_READ, &Handle) != ERROR_SUCCESS)
    return false;
  RegCloseKey(Handle);
  return true;
}

constexpr const wchar_t* kMark = L"QmTestMark";

class ExplorerMenuWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveAll();
    // A value of the user's own beside the verb, which no removal may take.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Classes\\Drive\\shell", kMark, REG_SZ,
                              L"kept", sizeof(L"kept")),
              ERROR_SUCCESS);
    SetAnswerBoxHook([this](const std::wstring& Text, bool IsError) {
      Answers.push_back(qm::win::Utf8FromWide(Text));
      Errors.push_back(IsError);
    });
  }
  void TearDown() override {
    SetAnswerBoxHook(nullptr);
    RemoveAll();
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Classes\\Drive\\shell", kMark);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Classes\\Drive\\shell");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Classes\\Drive");
  }
  static void RemoveAll() {
    for (const qm::TExplorerClass& Class : qm::kExplorerClasses)
      qm::win::DeleteUserShellVerb(qm::ExplorerVerbKey(Class));
  }
  // Runs the command and returns its exit code; the one answer it gave is in Answers.back().
  int Run(bool Register) {
    const size_t Before = Answers.size();
    const int Code = RunExplorerCommand(Register);
    EXPECT_EQ(Answers.size(), Before + 1);
    return Code;
  }

  std::vector<std::string> Answers;
  std::vector<bool> Errors;
};

TEST_F(ExplorerMenuWinTest, OptionsStandAloneAndHelpNamesThem) {
  const struct {
    std::vector<std::string> Args;
    TAction Action;
    std::string Error;
  } Cases[] = {
      {{"--register-explorer"}, TAction::RegisterExplorer, ""},
      {{"--unregister-explorer"}, TAction::UnregisterExplorer, ""},
      {{"--register-explorer", "--help"}, TAction::Help, ""},
      {{"--register-explorer", "C:\\"},
       TAction::Error,
       "'--register-explorer' goes alone on the command line"},
      {{"--register-explorer", "--unregister-explorer"},
       TAction::Error,
       "'--unregister-explorer' goes alone on the command line"},
  };
  for (const auto& C : Cases) {
    const qm::TWindowArgs A = qm::ParseWindowArgs(C.Args);
    EXPECT_EQ(A.Action, C.Action) << C.Args[0];
    if (C.Action == TAction::Error) {
      EXPECT_EQ(A.ErrorText, "quarrymap2: " + C.Error + " (see quarrymap2 --help)");
    }
  }
  const std::string Help = qm::WindowHelpText();
  for (const char* Part : {"--register-explorer", "--unregister-explorer", "Analyze with"})
    EXPECT_NE(Help.find(Part), std::string::npos) << Part;
}

// Explorer runs the key's command with the path in place of the class's placeholder: this
// program, quoted, and the path, quoted ("%V" for a folder's background, which has no "%1").
TEST_F(ExplorerMenuWinTest, RegisterWritesEveryClassAndUnregisterRemovesThem) {
  const std::string Program = qm::win::ProgramFilePath();
  ASSERT_FALSE(Program.empty());
  const std::wstring WideProgram = qm::win::WideFromUtf8(Program);
  const struct {
    std::string Key;
    const wchar_t* Placeholder;
  } Expected[] = {{"Directory\\shell\\Quarrymap2", L"%1"},
                  {"Drive\\shell\\Quarrymap2", L"%1"},
                  {"Directory\\Background\\shell\\Quarrymap2", L"%V"}};

  // Twice: a second registration writes the same keys again.
  for (int Round = 0; Round < 2; ++Round) {
    ASSERT_EQ(Run(true), 0) << Answers.back();
    EXPECT_FALSE(Errors.back());
    const std::string& Text = Answers.back();
    EXPECT_TRUE(Text.starts_with("Added \"Analyze with Quarrymap 2\" to Explorer's menu")) << Text;
    EXPECT_NE(Text.find(Program), std::string::npos) << Text;
    EXPECT_NE(Text.find("HKEY_CURRENT_USER\\Software\\Classes"), std::string::npos) << Text;
    EXPECT_NE(Text.find("quarrymap2 --unregister-explorer"), std::string::npos) << Text;
    for (const auto& E : Expected) {
      SCOPED_TRACE(E.Key);
      EXPECT_NE(Text.find(E.Key + "\n"), std::string::npos) << Text;
      EXPECT_EQ(ClassValue(E.Key, nullptr), L"Analyze with Quarrymap 2");
      EXPECT_EQ(ClassValue(E.Key, L"Icon"), WideProgram + L",0");
      EXPECT_EQ(ClassValue(E.Key + "\\command", nullptr),
                L"\"" + WideProgram + L"\" \"" + E.Placeholder + L"\"");
    }
  }

  ASSERT_EQ(Run(false), 0) << Answers.back();
  EXPECT_FALSE(Errors.back());
  EXPECT_TRUE(Answers.back().starts_with("Removed \"Analyze with Quarrymap 2\"")) << Answers.back();
  for (const auto& E : Expected) {
    EXPECT_NE(Answers.back().find(E.Key + "\n"), std::string::npos) << Answers.back();
    EXPECT_EQ(ClassValue(E.Key, nullptr), std::nullopt) << E.Key;
    EXPECT_EQ(ClassValue(E.Key + "\\command", nullptr), std::nullopt) << E.Key;
  }
  // The keys above that the registration left empty go too; one that holds anything stays.
  EXPECT_FALSE(UserClassKeyExists(L"Directory"));
  EXPECT_EQ(ClassValue("Drive\\shell", kMark), L"kept");

  ASSERT_EQ(Run(false), 0);
  EXPECT_EQ(Answers.back(),
            "Nothing to remove: \"Analyze with Quarrymap 2\" was not on Explorer's menu for you "
            "(no key below HKEY_CURRENT_USER\\Software\\Classes).");
}

// A key that cannot be written stops the registration with an error that names it; below a
// volatile key no lasting one can be made.
TEST_F(ExplorerMenuWinTest, AKeyInTheWayIsReportedWithItsName) {
  HKEY Blocker = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\Drive\\shell\\Quarrymap2", 0, nullptr,
                      REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &Blocker, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(Blocker);
  EXPECT_EQ(Run(true), 1);
  EXPECT_TRUE(Errors.back());
  EXPECT_TRUE(
      Answers.back().starts_with("Could not add \"Analyze with Quarrymap 2\" to Explorer's menu: "))
      << Answers.back();
  EXPECT_NE(
      Answers.back().find("(HKEY_CURRENT_USER\\Software\\Classes\\Drive\\shell\\Quarrymap2).\n"
                          "quarrymap2 --unregister-explorer removes what was added."),
      std::string::npos)
      << Answers.back();
}

}  // namespace
