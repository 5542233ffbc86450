// Tests of the Windows system around the files: files in use, links on the
// way, operations put off until a restart and the recorded restart, INI
// files, special folders, string tables of images, started programs and
// loaded libraries, all under a Windows root in a temporary folder; the
// kernel objects a killed program left there go with that folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "object_namespace_for_test.h"
#include "pe_string_table_writer.h"
#include "platform/file_in_use.h"
#include "platform/loaded_library.h"
#include "platform/named_objects.h"
#include "platform/pe_resources.h"
#include "platform/pending_file_operations.h"
#include "platform/profile_strings.h"
#include "platform/process.h"
#include "platform/process_claim.h"
#include "platform/shell_execute.h"
#include "platform/special_folders.h"
#include "platform/system_restart.h"
#include "platform/user_language.h"
#include "platform/windows_errors.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "support/kernel_objects.h"
#include "windows_system_for_test.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class WindowsSystemTest : public ::testing::Test {
 protected:
  WindowsSystemForTest system_;
};

TEST_F(WindowsSystemTest, AFileInUseIsNeitherDeletedNorMovedNorReplaced) {
  system_.put("App/Tool.dll", "image");
  system_.put("Copy.dll", "new");
  {
    WindowsFileHold hold("C:\\App\\TOOL.DLL");
    ASSERT_TRUE(hold.held());
    EXPECT_TRUE(WindowsFileInUse("c:\\app\\tool.dll"));
    EXPECT_FALSE(WindowsFileHold("C:\\App\\Tool.dll").held());
    EXPECT_FALSE(DeleteWindowsFile("C:\\App\\Tool.dll"));
    EXPECT_EQ(LastError(), kErrorSharingViolation);
    EXPECT_FALSE(CopyWindowsFile("C:\\Copy.dll", "C:\\App\\Tool.dll", false));
    EXPECT_EQ(LastError(), kErrorSharingViolation);
    EXPECT_FALSE(MoveWindowsFile("C:\\App\\Tool.dll", "C:\\Moved.dll", false));
    EXPECT_EQ(LastError(), kErrorSharingViolation);
    EXPECT_EQ(system_.contents("App/Tool.dll"), "image");
  }
  EXPECT_FALSE(WindowsFileInUse("C:\\App\\Tool.dll"));
  EXPECT_FALSE(WindowsFileInUse("C:\\App"));
  EXPECT_FALSE(WindowsFileInUse("C:\\Missing.dll"));
  EXPECT_TRUE(DeleteWindowsFile("C:\\App\\Tool.dll"));
}

