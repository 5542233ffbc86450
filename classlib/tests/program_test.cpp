// Tests of Program: a child's standard output and input through FilePipes,
// the working directory, waiting with and without a time-out, and the codes
// of failed starts and waits.
#include <bvc/program.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/windows_errors.h"
#include "platform/tests/windows_root_for_test.h"

namespace BVC {
namespace {

std::string readAll(FilePipe& pipe) {
  std::string bytes;
  char piece[256];
  for (std::uint32_t got; (got = pipe.read(piece, sizeof piece)) > 0;) bytes.append(piece, got);
  return bytes;
}

class ProgramTest : public ::testing::Test {
 protected:
  platform::WindowsRootForTest root_;
};

TEST_F(ProgramTest, ShellChildWritesIntoTheOutputPipe) {
  Program shell("sh");
  ASSERT_TRUE(shell.start("-c \"echo hello; echo 'two words' >&1\"", Program::kRedirectOutput | Program::kHidden, ""));
  ASSERT_NE(shell.outputPipe(), nullptr);
  EXPECT_EQ(shell.inputPipe(), nullptr);
  EXPECT_NE(shell.processId(), 0u);
  EXPECT_EQ(readAll(*shell.outputPipe()), "hello\ntwo words\n");
  EXPECT_TRUE(shell.wait(0));
  EXPECT_EQ(shell.outputPipe(), nullptr);  // the wait deletes the pipes
  EXPECT_TRUE(shell.wait(0));              // the program is gone: nothing to wait for
}

TEST_F(ProgramTest, InputPipeFeedsTheChildAndFailsOnceItHasGone) {
  Program copy("sh");
  ASSERT_TRUE(copy.start("-c \"tr a-z A-Z\"", Program::kRedirectInput | Program::kRedirectOutput, ""));
  EXPECT_EQ(copy.inputPipe()->write("abc\n", 4), 4u);
  copy.inputPipe()->closeWrite();
  EXPECT_EQ(readAll(*copy.outputPipe()), "ABC\n");
  EXPECT_TRUE(copy.wait(0));

  // A child that reads nothing: writing after its end fails instead of filling the pipe for good.
  Program quitter("sh");
  ASSERT_TRUE(quitter.start("-c true", Program::kRedirectInput | Program::kKeepHandles, ""));
  FilePipe* input = quitter.inputPipe();
  const std::string block(1 << 20, 'x');
  std::uint32_t written = block.size();
  for (int i = 0; i < 8 && written == block.size(); ++i) written = input->write(block.data(), block.size());
  EXPECT_LT(written, block.size());
  EXPECT_TRUE(quitter.wait(0));
}

TEST_F(ProgramTest, WorkingDirectoryIsGivenOrTheCurrentOne) {
  std::filesystem::create_directories(root_.host("work/sub"));
  Program shell("sh");
  ASSERT_TRUE(shell.start("-c pwd", Program::kRedirectOutput, "C:\\WORK\\SUB"));
  EXPECT_EQ(readAll(*shell.outputPipe()), root_.host("work/sub").string() + "\n");
  EXPECT_TRUE(shell.wait(0));
  ASSERT_TRUE(platform::SetCurrentWindowsDirectory("C:\\work"));
  ASSERT_TRUE(shell.start("-c pwd", Program::kRedirectOutput, ""));
  EXPECT_EQ(readAll(*shell.outputPipe()), root_.host("work").string() + "\n");
  EXPECT_TRUE(shell.wait(0));
}

TEST_F(ProgramTest, WaitShorterThanTheRunFailsWithItsCode) {
  Program sleeper("sh");
  ASSERT_TRUE(sleeper.start("-c \"exec sleep 30\"", 0, ""));
  EXPECT_FALSE(sleeper.wait(10000));  // 1 ms
  EXPECT_EQ(sleeper.lastError() & 0xFFFFF000u, kProgramWaitFailed);
  kill(static_cast<pid_t>(sleeper.processId()), SIGKILL);
  EXPECT_TRUE(sleeper.wait(0));
}

// The state letter of a process as the kernel shows it ('T': stopped).
char processState(std::uint32_t id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// Started suspended, the program has not run until it is resumed.
TEST_F(ProgramTest, ASuspendedStartRunsTheProgramOnlyOnResume) {
  Program shell("sh");
  ASSERT_TRUE(shell.start("-c \"echo ran\"", Program::kSuspended | Program::kRedirectOutput, ""));
  ASSERT_NE(shell.processId(), 0u);
  EXPECT_EQ(processState(shell.processId()), 'T');
  EXPECT_TRUE(shell.resume());
  EXPECT_EQ(readAll(*shell.outputPipe()), "ran\n");
  EXPECT_TRUE(shell.wait(0));
  EXPECT_FALSE(shell.resume());  // gone
}

TEST_F(ProgramTest, FailedStartsKeepTheirCode) {
  struct Case {
    const char* command;
    std::uint32_t flags;
    const char* directory;
    ErrorCode code;
  };
  const Case cases[] = {
      {"no-such-program-anywhere", 0, "", kProgramStartFailed | platform::kErrorFileNotFound},
      {"sh", 0, "C:\\missing", kProgramStartFailed | (platform::kErrorDirectory & 0xFFF)},
      {"sh", Program::kSuspended, "C:\\missing", kProgramStartFailed | (platform::kErrorDirectory & 0xFFF)},
  };
  for (const Case& test : cases) {
    Program program(test.command);
    EXPECT_FALSE(program.start("-c true", test.flags, test.directory)) << test.command;
    EXPECT_EQ(program.lastError(), test.code) << test.command;
    EXPECT_EQ(program.processId(), 0u);
  }
}

}  // namespace
}  // namespace BVC
