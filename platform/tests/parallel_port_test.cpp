// Tests of the parallel ports on ppdev: a device that is missing or is no
// parallel port gives no port and a reason that names it; on a port
// simulated at the system-call boundary, the real ppdev path claims the
// port, writes and reads its registers, gives it back, and leaves the bytes
// set for a fatal end on it when the process dies of a signal.
#include "platform/parallel_port.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "fault_triggers.h"
#include "simulated_ppdev.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

TEST(ParallelPortTest, AMissingDeviceOrAnotherFileIsNoPortAndSaysWhy) {
  const torvik_test::TempFolder folder{"torvik-parport"};
  const std::string ordinary = folder.file("parport0");
  std::ofstream(ordinary) << "not a device";
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {folder.file("missing"), "parallel port " + folder.file("missing") + ": cannot open: No such file or directory"},
      {ordinary, "parallel port " + ordinary + ": not a parallel port device: Inappropriate ioctl for device"},
  };
  for (const Case& test : cases) {
    std::string error;
    EXPECT_EQ(OpenParallelPort(test.path, error), nullptr) << test.path;
    EXPECT_EQ(error, test.reason);
  }
}

TEST(ParallelPortTest, ThePpdevPortClaimsWritesReadsAndGivesBackItsRegisters) {
  const torvik_test::TempFolder folder{"torvik-parport"};
  const std::string device = folder.file("parport0");
  test::CreateSimulatedPpdev(device);
  std::string error;
  std::unique_ptr<ParallelPort> port = OpenParallelPort(device, error);
  ASSERT_NE(port, nullptr) << error;
  EXPECT_TRUE(test::ReadSimulatedPpdev(device).claimed);
  EXPECT_EQ(port->WriteData(0x5A), 0);
  EXPECT_EQ(port->WriteControl(0x0B), 0);
  test::SetSimulatedPpdevStatus(device, 0x47);
  EXPECT_EQ(port->ReadData(), 0x5A);
  EXPECT_EQ(port->ReadStatus(), 0x47);
  EXPECT_EQ(port->ReadControl(), 0x0B);
  const test::PpdevRegisters registers = test::ReadSimulatedPpdev(device);
  EXPECT_EQ(registers.data, 0x5A);
  EXPECT_EQ(registers.control, 0x0B);
  port->SetBytesAtFatalEnd(0x00, 0x04);  // no fatal end comes: nothing written
  port.reset();
  EXPECT_FALSE(test::ReadSimulatedPpdev(device).claimed);
  EXPECT_EQ(test::ReadSimulatedPpdev(device).data, 0x5A);
}

// The port's own fatal-end write: a process that dies of a signal while it
// holds the port leaves the bytes set for that end in the data and control
// registers, whatever it wrote last and on whichever thread it dies; a
// register without a byte keeps what was written.
TEST(ParallelPortTest, AFatalEndLeavesTheBytesSetForItOnThePort) {
  const torvik_test::TempFolder folder{"torvik-parport"};
  const std::string device = folder.file("parport0");
  const struct {
    const char* end;
    std::optional<uint8_t> data;
    std::optional<uint8_t> control;
    void (*die)();
    int signal_number;
  } cases[] = {
      {"an abort", 0x00, 0x0B, [] { std::abort(); }, SIGABRT},
      {"a request to end", 0x00, 0x0B, [] { kill(getpid(), SIGTERM); }, SIGTERM},
      {"a real-time signal", 0x00, 0x0B, [] { kill(getpid(), SIGRTMIN + 1); }, SIGRTMIN + 1},
      {"an access violation on another thread", 0x00, 0x0B,
       [] { std::thread([] { fault_triggers::WriteTo(0); }).join(); }, SIGSEGV},
      {"an abort, the data register's byte alone", 0x00, std::nullopt, [] { std::abort(); }, SIGABRT},
      {"an abort, no bytes", std::nullopt, std::nullopt, [] { std::abort(); }, SIGABRT},
  };
  for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
    if (c.signal_number == SIGSEGV) continue;  // the sanitizer reports a fault itself
#endif
    test::CreateSimulatedPpdev(device);
    const pid_t child = fork();
    if (child == 0) {
      alarm(20);
      std::string error;
      std::unique_ptr<ParallelPort> port = OpenParallelPort(device, error);
      if (port == nullptr) _exit(90);
      port->SetBytesAtFatalEnd(c.data, c.control);
      port->WriteData(0x10);  // the spindle
      port->WriteControl(0x04);
      c.die();
      pause();
      _exit(91);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.end << ": " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), c.signal_number) << c.end;
    const test::PpdevRegisters registers = test::ReadSimulatedPpdev(device);
    EXPECT_EQ(registers.data, c.data.value_or(0x10)) << c.end;
    EXPECT_EQ(registers.control, c.control.value_or(0x04)) << c.end;
  }
}

TEST(ParallelPortTest, TheEnvironmentNamesTheUsersPort) {
  unsetenv("TORVIK_PARPORT");
  EXPECT_EQ(ParallelPortFromEnvironment(), "");
  setenv("TORVIK_PARPORT", "/dev/parport1", 1);
  EXPECT_EQ(ParallelPortFromEnvironment(), "/dev/parport1");
  unsetenv("TORVIK_PARPORT");
}

}  // namespace
}  // namespace platform
