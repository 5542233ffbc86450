// A program that loads libvemrel.so with dlopen, on a real parallel port
// simulated at the system-call boundary (platform/tests/simulated_ppdev.h,
// whose hook stands for a thread held inside the device's system call),
// and does with its processes, threads and signals what programs do. Two
// routines re-write an output every 50 us (a kernel-mode one on the kernel's
// timer thread and a thread of the library's), as in fatal_end_caller.cpp;
// the declared off state is data 0x00, control 0x0B.
//   process_ways_caller <way> [close | <path>]
// A way that does not end the process itself prints "ready <thread id>",
// and the test sends that thread the signal that must end the process with
// the declared off state; told "close", the program closes the driver
// instead, which must leave the off state on the port unless it answers
// that it could not, and ends with "<n> failures".
//   vfork        a child of vfork is sent SIGTERM before its exec (as a
//                terminal's interrupt reaches the whole group); after its
//                end the routines' writes must still reach the port
//   clone-vm     the same for a child of clone that shares the memory
//   fork         the same for a child of fork
//   blocked      every signal blocked before the load, as a program that
//                takes its signals with sigwait does; then a kernel-mode
//                routine makes an access violation, which ends the process
//                (SIGSEGV) as it does for any program
//   abort        a kernel-mode routine aborts (an assertion that failed),
//                which ends the process (SIGABRT)
//   chained      its own handler of SIGTERM, installed after the open,
//                calls the library's
//   clone-thread a thread of its own made with clone, without the C
//                library's thread set-up, gets the signal
//   close-race   the close meets a fatal end on another thread: SIGTERM
//                comes to that thread as the close writes its first off
//                byte, and the close goes on once that thread's handler
//                runs; the dying thread's own write of the off bytes waits
//                until the close returned
//   stuck-reopen the kernel-mode routine is held inside the port's system
//                call across the close (which answers
//                BV_CLOSE_PORT_ACCESS_UNDER_WAY) and the next open; the
//                port must not be given back while it is inside; then it
//                is let go and the ways end as the others
//   two-copies <path>  another copy of the library (the file at path, with
//                its kernel file beside it), loaded and called first, as a
//                second plug-in of a host may bring its own
// Exits 90 and more, with the reason on standard error, when it cannot set
// the machine up.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/tests/simulated_ppdev.h"
#include "rtlib/tests/library/loaded_library.h"
#include "rtlib/tests/library/probe_checks.h"
#include "vemrel/vemrel.h"

