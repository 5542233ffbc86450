// Tests of the system information: the version record and its platform
// flags, the well-known directories with and without the registry's
// entries, the program's names, the search path, shell links, restarts
// that are only recorded, and the text hash.
#include <bvc/system_info.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/tests/child_process.h"
#include "platform/registry.h"
#include "platform/system_restart.h"
#include "platform/windows_version.h"
#include "support/temp_folder.h"
#include "platform/tests/windows_root_for_test.h"

namespace BVC {
namespace {

using platform::WindowsFamily;

TEST(SystemInfoTest, VersionRecordCarriesTheWordAndThePlatformFlags) {
  struct Case {
    WindowsFamily family;
    std::uint32_t major, minor;
    std::uint32_t word, flags;
  };
  // In the 9x rows the minor version fills two decimal digits of the word: 4.10 gives 0x4100 and
  // 4.3 gives 0x4030. In the NT rows it is the digit right after the major one, so 5.1 gives
  // 0x5100. The NT flags add up from 4.0 to 6.0: 4, then 4+8 = 12, then 12+32 = 44, then 44+64 =
  // 108. A version outside the known ones, such as 9x 4.3 or NT 6.1, gets no flags at all.
  const Case cases[] = {
      {WindowsFamily::k9x, 4, 0, 0x4000, 1},   {WindowsFamily::k9x, 4, 10, 0x4100, 2},
      {WindowsFamily::k9x, 4, 90, 0x4900, 16}, {WindowsFamily::k9x, 4, 3, 0x4030, 0},
      {WindowsFamily::kNt, 4, 0, 0x4000, 4},   {WindowsFamily::kNt, 5, 0, 0x5000, 12},
      {WindowsFamily::kNt, 5, 1, 0x5100, 44},  {WindowsFamily::kNt, 5, 2, 0x5200, 44},
      {WindowsFamily::kNt, 6, 0, 0x6000, 108}, {WindowsFamily::kNt, 6, 1, 0x6100, 0},
  };
  for (const Case& test : cases) {
    // The version set here holds for the whole process, and readOsVersionInfo must pick it up anew
    // in each round.
    platform::SetWindowsVersion(platform::WindowsVersion{test.family, test.major, test.minor, 1234, "SP"});
    const OsVersionInfo info = readOsVersionInfo();
    EXPECT_EQ(info.version, test.word) << test.major << "." << test.minor;
    EXPECT_EQ(info.platform_flags, test.flags) << test.major << "." << test.minor;
    EXPECT_EQ(info.build, 1234u);
    EXPECT_STREQ(info.service_pack, "SP");
  }
  // Drops the override before the process's own record is read; otherwise the last row's 6.1 could
  // show up in it and in later tests.
  platform::SetWindowsVersion(std::nullopt);
  // The process's record is the default system's: NT 5.1.
  EXPECT_EQ(osVersionInfo().version, 0x5100u);
  EXPECT_EQ(osVersionInfo().platform_flags, kOsNtFamily | kOsWindows2000 | kOsWindowsXp);
}

class FileSystemInfoTest : public ::testing::Test {
 protected:
  // The registry is reached through a global pointer to store_. The destructor's body clears that
  // pointer before the members are destroyed, so it never points to a dead store. The version is
  // reset here too, which covers a test that changes it and leaves early.
  FileSystemInfoTest() { platform::SetRegistry(&store_); }
  ~FileSystemInfoTest() override {
    platform::SetRegistry(nullptr);
    platform::SetWindowsVersion(std::nullopt);
  }
  void setValue(platform::RegHive hive, const char* key, const char* name, const char* text) {
    store_.SetValue(hive, key, name, platform::RegValueData::String(text));
  }

