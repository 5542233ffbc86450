// A process that dies of a signal with the real port in its hands, while
// its routines switch an output on every 50 us or every millisecond (the
// controller's toggle period), leaves the port in the declared off state:
// fatal_end_caller.cpp on a port simulated at the system-call boundary,
// eight runs of each end and period, for a request to end and two real-time
// signals from outside, an access violation on another thread, an abort and
// a stack that runs over on the kernel's timer thread; and
// fatal_end_dlopen_caller.cpp, which loads the library with dlopen, twelve
// runs of each period for a request to end and an access violation sent to
// a thread of its own that never called the library and is inside malloc;
// and process_ways_caller.cpp, which loads it so too and ends by its
// children, threads, handlers and closes.
// A run that does not end within its limit is a hang: killed, and counted.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/tests/simulated_ppdev.h"
#include "support/default_signals.h"
#include "support/temp_folder.h"
#include "vemrel/vemrel.h"

namespace {

constexpr int kRuns = 8;
// How long a process may take to die once its end came: far beyond a fatal
// end's writes (a fifth of a second's wait at most), so only a hang passes it.
constexpr auto kDeathLimit = std::chrono::seconds(30);

struct End {
  const char* name;
  const char* argument;     // the caller's end
  int signal_from_outside;  // 0: the caller meets its end by itself
  int dies_of;
};

// How a run ended: the signal it died of (0 when it did not, -1 when it
// hung and was killed), what it said, the port's registers after it.
struct Death {
  int signal = 0;
  int exit_status = -1;  // when it did not die of a signal
  std::string said;
  platform::test::PpdevRegisters port;
};

// One run of a caller, in a Windows system of its own so that the runs of
// a round go side by side.
class CallerRun {
 public:
  CallerRun(const char* program, const std::vector<std::string>& arguments, int signal_from_outside)
      : signal_(signal_from_outside) {
    platform::test::CreateSimulatedPpdev(device());
    int ready[2];
    EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
    pid_ = fork();
    if (pid_ == 0) {
      torvik_test::RestoreIgnoredSignals();
      setenv("TORVIK_WINDOWS_ROOT", root_.path().c_str(), 1);
      setenv("TORVIK_PARPORT", device().c_str(), 1);
      dup2(ready[1], STDOUT_FILENO);
      const int errors = open(errorsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(errors, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(program)};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(program, argv.data());
      _exit(127);
    }
    close(ready[1]);
    ready_ = ready[0];
  }
  // A caller whose death no one waited for (the test stopped early) is
  // killed and waited for here; the kernel objects it left go with its root.
  ~CallerRun() {
    if (ready_ >= 0) close(ready_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  CallerRun(const CallerRun&) = delete;
  CallerRun& operator=(const CallerRun&) = delete;

  // Sends the end from outside once the caller is ready for it: to the
  // thread the caller named ("ready <thread id>"), else to the process;
  // before it, the signals given (to the same thread).
  void end(std::initializer_list<int> before = {}) {
    if (signal_ == 0) return;
    // A caller that hangs before it is ready is a hang all the same: death() kills it.
    pollfd ready{ready_, POLLIN, 0};
    if (poll(&ready, 1, std::chrono::milliseconds(kDeathLimit).count()) != 1) return;
    char line[32] = {};
    const ssize_t got = read(ready_, line, sizeof line - 1);
    if (got <= 0 || std::string(line).rfind("ready", 0) != 0) return;
    thread_ = std::atoi(line + 5);
    for (const int signal_number : before) {
      send(signal_number);
      EXPECT_TRUE(threadRuns()) << strsignal(signal_number) << " stopped the thread";
    }
    send(signal_);
  }
  // Waits for the death, at most kDeathLimit from now.
  Death death() {
    Death death;
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + kDeathLimit;
    pid_t ended = 0;
    while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      death.signal = -1;
    } else {
      death.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      if (WIFEXITED(status)) death.exit_status = WEXITSTATUS(status);
    }
    pid_ = 0;
    std::ostringstream text;
    text << std::ifstream(errorsPath()).rdbuf();
    death.said = text.str();
    death.port = platform::test::ReadSimulatedPpdev(device());
    return death;
  }

 private:
  std::string device() const { return (root_.path() / "parport0").string(); }
  std::string errorsPath() const { return (root_.path() / "errors.txt").string(); }

  void send(int signal_number) {
    if (pid_ <= 0) return;  // waited for already: the id may be another's now
    if (thread_ > 0) {
      syscall(SYS_tgkill, pid_, thread_, signal_number);
    } else {
      kill(pid_, signal_number);
    }
  }
  // The thread's processor time, in clock ticks.
  long threadTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(thread_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
      if (index >= 14) ticks += std::atol(field.c_str());  // user and system time
    }
    return ticks;
  }
  // Whether the thread, one that never waits, goes on running.
  bool threadRuns() const {
    const long before = threadTicks();
    const auto limit = std::chrono::steady_clock::now() + kDeathLimit;
    while (threadTicks() < before + 2) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  const int signal_;
  torvik_test::TempFolder root_{"vemrel-fatal-end"};
  pid_t pid_ = 0;
  int thread_ = 0;
  int ready_ = -1;
};

bool OffState(const platform::test::PpdevRegisters& port) { return port.data == 0x00 && port.control == 0x0B; }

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
      for (auto& run : runs) {
        run = std::make_unique<CallerRun>(FATAL_END_CALLER_PROGRAM,
                                          std::vector<std::string>{end.argument, std::to_string(period_us)},
                                          end.signal_from_outside);
      }
      for (auto& run : runs) run->end();
      int on = 0;
      for (auto& run : runs) {
        const Death death = run->death();
        EXPECT_EQ(death.signal, end.dies_of) << end.name << ", every " << period_us << " us\n" << death.said;
        EXPECT_TRUE(death.port.claimed);  // given back by nobody: the process died
        if (!OffState(death.port)) ++on;
      }
      EXPECT_EQ(on, 0) << end.name << ", every " << period_us << " us: on after " << on << " of " << kRuns;
    }
  }
}

