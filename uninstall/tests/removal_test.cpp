// Tests of whole removals run in the test's process on a Windows system of
// its own: the passes and their order, shared files, registry values, INI
// entries, custom runs, servers, locked files, folders, the extension's
// states, the language sources, the log's clean-up and the stale uninstall
// entry. Windows are the transcript, message boxes the scripted answerer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "uninstall/core/file_removal.h"
#include "fixture_app.h"
#include "support/install_log_writer.h"
#include "platform/tests/pe_string_table_writer.h"
#include "platform/file_in_use.h"
#include "platform/message_box.h"
#include "platform/pending_file_operations.h"
#include "platform/profile_strings.h"
#include "platform/special_folders.h"
#include "platform/system_restart.h"
#include "platform/windows_path.h"
#include "support/golden_file.h"
#include "support/test_data.h"
#include "uninstall/core/uninstall_command_line.h"
#include "platform/tests/windows_system_for_test.h"

namespace retrax {
namespace {

namespace fs = std::filesystem;
using platform::RegHive;
using platform::RegResult;
using torvik_test::InstallLogWriter;
using retrax_test::installFixtureApp;
using retrax_test::kAppLogPath;
using retrax_test::kAppSettingsKey;
using retrax_test::kAppUninstallKey;
using retrax_test::putWindowsFile;
using retrax_test::windowsFileExists;

constexpr const char* kAppFolder = "C:\\Program Files\\App";
// The path contains a space, so the quotes show where it ends when a switch such as /yes follows.
constexpr const char* kQuotedLog = "\"C:\\Program Files\\App\\install.log\"";

// A file that is missing reads as an empty string. The server tests depend on this, since a server
// that was not called leaves no log.
std::string readHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// system_ is declared first, so it exists before the other members and before the constructor
// body, which already asks it for its folder, and it is destroyed after them.
class RemovalTest : public ::testing::Test {
 protected:
  RemovalTest() {
    platform::SetMessageBoxService(&boxes_);
    setenv("RETRAX_EXTENSION_LOG", hostLog("extension.log").c_str(), 1);
    setenv("RETRAX_SERVER_LOG", hostLog("server.log").c_str(), 1);
    // The environment outlives a fixture, and one test sets this variable; left in place it would
    // make the extension refuse in the tests that follow.
    unsetenv("RETRAX_EXTENSION_REFUSE");
  }
  // The service is a process-wide pointer to a member of this object, so it has to be withdrawn
  // before boxes_ is destroyed.
  ~RemovalTest() override { platform::SetMessageBoxService(nullptr); }

  // The text is what follows the program's name. Each call parses with a new command line object,
  // but windows_ is shared by the runs of one test. The delay of 0 keeps retries on a folder from
  // slowing the tests.
  int run(const std::string& text) {
    UninstallCommandLine commandLine(text, windows_);
    commandLine.split();
    commandLine.setFolderRetryDelay(0);
    return commandLine.execute();
  }
  std::string hostLog(const char* name) const { return (system_.folder() / name).string(); }
  std::string extensionCalls() const { return readHostFile(hostLog("extension.log")); }
  // Gives one line per box in the order shown, caption first, so a single comparison checks the
  // texts, their number and their order.
  std::string boxes() const {
    std::string shown;
    for (const platform::MessageBoxRequest& box : boxes_.Shown()) shown += box.caption + ": " + box.text + "\n";
    return shown;
  }
  void copyIn(const char* hostFile, const std::string& windowsPath) {
    const fs::path target = platform::HostPathOf(windowsPath);
    fs::create_directories(target.parent_path());
    // Tests that loop copy to the same target again, and without overwrite_existing a file still
    // there would make copy_file throw.
    fs::copy_file(hostFile, target, fs::copy_options::overwrite_existing);
  }
  void putProgram(const std::string& path, const std::string& script) {
    // The interpreter line has to be the very first bytes of the file, and the mode below must
    // allow execution, or the host can't start the script.
    putWindowsFile(path, "#!/bin/sh\n" + script);
    chmod(platform::HostPathOf(path).c_str(), 0755);
  }
  std::optional<uint32_t> sharedCount(const std::string& file) {
    platform::RegValueData data;
    // A missing key and a missing value both come back as nullopt, which keeps them apart from a
    // stored count of 0.
    if (system_.registry().QueryValue(RegHive::LocalMachine, kSharedDllsKey, file, data) != RegResult::Ok) return std::nullopt;
    return data.AsDword();
  }
  bool keyExists(RegHive hive, const std::string& key) { return system_.registry().OpenKey(hive, key) == RegResult::Ok; }

