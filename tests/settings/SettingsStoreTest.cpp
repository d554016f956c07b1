// The settings store on real files below a temporary XDG_CONFIG_HOME.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SettingsStore.h"
#include "SettingsStoreRegFile.h"

namespace fs = std::filesystem;
using qm::SettingsError;
using qm::SettingsStore;

namespace {

// The path carries no root key; the store files it under HKEY_CURRENT_USER, as kFresh shows.
constexpr char kKeyPath[] = "\\Software\\Quarrymap2";
// The exact text that creating the key yields when there is no usable file: LF line ends and no
// values. Tests append their expected value lines to it.
constexpr char kFresh[] = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n";

// Binary mode keeps CR, LF and NUL bytes as stored, which the byte-for-byte comparisons need. A
// missing file reads as an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An existing file is truncated, and a symbolic link is followed rather than replaced. The
// temporary stream closes at the end of its statement, so the text is on disk before the next call
// to the store.
void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Points XDG_CONFIG_HOME at a fresh temporary folder for each test.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable buffer. A fatal failure here skips
    // the test body, which would otherwise run against the user's real settings.
    std::string tmpl = (fs::temp_directory_path() / "qm-settings-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    root_ = tmpl;
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root_);
  }
  fs::path Dir() const { return root_ / "quarrymap2"; }
  fs::path File() const { return Dir() / "registry.reg"; }

  // The message of the error that reading Name raises, or its value.
  std::string ReadResult(const std::string& name) {
    // A new store for every read, so the result comes from the file and not from anything the
    // writing store still remembers.
    SettingsStore store;
    if (!store.OpenKey(kKeyPath, false)) return "<not opened>";
    try {
      return std::to_string(store.ReadInteger(name));
    } catch (const SettingsError& e) {
      return e.what();
    }
  }

  fs::path root_;
};

}  // namespace

TEST_F(SettingsStoreTest, WithoutAFileNothingOpensAndNothingIsWritten) {
  SettingsStore store;
  EXPECT_FALSE(store.OpenKey(kKeyPath, false));
  EXPECT_FALSE(fs::exists(Dir()));
  EXPECT_THROW(store.ReadInteger("Color0"), SettingsError);
}