// Another check of the same file at the same moment (another install copying
// the same name) holds nothing: the file is not in use for it.
TEST_F(WindowsSystemTest, AFileOtherChecksLookAtIsNotInUse) {
  system_.put("App/Tool.dll", "image");
  system_.put("Copy.dll", "new");
  const int checking = open(system_.host("App/Tool.dll").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(checking, 0);
  ASSERT_EQ(flock(checking, LOCK_SH | LOCK_NB), 0);  // where another check stands now
  EXPECT_FALSE(WindowsFileInUse("C:\\App\\Tool.dll"));
  EXPECT_TRUE(CopyWindowsFile("C:\\Copy.dll", "C:\\App\\Tool.dll", false));
  EXPECT_EQ(system_.contents("App/Tool.dll"), "new");
  close(checking);
}

TEST_F(WindowsSystemTest, LinksOnTheWayToAPathAreFound) {
  system_.put("Real/x.txt", "x");
  fs::create_directory_symlink(system_.host("Real"), system_.host("Link"));
  fs::create_symlink(system_.host("Real/x.txt"), system_.host("Real/y.txt"));
  EXPECT_TRUE(WindowsPathCrossesLink("C:\\Link\\x.txt"));
  EXPECT_TRUE(WindowsPathCrossesLink("C:\\link\\deeper\\x.txt"));
  EXPECT_FALSE(WindowsPathCrossesLink("C:\\Real\\x.txt"));
  EXPECT_FALSE(WindowsPathCrossesLink("C:\\Real\\y.txt"));  // the link itself is what would be removed
  EXPECT_FALSE(WindowsPathCrossesLink("C:\\Link"));
}

TEST_F(WindowsSystemTest, PendingOperationsAreKeptInTheSessionManagerAndAppliedAtRestart) {
  system_.put("App/a.dll", "a");
  system_.put("App/Sub/keep.txt", "k");
  system_.put("New/b.dll", "new b");
  system_.put("App/b.dll", "old b");
  ASSERT_TRUE(MoveWindowsFileAtRestart("C:\\App\\a.dll", "", false));
  ASSERT_TRUE(MoveWindowsFileAtRestart("c:\\new\\b.dll", "C:\\App\\b.dll", true));
  ASSERT_TRUE(MoveWindowsFileAtRestart("C:\\App\\Sub", "", false));
  ASSERT_TRUE(MoveWindowsFileAtRestart("C:\\App\\Gone.txt", "", false));
  const std::vector<PendingFileOperation> expected = {
      {"C:\\App\\a.dll", "", false},
      {"C:\\new\\b.dll", "C:\\App\\b.dll", true},
      {"C:\\App\\Sub", "", false},
      {"C:\\App\\Gone.txt", "", false},
  };
  EXPECT_EQ(PendingFileOperations(), expected);
  RegValueData value;
  ASSERT_EQ(system_.registry().QueryValue(RegHive::LocalMachine, kSessionManagerKey, kPendingFileRenameOperations, value),
            RegResult::Ok);
  EXPECT_EQ(value.type, kRegMultiSz);
  const std::string texts[] = {"\\??\\C:\\App\\a.dll", "", "\\??\\C:\\new\\b.dll", "!\\??\\C:\\App\\b.dll",
                               "\\??\\C:\\App\\Sub", "", "\\??\\C:\\App\\Gone.txt", ""};
  std::string bytes;
  for (const std::string& text : texts) bytes += text + '\0';
  EXPECT_EQ(value.bytes, bytes + '\0');
  EXPECT_EQ(system_.contents("App/a.dll"), "a");  // nothing happens before the restart

  ASSERT_TRUE(RequestWindowsExit(WindowsExit::kReboot, false));
  EXPECT_EQ(SystemRestartRequests().size(), 1u);
  const PlayedFileOperations played = SimulateSystemRestart();
  EXPECT_TRUE(played.looked);
  EXPECT_EQ(played.error, 0u);
  const std::vector<AppliedFileOperation>& applied = played.applied;
  ASSERT_EQ(applied.size(), 4u);
  EXPECT_EQ(applied[0].error, 0u);
  EXPECT_EQ(applied[1].error, 0u);
  EXPECT_EQ(applied[2].error, kErrorDirNotEmpty);  // the folder still holds a file
  EXPECT_EQ(applied[3].error, kErrorFileNotFound);
  EXPECT_FALSE(fs::exists(system_.host("App/a.dll")));
  EXPECT_EQ(system_.contents("App/b.dll"), "new b");
  EXPECT_TRUE(PendingFileOperations().empty());
  EXPECT_TRUE(SystemRestartRequests().empty());
}

TEST_F(WindowsSystemTest, ARestartNeverDeletesThroughALink) {
  system_.put("Outside/keep.txt", "k");
  fs::create_directory_symlink(system_.host("Outside"), system_.host("App"));
  ASSERT_TRUE(MoveWindowsFileAtRestart("C:\\App\\keep.txt", "", false));
  const std::vector<AppliedFileOperation> applied = ApplyPendingFileOperations().applied;
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].error, kErrorAccessDenied);
  EXPECT_TRUE(fs::exists(system_.host("Outside/keep.txt")));
}

// The move's target behind a link (one inside the root, which the file calls
// themselves would follow) is refused too, and both files stay.
TEST_F(WindowsSystemTest, ARestartNeverMovesAFileThroughALink) {
  system_.put("Outside/keep.txt", "k");
  system_.put("App/new.txt", "new");
  fs::create_directory_symlink(system_.host("Outside"), system_.host("Linked"));
  ASSERT_TRUE(MoveWindowsFileAtRestart("C:\\App\\new.txt", "C:\\Linked\\keep.txt", true));
  const std::vector<AppliedFileOperation> applied = ApplyPendingFileOperations().applied;
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].error, kErrorAccessDenied);
  EXPECT_EQ(system_.contents("Outside/keep.txt"), "k");
  EXPECT_EQ(system_.contents("App/new.txt"), "new");
}

// The record of restart requests is the system's own file: a link in its
// place names no request, whatever the file it points to holds.
TEST_F(WindowsSystemTest, ALinkInThePlaceOfTheRestartRecordNamesNoRequest) {
  system_.put("elsewhere.txt", "reboot EVIL\r\n");
  std::filesystem::create_symlink(system_.host("elsewhere.txt"), WindowsExitLogPath());
  EXPECT_TRUE(SystemRestartRequests().empty());
  ASSERT_TRUE(RequestWindowsExit(WindowsExit::kReboot, false));
  EXPECT_EQ(SystemRestartRequests().size(), 1u);
  EXPECT_EQ(system_.contents("elsewhere.txt"), "reboot EVIL\r\n");
}