namespace {

using probe::expect;
using probe::fail;
using probe::kControlOff;
using probe::kControlPort;
using probe::kDataPort;

constexpr std::uint32_t kStatusPort = 0x379;
constexpr std::uint8_t kOutputOn = 0x10;
constexpr std::uint32_t kKernelMode = 12;
constexpr std::uint32_t kExactTimer = 0x100;
constexpr std::uint32_t kOneShot = 2;
constexpr std::uint32_t kPeriod100ns = 500;
// A limit for what the program waits for: only a fault reaches it.
constexpr auto kLimit = std::chrono::seconds(10);

probe::Vemrel g_vemrel{};
std::string g_device;

std::atomic<std::uint32_t> g_kernel_writes{0};
std::atomic<std::uint32_t> g_thread_writes{0};
std::atomic<bool> g_stop_thread{false};
std::atomic<bool> g_thread_ended{false};

std::uint32_t rewriteOutput(void*, void*) {
  g_vemrel.outpb(kDataPort, kOutputOn);
  g_kernel_writes.fetch_add(1);
  return 0;
}

std::uint32_t rewriteOutputOnThread(void*) {
  while (!g_stop_thread) {
    g_vemrel.outpb(kDataPort, kOutputOn);
    g_thread_writes.fetch_add(1);
    g_vemrel.microDelay(kPeriod100ns);
  }
  g_thread_ended = true;
  return 0;
}

std::uint32_t accessViolation(void*, void*) {
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}

std::uint32_t failedAssertion(void*, void*) { std::abort(); }

bool waitFor(const auto& holds) {
  const auto limit = std::chrono::steady_clock::now() + kLimit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

std::uint32_t startKernelRoutine(std::uint32_t (*routine)(void*, void*), std::uint32_t timer_flags) {
  std::uint32_t callback = 0;
  std::uint32_t timer = 0;
  if (const std::uint32_t status =
          g_vemrel.createCallBack(&callback, reinterpret_cast<void*>(routine), nullptr, kKernelMode, 0);
      status != 0) {
    return status;
  }
  return g_vemrel.createTimer(&timer, kPeriod100ns, callback, kExactTimer | timer_flags);
}

// The driver open, the off state declared, both routines writing: 0, else
// the exit status.
int setUp() {
  if (const int status = probe::load(VEMREL_LIBRARY, RTLD_NOW, g_vemrel); status != 0) return status;
  if (const int status = probe::openWithOffState(g_vemrel); status != 0) return status;
  if (const std::uint32_t status = startKernelRoutine(rewriteOutput, 0); status != 0) {
    return fail("the kernel-mode routine", status);
  }
  std::uint32_t thread = 0;
  if (const std::uint32_t status =
          g_vemrel.createThread(reinterpret_cast<void*>(&rewriteOutputOnThread), nullptr, &thread);
      status != 0) {
    return fail("BV_createThread", status);
  }
  if (!waitFor([] { return g_kernel_writes.load() >= 3 && g_thread_writes.load() >= 3; })) {
    return fail("the routines do not write", 0);
  }
  return 0;
}

bool portOff() {
  const platform::test::PpdevRegisters port = platform::test::ReadSimulatedPpdev(g_device);
  return port.data == 0x00 && port.control == kControlOff;
}

// Whether the routines' writes reach the port: the data register, cleared
// from outside, reads their output on again.
bool routinesReachThePort() {
  const int fd = open(g_device.c_str(), O_WRONLY | O_CLOEXEC);
  const unsigned char cleared = 0;
  const bool put = fd >= 0 && pwrite(fd, &cleared, 1, 0) == 1;
  if (fd >= 0) close(fd);
  return put && waitFor([] { return platform::test::ReadSimulatedPpdev(g_device).data == kOutputOn; });
}

// The end the test asked for: the signal to the thread named (this one by
// default), or the close, once the library's thread has ended as the
// program told it (so that the close has no routine to stop).
[[noreturn]] void end(bool close_driver, pid_t signalled = 0) {
  if (close_driver) {
    g_stop_thread = true;
    expect(waitFor([] { return g_thread_ended.load(); }), "the library's thread did not end");
    const std::uint32_t status = g_vemrel.closeDriver();
    expect(status != 0 || portOff(), "the close answered 0 and the port is not in the declared off state");
    std::exit(probe::failures());
  }
  // A check that failed on the way ends it here: the signal would hide it.
  if (probe::g_failures != 0) std::exit(probe::failures());
  std::printf("ready %d\n", static_cast<int>(signalled != 0 ? signalled : gettid()));
  std::fflush(stdout);
  for (;;) pause();
}

// --- children: of vfork and clone in the program's memory, of fork in a copy ---

std::atomic<pid_t> g_child{0};

int childWaitingForItsEnd(void*) {
  g_child.store(static_cast<pid_t>(syscall(SYS_getpid)));
  for (;;) {
  }
}

void childThenEnd(const std::string& way, bool close_driver) {
  // Sent from a thread of the parent's, which runs on while a child of
  // vfork holds its caller.
  std::thread ender([] {
    while (g_child.load() == 0) std::this_thread::yield();
    kill(g_child.load(), SIGTERM);
  });
  pid_t child = 0;
  if (way == "vfork") {
    child = vfork();
    if (child == 0) childWaitingForItsEnd(nullptr);
  } else if (way == "clone-vm") {
    constexpr std::size_t kStack = 256 * 1024;
    void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    child = clone(childWaitingForItsEnd, static_cast<char*>(stack) + kStack, CLONE_VM | SIGCHLD, nullptr);
  } else {
    child = fork();
    if (child == 0) childWaitingForItsEnd(nullptr);
  }
  g_child = child;  // a child of fork set its own copy
  ender.join();
  int status = 0;
  expect(waitpid(child, &status, __WALL) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM,
         "the child did not end by SIGTERM");
  expect(routinesReachThePort(), "after the child's end the routines' writes no longer reach the port");
  end(close_driver);
}

// --- a kernel-mode routine that ends the process ---

[[noreturn]] void kernelRoutineEnds(std::uint32_t (*routine)(void*, void*)) {
  startKernelRoutine(routine, kOneShot);
  std::this_thread::sleep_for(kLimit);
  std::fputs("the process lives on\n", stderr);
  std::exit(1);
}

// --- its own handler, calling the library's ---

struct sigaction g_library_handler{};

void callLibraryHandler(int signal_number, siginfo_t* info, void* context) {
  if ((g_library_handler.sa_flags & SA_SIGINFO) != 0) {
    g_library_handler.sa_sigaction(signal_number, info, context);
  } else if (g_library_handler.sa_handler != SIG_DFL && g_library_handler.sa_handler != SIG_IGN) {
    g_library_handler.sa_handler(signal_number);
  }
}

void installOwnHandler(void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction own{};
  own.sa_sigaction = handler;
  own.sa_flags = SA_SIGINFO;
  sigemptyset(&own.sa_mask);
  sigaction(SIGTERM, &own, &g_library_handler);
}

// --- a thread made with clone ---

std::atomic<pid_t> g_clone_thread{0};

int cloneThread(void*) {
  g_clone_thread.store(static_cast<pid_t>(syscall(SYS_gettid)));
  for (;;) {
  }
}

void cloneThreadThenEnd(bool close_driver) {
  constexpr std::size_t kStack = 256 * 1024;
  void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  clone(cloneThread, static_cast<char*>(stack) + kStack,
        CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM, nullptr);
  expect(waitFor([] { return g_clone_thread.load() != 0; }), "the thread of clone did not start");
  end(close_driver, g_clone_thread.load());
}

// --- a close that meets a fatal end ---

std::atomic<pid_t> g_closer{0};
std::atomic<pid_t> g_dying{0};
pthread_t g_dying_thread{};
std::atomic<bool> g_dying_entered{false};
std::atomic<bool> g_close_returned{false};

std::int64_t threadCpuNanoseconds(pthread_t thread) {
  clockid_t clock{};
  timespec now{};
  if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &now) != 0) return 0;
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void noteDyingThread(int signal_number, siginfo_t* info, void* context) {
  g_dying_entered = true;
  callLibraryHandler(signal_number, info, context);
}

// Once the dying thread's handler has spun a while (waiting for this
// access), the gate is shut: the close goes on from there.
void holdTheCloseAtTheEnd(int, unsigned long request, const void* argument) {
  const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
  if (thread == g_closer.load() && request == PPWDATA && *static_cast<const unsigned char*>(argument) == 0x00 &&
      !g_dying_entered.load()) {
    syscall(SYS_tgkill, getpid(), g_dying.load(), SIGTERM);
    while (!g_dying_entered.load()) {
    }
    const std::int64_t entered = threadCpuNanoseconds(g_dying_thread);
    while (threadCpuNanoseconds(g_dying_thread) < entered + 5'000'000) {
    }
  }
  if (thread == g_dying.load()) {
    while (!g_close_returned.load()) {
    }
  }
}

[[noreturn]] void closeMeetsFatalEnd() {
  installOwnHandler(noteDyingThread);
  std::thread dying([] {
    g_dying = static_cast<pid_t>(syscall(SYS_gettid));
    for (;;) {
    }
  });
  g_dying_thread = dying.native_handle();
  dying.detach();
  waitFor([] { return g_dying.load() != 0; });
  g_closer = static_cast<pid_t>(syscall(SYS_gettid));
  platform::test::SetSimulatedPpdevHook(holdTheCloseAtTheEnd);
  const std::uint32_t status = g_vemrel.closeDriver();
  // Said before the dying thread may go on: it ends the process.
  std::fprintf(stderr, "the close answered 0x%08x\n", status);
  g_close_returned = true;
  for (;;) pause();
}

// --- a close and an open with a routine inside the port ---

std::atomic<bool> g_hold{false};
std::atomic<pid_t> g_held{0};
std::atomic<bool> g_released_under_it{false};

void holdARoutineInside(int, unsigned long request, const void* argument) {
  const auto thread = static_cast<pid_t>(syscall(SYS_gettid));
  if (request == PPRELEASE && g_held.load() != 0 && g_hold.load()) g_released_under_it = true;
  if (request != PPWDATA || *static_cast<const unsigned char*>(argument) != kOutputOn || !g_hold.load()) return;
  pid_t none = 0;
  if (!g_held.compare_exchange_strong(none, thread) && none != thread) return;
  while (g_hold.load()) {
  }
}

void stuckThenReopen(bool close_driver) {
  // Only the kernel-mode routine writes from here on.
  g_stop_thread = true;
  expect(waitFor([] { return g_thread_ended.load(); }), "the library's thread did not end");
  platform::test::SetSimulatedPpdevHook(holdARoutineInside);
  g_hold = true;
  expect(waitFor([] { return g_held.load() != 0; }), "the routine did not write");
  expect(g_vemrel.closeDriver() == BV_CLOSE_PORT_ACCESS_UNDER_WAY, "the close did not answer that an access ran on");
  expect(portOff(), "the close under the access did not write the off state");
  expect(probe::openWithOffState(g_vemrel) == 0, "the open after it failed");
  expect(!g_released_under_it.load(), "the port was given back with a routine inside");
  g_hold = false;
  g_stop_thread = false;
  g_thread_ended = false;
  std::uint32_t thread = 0;
  g_vemrel.createThread(reinterpret_cast<void*>(&rewriteOutputOnThread), nullptr, &thread);
  expect(startKernelRoutine(rewriteOutput, 0) == 0, "the kernel-mode routine of the new session");
  expect(routinesReachThePort(), "the new session's routines do not reach the port");
  end(close_driver);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::getenv("TORVIK_PARPORT") == nullptr) {
    std::fprintf(stderr, "usage: TORVIK_PARPORT=<device file> process_ways_caller <way> [close | <path>]\n");
    return 2;
  }
  const std::string way = argv[1];
  const bool close_driver = argc > 2 && std::string(argv[2]) == "close";
  g_device = std::getenv("TORVIK_PARPORT");
  platform::test::UseSimulatedPpdev(g_device);
  if (way == "blocked") {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
  }
  if (way == "two-copies") {
    probe::Vemrel other{};
    std::uint32_t version = 0;
    if (argc < 3 || probe::load(argv[2], RTLD_NOW, other) != 0) return 93;
    other.getDriverVersion(&version);
  }
  if (const int status = setUp(); status != 0) return status;
  if (way == "vfork" || way == "clone-vm" || way == "fork") childThenEnd(way, close_driver);
  if (way == "blocked") kernelRoutineEnds(accessViolation);
  if (way == "abort") kernelRoutineEnds(failedAssertion);
  if (way == "chained") installOwnHandler(callLibraryHandler);
  if (way == "clone-thread") cloneThreadThenEnd(close_driver);
  if (way == "close-race") closeMeetsFatalEnd();
  if (way == "stuck-reopen") stuckThenReopen(close_driver);
  if (way == "chained" || way == "two-copies") end(close_driver);
  std::fprintf(stderr, "no way %s\n", way.c_str());
  return 2;
}
