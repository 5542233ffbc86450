// The built retrax16 as a child process on a Windows root of the test's own:
// it removes the installed fixture application unattended, lists a locked
// file whose delete waits for the restart, which the harness then plays;
// and it reports its usage and a missing log with its exit status, also
// for a log path that holds a quote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "fixture_app.h"
#include "platform/file_in_use.h"
#include "platform/pending_file_operations.h"
#include "platform/registry.h"
#include "platform/system_restart.h"
#include "platform/windows_path.h"
#include "support/child_program.h"
#include "platform/tests/windows_system_for_test.h"

namespace retrax {
namespace {

namespace fs = std::filesystem;
using retrax_test::kAppLogPath;
using retrax_test::kAppUninstallKey;
using retrax_test::windowsFileExists;

using torvik_test::ChildResult;

class ProgramTest : public ::testing::Test {
 protected:
  ChildResult runChild(const char* program, const std::vector<std::string>& arguments) {
    return torvik_test::RunChild(system_.folder(), program, arguments);
  }

  platform::WindowsSystemForTest system_;
};

TEST_F(ProgramTest, RemovesTheInstalledApplicationUnattended) {
  retrax_test::installFixtureApp();
  fs::copy_file(RETRAX_FIXTURE_EXTENSION, platform::HostPathOf("C:\\Program Files\\App\\UIEXT.DAT"));
  const ChildResult result = runChild(RETRAX_PROGRAM, {kAppLogPath, "/yes"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(windowsFileExists("C:\\Program Files\\App")) << result.output;
  EXPECT_FALSE(windowsFileExists("C:\\WINDOWS\\SYSTEM32\\appshared.dll"));
  EXPECT_EQ(system_.registry().OpenKey(platform::RegHive::LocalMachine, kAppUninstallKey), platform::RegResult::NotFound);
  EXPECT_NE(result.output.find("retrax16: line 102: C:\\Program Files\\App\\Readme.txt\n"), std::string::npos);
  EXPECT_NE(result.output.find("Uninstall: Uninstall has successfully removed the selected application.\n"),
            std::string::npos);
  EXPECT_TRUE(platform::PendingFileOperations().empty());
}

// The registry's machine hive held by another program for good: the run
// waits no longer than the lock wait's limit, never says it removed the
// application, ends with 255 naming the lock, and keeps the setup log for a
// run that can finish; that run then removes the rest.
TEST_F(ProgramTest, AHiveHeldForGoodLeavesNoSuccessAndKeepsTheLog) {
  retrax_test::installFixtureApp();
  const fs::path lock = system_.folder() / "HKEY_LOCAL_MACHINE.lock";
  const int holder = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const auto started = std::chrono::steady_clock::now();
  const ChildResult held = runChild(RETRAX_PROGRAM, {kAppLogPath, "/yes"});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  close(holder);
  EXPECT_EQ(held.status, 255) << held.output;
  EXPECT_NE(held.output.find(lock.string() + ": held by pid " + std::to_string(getpid())), std::string::npos)
      << held.output;
  EXPECT_EQ(held.output.find("successfully"), std::string::npos) << held.output;
  EXPECT_TRUE(windowsFileExists(kAppLogPath));

  const ChildResult freed = runChild(RETRAX_PROGRAM, {kAppLogPath, "/yes"});
  EXPECT_EQ(freed.status, 0) << freed.output;
  EXPECT_EQ(system_.registry().OpenKey(platform::RegHive::LocalMachine, kAppUninstallKey), platform::RegResult::NotFound);
  EXPECT_FALSE(windowsFileExists(kAppLogPath));
}

TEST_F(ProgramTest, ALockedFileIsListedAndDeletedAtTheRestart) {
  retrax_test::installFixtureApp();
  {
    platform::WindowsFileHold hold("C:\\Program Files\\App\\Readme.txt");
    ASSERT_TRUE(hold.held());
    const ChildResult result = runChild(RETRAX_PROGRAM, {kAppLogPath, "/yes"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("retrax16: locked: C:\\Program Files\\App\\Readme.txt\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("retrax16: restart? These files could not be removed because currently they are in "
                                 "use: | C:\\Program Files\\App\\Readme.txt | Do you want to restart now ? -> pending\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("successfully"), std::string::npos);
    EXPECT_FALSE(windowsFileExists(kAppLogPath));
    EXPECT_EQ(system_.registry().OpenKey(platform::RegHive::LocalMachine, kAppUninstallKey),
              platform::RegResult::NotFound);
  }
  // Unattended, the restart stays the user's: nothing restarts, the deletion waits.
  EXPECT_TRUE(platform::SystemRestartRequests().empty());
  const std::vector<platform::PendingFileOperation> pending = {{"C:\\Program Files\\App\\Readme.txt", "", false}};
  EXPECT_EQ(platform::PendingFileOperations(), pending);
  EXPECT_TRUE(windowsFileExists("C:\\Program Files\\App\\Readme.txt"));

  const ChildResult restart = runChild(WINROOT_PROGRAM, {"restart"});
  EXPECT_EQ(restart.status, 0);
  EXPECT_EQ(restart.output, "delete C:\\Program Files\\App\\Readme.txt: done\n");
  EXPECT_FALSE(windowsFileExists("C:\\Program Files\\App\\Readme.txt"));
  EXPECT_TRUE(platform::SystemRestartRequests().empty());
}

TEST_F(ProgramTest, UsageAndExitStatus) {
  const ChildResult usage = runChild(RETRAX_PROGRAM, {"/?"});
  EXPECT_EQ(usage.status, 0);
  EXPECT_NE(usage.output.find("Exit status:"), std::string::npos);
  const ChildResult missing = runChild(RETRAX_PROGRAM, {"C:\\Nowhere\\install.log", "/yes"});
  EXPECT_EQ(missing.status, 255);
  EXPECT_NE(missing.output.find("Uninstall: Unable to locate Setup logfile.\n"), std::string::npos) << missing.output;
}

// A quote in an argument once opened a quoted stretch in the command-line
// text that took in the /yes after it: the run went on with windows,
// waiting for a user.
TEST_F(ProgramTest, AQuoteInTheLogPathLeavesTheSwitchAfterIt) {
  torvik_test::StartedChild child(system_.folder(), RETRAX_PROGRAM, {"C:\\Nowhere\\in\"stall.log", "/yes"},
                                  "quoted_log.txt");
  const std::optional<ChildResult> result = child.waitFor(std::chrono::seconds(60));
  ASSERT_TRUE(result.has_value()) << "retrax16 did not take /yes and waits for a user";
  EXPECT_EQ(result->status, 255);
  EXPECT_NE(result->output.find("Uninstall: Unable to locate Setup logfile.\n"), std::string::npos) << result->output;
}

}  // namespace
}  // namespace retrax