TEST_F(WindowsSystemTest, ProfileStrings) {
  system_.put("App/app.ini", "; settings\r\n[Main]\r\nPath = C:\\App \r\nMode=1\r\n\r\n[Other]\nMode=2");
  EXPECT_EQ(ReadProfileString("C:\\App\\app.ini", "main", "PATH"), "C:\\App");
  EXPECT_EQ(ReadProfileString("C:\\App\\app.ini", "Other", "Mode"), "2");
  EXPECT_EQ(ReadProfileString("C:\\App\\app.ini", "Main", "Missing"), std::nullopt);
  EXPECT_EQ(ReadProfileString("C:\\App\\none.ini", "Main", "Mode"), std::nullopt);

  const struct {
    const char* section;
    const char* key;  // nullptr: the whole section
    const char* value;  // nullptr: remove
    const char* after;
  } cases[] = {
      {"MAIN", "mode", nullptr, "; settings\r\n[Main]\r\nPath = C:\\App \r\n\r\n[Other]\nMode=2"},
      {"Main", "Mode", "7", "; settings\r\n[Main]\r\nPath = C:\\App \r\nMode=7\r\n\r\n[Other]\nMode=2"},
      {"Main", "New", "x", "; settings\r\n[Main]\r\nPath = C:\\App \r\nMode=1\r\nNew=x\r\n\r\n[Other]\nMode=2"},
      {"Other", "Mode", nullptr, "; settings\r\n[Main]\r\nPath = C:\\App \r\nMode=1\r\n\r\n[Other]\n"},
      {"Third", "A", "b", "; settings\r\n[Main]\r\nPath = C:\\App \r\nMode=1\r\n\r\n[Other]\nMode=2\r\n[Third]\r\nA=b\r\n"},
      {"Main", nullptr, nullptr, "; settings\r\n[Other]\nMode=2"},
      {"Main", "Missing", nullptr, "; settings\r\n[Main]\r\nPath = C:\\App \r\nMode=1\r\n\r\n[Other]\nMode=2"},
  };
  const std::string original = system_.contents("App/app.ini");
  for (const auto& c : cases) {
    system_.put("App/app.ini", original);
    const std::optional<std::string_view> key = c.key ? std::optional<std::string_view>(c.key) : std::nullopt;
    const std::optional<std::string_view> value = c.value ? std::optional<std::string_view>(c.value) : std::nullopt;
    EXPECT_TRUE(WriteProfileString("C:\\App\\app.ini", c.section, key, value));
    EXPECT_EQ(system_.contents("App/app.ini"), c.after) << c.section << " " << (c.key ? c.key : "-");
  }
  // A bare file name is the Windows directory's; removing from a missing file makes none.
  fs::create_directories(system_.host("WINDOWS"));
  EXPECT_TRUE(WriteProfileString("win.ini", "Fonts", "A", "1"));
  EXPECT_EQ(system_.contents("WINDOWS/win.ini"), "[Fonts]\r\nA=1\r\n");
  EXPECT_TRUE(WriteProfileString("C:\\none.ini", "S", "K", std::nullopt));
  EXPECT_FALSE(fs::exists(system_.host("none.ini")));
}

TEST_F(WindowsSystemTest, SpecialFoldersAndTheStandardLayout) {
  EXPECT_EQ(SpecialFolderPath(kCsidlCommonPrograms), "C:\\Documents and Settings\\All Users\\Start Menu\\Programs");
  EXPECT_EQ(SpecialFolderPath(kCsidlFonts), "C:\\WINDOWS\\Fonts");
  EXPECT_EQ(SpecialFolderPath(kCsidlProgramFiles), "C:\\Program Files");
  EXPECT_EQ(SpecialFolderPath(12345), "");
  ASSERT_TRUE(CreateStandardWindowsLayout());
  for (const int csidl : {kCsidlPrograms, kCsidlDesktopDirectory, kCsidlCommonStartup, kCsidlSystem}) {
    EXPECT_TRUE(WindowsFileAttributes(SpecialFolderPath(csidl)) & kFileAttributeDirectory) << csidl;
  }
  EXPECT_NE(WindowsFileAttributes(TempPath()), kInvalidFileAttributes);
  RegValueData value;
  ASSERT_EQ(system_.registry().QueryValue(RegHive::LocalMachine, kCurrentVersionKey, "ProgramFilesDir", value),
            RegResult::Ok);
  EXPECT_EQ(value.AsString(), "C:\\Program Files");
}

