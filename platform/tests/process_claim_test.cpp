// Tests of process claims: one process at a time, the holder named to the
// others, a dead holder's claim free again, and claims kept apart by name
// and by Windows system.
#include "platform/process_claim.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "child_process.h"
#include "platform/named_objects.h"
#include "object_namespace_for_test.h"

namespace platform {
namespace {

class ProcessClaimTest : public ::testing::Test {
 protected:
  ObjectNamespaceForTest namespace_;
};

// The program's own name, as a claim names its holder.
std::string ThisProgram() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string text(path, static_cast<std::size_t>(length > 0 ? length : 0));
  return text.substr(text.rfind('/') + 1);
}

// In a child of fork: tells the test through the pipe whether it holds the
// claim, then waits to be killed with it held.
[[noreturn]] void TellAndHoldUntilKilled(int ready, bool held) {
  const char said = held ? 'y' : 'n';
  (void)!write(ready, &said, 1);
  pause();
  _exit(0);
}

// Whether the child told the test that it holds the claim.
bool ChildHoldsTheClaim(int ready) {
  char said = 0;
  return read(ready, &said, 1) == 1 && said == 'y';
}

TEST_F(ProcessClaimTest, AnotherProcessIsRefusedAndToldTheHolderUntilTheRelease) {
  std::string holder;
  auto claim = ProcessClaim::Take("machine", holder);
  ASSERT_NE(claim, nullptr) << holder;
  const std::string expected = "pid " + std::to_string(getpid()) + " (" + ThisProgram() + ")";
  EXPECT_EQ(RunInChild([&] {
              std::string told;
              if (ProcessClaim::Take("machine", told) != nullptr) return 1;
              return told == expected ? 0 : 2;
            }),
            0);
  EXPECT_EQ(RunInChild([] {
              std::string told;
              return ProcessClaim::Take("another machine", told) != nullptr ? 0 : 1;
            }),
            0);
  claim.reset();
  // Nothing left behind in the system's shared memory.
  struct stat left {};
  EXPECT_NE(stat(("/dev/shm/" + ObjectNamespace() + ".claim.machine").c_str(), &left), 0);
  EXPECT_EQ(RunInChild([] {
              std::string told;
              return ProcessClaim::Take("machine", told) != nullptr ? 0 : 1;
            }),
            0);
}

// A holder that ended without giving the claim back (a crash) leaves it free.
TEST_F(ProcessClaimTest, TheClaimOfAProcessThatEndedIsFree) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder_pid = fork();
  if (holder_pid == 0) {
    std::string holder;
    auto claim = ProcessClaim::Take("machine", holder);
    TellAndHoldUntilKilled(ready[1], claim != nullptr);
  }
  ASSERT_TRUE(ChildHoldsTheClaim(ready[0]));
  std::string holder;
  EXPECT_EQ(ProcessClaim::Take("machine", holder), nullptr);
  EXPECT_EQ(holder.rfind("pid " + std::to_string(holder_pid) + " (", 0), 0u) << holder;
  kill(holder_pid, SIGKILL);
  waitpid(holder_pid, nullptr, 0);
  EXPECT_NE(ProcessClaim::Take("machine", holder), nullptr) << holder;
  close(ready[0]);
  close(ready[1]);
}

// A child of fork holds none of its parent's claim: its copy, given back at
// its own end, leaves the parent holding it; a child that outlives the
// parent keeps nobody off.
TEST_F(ProcessClaimTest, AChildOfForkHoldsNoneOfItsParentsClaim) {
  std::string holder;
  auto claim = ProcessClaim::Take("machine", holder);
  ASSERT_NE(claim, nullptr) << holder;
  EXPECT_EQ(RunInChild([&claim] {
              claim.reset();
              return 0;
            }),
            0);
  EXPECT_EQ(RunInChild([] {
              std::string told;
              return ProcessClaim::Take("machine", told) == nullptr ? 0 : 1;
            }),
            0);
  claim.reset();

  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t parent_pid = fork();
  if (parent_pid == 0) {
    auto held = ProcessClaim::Take("machine", holder);
    int started[2];
    if (pipe(started) != 0) _exit(1);
    if (fork() == 0) {  // lives on until the test lets it go
      close(release[1]);
      char nothing = 0;
      (void)!write(started[1], &nothing, 1);
      (void)!read(release[0], &nothing, 1);
      _exit(0);
    }
    char nothing = 0;
    (void)!read(started[0], &nothing, 1);  // the child began
    TellAndHoldUntilKilled(ready[1], held != nullptr);
  }
  ASSERT_TRUE(ChildHoldsTheClaim(ready[0]));
  kill(parent_pid, SIGKILL);
  waitpid(parent_pid, nullptr, 0);
  EXPECT_NE(ProcessClaim::Take("machine", holder), nullptr) << holder;
  for (const int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// Two Windows systems, two machines.
TEST_F(ProcessClaimTest, ClaimsOfAnotherWindowsSystemAreApart) {
  std::string holder;
  auto claim = ProcessClaim::Take("machine", holder);
  ASSERT_NE(claim, nullptr);
  EXPECT_EQ(RunInChild([] {
              SetObjectNamespace("torvik-test-other-" + std::to_string(getpid()));
              std::string told;
              return ProcessClaim::Take("machine", told) != nullptr ? 0 : 1;
            }),
            0);
}

}  // namespace
}  // namespace platform
