// The file and registry primitives: version-checked copies, files in use
// replaced or deleted when Windows next starts, protected names, directories,
// registry values and keys, links, and the wildcard match of file names.
#include <velinst/installer.h>

#include <bvc/reg_key.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_file_bytes.h"
#include "installer_for_test.h"
#include "platform/file_in_use.h"
#include "platform/pending_file_operations.h"
#include "platform/registry.h"
#include "platform/windows_path.h"
#include "support/failing_writes.h"
#include "support/test_data.h"

namespace {

using velinst_test::InstallerTest;
namespace fs = std::filesystem;

// An image whose version resource says 8.1.0.2.
std::string versionedImage() {
  // The fixture belongs to the platform tests, so the path climbs out of this source directory.
  // The bytes come from the host and reach the test's Windows system only where a test puts them
  // there.
  return velinst_test::hostFileBytes(torvik_test::SourceDir() + "/../platform/tests/fixtures/pe/version_8_1_0_2.exe");
}

using FilesTest = InstallerTest;

// Neither "dest" nor "deep" exists beforehand, so the copy has to make both levels itself. The
// version check is on for the first copy and must not object when there is no target to compare
// with.
TEST_F(FilesTest, CopiesIntoANewFolderAndRefusesAMissingSource) {
  system_.put("src/a.sys", "new");
  EXPECT_EQ(imp().copyFile("C:\\dest\\deep\\a.sys", "C:\\src\\a.sys", true), 0u);
  EXPECT_EQ(system_.contents("dest/deep/a.sys"), "new");
  EXPECT_EQ(imp().copyFile("C:\\dest\\b.sys", "C:\\src\\missing.sys", false), velinst::BVERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(imp().rebootNeeded());
}

// A source without a version resource counts as older than a target that has one. The three copies
// cover refusal with the check on, the same pair with it off, and two files without versions,
// where the check lets the copy through.
TEST_F(FilesTest, AVersionCheckRefusesAnOlderSource) {
  system_.put("src/plain.dll", "no version");
  system_.put("dest/versioned.dll", versionedImage());
  system_.put("dest/plain.dll", "old");
  EXPECT_EQ(imp().copyFile("C:\\dest\\versioned.dll", "C:\\src\\plain.dll", true), velinst::BVERROR_BAD_VERSION);
  EXPECT_EQ(system_.contents("dest/versioned.dll"), versionedImage());
  EXPECT_EQ(imp().copyFile("C:\\dest\\versioned.dll", "C:\\src\\plain.dll", false), 0u);
  EXPECT_EQ(imp().copyFile("C:\\dest\\plain.dll", "C:\\src\\plain.dll", true), 0u);
  EXPECT_EQ(system_.contents("dest/plain.dll"), "no version");
}

// A copy onto a held file still returns 0. What tells the caller that the new contents are not in
// place yet is rebootNeeded() and the log line, not the error code.
TEST_F(FilesTest, ACopyOntoAFileInUseWaitsForTheNextStartOfWindows) {
  system_.put("src/a.sys", "new");
  system_.put("dest/a.sys", "old");
  {
    platform::WindowsFileHold running("C:\\dest\\a.sys");
    ASSERT_TRUE(running.held());
    EXPECT_EQ(imp().copyFile("C:\\dest\\a.sys", "C:\\src\\a.sys", false), 0u);
  }
  EXPECT_TRUE(imp().rebootNeeded());
  EXPECT_EQ(log(), "    (Delayed until after reboot!)\n");
  EXPECT_EQ(system_.contents("dest/a.sys"), "old");
  const auto pending = platform::PendingFileOperations();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_TRUE(pending[0].replace);
  // Both sides go through HostPathOf, so the files meant are compared and not the spelling of the
  // recorded paths.
  EXPECT_EQ(platform::HostPathOf(pending[0].to), platform::HostPathOf("C:\\dest\\a.sys"));
  // The pending operation takes its file from the installer's own temp folder, not from C:\src, so
  // the replacement does not depend on the source staying where it was.
  EXPECT_EQ(platform::HostPathOf(pending[0].from),
            platform::HostPathOf(std::string(imp().tempDir().text()) + "\\a.sys"));

  // This plays the part of the next start of Windows. The hold ended with the block above, so the
  // target is free and the replacement can succeed.
  const auto applied = platform::ApplyPendingFileOperations().applied;
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].error, 0u);
  EXPECT_EQ(system_.contents("dest/a.sys"), "new");
}