TEST(PeStringTableTest, StringsByIdAndDamagedImagesRefusedWithoutReadingOutside) {
  const std::string image = pe_fixture::ImageWithStrings(
      {{1, u"Deutsch"}, {42, u"PACKRUN LANGUAGE DLL"}, {95, u"&Ja"}, {10002, u"Wirklich entfernen?"}});
  EXPECT_EQ(ImageString(image, 1), u"Deutsch");
  EXPECT_EQ(ImageString(image, 42), u"PACKRUN LANGUAGE DLL");
  EXPECT_EQ(ImageString(image, 10002), u"Wirklich entfernen?");
  EXPECT_EQ(ImageString(image, 43), std::nullopt);     // empty entry of a present block
  EXPECT_EQ(ImageString(image, 10100), std::nullopt);  // missing block
  EXPECT_EQ(ImageString("MZ", 1), std::nullopt);
  // The block ends with the 13 empty entries after the text, 2 bytes each.
  for (std::size_t length = 0; length + 26 < image.size(); length += 7) {
    const std::string cut = image.substr(0, length);  // its own buffer, so the sanitizer sees any overread
    EXPECT_NE(ImageString(cut, 10002), u"Wirklich entfernen?") << length;
  }
}

TEST(SplitWindowsCommandLineTest, RulesOfTheWindowsRuntime) {
  const struct {
    const char* text;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"C:\\Program Files\\x\" /s", {"C:\\Program Files\\x", "/s"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"C:\\dir\\ \\\\\"q\"", {"C:\\dir\\", "\\q"}},
      {"\\\"x", {"\"x"}},
      {"\"\"", {""}},
  };
  // The words after a program name, as a started program's parameters are split.
  for (const auto& c : cases) {
    std::vector<std::string> words = SplitWindowsCommandLine(std::string("prog ") + c.text);
    words.erase(words.begin());
    EXPECT_EQ(words, c.arguments) << c.text;
  }
}

TEST_F(WindowsSystemTest, ProgramsRunInTheirWorkingFolderAndReportTheirExitCode) {
  system_.put("App/cleanup.exe", "#!/bin/sh\npwd > where.txt\nprintf '%s|' \"$@\" > args.txt\nexit $#\n");
  chmod(system_.host("App/cleanup.exe").c_str(), 0755);
  EXPECT_EQ(RunProgramAndWait("cleanup.exe", "one \"two three\"", "C:\\App\\"), 2u);
  EXPECT_EQ(system_.contents("App/args.txt"), "one|two three|");
  EXPECT_EQ(fs::path(system_.contents("App/where.txt").substr(0, system_.contents("App/where.txt").size() - 1)),
            fs::canonical(system_.host("App")));
  system_.put("App/plain.exe", "MZ");
  EXPECT_EQ(RunProgramAndWait("C:\\App\\plain.exe", "", "C:\\App"), std::nullopt);
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  EXPECT_EQ(RunProgramAndWait("C:\\App\\missing.exe", "", ""), std::nullopt);
  EXPECT_EQ(LastError(), kErrorFileNotFound);
}

TEST_F(WindowsSystemTest, OnlyLibrariesOfThisSystemLoad) {
  system_.put("App/server.dll", "MZ not an ELF file");
  EXPECT_EQ(LoadedLibrary::Load("C:\\App\\server.dll"), nullptr);
  EXPECT_EQ(LastError(), kErrorBadExeFormat);
  EXPECT_EQ(LoadedLibrary::Load("C:\\App\\missing.dll"), nullptr);
  EXPECT_EQ(LastError(), kErrorModNotFound);
}