  platform::WindowsRootForTest root_;
  // The folder must be declared before the store, which is built from its path; on destruction the
  // store then goes first and the folder after it.
  torvik_test::TempFolder registry_folder_{"bvc-registry"};
  platform::RegistryStore store_{registry_folder_.path().string()};
};

constexpr char kShellFolders[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

TEST_F(FileSystemInfoTest, DirectoriesComeFromTheSystemAndTheRegistry) {
  ASSERT_TRUE(platform::SetCurrentWindowsDirectory("C:\\"));
  setValue(platform::RegHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
           "D:\\Programs");
  setValue(platform::RegHive::CurrentUser, kShellFolders, "Programs", "C:\\Menu\\Mine");
  setValue(platform::RegHive::LocalMachine, kShellFolders, "Common Programs", "C:\\Menu\\All");
  const FileSystemInfo info;
  // The entries follow the order of the Directory values, because the loop uses its index as the
  // enum value. A new directory needs its entry here at the same place, or the loop reads past the
  // array. Only the drive's root and TEMP end in a backslash.
  const char* expected[] = {"C:\\WINDOWS",   "C:\\WINDOWS\\SYSTEM32", "C:\\WINDOWS\\SYSTEM32\\drivers",
                            "C:\\",          "D:\\Programs",          "C:\\WINDOWS\\inf",
                            "C:\\WINDOWS\\TEMP\\", "C:\\Menu\\Mine",  "C:\\Menu\\All"};
  for (std::uint32_t i = 0; i < FileSystemInfo::kDirectoryCount; ++i) {
    EXPECT_EQ(info[static_cast<FileSystemInfo::Directory>(i)], expected[i]) << i;
  }
}

TEST_F(FileSystemInfoTest, WithoutCommonProgramsTheUsersProgramsStandIn) {
  platform::SetWindowsVersion(platform::WindowsVersion{WindowsFamily::k9x, 4, 10});
  setValue(platform::RegHive::CurrentUser, kShellFolders, "Programs", "C:\\Menu\\Mine");
  // Only the user's entry exists, so the common folder falls back to it.
  EXPECT_EQ(FileSystemInfo()[FileSystemInfo::kCommonPrograms], "C:\\Menu\\Mine");
  // Without the registry's entries, the version's own folders.
  store_.DeleteValue(platform::RegHive::CurrentUser, kShellFolders, "Programs");
  // A new object is built after the deletion, so the result does not depend on when an object
  // reads the registry. With both entries gone, the two program menus share one folder below the
  // Windows directory.
  const FileSystemInfo defaults;
  EXPECT_EQ(defaults[FileSystemInfo::kUserPrograms], "C:\\WINDOWS\\Start Menu\\Programs");
  EXPECT_EQ(defaults[FileSystemInfo::kCommonPrograms], "C:\\WINDOWS\\Start Menu\\Programs");
  EXPECT_EQ(defaults[FileSystemInfo::kProgramFiles], "C:\\Program Files");
}

TEST(SystemInfoTest, NamesOfTheProgramAndTheModule) {
  // The same name is expected in capitals here and in small letters from moduleFileName; the
  // restart log below also holds the capital form.
  EXPECT_EQ(exeFileName(), "CLASSLIB_TESTS");
  EXPECT_EQ(moduleFileName(), "classlib_tests");
  EXPECT_TRUE(std::string(programPath().text()).ends_with("/CLASSLIB_TESTS"));
  EXPECT_EQ(moduleFilePath(), programPath());
  EXPECT_EQ(currentProcessId(), static_cast<std::uint32_t>(getpid()));
}

TEST(SystemInfoTest, InRangeIncludesBothBounds) {
  constexpr ValueRange range{10, 20};
  static_assert(inRange(range, 10) && inRange(range, 20) && inRange(range, 15));
  static_assert(!inRange(range, 9) && !inRange(range, 21));
  // The widest range guards against a test by width: 0xFFFFFFFF - 0 + 1 wraps to 0 in 32 bits and
  // would reject every value.
  static_assert(inRange(ValueRange{0, 0xFFFFFFFF}, 0xFFFFFFFF));
  static_assert(!inRange(ValueRange{5, 4}, 5));  // an empty range holds nothing
  EXPECT_EQ(reservedOperation1(42), 0u);
  EXPECT_EQ(reservedOperation2(42), 0u);
}

TEST(SystemInfoTest, SearchFileLooksInTheWindowsDirectories) {
  platform::WindowsRootForTest root;
  root.put("WINDOWS/SYSTEM32/SETUPAPI.DLL", "x");
  // The file was stored in capitals and is asked for in small letters: the lookup ignores case,
  // and the result keeps the caller's spelling. A file that is not found gives an empty text, not
  // an error.
  EXPECT_EQ(searchFile("setupapi.dll"), "C:\\WINDOWS\\SYSTEM32\\setupapi.dll");
  EXPECT_EQ(searchFile("nothing.dll"), "");
}

TEST(SystemInfoTest, ShellLinkIsSavedAsText) {
  platform::WindowsRootForTest root;
  std::filesystem::create_directories(root.host("Menu"));
  EXPECT_TRUE(createShellLink("C:\\App\\APP.EXE", "The app", "C:\\Menu\\App.lnk", ""));
  // Empty arguments still get their line in the link.
  EXPECT_EQ(root.contents("Menu/App.lnk"), "[Shell Link]\r\nTarget=C:\\App\\APP.EXE\r\nArguments=\r\nDescription=The app\r\n");
  // The link's folder was never created, and the call fails instead of making it.
  EXPECT_FALSE(createShellLink("C:\\App\\APP.EXE", "", "C:\\Nowhere\\App.lnk", ""));
}

// A forced restart that ends the process ends it with exit code 5; the
// system itself is never restarted, only the request recorded.
TEST(SystemInfoTest, RebootIsRecordedAndCanEndTheProcess) {
  platform::WindowsRootForTest root;
  EXPECT_TRUE(rebootSystem(false, 0));
  // If the call returned, the child would exit with 0 or 1, so 5 shows that it ended inside
  // rebootSystem. The child writes its line to the same log, after the parent's.
  EXPECT_EQ(platform::RunInChild([] { return rebootSystem(true, kRebootEndProcess | kRebootForce) ? 0 : 1; }), 5);
  std::ifstream log(platform::WindowsExitLogPath(), std::ios::binary);
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_EQ(text.str(), "shutdown CLASSLIB_TESTS\r\nreboot forced CLASSLIB_TESTS\r\n");
}

TEST(SystemInfoTest, HashOfTextsAndBytes) {
  EXPECT_EQ(hashText(""), 0u);
  EXPECT_EQ(hashText(nullptr), 0u);
  EXPECT_EQ(hashBytes("abc", 0), 0u);
  // Each byte is added to 16 times the hash so far: 0x61, then 0x672, then 0x6783.
  EXPECT_EQ(hashText("abc"), ((0x61u * 16 + 0x62) * 16) + 0x63);
  // The length decides, not a NUL: the zero byte still shifts the hash, giving 0x6162.
  EXPECT_EQ(hashBytes("a\0b", 3), (0x61u * 16 * 16) + 0x62);
  // Bytes whose hash comes out 0 hash to 1: before the last fold h is
  // 0x10000010, and the fold clears both bits.
  EXPECT_EQ(hashBytes("\x01\0\0\0\0\0\x01\0", 8), 1u);
}

}  // namespace
}  // namespace BVC