// A processor fault inside an export, injected into the system's call
// beneath it, ends the export with its answer and leaves no lock of the
// kernel held and no output on: inside the machine's claim (under the
// kernel's lock) the close after it puts the outputs off; inside the close
// (before its device wrote the off state, or in that write, at either of
// its bytes) the close writes them all the same, and a close cut short in
// its write gives the port back; inside the open (under the kernel's lock
// and the open's holds) an open on another thread opens. Every way the
// close and the process's end come back (a hang is killed and counted),
// and the end gives the port back.
TEST(FatalEndProbeTest, AFaultInsideTheClaimOrTheCloseEndsWithTheDeclaredOffState) {
  constexpr int kFaultRuns = 6;
  const struct {
    const char* way;
    bool outputs_on;        // the routines switch the output on before the fault
    bool in_port_register;  // inside a register access, under the real port's lock
  } faults[] = {
      {"claim-fault", true, false},          {"close-fault", true, false}, {"first-off-byte-fault", true, true},
      {"second-off-byte-fault", true, true}, {"open-fault", false, false},
  };
  for (const auto& fault : faults) {
#if defined(__SANITIZE_THREAD__)
    // The fault's jump skips the frame that holds the port's register lock,
    // which stays taken (the release writes without it): the thread
    // sanitizer counts it held in every later lock of the thread and reports
    // each as a lock-order inversion.
    if (fault.in_port_register) continue;
#endif
    std::array<std::unique_ptr<CallerRun>, kFaultRuns> runs;
    for (auto& run : runs) {
      run = std::make_unique<CallerRun>(FATAL_END_CALLER_PROGRAM, std::vector<std::string>{fault.way, "50"}, 0);
    }
    for (auto& run : runs) {
      const Death death = run->death();
      EXPECT_EQ(death.signal, 0) << fault.way << "\n" << death.said;
      EXPECT_EQ(death.exit_status, 0) << fault.way << "\n" << death.said;
      if (fault.outputs_on) {
        EXPECT_TRUE(OffState(death.port)) << fault.way << "\n" << death.said;
      }
      EXPECT_FALSE(death.port.claimed) << fault.way;
    }
  }
}