// A name with a folder is a path; a bare name is the host's shared object.
TEST_F(WindowsSystemTest, TheSystemLoaderTakesBareNamesAsSharedObjects) {
  system_.put("App/server.dll", "MZ not an ELF file");
  EXPECT_EQ(LoadedLibrary::LoadByName("C:\\App\\server.dll"), nullptr);
  EXPECT_EQ(LastError(), kErrorBadExeFormat);
  for (const char* name : {"torvik_absent.DLL", "torvik_absent", ".dll", ""}) {
    SetLastError(0);
    EXPECT_EQ(LoadedLibrary::LoadByName(name), nullptr) << name;
    EXPECT_EQ(LastError(), kErrorModNotFound) << name;
  }
  const auto libc = LoadedLibrary::LoadByName("c.so.6");  // "libc.so.6", there in every process
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(libc->Entry("strlen"), nullptr);
  // A name with the prefix already is taken as it is, not "liblibm.so.6".
  const auto libm = LoadedLibrary::LoadByName("libm.so.6");
  ASSERT_NE(libm, nullptr);
  EXPECT_NE(libm->Entry("cos"), nullptr);
}

// Code of the program and its libraries is loaded code; its data, the heap,
// the stack and an address near 0 are not.
TEST_F(WindowsSystemTest, LoadedCodeIsTheCodeOfTheProgramAndItsLibraries) {
  static const int kData = 1;
  const int local = 0;
  const auto heap = std::make_unique<int>(0);
  EXPECT_TRUE(IsLoadedCode(reinterpret_cast<const void*>(&FullWindowsPath)));
  EXPECT_TRUE(IsLoadedCode(reinterpret_cast<const void*>(&strlen)));
  EXPECT_FALSE(IsLoadedCode(&kData));
  EXPECT_FALSE(IsLoadedCode(&local));
  EXPECT_FALSE(IsLoadedCode(heap.get()));
  EXPECT_FALSE(IsLoadedCode(reinterpret_cast<const void*>(std::uintptr_t{0x10})));
}

// The language code of a locale name gives the Windows language identifier
// with the default sub-language; anything else is English.
TEST(UserLanguage, FollowsTheLocaleName) {
  const std::map<std::string, uint16_t> cases = {
      {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0407}, {"de", 0x0407},        {"en_GB.UTF-8", 0x0409},
      {"fr_FR@euro", 0x040C},  {"C", 0x0409},     {"POSIX", 0x0409},     {"", 0x0409},
  };
  for (const auto& [locale, id] : cases) EXPECT_EQ(LanguageIdOfLocale(locale), id) << locale;
}

// Makes a named object of each kind and a claim in a forked child on the
// Windows root given (none: this process's), then kills it: what it held
// stays behind in the system's shared memory.
void KillAChildHoldingObjects(const fs::path& root) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (!root.empty()) SetWindowsRootDir(root.string());
    std::string holder;
    const auto mutex = NamedMutex::Create("LeftMutex");
    const auto event = NamedEvent::Create("LeftEvent", true, false);
    const auto semaphore = NamedSemaphore::Create("LeftSemaphore", 0, 1);
    const auto mapping = FileMapping::Create("LeftMapping", 4096);
    const auto claim = ProcessClaim::Take("LeftClaim", holder);
    const char made = mutex && event && semaphore && mapping && claim ? 1 : 0;
    if (write(ready[1], &made, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char made = 0;
  EXPECT_EQ(read(ready[0], &made, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(made, 1);
}

// A program killed on a test's Windows root, or on a root in a folder of it
// (also one named through a link), leaves its objects under the prefix the
// tests' support finds for that folder, and they go with the test's root.
TEST(LeftKernelObjectsTest, AKilledProgramsObjectsGoWithTheTestsRoot) {
  std::vector<std::string> name_spaces;
  {
    WindowsRootForTest root;
    fs::create_directories(root.host("inner"));
    fs::create_directory_symlink(root.host("inner"), root.folder() / "link");
    for (const fs::path& at : {root.folder(), root.host("inner"), root.folder() / "link"}) {
      SCOPED_TRACE(at);
      KillAChildHoldingObjects(at);
      name_spaces.push_back(torvik_test::ObjectNamespaceOfRoot(at));
      EXPECT_FALSE(torvik_test::KernelObjectsOf(name_spaces.back()).empty());
    }
  }
  for (const std::string& name_space : name_spaces) {
    EXPECT_EQ(torvik_test::KernelObjectsOf(name_space), std::vector<std::string>{}) << name_space;
  }
}

// So too with a test's own namespace of objects: a killed child's objects go with it.
TEST(LeftKernelObjectsTest, AKilledChildsObjectsGoWithTheTestsNamespace) {
  std::string name_space;
  {
    const ObjectNamespaceForTest objects;
    name_space = objects.name_space();
    KillAChildHoldingObjects({});
    EXPECT_FALSE(torvik_test::KernelObjectsOf(name_space).empty());
  }
  EXPECT_EQ(torvik_test::KernelObjectsOf(name_space), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