// Both sources are called a.sys and both have to wait in the temp folder. If the second waiting
// copy took the place of the first, both targets would end up as "second".
TEST_F(FilesTest, TwoFilesInUseOfOneNameEachGetTheirOwnReplacement) {
  system_.put("src1/a.sys", "first");
  system_.put("src2/a.sys", "second");
  system_.put("one/a.sys", "old");
  system_.put("two/a.sys", "old");
  {
    platform::WindowsFileHold one("C:\\one\\a.sys");
    platform::WindowsFileHold two("C:\\two\\a.sys");
    EXPECT_EQ(imp().copyFile("C:\\one\\a.sys", "C:\\src1\\a.sys", false), 0u);
    EXPECT_EQ(imp().copyFile("C:\\two\\a.sys", "C:\\src2\\a.sys", false), 0u);
  }
  platform::ApplyPendingFileOperations();
  EXPECT_EQ(system_.contents("one/a.sys"), "first");
  EXPECT_EQ(system_.contents("two/a.sys"), "second");
}

// The protected list holds bare file names, without a folder. The name must match in case, while
// the folder may be spelled X or x: "a.dll" blocks the deletion, "A.DLL" does not.
TEST_F(FilesTest, DeletingHonoursProtectedNamesCaseSensitively) {
  system_.put("x/a.dll", "a");
  imp().protectedFiles().insertUnique("a.dll");
  EXPECT_EQ(imp().deleteFile("C:\\X\\a.dll"), velinst::BVERROR_DEVICE_ALREADY_USED);
  EXPECT_EQ(log(), "    (File protected, used by other installation!)\n");
  EXPECT_TRUE(fs::exists(system_.host("x/a.dll")));

  imp().protectedFiles().clear();
  imp().protectedFiles().insertUnique("A.DLL");
  EXPECT_EQ(imp().deleteFile("C:\\X\\a.dll"), 0u);
  EXPECT_FALSE(fs::exists(system_.host("x")));  // its folder went with it, now empty
  EXPECT_EQ(imp().deleteFile("C:\\X\\a.dll"), velinst::BVERROR_FILE_NOT_FOUND);
}

// As with a copy, 0 here means done or postponed: the file is still there after the call and goes
// only when the pending operations are applied.
TEST_F(FilesTest, AFileInUseIsDeletedWhenWindowsNextStarts) {
  system_.put("x/a.dll", "a");
  {
    platform::WindowsFileHold running("C:\\x\\a.dll");
    EXPECT_EQ(imp().deleteFile("C:\\x\\a.dll"), 0u);
  }
  EXPECT_TRUE(imp().rebootNeeded());
  EXPECT_TRUE(fs::exists(system_.host("x/a.dll")));
  platform::ApplyPendingFileOperations();
  EXPECT_FALSE(fs::exists(system_.host("x/a.dll")));
}