// A program that loads the library with dlopen has threads the library
// never saw: a signal that lands on one of them inside malloc runs the
// fatal end there, which must neither allocate nor wait on the allocator
// before the outputs are off. Twelve runs of each signal and period, six
// side by side; a run that hangs is killed and counted.
TEST(FatalEndProbeTest, ASignalToACallersThreadInsideMallocEndsWithTheDeclaredOffState) {
  constexpr int kDlopenRuns = 12;
  constexpr int kSideBySide = 6;
  for (const int signal_number : {SIGTERM, SIGSEGV}) {
#if defined(__SANITIZE_ADDRESS__)
    if (signal_number == SIGSEGV) continue;  // the sanitizer reports a fault itself
#endif
    for (const int period_us : {50, 1000}) {
      int hung = 0;
      int on = 0;
      int ended_by_it = 0;
      for (int first = 0; first < kDlopenRuns; first += kSideBySide) {
        std::array<std::unique_ptr<CallerRun>, kSideBySide> runs;
        for (auto& run : runs) {
          run = std::make_unique<CallerRun>(FATAL_END_DLOPEN_CALLER_PROGRAM,
                                            std::vector<std::string>{std::to_string(period_us)}, signal_number);
        }
        for (auto& run : runs) run->end();
        for (auto& run : runs) {
          const Death death = run->death();
          if (death.signal == -1) ++hung;
          if (death.signal == signal_number) ++ended_by_it;
          if (!OffState(death.port)) ++on;
          EXPECT_EQ(death.signal, signal_number) << strsignal(signal_number) << ", every " << period_us << " us\n"
                                                 << death.said;
        }
      }
      EXPECT_EQ(hung, 0) << strsignal(signal_number) << ", every " << period_us << " us";
      EXPECT_EQ(on, 0) << strsignal(signal_number) << ", every " << period_us << " us";
      EXPECT_EQ(ended_by_it, kDlopenRuns) << strsignal(signal_number) << ", every " << period_us << " us";
    }
  }
}

// Signals from outside on every kind of thread of a program that loaded
// the library with dlopen: each ends the process by that signal with the
// declared off state, none hangs, none is taken for a fault of the code it
// landed in (a fault's signal sent to the library's thread, inside the
// guard of its routine, would have been swallowed, the process going on
// with the output on); the platform's own signals for suspending and
// stopping its threads, sent to a thread of the program's own inside
// malloc, leave it running.
TEST(FatalEndProbeTest, SignalsOnEveryKindOfThreadOfADlopenCallerEndItWithTheDeclaredOffState) {
  constexpr int kAttackRuns = 3;
  const int suspend = SIGRTMIN + 4;  // the platform's (system_thread.cpp)
  const int terminate = SIGRTMIN + 5;
  const struct {
    const char* thread;
    int signal_number;
    std::initializer_list<int> before;
  } attacks[] = {
      {"routine", SIGTERM, {}},    {"routine", SIGSEGV, {}},   {"routine", SIGFPE, {}},
      {"timer", SIGTERM, {}},      {"timer", SIGSEGV, {}},     {"main", SIGSEGV, {}},
      {"main", SIGABRT, {}},       {"allocating", SIGQUIT, {}}, {"allocating", SIGBUS, {}},
      {"unloaded", SIGTERM, {}},   {"allocating", SIGTERM, {suspend}}, {"allocating", SIGTERM, {terminate}},
  };
  for (const auto& attack : attacks) {
#if defined(__SANITIZE_ADDRESS__)
    if (attack.signal_number == SIGSEGV || attack.signal_number == SIGBUS || attack.signal_number == SIGFPE) continue;
#endif
    std::array<std::unique_ptr<CallerRun>, kAttackRuns> runs;
    for (auto& run : runs) {
      run = std::make_unique<CallerRun>(FATAL_END_DLOPEN_CALLER_PROGRAM, std::vector<std::string>{"50", attack.thread},
                                        attack.signal_number);
    }
    for (auto& run : runs) run->end(attack.before);
    for (auto& run : runs) {
      const Death death = run->death();
      EXPECT_EQ(death.signal, attack.signal_number)
          << strsignal(attack.signal_number) << " to the " << attack.thread << " thread\n" << death.said;
      EXPECT_TRUE(OffState(death.port)) << strsignal(attack.signal_number) << " to the " << attack.thread << " thread";
    }
  }
}

