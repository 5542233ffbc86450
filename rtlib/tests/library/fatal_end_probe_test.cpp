// A process that dies of a signal with the real port in its hands, while
// its routines switch an output on every 50 us or every millisecond (the
// controller's toggle period), leaves the port in the declared off state:
// fatal_end_caller.cpp on a port simulated at the system-call boundary,
// eight runs of each end and period, for a request to end and two real-time
// signals from outside, an access violation on another thread, an abort and
// a stack that runs over on the kernel's timer thread.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/tests/simulated_ppdev.h"
#include "support/temp_folder.h"

namespace {

constexpr int kRuns = 8;

struct End {
  const char* name;
  const char* argument;     // the caller's end
  int signal_from_outside;  // 0: the caller meets its end by itself
  int dies_of;
};

// One run of the caller, in a Windows system of its own so that the runs of
// a round go side by side.
class CallerRun {
 public:
  CallerRun(const End& end, int period_us) : end_(end) {
    platform::test::CreateSimulatedPpdev(device());
    int ready[2];
    EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
    pid_ = fork();
    if (pid_ == 0) {
      setenv("TORVIK_WINDOWS_ROOT", root_.path().c_str(), 1);
      setenv("TORVIK_PARPORT", device().c_str(), 1);
      dup2(ready[1], STDOUT_FILENO);
      const int errors = open(errorsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(errors, STDERR_FILENO);
      alarm(60);
      const std::string period = std::to_string(period_us);
      execl(FATAL_END_CALLER_PROGRAM, FATAL_END_CALLER_PROGRAM, end.argument, period.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    ready_ = ready[0];
  }
  ~CallerRun() {
    if (ready_ >= 0) close(ready_);
  }
  CallerRun(const CallerRun&) = delete;
  CallerRun& operator=(const CallerRun&) = delete;

  // Sends the end from outside once the caller is ready for it.
  void end() {
    if (end_.signal_from_outside == 0) return;
    char line[16] = {};
    const ssize_t got = read(ready_, line, sizeof line - 1);
    if (got > 0 && std::string(line).rfind("ready", 0) == 0) kill(pid_, end_.signal_from_outside);
  }
  // Waits for the death: the signal it died of (0 when it did not) and what
  // it said; the port's registers after it.
  int signal(std::string& said, platform::test::PpdevRegisters& port) {
    int status = 0;
    waitpid(pid_, &status, 0);
    std::ostringstream text;
    text << std::ifstream(errorsPath()).rdbuf();
    said = text.str();
    port = platform::test::ReadSimulatedPpdev(device());
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  std::string device() const { return (root_.path() / "parport0").string(); }
  std::string errorsPath() const { return (root_.path() / "errors.txt").string(); }

  const End end_;
  torvik_test::TempFolder root_{"vemrel-fatal-end"};
  pid_t pid_ = 0;
  int ready_ = -1;
};

TEST(FatalEndProbeTest, TheRealPortReadsTheDeclaredOffStateAfterEveryFatalEnd) {
  const End ends[] = {
      {"a request to end from outside", "wait", SIGTERM, SIGTERM},
      {"SIGRTMIN+1 from outside", "wait", SIGRTMIN + 1, SIGRTMIN + 1},
      {"SIGRTMIN+8 from outside", "wait", SIGRTMIN + 8, SIGRTMIN + 8},
      {"an access violation on another thread", "segv", 0, SIGSEGV},
      {"an abort", "abort", 0, SIGABRT},
      {"a stack that ran over on the kernel's timer thread", "overflow", 0, SIGSEGV},
  };
  for (const End& end : ends) {
#if defined(__SANITIZE_ADDRESS__)
    if (end.dies_of == SIGSEGV) continue;  // the sanitizer reports a fault itself
#endif
    for (const int period_us : {50, 1000}) {
      std::array<std::unique_ptr<CallerRun>, kRuns> runs;
      for (auto& run : runs) run = std::make_unique<CallerRun>(end, period_us);
      for (auto& run : runs) run->end();
      int on = 0;
      for (auto& run : runs) {
        std::string said;
        platform::test::PpdevRegisters port;
        EXPECT_EQ(run->signal(said, port), end.dies_of) << end.name << ", every " << period_us << " us\n" << said;
        EXPECT_TRUE(port.claimed);  // given back by nobody: the process died
        if (port.data != 0x00 || port.control != 0x0B) ++on;
      }
      EXPECT_EQ(on, 0) << end.name << ", every " << period_us << " us: on after " << on << " of " << kRuns;
    }
  }
}

}  // namespace
