// Tests of process claims: one process at a time, the holder named to the
// others, a dead holder's claim free again, and claims kept apart by name
// and by Windows system.
#include "platform/process_claim.h"

#include <gtest/gtest.h>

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
    const char said = claim != nullptr ? 'y' : 'n';
    (void)!write(ready[1], &said, 1);
    pause();  // killed with the claim held
    _exit(0);
  }
  char said = 0;
  ASSERT_EQ(read(ready[0], &said, 1), 1);
  ASSERT_EQ(said, 'y');
  std::string holder;
  EXPECT_EQ(ProcessClaim::Take("machine", holder), nullptr);
  EXPECT_EQ(holder.rfind("pid " + std::to_string(holder_pid) + " (", 0), 0u) << holder;
  kill(holder_pid, SIGKILL);
  waitpid(holder_pid, nullptr, 0);
  EXPECT_NE(ProcessClaim::Take("machine", holder), nullptr) << holder;
  close(ready[0]);
  close(ready[1]);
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
