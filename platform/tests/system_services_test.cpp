// Tests of the Windows system's services: the configured version, the
// shell's default folders, shell links as text files, and shut-down
// requests that are only recorded.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "platform/shell.h"
#include "platform/special_folders.h"
#include "platform/system_restart.h"
#include "platform/windows_version.h"
#include "windows_root_for_test.h"

namespace platform {
namespace {

// Both the set version and the environment variable belong to the whole process, so the test
// clears them at its start and again at its end; a value left behind would change what later tests
// here see.
TEST(WindowsVersionTest, DefaultIsNt51AndTheEnvironmentOrATestChangesIt) {
  SetWindowsVersion(std::nullopt);
  unsetenv("TORVIK_WINDOWS_VERSION");
  EXPECT_EQ(GetWindowsVersion(), WindowsVersion{});
  // Major 5 and minor 1 give 5 * 10 + 1 = 51.
  EXPECT_EQ(GetWindowsVersion().major * 10 + GetWindowsVersion().minor, 51u);
  setenv("TORVIK_WINDOWS_VERSION", "6.1.7601", 1);
  EXPECT_EQ(GetWindowsVersion(), (WindowsVersion{WindowsFamily::kNt, 6, 1, 7601, ""}));
  // Text that is no version counts as none given: the answer is the default, not an error.
  setenv("TORVIK_WINDOWS_VERSION", "six", 1);
  EXPECT_EQ(GetWindowsVersion(), WindowsVersion{});
  SetWindowsVersion(WindowsVersion{WindowsFamily::k9x, 4, 10, 1998, "A"});
  EXPECT_EQ(GetWindowsVersion().family, WindowsFamily::k9x);
  SetWindowsVersion(std::nullopt);
  unsetenv("TORVIK_WINDOWS_VERSION");
}

TEST(WindowsVersionTest, ParsesOnlyTheVersionForm) {
  // The prefix picks the 9x family, and a build left out reads as 0; without a prefix the family
  // is NT.
  EXPECT_EQ(ParseWindowsVersion("9x:4.90"), (WindowsVersion{WindowsFamily::k9x, 4, 90, 0, ""}));
  EXPECT_EQ(ParseWindowsVersion("10.0.19045"), (WindowsVersion{WindowsFamily::kNt, 10, 0, 19045, ""}));
  for (const char* bad : {"", "5", "5.", ".1", "5.1.", "5.1.2.3", "5.1 ", "-5.1", "65536.0", "5.1x", "9x:"}) {
    EXPECT_EQ(ParseWindowsVersion(bad), std::nullopt) << bad;
  }
}

TEST(ShellFoldersTest, DefaultsFollowTheVersion) {
  // The expected per-user paths contain this name, so it is fixed here and not taken from the
  // host's user.
  setenv("USER", "tester", 1);
  struct Case {
    WindowsVersion version;
    const char* programs;
    const char* common;
  };
  // The 9x row expects an empty common folder, while both NT rows expect one beside the user's
  // own.
  const Case cases[] = {
      {{WindowsFamily::k9x, 4, 10}, "C:\\WINDOWS\\Start Menu\\Programs", ""},
      {{WindowsFamily::kNt, 5, 1},
       "C:\\Documents and Settings\\tester\\Start Menu\\Programs",
       "C:\\Documents and Settings\\All Users\\Start Menu\\Programs"},
      {{WindowsFamily::kNt, 6, 1},
       "C:\\Users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
       "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
  };
  for (const Case& test : cases) {
    SetWindowsVersion(test.version);
    EXPECT_EQ(SpecialFolderPath(kCsidlPrograms), test.programs);
    EXPECT_EQ(SpecialFolderPath(kCsidlCommonPrograms), test.common);
    EXPECT_EQ(SpecialFolderPath(kCsidlProgramFiles), "C:\\Program Files");
  }
  // Set again although the loop's last case was 6.1 too, so these checks do not hang on the
  // table's order.
  SetWindowsVersion(WindowsVersion{WindowsFamily::kNt, 6, 1});
  EXPECT_EQ(SpecialFolderPath(kCsidlCommonDesktopDirectory), "C:\\Users\\Public\\Desktop");
  EXPECT_EQ(SpecialFolderPath(kCsidlCommonAppData), "C:\\ProgramData");
  SetWindowsVersion(std::nullopt);
}

TEST(ShellLinkTest, IsATextFileWithOneLinePerField) {
  WindowsRootForTest root;
  std::filesystem::create_directories(root.host("Menu"));
  // The carriage return and the line feed in the description each become a space, hence the two
  // spaces expected below; kept as they are, they would break the one line per field.
  ASSERT_TRUE(SaveShellLink("C:\\Menu\\Torvik.lnk", {"C:\\Torvik\\TORVIK.EXE", "-x", "Torvik\r\ncontrol"}));
  EXPECT_EQ(root.contents("Menu/Torvik.lnk"),
            "[Shell Link]\r\nTarget=C:\\Torvik\\TORVIK.EXE\r\nArguments=-x\r\nDescription=Torvik  control\r\n");
  // The folder was not created, unlike Menu above: saving reports failure and does not make it.
  EXPECT_FALSE(SaveShellLink("C:\\Missing\\x.lnk", {"C:\\x"}));
}

TEST(WindowsExitTest, RequestsAreRecordedNotCarriedOut) {
  WindowsRootForTest root;
  EXPECT_TRUE(RequestWindowsExit(WindowsExit::kReboot, true));
  EXPECT_TRUE(RequestWindowsExit(WindowsExit::kShutdown, false));
  std::ifstream log(WindowsExitLogPath(), std::ios::binary);
  std::stringstream text;
  text << log.rdbuf();
  // The whole log is compared, so the second request must add its line after the first; only the
  // call given true is marked forced.
  EXPECT_EQ(text.str(), "reboot forced PLATFORM_SYSTEM_SERVICES_TEST\r\nshutdown PLATFORM_SYSTEM_SERVICES_TEST\r\n");
}

}  // namespace
}  // namespace platform
