// Tests of the desktop hand-over: the recording service in place of the
// host's, and the host's start that returns before the program ends.
#include "platform/shell_open.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_folder.h"

namespace platform {
namespace {

class ShellOpenTest : public ::testing::Test {
 protected:
  void TearDown() override { SetShellService(nullptr); }
};

TEST_F(ShellOpenTest, TheRecordingServiceTakesTheRequests) {
  RecordingShell shell;
  SetShellService(&shell);
  EXPECT_TRUE(Shell().OpenDocument("/p/TORVIK.PDF"));
  shell.succeed = false;
  EXPECT_FALSE(Shell().StartProgram("gedit", {"/p/job.plt"}));
  EXPECT_EQ(shell.Requests(), (std::vector<std::string>{"open /p/TORVIK.PDF", "start gedit /p/job.plt"}));
}

TEST_F(ShellOpenTest, TheHostStartsAProgramWithoutWaitingForIt) {
  torvik_test::TempFolder folder("shell-open");
  const std::filesystem::path go = folder.path() / "go";
  const std::filesystem::path ran = folder.path() / "ran";
  // The child waits (up to 5 s) for the test's go before it leaves its mark:
  // a start that waited for the child would return only after the mark.
  const std::string script = "for i in $(seq 500); do [ -e '" + go.string() + "' ] && break; sleep 0.01; done; touch '" +
                             ran.string() + "'";
  ASSERT_TRUE(Shell().StartProgram("sh", {"-c", script}));
  EXPECT_FALSE(std::filesystem::exists(ran));
  std::ofstream(go).put('\n');
  for (int i = 0; i < 1000 && !std::filesystem::exists(ran); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(ran));
  EXPECT_FALSE(Shell().StartProgram("/no/such/program", {}));
}

}  // namespace
}  // namespace platform