// The same store sees the file replaced between two calls, so OpenKey must look at the file afresh
// each time. Key and value names match without regard to case.
TEST_F(SettingsStoreTest, OpenWithoutCreatingFindsOnlyAnExistingKey) {
  SettingsStore store;
  WriteText(File(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n");
  EXPECT_FALSE(store.OpenKey(kKeyPath, false));
  WriteText(File(), "REGEDIT4\n\n[hkey_current_user\\SOFTWARE\\quarrymap2]\n\"A\"=dword:1\n");
  EXPECT_TRUE(store.OpenKey(kKeyPath, false));
  EXPECT_EQ(store.ReadInteger("a"), 1);
  // The leading backslash may be missing and a trailing one is ignored; the path still starts at
  // the root although a key is already open.
  EXPECT_TRUE(store.OpenKey("Software\\Quarrymap2\\", false));
  // Neither the odd spelling of the key nor the short dword:1 is normalised by opening and
  // reading.
  EXPECT_EQ(ReadText(File()),
            "REGEDIT4\n\n[hkey_current_user\\SOFTWARE\\quarrymap2]\n\"A\"=dword:1\n");
}

TEST_F(SettingsStoreTest, OpenWithCreatingMakesFolderFileAndKey) {
  SettingsStore store;
  ASSERT_TRUE(store.OpenKey(kKeyPath, true));
  EXPECT_EQ(ReadText(File()), kFresh);
  // A second store proves that the key is in the file, not just in the first store's memory.
  EXPECT_TRUE(SettingsStore().OpenKey(kKeyPath, false));
}

// Values are stored as eight lower-case hex digits in two's complement: 8421504 is 00808080, -5 is
// fffffffb and 3000 is 00000bb8.
TEST_F(SettingsStoreTest, WritesDwordsAndReadsThemBack) {
  {
    SettingsStore store;
    ASSERT_TRUE(store.OpenKey(kKeyPath, true));
    store.WriteInteger("Color0", 8421504);
    store.WriteInteger("ListFiles", -5);
    store.WriteInteger("TreeFiles", 3000);
    // Writing an existing name replaces its line where it stands, so Color0 stays first instead of
    // moving behind TreeFiles.
    store.WriteInteger("Color0", 9039832);
  }
  EXPECT_EQ(ReadText(File()), std::string(kFresh) +
                                  "\"Color0\"=dword:0089efd8\n"
                                  "\"ListFiles\"=dword:fffffffb\n"
                                  "\"TreeFiles\"=dword:00000bb8\n");
  EXPECT_EQ(ReadResult("Color0"), "9039832");
  EXPECT_EQ(ReadResult("ListFiles"), "-5");
  EXPECT_EQ(ReadResult("TREEFILES"), "3000");
}

// Size is judged before type. Data of more than four bytes, like a missing value, gives "Failed to
// get data"; data that fits but is not a little-endian dword gives "Invalid data type". A string
// counts its closing NUL: "abc" takes 4 bytes and fits, "abcd" takes 5 and does not.
TEST_F(SettingsStoreTest, ReadErrorsFollowTheDataTypeAndSize) {
  WriteText(File(), std::string(kFresh) +
                        "\"dword\"=dword:80000000\n"
                        "\"le\"=hex(4):01,02,03,04\n"
                        "\"short le\"=hex(4):ff\n"
                        "\"sz3\"=\"abc\"\n"
                        "\"sz4\"=\"abcd\"\n"
                        "\"empty sz\"=\"\"\n"
                        "\"bin4\"=hex:01,02,03,04\n"
                        "\"bin5\"=hex:01,02,03,04,05\n"
                        "\"bin0\"=hex:\n"
                        "\"be\"=hex(5):00,00,00,01\n"
                        "\"qword\"=hex(b):01,00,00,00,00,00,00,00\n"
                        "\"qword4\"=hex(b):01,00,00,00\n"
                        "\"expand\"=hex(2):41,00\n");
  // Dwords are signed, so 80000000 reads as -2147483648. hex(4) is a dword given as bytes, lowest
  // first: 01,02,03,04 is 0x04030201, or 67305985. With fewer bytes the missing high ones count as
  // zero, so ff reads as 255.
  struct Case {
    const char* name;
    std::string result;
  } cases[] = {
      {"dword", "-2147483648"},
      {"le", "67305985"},
      {"short le", "255"},
      {"sz3", "Invalid data type for 'sz3'"},
      {"sz4", "Failed to get data for 'sz4'"},
      {"empty sz", "Invalid data type for 'empty sz'"},
      {"bin4", "Invalid data type for 'bin4'"},
      {"bin5", "Failed to get data for 'bin5'"},
      {"bin0", "Invalid data type for 'bin0'"},
      {"be", "Invalid data type for 'be'"},
      {"qword", "Failed to get data for 'qword'"},
      {"qword4", "Invalid data type for 'qword4'"},
      {"expand", "Invalid data type for 'expand'"},
      {"Color2", "Failed to get data for 'Color2'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadResult(c.name), c.result) << c.name;
}

TEST_F(SettingsStoreTest, KeepsOtherKeysValuesAndTypesByteForByte) {
  // Has what a rewrite could easily disturb: CRLF line ends, escaped quotes and backslashes, a hex
  // value continued on a second line, a comment, a neighbouring key, and a subkey whose name
  // begins with the path of the opened key.
  const std::string before =
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"x\"=\"text with \\\"quotes\\\" and \\\\\"\r\n"
      "\"bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\r\n"
      "  18,19\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Quarrymap2]\r\n"
      "\"Color0\"=dword:00000000\r\n"
      "\"Note\"=hex(2):41,00\r\n"
      "; kept\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Quarrymap2\\Sub]\r\n"
      "@=hex(b):01,00,00,00,00,00,00,00\r\n";
  WriteText(File(), before);
  SettingsStore store;
  ASSERT_TRUE(store.OpenKey(kKeyPath, true));
  EXPECT_EQ(ReadText(File()), before);  // opening an existing key writes nothing
  store.WriteInteger("Color0", 8421504);
  store.WriteInteger("TreeFiles", 3000);
  std::string after = before;
  // 23 is the length of the whole value line without its line end: 8 for the quoted name, 1 for
  // the equals sign, 6 for the type and 8 digits.
  after.replace(after.find("\"Color0\"=dword:00000000"), 23, "\"Color0\"=dword:00808080");
  // A new value goes behind the last value of its own key, before the comment and the subkey, and
  // takes over the file's CRLF.
  after.insert(after.find("; kept"), "\"TreeFiles\"=dword:00000bb8\r\n");
  EXPECT_EQ(ReadText(File()), after);
  EXPECT_FALSE(fs::exists(Dir() / "registry.reg.bad"));
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsSetAsideAndReplaced) {
  // In turn: no header, a wrong header, the header of the newer format, a dword of nine digits, a
  // continuation with no line after it, a key without its closing bracket, and trailing NULs. The
  // last text gives its length, 50 characters and 3 NULs, because a plain C string would end at
  // the first NUL.
  const std::string texts[] = {
      "",
      "garbage\n",
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\r\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\"Color0\"=dword:808080808\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\"Color0\"=hex:01,\\\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2\n",
      std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\n\0\0\0", 53),
  };
  for (const std::string& text : texts) {
    // Also removes the copy set aside in the previous round; otherwise the name registry.reg.bad
    // would be taken and this round's copy would get a number.
    fs::remove_all(Dir());
    WriteText(File(), text);
    SettingsStore store;
    // Without permission to create, a damaged file counts as having no such key, and it must stay
    // where it is. Moving it aside is left to the creating call below.
    EXPECT_FALSE(store.OpenKey(kKeyPath, false)) << text;
    EXPECT_EQ(ReadText(File()), text) << "a read changes nothing";
    ASSERT_TRUE(store.OpenKey(kKeyPath, true)) << text;
    EXPECT_EQ(ReadText(Dir() / "registry.reg.bad"), text);
    store.WriteInteger("Color0", 1);
    EXPECT_EQ(ReadText(File()), std::string(kFresh) + "\"Color0\"=dword:00000001\n");
  }
}

TEST_F(SettingsStoreTest, EveryDamagedFileIsKeptUnderANameOfItsOwn) {
  // A name already taken, even by a link that leads nowhere, is skipped and left alone.
  fs::create_directories(Dir());
  // The link's target does not exist, so a check that follows links would report the name as free.
  // The third damaged file must therefore land on .bad.3, and nothing may be written through the
  // link to "elsewhere".
  fs::create_symlink(root_ / "elsewhere", Dir() / "registry.reg.bad.2");
  const std::string damaged[] = {"first\n", "second\n", "third\n"};
  for (const std::string& text : damaged) {
    WriteText(File(), text);
    SettingsStore store;
    ASSERT_TRUE(store.OpenKey(kKeyPath, true)) << text;
    store.WriteInteger("Color0", 1);
  }
  EXPECT_EQ(ReadText(Dir() / "registry.reg.bad"), "first\n");
  EXPECT_EQ(ReadText(Dir() / "registry.reg.bad.1"), "second\n");
  EXPECT_EQ(ReadText(Dir() / "registry.reg.bad.3"), "third\n");
  EXPECT_TRUE(fs::is_symlink(Dir() / "registry.reg.bad.2"));
  EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
  EXPECT_EQ(ReadText(File()), std::string(kFresh) + "\"Color0\"=dword:00000001\n");
}

// After a failed read the caller's next save would replace values it never saw by defaults:
// the first write that changes the file keeps it as it was, once.
TEST_F(SettingsStoreTest, AfterAFailedReadTheFirstChangeKeepsTheFileAsItWas) {
  const std::string before = std::string(kFresh) +
                             "\"Color0\"=\"red\"\n"
                             "\"Color1\"=dword:00000001\n"
                             "\"ListFiles\"=dword:00000005\n";
  WriteText(File(), before);
  EXPECT_EQ(ReadResult("Color0"), "Invalid data type for 'Color0'");
  {
    SettingsStore store;
    // The request is made before opening, but the copy waits for the first write that alters the
    // text.
    store.KeepCopyBeforeWriting();
    ASSERT_TRUE(store.OpenKey(kKeyPath, true));
    store.WriteInteger("Color1", 1);  // the stored value: nothing changes, nothing is kept
    EXPECT_FALSE(fs::exists(Dir() / "registry.reg.bad"));
    store.WriteInteger("Color0", 2);
    // The second change must not make another copy: registry.reg.bad still has to equal the text
    // before both changes.
    store.WriteInteger("ListFiles", 3);
  }
  EXPECT_EQ(ReadText(Dir() / "registry.reg.bad"), before);
  {
    SettingsStore store;  // without the request nothing more is kept
    ASSERT_TRUE(store.OpenKey(kKeyPath, true));
    store.WriteInteger("Color0", 4);
  }
  EXPECT_FALSE(fs::exists(Dir() / "registry.reg.bad.1"));
  EXPECT_EQ(ReadText(File()), std::string(kFresh) +
                                  "\"Color0\"=dword:00000004\n"
                                  "\"Color1\"=dword:00000001\n"
                                  "\"ListFiles\"=dword:00000003\n");
}

// The mark before REGEDIT4 must not make the header unreadable, or the file would be set aside as
// damaged. Since before begins with the mark, the comparison after the write also shows that it
// survived.
TEST_F(SettingsStoreTest, AByteOrderMarkIsAcceptedAndKept) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string before = bom +
                             "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quarrymap2]\r\n"
                             "\"Color0\"=dword:00000005\r\n";
  WriteText(File(), before);
  EXPECT_EQ(ReadResult("Color0"), "5");
  SettingsStore store;
  ASSERT_TRUE(store.OpenKey(kKeyPath, true));
  store.WriteInteger("Color1", 6);
  EXPECT_EQ(ReadText(File()), before + "\"Color1\"=dword:00000006\r\n");
  EXPECT_FALSE(fs::exists(Dir() / "registry.reg.bad"));
}

// registry.reg may be a link into a dotfiles repository: writes replace the file it leads to,
// in that file's own folder, and the link stays a link.
TEST_F(SettingsStoreTest, WritesGoThroughASymbolicLink) {
  // Relative links count from the folder of the link, not from the working directory. In the chain
  // case registry.reg leads to dots/link.reg, which leads to sub/settings.reg, so the file written
  // is dots/sub/settings.reg.
  const std::string stored = std::string(kFresh) + "\"Color0\"=dword:00000005\n";
  struct Case {
    const char* name;
    std::string link;     // what registry.reg holds
    const char* target;   // the file written, below the temporary root
    std::string content;  // the target before the write; "" for none
    std::string written;  // the target afterwards
    bool kept;            // the target's damaged text is kept beside registry.reg
  } cases[] = {
      {"absolute", (root_ / "dots/registry.reg").string(), "dots/registry.reg", stored,
       stored + "\"Color1\"=dword:00000006\n", false},
      {"relative", "../dots/registry.reg", "dots/registry.reg", stored,
       stored + "\"Color1\"=dword:00000006\n", false},
      {"chain", "../dots/link.reg", "dots/sub/settings.reg", stored,
       stored + "\"Color1\"=dword:00000006\n", false},
      {"dangling", "../dots/registry.reg", "dots/registry.reg", "",
       std::string(kFresh) + "\"Color1\"=dword:00000006\n", false},
      {"damaged", "../dots/registry.reg", "dots/registry.reg", "damaged\n",
       std::string(kFresh) + "\"Color1\"=dword:00000006\n", true},
  };
  for (const Case& c : cases) {
    // remove_all deletes a link itself and not what it leads to, so the targets in dots need a
    // removal of their own.
    fs::remove_all(Dir());
    fs::remove_all(root_ / "dots");
    fs::create_directories(Dir());
    fs::create_directories(root_ / "dots/sub");
    fs::create_symlink("sub/settings.reg", root_ / "dots/link.reg");
    fs::create_symlink(c.link, File());
    // An empty content must leave the target missing, not create an empty file: that would count
    // as damaged and be set aside, while a dangling link leaves nothing to keep.
    if (!c.content.empty()) WriteText(root_ / c.target, c.content);
    {
      SettingsStore store;
      ASSERT_TRUE(store.OpenKey(kKeyPath, true)) << c.name;
      store.WriteInteger("Color1", 6);
    }
    EXPECT_TRUE(fs::is_symlink(File())) << c.name;
    EXPECT_EQ(fs::read_symlink(File()).string(), c.link) << c.name;
    EXPECT_EQ(ReadText(root_ / c.target), c.written) << c.name;
    EXPECT_EQ(ReadResult("Color1"), "6") << c.name;
    EXPECT_EQ(fs::exists(Dir() / "registry.reg.bad"), c.kept) << c.name;
    if (c.kept) {
      EXPECT_EQ(ReadText(Dir() / "registry.reg.bad"), c.content);
    }
    // No temporary file may remain, neither beside the link nor in a folder that the link leads to
    // or through.
    for (const fs::path& folder : {Dir(), root_ / "dots", root_ / "dots/sub"}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << c.name;
      }
    }
  }
}

// WriteInteger reads the file again before changing it. It finds the damage, sets the text aside,
// and puts back the header and the open key along with the value.
TEST_F(SettingsStoreTest, AWriteRepairsAFileDamagedAfterOpening) {
  SettingsStore store;
  ASSERT_TRUE(store.OpenKey(kKeyPath, true));
  WriteText(File(), "not a registry file");
  store.WriteInteger("ListFiles", 7);
  EXPECT_EQ(ReadText(Dir() / "registry.reg.bad"), "not a registry file");
  EXPECT_EQ(ReadResult("ListFiles"), "7");
}

// XDG_CONFIG_HOME names a plain file here, so no folder can be made below it. OpenKey reports this
// by returning false, not by an exception.
TEST_F(SettingsStoreTest, AKeyThatCannotBeCreatedIsSilent) {
  WriteText(root_ / "file", "x");
  ::setenv("XDG_CONFIG_HOME", (root_ / "file").c_str(), 1);
  SettingsStore store;
  EXPECT_FALSE(store.OpenKey(kKeyPath, true));
  EXPECT_FALSE(store.OpenKey(kKeyPath, false));
  EXPECT_EQ(ReadText(root_ / "file"), "x");
}

TEST_F(SettingsStoreTest, AWriteThatCannotBeStoredRaises) {
  SettingsStore store;
  ASSERT_TRUE(store.OpenKey(kKeyPath, true));
  store.WriteInteger("Color0", 1);
  // The folder turns into a plain file: even root cannot write below it.
  fs::remove_all(Dir());
  WriteText(Dir(), "x");
  // Caught by hand instead of with EXPECT_THROW because the message, with the name of the value,
  // is checked too.
  try {
    store.WriteInteger("Color1", 2);
    FAIL() << "no error";
  } catch (const SettingsError& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'Color1'");
  }
  EXPECT_EQ(ReadText(Dir()), "x");
}

TEST_F(SettingsStoreTest, ANameThatOneLineCannotHoldIsNotStored) {
  SettingsStore store;
  ASSERT_TRUE(store.OpenKey(kKeyPath, true));
  // A line break would split the entry into two lines that no longer parse. The name is refused
  // before anything reaches the file, which stays as created.
  EXPECT_THROW(store.WriteInteger("two\nlines", 1), SettingsError);
  EXPECT_EQ(ReadText(File()), kFresh);
}

TEST_F(SettingsStoreTest, NoKeyOpenNoData) {
  SettingsStore store;
  ASSERT_TRUE(store.OpenKey(kKeyPath, true));
  store.WriteInteger("Color0", 1);
  // Closing drops the key but not the stored data: both calls below raise, and a new store still
  // reads 1, not the refused 2.
  store.CloseKey();
  EXPECT_THROW(store.ReadInteger("Color0"), SettingsError);
  EXPECT_THROW(store.WriteInteger("Color0", 2), SettingsError);
  EXPECT_EQ(ReadResult("Color0"), "1");
}

// The XDG rules accept only absolute paths, so the store falls back to .config below HOME. HOME is
// pointed at the temporary folder to keep the user's own settings out of the test.
TEST_F(SettingsStoreTest, ARelativeConfigHomeIsIgnored) {
  const char* oldHome = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = oldHome ? oldHome : "";
  ::setenv("HOME", root_.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_TRUE(SettingsStore().OpenKey(kKeyPath, true));
  EXPECT_TRUE(fs::exists(root_ / ".config/quarrymap2/registry.reg"));
  // Following the relative path would have created this folder in the working directory.
  EXPECT_FALSE(fs::exists("relative"));
  if (oldHome) ::setenv("HOME", saved.c_str(), 1);
}

// Several running programs each write their own values many times; none is lost and every
// reader meanwhile finds a whole file.
TEST_F(SettingsStoreTest, ConcurrentWritersLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it never returns into the test runner and never runs
    // TearDown, which would delete the folder its siblings still use. Its outcome travels in the
    // exit status: 1 for a key that did not open, 2 for an exception.
    if (pid == 0) {
      int status = 0;
      try {
        for (int r = 1; r <= kRounds; ++r) {
          // A new store each round makes opening compete as well; in the first rounds several
          // children may try to create the file at once.
          SettingsStore store;
          if (!store.OpenKey(kKeyPath, true)) status = 1;
          store.WriteInteger("W" + std::to_string(w) + "a", r);
          store.WriteInteger("W" + std::to_string(w) + "b", -r);
        }
      } catch (...) {
        status = 2;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  // -1 marks a child still running and -2 a failed waitpid; real wait statuses are not negative. A
  // child killed by a signal leaves a status other than 0 and fails the check below.
  std::vector<int> statuses(children.size(), -1);
  for (size_t running = children.size(); running > 0;) {
    for (size_t i = 0; i < children.size(); ++i) {
      int status = 0;
      if (statuses[i] != -1) continue;
      // WNOHANG keeps the parent from blocking, so that between polls it acts as the concurrent
      // reader.
      pid_t done = ::waitpid(children[i], &status, WNOHANG);
      if (done == 0) continue;
      statuses[i] = done < 0 ? -2 : status;
      --running;
    }
    std::string text = ReadText(File());
    // Empty means that no child has created the file yet. Once it exists, any moment must show a
    // complete text, which holds if writers swap in a finished file rather than rewrite it in
    // place.
    if (!text.empty()) {
      EXPECT_TRUE(qm::regfile::Parse(text)) << text;
    }
  }
  for (int status : statuses) EXPECT_EQ(status, 0);
  // The last round must survive for all writers: 40 under "a" and -40 under "b". A writer that
  // saved from an outdated copy of the file could bring back an older value of another.
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(ReadResult("W" + std::to_string(w) + "a"), std::to_string(kRounds));
    EXPECT_EQ(ReadResult("W" + std::to_string(w) + "b"), std::to_string(-kRounds));
  }
  // A copy set aside here would mean that some writer met a half-written file and took it for
  // damaged.
  EXPECT_FALSE(fs::exists(Dir() / "registry.reg.bad"));
  EXPECT_FALSE(fs::exists(Dir() / "registry.reg.tmp"));
}