TEST_F(FilesTest, RenamingAndClearingDirectories) {
  system_.put("x/a.dll", "a");
  EXPECT_EQ(imp().renameFile("C:\\x\\missing.dll", "C:\\x\\b.dll"), velinst::BVERROR_FILE_NOT_FOUND);
  {
    // Unlike a copy or a deletion, a rename of a file in use is refused and not put off until the
    // next start.
    platform::WindowsFileHold running("C:\\x\\a.dll");
    EXPECT_EQ(imp().renameFile("C:\\x\\a.dll", "C:\\x\\b.dll"), velinst::BVERROR_FUNCTION_DENIED);
  }
  EXPECT_EQ(imp().renameFile("C:\\x\\a.dll", "C:\\x\\b.dll"), 0u);
  EXPECT_EQ(system_.contents("x/b.dll"), "a");
  // A folder cannot be opened as a file for writing: a rename of files leaves it as it is.
  system_.put("x/sub/keep.txt", "k");
  EXPECT_EQ(imp().renameFile("C:\\x\\sub", "C:\\x\\moved"), velinst::BVERROR_FUNCTION_DENIED);
  EXPECT_EQ(system_.contents("x/sub/keep.txt"), "k");
  EXPECT_FALSE(fs::exists(system_.host("x/moved")));
  // This leaves b.dll as the only content of x, which is what makes the non-recursive case below
  // meet a folder that is not empty.
  fs::remove_all(system_.host("x/sub"));

  const struct {
    const char* directory;
    bool recursive;
    velinst::ErrorCode result;
  } cases[] = {
      {"C:\\missing", false, 0},
      {"C:\\missing", true, velinst::BVERROR_FILE_NOT_FOUND},
      {"C:\\x", false, velinst::BVERROR_FUNCTION_DENIED},  // not empty
      {"C:\\x", true, 0},
  };
  // The order of the cases matters: the last one removes C:\x, so the refusal has to be tried
  // before it. A missing folder is a success without recursion but an error with it.
  for (const auto& c : cases) {
    EXPECT_EQ(imp().clearDirectory(c.directory, c.recursive), c.result) << c.directory << c.recursive;
  }
  EXPECT_FALSE(fs::exists(system_.host("x")));
}

TEST_F(FilesTest, CreatesALinkInANewFolder) {
  EXPECT_EQ(imp().createLink("C:\\prog\\torvik.exe", "The control", "C:\\menu\\Torvik\\torvik.lnk", ""), 0u);
  EXPECT_NE(system_.contents("menu/Torvik/torvik.lnk").find("Target=C:\\prog\\torvik.exe"), std::string::npos);
}

constexpr std::uint32_t kMachine = BVC::RegKey::kLocalMachine;
constexpr const char* kKey = "Software\\Torvik";

// Reads the platform's registry directly, past the installer under test. The result of the query
// is dropped, so for a missing value the caller gets the data as it was constructed, with type
// kRegNone.
platform::RegValueData registryValue(const char* name) {
  platform::RegValueData data;
  platform::GetRegistry().QueryValue(platform::RegHive::LocalMachine, kKey, name, data);
  return data;
}