// What a program that loaded the library with dlopen does with its
// processes, threads and signals (process_ways_caller.cpp) leaves the port
// in the declared off state: at its death by the signal the way ends with,
// or at its close, which gives the port back. A close that meets a fatal
// end on another thread answers that an access was under way and leaves
// the port claimed for that end's writes.
TEST(FatalEndProbeTest, EveryWayOfADlopenCallersProcessesEndsWithTheDeclaredOffState) {
#if defined(__SANITIZE_THREAD__)
  // Its runtime cannot run a thread it did not start (clone), stalls this
  // program's children and takes a fault with every signal blocked itself.
  GTEST_SKIP() << "the thread sanitizer cannot run these ways";
#endif
  constexpr int kWayRuns = 3;
  const torvik_test::TempFolder copy{"vemrel-second-copy"};
  const std::filesystem::path library{VEMREL_LIBRARY};
  std::filesystem::copy_file(library, copy.path() / library.filename());
  std::filesystem::copy_file(library.parent_path() / "libvemrel.sys", copy.path() / "libvemrel.sys");
  char close_answer[64];
  std::snprintf(close_answer, sizeof close_answer, "the close answered 0x%08x", BV_CLOSE_PORT_ACCESS_UNDER_WAY);
  const struct {
    std::vector<std::string> arguments;
    int signal_from_outside;  // 0: the way ends by itself, or by the close
    int dies_of;              // 0: exits with no failure, the port given back
    std::string says;
  } ways[] = {
      {{"vfork"}, SIGTERM, SIGTERM, ""},
      {{"vfork", "close"}, 0, 0, ""},
      {{"clone-vm"}, SIGTERM, SIGTERM, ""},
      {{"clone-vm", "close"}, 0, 0, ""},
      {{"fork"}, SIGTERM, SIGTERM, ""},
      {{"fork", "close"}, 0, 0, ""},
      {{"blocked"}, 0, SIGSEGV, ""},
      {{"abort"}, 0, SIGABRT, ""},
      {{"chained"}, SIGTERM, SIGTERM, ""},
      {{"chained", "close"}, 0, 0, ""},
      {{"clone-thread"}, SIGTERM, SIGTERM, ""},
      {{"clone-thread", "close"}, 0, 0, ""},
      {{"close-race"}, 0, SIGTERM, close_answer},
      {{"stuck-reopen"}, SIGTERM, SIGTERM, ""},
      {{"stuck-reopen", "close"}, 0, 0, ""},
      {{"two-copies", copy.file(library.filename().string())}, SIGTERM, SIGTERM, ""},
  };
  for (const auto& way : ways) {
#if defined(__SANITIZE_ADDRESS__)
    if (way.dies_of == SIGSEGV) continue;  // the sanitizer reports a fault itself
#endif
    const std::string name = way.arguments[0] + (way.arguments.size() > 1 ? " " + way.arguments[1] : "");
    std::array<std::unique_ptr<CallerRun>, kWayRuns> runs;
    for (auto& run : runs) {
      run = std::make_unique<CallerRun>(PROCESS_WAYS_CALLER_PROGRAM, way.arguments, way.signal_from_outside);
    }
    for (auto& run : runs) run->end();
    for (auto& run : runs) {
      const Death death = run->death();
      EXPECT_EQ(death.signal, way.dies_of) << name << "\n" << death.said;
      if (way.dies_of == 0) {
        EXPECT_EQ(death.exit_status, 0) << name << "\n" << death.said;
      }
      EXPECT_TRUE(OffState(death.port)) << name << "\n" << death.said;
      EXPECT_EQ(death.port.claimed, way.dies_of != 0) << name;
      EXPECT_NE(death.said.find(way.says), std::string::npos) << name << "\n" << death.said;
    }
  }
}

}  // namespace