  platform::WindowsSystemForTest system_;
  TranscriptWindows windows_;
  platform::ScriptedMessageBoxes boxes_;
};

TEST_F(RemovalTest, CustomRunsFirstThenFilesAndValuesThenFolders) {
  platform::CreateStandardWindowsLayout();
  putWindowsFile("C:\\Order\\a.txt", "a");
  putWindowsFile("C:\\Order\\Sub\\b.txt", "b");
  system_.registry().SetValue(RegHive::LocalMachine, "Software\\Order", "Value", platform::RegValueData::Dword(1));
  // The directory record stands before the file inside that folder. Removing in plain log order
  // would find Sub still holding b.txt; it goes because folders wait until the files are done.
  putWindowsFile("C:\\Order\\install.log", InstallLogWriter()
                                               .customRun(u"C:\\Order\\cleanup.exe", u"")
                                               .file(u"C:\\Order\\a.txt")
                                               .directory(u"C:\\Order\\Sub")
                                               .file(u"C:\\Order\\Sub\\b.txt")
                                               .registryValue(2, u"Software\\Order", u"Value")
                                               .bytes());
  // The custom run sees every file still there. Without a product record
  // there is no working folder: the program finds its own.
  putProgram("C:\\Order\\cleanup.exe", "cd \"$(dirname \"$0\")\" && test -f a.txt && test -f Sub/b.txt && echo seen > ../ran.txt\n");

  EXPECT_EQ(run("C:\\Order\\install.log /yes"), kExitDone);
  // The script writes this only if both of its file tests pass. Had the run come after the files
  // went, the file would be missing and read as empty.
  EXPECT_EQ(readHostFile(system_.host("ran.txt")), "seen\n");
  EXPECT_FALSE(windowsFileExists("C:\\Order\\a.txt"));
  EXPECT_FALSE(windowsFileExists("C:\\Order\\Sub"));
  // The log names a value, not the key; the key goes because that value was its last.
  EXPECT_FALSE(keyExists(RegHive::LocalMachine, "Software\\Order"));
  EXPECT_FALSE(windowsFileExists("C:\\Order\\install.log"));
  EXPECT_TRUE(windowsFileExists("C:\\Order\\cleanup.exe"));  // not in the log: the folder stays
  // The golden text fixes the order of the passes as the user sees it, which the checks on the
  // final state can't show.
  EXPECT_GOLDEN(torvik_test::TestData("golden/removal_order.txt"), windows_.transcript() + "--- boxes\n" + boxes());
}

TEST_F(RemovalTest, TheFixtureApplicationGoesWithItsKeyLogAndFolder) {
  // No log record names the extension, yet it has to be gone at the end, or the application's
  // folder could not be removed.
  copyIn(RETRAX_FIXTURE_EXTENSION, "C:\\Program Files\\App\\UIEXT.DAT");
  installFixtureApp();
  // One answer is enough: the question takes it, and the box that reports success closes the run
  // without one.
  boxes_.QueueAnswer(platform::MbResult::Yes);
  EXPECT_EQ(run(std::string(kQuotedLog)), kExitDone);

  EXPECT_EQ(boxes_.Shown().front().text, "Do you really want to remove the selected application from your computer ?");
  EXPECT_EQ(boxes_.Shown().back().text, "Uninstall has successfully removed the selected application.");
  // The log lists only Data as a directory. The folder that holds the log goes too, once the log
  // itself is deleted.
  EXPECT_FALSE(windowsFileExists(kAppFolder));
  EXPECT_FALSE(keyExists(RegHive::LocalMachine, kAppUninstallKey));
  EXPECT_FALSE(windowsFileExists("C:\\WINDOWS\\SYSTEM32\\appshared.dll"));
  EXPECT_EQ(sharedCount("C:\\WINDOWS\\SYSTEM32\\appshared.dll"), std::nullopt);
  EXPECT_TRUE(windowsFileExists("C:\\WINDOWS\\SYSTEM32\\common.dll"));
  // The count was 2, and the release takes off one, so the other application's claim stays and the
  // file with it.
  EXPECT_EQ(sharedCount("C:\\WINDOWS\\SYSTEM32\\common.dll"), 1u);
  EXPECT_FALSE(keyExists(RegHive::LocalMachine, kAppSettingsKey));
  EXPECT_TRUE(keyExists(RegHive::CurrentUser, kAppSettingsKey));  // still holds "Window"
  platform::RegValueData data;
  // The empty name is the key's default value. It goes on its own while "Window" keeps the key
  // alive.
  EXPECT_EQ(system_.registry().QueryValue(RegHive::CurrentUser, kAppSettingsKey, "", data), RegResult::NotFound);
  EXPECT_EQ(platform::ReadProfileString("app.ini", "Settings", "Path"), std::nullopt);
  EXPECT_EQ(platform::ReadProfileString("app.ini", "Settings", "Other"), "kept");
  // A run that succeeds passes through states 900 and 980. The failed and the declined runs
  // further down end with 999 instead, and unload comes last in each.
  EXPECT_EQ(extensionCalls(), "init 2.10 C:\\Program Files\\App\\ reserved 0 unknown ''\nstate 900\nstate 980\nunload\n");
  EXPECT_TRUE(platform::PendingFileOperations().empty());
  EXPECT_TRUE(platform::SystemRestartRequests().empty());
}

TEST_F(RemovalTest, ReleasingSharedFiles) {
  putWindowsFile("C:\\WINDOWS\\SYSTEM32\\s.dll", "s");
  putWindowsFile("C:\\WINDOWS\\SYSTEM32\\other.dll", "o");
  // This second count keeps the SharedDLLs key from becoming empty during the loop, so the key's
  // own removal can be tested separately at the end.
  system_.registry().SetValue(RegHive::LocalMachine, kSharedDllsKey, "C:\\WINDOWS\\SYSTEM32\\other.dll",
                              platform::RegValueData::Dword(5));
  // Only a count that goes from 1 to 0 takes the file and the value away. A count of 2 becomes 1;
  // a count already at 0 is not taken below it; a missing count or one of another type is left as
  // it is, and the file stays in all of these cases.
  const struct {
    const char* name;
    std::optional<platform::RegValueData> value;
    bool fileStays;
    std::optional<platform::RegValueData> valueAfter;
  } cases[] = {
      {"count 2", platform::RegValueData::Dword(2), true, platform::RegValueData::Dword(1)},
      {"count 1", platform::RegValueData::Dword(1), false, std::nullopt},
      {"count 0", platform::RegValueData::Dword(0), true, platform::RegValueData::Dword(0)},
      {"no count", std::nullopt, true, std::nullopt},
      {"not a DWORD", platform::RegValueData::String("2"), true, platform::RegValueData::String("2")},
  };
  for (const auto& c : cases) {
    // The case before may have deleted the file or left a count, so both are set back before this
    // one starts.
    putWindowsFile("C:\\WINDOWS\\SYSTEM32\\s.dll", "s");
    system_.registry().DeleteValue(RegHive::LocalMachine, kSharedDllsKey, "C:\\WINDOWS\\SYSTEM32\\s.dll");
    // The value is stored in other letter case than the path that is released, so a lookup that
    // minded case would miss the count.
    if (c.value) system_.registry().SetValue(RegHive::LocalMachine, kSharedDllsKey, "c:\\windows\\system32\\S.DLL", *c.value);
    UninstallState state(windows_);
    deleteSystemFile(state, u"C:\\WINDOWS\\SYSTEM32\\s.dll");
    EXPECT_EQ(windowsFileExists("C:\\WINDOWS\\SYSTEM32\\s.dll"), c.fileStays) << c.name;
    platform::RegValueData after;
    const bool present = system_.registry().QueryValue(RegHive::LocalMachine, kSharedDllsKey,
                                                       "C:\\WINDOWS\\SYSTEM32\\s.dll", after) == RegResult::Ok;
    EXPECT_EQ(present ? std::optional(after) : std::nullopt, c.valueAfter) << c.name;
  }
  // The key goes with its last value.
  system_.registry().DeleteValue(RegHive::LocalMachine, kSharedDllsKey, "C:\\WINDOWS\\SYSTEM32\\other.dll");
  // With other.dll gone, this is the key's only value, so releasing it should leave the key empty
  // and remove it.
  system_.registry().SetValue(RegHive::LocalMachine, kSharedDllsKey, "C:\\WINDOWS\\SYSTEM32\\s.dll",
                              platform::RegValueData::Dword(1));
  // The return value is the count that remains: 1 - 1 = 0.
  EXPECT_EQ(releaseSharedDll(u"C:\\WINDOWS\\SYSTEM32\\s.dll"), 0u);
  EXPECT_FALSE(keyExists(RegHive::LocalMachine, kSharedDllsKey));
}

TEST_F(RemovalTest, IniEntriesByTheirBase) {
  platform::CreateStandardWindowsLayout();
  // Each file lies where its base number leads: 0 is the product's destination folder, 1 the
  // Windows folder, 2 the system folder, and 3 takes the name as a full path. This file also has a
  // second key, to show that only the named line goes, and its record writes section and key in
  // lower case.
  putWindowsFile("C:\\App\\dest.ini", "[S]\r\nK=1\r\nL=2\r\n");
  putWindowsFile("C:\\WINDOWS\\win.ini", "[S]\r\nK=1\r\n");
  putWindowsFile("C:\\WINDOWS\\SYSTEM32\\sys.ini", "[S]\r\nK=1\r\n");
  putWindowsFile("C:\\Full\\full.ini", "[S]\r\nK=1\r\n");
  putWindowsFile("C:\\App\\install.log", InstallLogWriter()
                                             .product(u"App", u"C:\\App\\")
                                             .iniEntry(0, u"dest.ini", u"s", u"k")
                                             .iniEntry(1, u"win.ini", u"S", u"K")
                                             .iniEntry(2, u"sys.ini", u"S", u"K")
                                             .iniEntry(3, u"C:\\Full\\full.ini", u"S", u"K")
                                             .iniEntry(4, u"C:\\Full\\full.ini", u"S", u"X")  // an unknown base is passed over
                                             .bytes());
  EXPECT_EQ(run("C:\\App\\install.log /yes"), kExitDone);
  EXPECT_EQ(readHostFile(platform::HostPathOf("C:\\App\\dest.ini")), "[S]\r\nL=2\r\n");
  for (const char* file : {"C:\\WINDOWS\\win.ini", "C:\\WINDOWS\\SYSTEM32\\sys.ini", "C:\\Full\\full.ini"}) {
    // The section line stays behind even when its last key has gone.
    EXPECT_EQ(readHostFile(platform::HostPathOf(file)), "[S]\r\n") << file;
  }
}

TEST_F(RemovalTest, AFailedCustomRunTouchesNothing) {
  copyIn(RETRAX_FIXTURE_EXTENSION, "C:\\Program Files\\App\\UIEXT.DAT");
  putProgram("C:\\Program Files\\App\\cleanup.exe", "exit 1\n");
  installFixtureApp(std::move(InstallLogWriter(0x02).customRun(u"cleanup.exe", u"/all")));
  // With /yes no question is asked, but the failure of the custom run is still shown in a box.
  EXPECT_EQ(run(std::string(kQuotedLog) + " /yes"), kExitFailed);
  EXPECT_EQ(boxes(), "Uninstall: Custom uninstall run failed. Packrun will stop application removal.\n");
  for (const char* file : {"C:\\Program Files\\App\\App.exe", "C:\\Program Files\\App\\Data\\data.bin", kAppLogPath,
                           "C:\\Program Files\\App\\UIEXT.DAT", "C:\\WINDOWS\\SYSTEM32\\appshared.dll"}) {
    EXPECT_TRUE(windowsFileExists(file)) << file;
  }
  EXPECT_TRUE(keyExists(RegHive::LocalMachine, kAppUninstallKey));
  // The counts are checked as well as the files, since a release that had already begun would have
  // left 1 here.
  EXPECT_EQ(sharedCount("C:\\WINDOWS\\SYSTEM32\\common.dll"), 2u);
  EXPECT_EQ(platform::ReadProfileString("app.ini", "Settings", "Path"), "C:\\Program Files\\App");
  // State 900 is reached because the removal was under way when the custom run failed; 999 then
  // replaces the 980 of a successful run.
  EXPECT_EQ(extensionCalls(), "init 2.10 C:\\Program Files\\App\\ reserved 0 unknown ''\nstate 900\nstate 999\nunload\n");
}

TEST_F(RemovalTest, ACustomRunThatCannotStartStopsTheRemovalToo) {
  // Plain text without execute permission can't be started at all, unlike the script above, which
  // runs and returns 1. Both must stop the removal.
  putWindowsFile("C:\\Program Files\\App\\cleanup.exe", "not a program of this system");
  installFixtureApp(std::move(InstallLogWriter(0x02).customRun(u"C:\\Program Files\\App\\cleanup.exe", u"")));
  EXPECT_EQ(run(std::string(kQuotedLog) + " /yes"), kExitFailed);
  EXPECT_TRUE(windowsFileExists("C:\\Program Files\\App\\App.exe"));
}

TEST_F(RemovalTest, DecliningOrARefusingExtensionRemovesNothing) {
  copyIn(RETRAX_FIXTURE_EXTENSION, "C:\\Program Files\\App\\UIEXT.DAT");
  installFixtureApp();
  boxes_.QueueAnswer(platform::MbResult::No);
  // Answering No is a normal way to finish, so the status is kExitDone although nothing was
  // removed.
  EXPECT_EQ(run(kAppLogPath), kExitDone);  // unquoted: the whole text is the log path
  EXPECT_EQ(extensionCalls(), "init 2.10 C:\\Program Files\\App\\ reserved 0 unknown ''\nstate 999\nunload\n");
  EXPECT_TRUE(windowsFileExists(kAppLogPath));
  EXPECT_TRUE(windowsFileExists("C:\\Program Files\\App\\App.exe"));
  EXPECT_TRUE(keyExists(RegHive::LocalMachine, kAppUninstallKey));

  // The extension reads this when it is initialised, so the second run is refused while the first
  // was not.
  setenv("RETRAX_EXTENSION_REFUSE", "1", 1);
  boxes_.Clear();
  EXPECT_EQ(run(std::string(kQuotedLog)), kExitFailed);
  // The refusal comes before the question: no box appears, and none of the queued answers is
  // needed.
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_TRUE(windowsFileExists("C:\\Program Files\\App\\App.exe"));
}

TEST_F(RemovalTest, ServersAreUnregisteredOnlyWhenTheFlagsAllowIt) {
  const struct {
    uint8_t flags;
    const char* server;
    // What the server should have logged: the name it was called by, in whichever spelling its
    // library exports, or nothing where the flags forbid the call.
    const char* called;
  } cases[] = {
      {0x02, RETRAX_FIXTURE_SERVER, "DllUnregisterServer\n"},
      {0x02, RETRAX_FIXTURE_OLD_SERVER, "DllUnRegisterServer\n"},
      {0x03, RETRAX_FIXTURE_SERVER, ""},
      {0x00, RETRAX_FIXTURE_SERVER, ""},
  };
  for (const auto& c : cases) {
    // The server appends to its log, so a name left from the case before would be read as a call
    // in this one.
    fs::remove(hostLog("server.log"));
    // This file is in no log record, so the folder never becomes empty and stays for the next
    // case.
    putWindowsFile("C:\\App\\x", "");
    copyIn(c.server, "C:\\App\\Tool.DLL");
    putWindowsFile("C:\\App\\install.log", InstallLogWriter(c.flags).file(u"C:\\App\\Tool.DLL").bytes());
    EXPECT_EQ(run("C:\\App\\install.log /yes"), kExitDone);
    EXPECT_EQ(readHostFile(hostLog("server.log")), c.called) << int{c.flags} << " " << c.server;
    // The flags decide only about the unregistration; the file is removed in each of these cases.
    EXPECT_FALSE(windowsFileExists("C:\\App\\Tool.DLL"));
  }
}

// A control (.ocx) is a server as a .dll is, whatever the case of its name.
TEST_F(RemovalTest, AnOcxServerIsUnregisteredBeforeItsRemoval) {
  putWindowsFile("C:\\App\\x", "");
  copyIn(RETRAX_FIXTURE_SERVER, "C:\\App\\Grid.OCX");
  putWindowsFile("C:\\App\\install.log", InstallLogWriter(0x02).file(u"C:\\App\\Grid.OCX").bytes());
  EXPECT_EQ(run("C:\\App\\install.log /yes"), kExitDone);
  // The entry can be called only while the library is still there to load, so a name in this log
  // also proves the order.
  EXPECT_EQ(readHostFile(hostLog("server.log")), "DllUnregisterServer\n");
  EXPECT_FALSE(windowsFileExists("C:\\App\\Grid.OCX"));
}

TEST_F(RemovalTest, LockedFilesWaitForTheRestartThatTheUserAsksFor) {
  installFixtureApp();
  // The hold lasts to the end of the test, so the file is in use throughout the run and still when
  // the results are checked.
  platform::WindowsFileHold hold("C:\\Program Files\\App\\Readme.txt");
  ASSERT_TRUE(hold.held());
  // /yes does not answer the question about the restart, which is put to the windows and so needs
  // its own queued answer.
  windows_.queueRestartAnswer(true);
  EXPECT_EQ(run(std::string(kQuotedLog) + " /yes"), kExitDone);
  EXPECT_EQ(windows_.lockedFiles(), std::vector<std::u16string>{u"C:\\Program Files\\App\\Readme.txt"});
  EXPECT_TRUE(boxes().empty());  // the restart dialog instead of the success box
  // The restart is only recorded as a request here, so the deletion is still pending in the checks
  // that follow.
  EXPECT_EQ(platform::SystemRestartRequests().size(), 1u);
  // The empty second path means there is no new name to move to: the file is to be deleted.
  const std::vector<platform::PendingFileOperation> pending = {{"C:\\Program Files\\App\\Readme.txt", "", false}};
  EXPECT_EQ(platform::PendingFileOperations(), pending);
  // One locked file does not hold up the rest: the log and the uninstall key go in this run, so
  // only the pending deletion is left for the restart.
  EXPECT_FALSE(windowsFileExists(kAppLogPath));
  EXPECT_FALSE(keyExists(RegHive::LocalMachine, kAppUninstallKey));
}

TEST_F(RemovalTest, AFolderThatIsNotEmptyIsScheduledAndReported) {
  installFixtureApp();
  // The log doesn't know this file, so the removal must leave it, and with it the folder Data.
  putWindowsFile("C:\\Program Files\\App\\Data\\user.dat", "the user's own");
  EXPECT_EQ(run(std::string(kQuotedLog) + " /yes"), kExitDone);
  EXPECT_EQ(boxes(),
            "Uninstall: Some directories are not empty and could not be removed.\n"
            "Uninstall: Uninstall has successfully removed the selected application.\n");
  // Only the folder named by a directory record is scheduled. The application's own folder also
  // remains, since Data is still in it, but it is not in the list.
  const std::vector<platform::PendingFileOperation> pending = {{"C:\\Program Files\\App\\Data", "", false}};
  EXPECT_EQ(platform::PendingFileOperations(), pending);
  EXPECT_TRUE(windowsFileExists("C:\\Program Files\\App\\Data\\user.dat"));
  EXPECT_FALSE(windowsFileExists(kAppLogPath));
}

TEST_F(RemovalTest, RemovalNeverFollowsSymbolicLinks) {
  platform::CreateStandardWindowsLayout();
  putWindowsFile("C:\\Outside\\keep.txt", "k");
  putWindowsFile("C:\\Outside\\target.txt", "t");
  putWindowsFile("C:\\App\\x", "");
  // Through this link, the log's path App\Linked\keep.txt leads to a file outside the application.
  fs::create_directory_symlink(platform::HostPathOf("C:\\Outside"), platform::HostPathOf("C:\\App\\Linked"));
  fs::create_symlink(platform::HostPathOf("C:\\Outside\\target.txt"), platform::HostPathOf("C:\\App\\link.txt"));
  putWindowsFile("C:\\App\\install.log", InstallLogWriter()
                                             .file(u"C:\\App\\Linked\\keep.txt")
                                             .file(u"C:\\App\\link.txt")
                                             .directory(u"C:\\App\\Linked")
                                             .bytes());
  EXPECT_EQ(run("C:\\App\\install.log /yes"), kExitDone);
  EXPECT_TRUE(windowsFileExists("C:\\Outside\\keep.txt"));
  EXPECT_TRUE(windowsFileExists("C:\\Outside\\target.txt"));
  // The links themselves go; what leads through one is neither removed nor scheduled.
  EXPECT_FALSE(fs::is_symlink(platform::HostPathOf("C:\\App\\link.txt")));
  // is_symlink looks at the link and not at its target, so this holds only if the link itself has
  // gone.
  EXPECT_FALSE(fs::is_symlink(platform::HostPathOf("C:\\App\\Linked")));
  // A scheduled deletion would reach the outside file at the next restart even though this run had
  // spared it.
  EXPECT_TRUE(platform::PendingFileOperations().empty());
}

TEST_F(RemovalTest, ReadOnlyFilesAreRemovedToo) {
  platform::CreateStandardWindowsLayout();
  putWindowsFile("C:\\App\\ro.txt", "r");
  chmod(platform::HostPathOf("C:\\App\\ro.txt").c_str(), 0444);
  putWindowsFile("C:\\App\\install.log", InstallLogWriter().file(u"C:\\App\\ro.txt").bytes());
  EXPECT_EQ(run("C:\\App\\install.log /yes"), kExitDone);
  EXPECT_FALSE(windowsFileExists("C:\\App\\ro.txt"));
  // No product or directory record names this folder; it goes as the place where the log was.
  EXPECT_FALSE(windowsFileExists("C:\\App"));
}

TEST_F(RemovalTest, ALogWithoutAFolderNeverRemovesTheCurrentDirectory) {
  platform::CreateStandardWindowsLayout();
  putWindowsFile("C:\\Work\\a.txt", "a");
  putWindowsFile("C:\\Work\\install.log", InstallLogWriter().file(u"C:\\Work\\a.txt").bytes());
  // The log is then given by its bare name, so it is found through this directory and the command
  // line names no folder.
  ASSERT_TRUE(platform::SetCurrentWindowsDirectory("C:\\Work"));
  EXPECT_EQ(run("install.log /yes"), kExitDone);
  EXPECT_FALSE(windowsFileExists("C:\\Work\\install.log"));
  EXPECT_TRUE(windowsFileExists("C:\\Work"));  // empty now, but it is the current directory
}

TEST_F(RemovalTest, LogsThatCannotBeUsedAreRefusedBeforeAnythingIsRemoved) {
  installFixtureApp();
  // Read before the loop, because every case overwrites the log at this path.
  const std::string good = readHostFile(platform::HostPathOf(kAppLogPath));
  const struct {
    const char* name;
    // The fourth log is a good one with a bad record added at its end; substr(116) strips the
    // header from the second log. It shows that the whole log is checked before the first file
    // goes. The fifth gives a library length of 5000 with no bytes behind it, and the last asks
    // for a language file that was never put there.
    std::string log;
    const char* message;
  } cases[] = {
      {"marker 511", InstallLogWriter(0, 0, 511).file(u"C:\\Program Files\\App\\App.exe").bytes(), "Invalid installation log."},
      {"shorter than its header", good.substr(0, 100), "Invalid installation log."},
      {"cut inside the last record", good.substr(0, good.size() - 10), "Invalid installation log."},
      {"a path without its NUL", good + InstallLogWriter().file(std::u16string(260, u'x')).bytes().substr(116),
       "Invalid installation log."},
      {"library past the end", InstallLogWriter(0, 5000).bytes(), "Invalid installation log. Unable to restore language DLL."},
      {"language file missing", InstallLogWriter(0x04, 1).bytes(), "Unable to load language file. Uninstall failed !"},
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    putWindowsFile(kAppLogPath, c.log);
    EXPECT_EQ(run(std::string(kQuotedLog) + " /yes"), kExitFailed) << c.name;
    // Exactly one box may appear: a second line would mean that the run went on after the refusal.
    EXPECT_EQ(boxes(), std::string("Uninstall: ") + c.message + "\n") << c.name;
    EXPECT_TRUE(windowsFileExists("C:\\Program Files\\App\\App.exe")) << c.name;
  }
  boxes_.Clear();
  // No uninstall entry points to this path, so the run only reports the missing log and offers
  // nothing to remove.
  EXPECT_EQ(run("\"C:\\Program Files\\Gone\\install.log\""), kExitFailed);
  EXPECT_EQ(boxes(), "Uninstall: Unable to locate Setup logfile.\n");
  EXPECT_TRUE(fs::is_empty(platform::HostPathOf(platform::TempPath())));  // no restored library left behind
}

TEST_F(RemovalTest, TextsFromLanguageFiles) {
  installFixtureApp(InstallLogWriter(0x06, 3));
  // The first key is written in lower case, so the lookup must not mind case. Both files have a
  // text for RemovingFile, and the one from this file is shown.
  putWindowsFile("C:\\Program Files\\App\\UILANG1.UDB",
                 torvik_test::languageFile({{"uninstall|confirm", u"Anwendung entfernen?"},
                                            {"Uninstall|RemovingFile", u"Entferne Datei:"}}));
  putWindowsFile("C:\\Program Files\\App\\UILANG2.UDB",
                 torvik_test::languageFile({{"Uninstall|Success", u"Fertig."}, {"Uninstall|RemovingFile", u"-"}}));
  boxes_.QueueAnswer(platform::MbResult::Yes);
  EXPECT_EQ(run(std::string(kQuotedLog)), kExitDone);
  // The question comes from the first file and the closing text from the second, so the two are
  // used together.
  EXPECT_EQ(boxes(), "Uninstall: Anwendung entfernen?\nUninstall: Fertig.\n");
  EXPECT_NE(windows_.transcript().find("line 101: Entferne Datei:\n"), std::string::npos);
  EXPECT_EQ(windows_.transcript().find("Removing System Registry Entries"), std::string::npos);  // no key, no text
  EXPECT_FALSE(windowsFileExists(kAppFolder));  // the language files went with the log
}

TEST_F(RemovalTest, LanguageFilesWithoutTheQuestionRemoveNothing) {
  installFixtureApp(InstallLogWriter(0x06, 1));
  // This file has a text for a button but none for the question. Without the question the user
  // can't agree, so the run ends as done with everything in place.
  putWindowsFile("C:\\Program Files\\App\\UILANG1.UDB", torvik_test::languageFile({{"Yes", u"&Ja"}}));
  EXPECT_EQ(run(std::string(kQuotedLog)), kExitDone);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_TRUE(windowsFileExists("C:\\Program Files\\App\\App.exe"));
}

TEST_F(RemovalTest, AnEmbeddedLanguageLibraryIsRestoredUsedAndDeleted) {
  const std::string library =
      pe_fixture::ImageWithStrings({{42, u"PACKRUN LANGUAGE DLL"}, {10002, u"Anwendung entfernen?"}, {10006, u"Fertig."}});
  installFixtureApp(std::move(InstallLogWriter(0x02).library(library)));
  boxes_.QueueAnswer(platform::MbResult::Yes);
  EXPECT_EQ(run(std::string(kQuotedLog)), kExitDone);
  EXPECT_EQ(boxes(), "Uninstall: Anwendung entfernen?\nUninstall: Fertig.\n");
  EXPECT_FALSE(windowsFileExists("C:\\Program Files\\App\\App.exe"));
  // The library is written to the temporary folder to be loaded, and it must be deleted again once
  // the run is over.
  EXPECT_TRUE(fs::is_empty(platform::HostPathOf(platform::TempPath())));

  boxes_.Clear();
  // The first run removed the application, so it is installed again. This library's string 42
  // differs from the first one's in letter case, and it is not accepted.
  installFixtureApp(std::move(
      InstallLogWriter(0x02).library(pe_fixture::ImageWithStrings({{42, u"Packrun Language DLL"}, {10006, u"Fertig."}}))));
  EXPECT_EQ(run(std::string(kQuotedLog) + " /yes"), kExitDone);
  // A library that can't be used costs only its texts: the run says so, goes on in English and
  // still removes the application.
  EXPECT_EQ(boxes(),
            "Uninstall: The language DLL selected for this uninstall could not be located. Uninstall will use English "
            "instead.\nUninstall: Uninstall has successfully removed the selected application.\n");
  EXPECT_TRUE(fs::is_empty(platform::HostPathOf(platform::TempPath())));
}

TEST_F(RemovalTest, AStaleUninstallEntryIsRemovedWithItsStartMenuFolder) {
  platform::CreateStandardWindowsLayout();
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gone App";
  system_.registry().SetValue(RegHive::LocalMachine, key, "DisplayName", platform::RegValueData::String("Gone App"));
  // The entry is found by the log path in this command, whose program name is spelled in other
  // letter case than in the fixture's own entry.
  system_.registry().SetValue(RegHive::LocalMachine, key, "UninstallString",
                              platform::RegValueData::String("C:\\WINDOWS\\Retrax16.exe C:\\Gone\\Uninstall.log"));
  system_.registry().SetValue(RegHive::LocalMachine, key, "StartMenuFolder", platform::RegValueData::String("Gone"));
  const std::string programs = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Gone";
  putWindowsFile(programs + "\\Gone.lnk", "link");
  // Two questions follow, first about the entry and then about its Start Menu folder, and each
  // takes one answer.
  boxes_.QueueAnswer(platform::MbResult::Yes);
  boxes_.QueueAnswer(platform::MbResult::Yes);
  // The entry was cleaned up, but the application could not be uninstalled without its log, so the
  // status is still a failure.
  EXPECT_EQ(run("C:\\Gone\\Uninstall.log"), kExitFailed);
  EXPECT_EQ(boxes(),
            "Question: The uninstall file for \"Gone App\" is missing. The application might have been deleted "
            "already. Do you want to remove the Uninstall link now ?\n"
            "Question: Do you want to delete the Start Menu folder \"Gone\" as well ?\n");
  platform::RegValueData data;
  EXPECT_EQ(system_.registry().QueryValue(RegHive::LocalMachine, key, "DisplayName", data), RegResult::NotFound);
  EXPECT_FALSE(windowsFileExists(programs));

  // A folder name that leads out of the programs folder is not followed.
  system_.registry().SetValue(RegHive::LocalMachine, key, "UninstallString",
                              platform::RegValueData::String("Retrax16 C:\\Gone\\Uninstall.log"));
  system_.registry().SetValue(RegHive::LocalMachine, key, "StartMenuFolder",
                              platform::RegValueData::String("..\\..\\..\\..\\..\\Keep"));
  putWindowsFile("C:\\Keep\\file.txt", "k");
  boxes_.Clear();
  boxes_.QueueAnswer(platform::MbResult::Yes);
  boxes_.QueueAnswer(platform::MbResult::Yes);
  EXPECT_EQ(run("C:\\Gone\\Uninstall.log"), kExitFailed);
  // The user said yes to the questions, so it is the check on the name that keeps this folder, not
  // the answer.
  EXPECT_TRUE(windowsFileExists("C:\\Keep\\file.txt"));

  boxes_.Clear();
  // The entry above names another log, so for this path there is no stale entry to offer and only
  // the plain message appears.
  EXPECT_EQ(run("C:\\Elsewhere\\Uninstall.log"), kExitFailed);
  EXPECT_EQ(boxes(), "Uninstall: Unable to locate Setup logfile.\n");
}

}  // namespace
}  // namespace retrax