// The prefix picks the base: 0x1F is 16 + 15 = 31, and 017 is octal, 8 + 7 = 15. An empty text
// becomes the number 0, while a sign or a trailing letter keeps the text a string. All cases write
// the same value, so a number is also replaced by a string.
TEST_F(FilesTest, RegistryTextsOfDigitsBecomeNumbers) {
  const struct {
    const char* text;
    platform::RegValueData stored;
  } cases[] = {
      {"", platform::RegValueData::Dword(0)},
      {"0x1F", platform::RegValueData::Dword(31)},
      {"017", platform::RegValueData::Dword(15)},
      {"0xFFFFFFFF", platform::RegValueData::Dword(0xFFFFFFFF)},
      {"12a", platform::RegValueData::String("12a")},
      {"-5", platform::RegValueData::String("-5")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(imp().addRegValue(kMachine, kKey, "Value", c.text), 0u) << c.text;
    EXPECT_EQ(registryValue("Value"), c.stored) << c.text;
  }
  // The array has five bytes: a, NUL, b, NUL and the literal's own closing NUL, which ends the
  // list. sizeof passes them all, where a string length would stop after "a".
  const char list[] = "a\0b\0";
  EXPECT_EQ(imp().addRegMultiString(kMachine, kKey, "List", list, sizeof list), 0u);
  EXPECT_EQ(registryValue("List").AsMultiString(), (std::vector<std::string>{"a", "b"}));
}

// An empty value name means the key itself. Deleting a value or key that does not exist returns 0,
// unlike deleting a missing file.
TEST_F(FilesTest, DeletingRegistryEntries) {
  ASSERT_EQ(imp().addRegValue(kMachine, kKey, "Value", "1"), 0u);
  ASSERT_EQ(imp().addRegValue(kMachine, "Software\\Torvik\\Sub", "Value", "1"), 0u);
  EXPECT_EQ(imp().deleteRegEntry(kMachine, kKey, "Value"), 0u);
  EXPECT_EQ(registryValue("Value").type, platform::kRegNone);
  EXPECT_EQ(imp().deleteRegEntry(kMachine, kKey, "Missing"), 0u);
  EXPECT_EQ(imp().deleteRegEntry(kMachine, "Software\\Missing", ""), 0u);
  // A key with sub-keys is not deleted without recursion.
  EXPECT_NE(imp().deleteRegEntry(kMachine, kKey, ""), 0u);

  // A protected node is the key's path without its root, which deleteRegEntry gets separately.
  imp().protectedNodes().insertUnique("Software\\Torvik\\Sub");
  EXPECT_EQ(imp().deleteRegEntry(kMachine, "Software\\Torvik\\Sub", ""),
            velinst::BVERROR_DEVICE_ALREADY_USED);
  EXPECT_EQ(log(), "    (Key protected, used by other installation!)\n");
}

TEST_F(FilesTest, ClearingRegistryKeys) {
  ASSERT_EQ(imp().addRegValue(kMachine, "Software\\Torvik\\Full", "Value", "1"), 0u);
  // Creating Deeper makes Empty as well. Neither holds a value, so once Deeper is gone Empty is
  // empty too and can follow it.
  platform::GetRegistry().CreateKey(platform::RegHive::LocalMachine, "Software\\Torvik\\Empty\\Deeper");
  imp().protectedNodes().insertUnique(kKey);
  // Protected: only the empty keys below go, the key stays with its full sub-key.
  EXPECT_EQ(imp().clearRegKey(kMachine, kKey, true), velinst::BVERROR_FUNCTION_DENIED);
  EXPECT_EQ(log(), "    (Key protected, used by other installation!)\n");
  auto& registry = platform::GetRegistry();
  EXPECT_EQ(registry.OpenKey(platform::RegHive::LocalMachine, "Software\\Torvik\\Empty"), platform::RegResult::NotFound);
  EXPECT_EQ(registry.OpenKey(platform::RegHive::LocalMachine, "Software\\Torvik\\Full"), platform::RegResult::Ok);

  imp().protectedNodes().clear();
  EXPECT_EQ(imp().clearRegKey(kMachine, kKey, true), 0u);
  EXPECT_EQ(registry.OpenKey(platform::RegHive::LocalMachine, kKey), platform::RegResult::NotFound);
}

// The value is stored before writes begin to fail, so the last check can show that neither the
// failed change nor the failed deletion touched it.
TEST_F(FilesTest, ARegistryThatCannotBeWrittenGivesAFailureCode) {
  ASSERT_EQ(imp().addRegValue(kMachine, kKey, "Value", "1"), 0u);
  {
    const torvik_test::FailingWrites failing;
    const velinst::ErrorCode added = imp().addRegValue(kMachine, kKey, "Value", "2");
    // Only the upper 16 bits are compared, as they name the kind of failure; the lower half is
    // left open.
    EXPECT_EQ(added & 0xFFFF0000, velinst::BVERROR_REGISTRY_FAILURE) << std::hex << added;
    const velinst::ErrorCode deleted = imp().deleteRegEntry(kMachine, kKey, "Value");
    EXPECT_EQ(deleted & 0xFFFF0000, velinst::BVERROR_REGISTRY_FAILURE) << std::hex << deleted;
  }
  EXPECT_EQ(registryValue("Value"), platform::RegValueData::Dword(1));
}

// Either argument may carry the wildcards. The whole name must match in the same case, a question
// mark needs exactly one character, and null or two empty texts never match.
TEST(MatchWildcardTest, MatchesNamesWithQuestionMarksAndStars) {
  const struct {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"*.sys", "ab.sys", true}, {"ab.sys", "*.sys", true}, {"a?c", "abc", true},  {"abc", "a?c", true},
      {"a?", "a", false},        {"", "", false},           {nullptr, "a", false}, {"*.sys", "ab.dll", false},
      {"A.sys", "a.sys", false}, {"*", "ab", true},          {"*.*", "a.b", true},  {"ab", "abc", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velinst::matchWildcard(c.a, c.b), c.match) << (c.a ? c.a : "null") << " " << c.b;
  }
}

}  // namespace
