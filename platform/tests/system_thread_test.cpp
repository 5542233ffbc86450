// Tests of system threads: suspended creation, suspension by count, waits
// with time-outs, exit codes, termination and priorities.
#include "platform/system_thread.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/auxv.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/named_objects.h"
#include "child_process.h"
#include "platform/port_write_gate.h"
#include "platform/windows_errors.h"
#include "process/system_code.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(SystemThreadTest, SuspendedThreadStartsWithItsResumeAndEndsWithItsCode) {
  std::atomic<bool> ran{false};
  auto thread = SystemThread::Create(
      [&] {
        ran = true;
        return 42u;
      },
      true, kThreadPriorityNormal);
  ASSERT_TRUE(thread);
  EXPECT_NE(thread->Id(), 0u);
  EXPECT_FALSE(thread->Wait(20));
  EXPECT_FALSE(ran);
  EXPECT_EQ(thread->ExitCode(), kStillActive);
  EXPECT_EQ(thread->Suspend(), 1);
  EXPECT_EQ(thread->Resume(), 2);
  EXPECT_EQ(thread->Resume(), 1);
  EXPECT_TRUE(thread->Wait(kInfiniteWait));
  EXPECT_TRUE(ran);
  EXPECT_EQ(thread->ExitCode(), 42u);
  EXPECT_EQ(thread->Suspend(), -1);
}

TEST(SystemThreadTest, SuspendStopsTheThreadUntilTheLastResume) {
  std::atomic<int> steps{0};
  std::atomic<bool> stop{false};
  auto thread = SystemThread::Create(
      [&] {
        while (!stop) {
          ++steps;
          std::this_thread::sleep_for(1ms);
        }
        return 0u;
      },
      false, kThreadPriorityNormal);
  ASSERT_TRUE(thread);
  while (steps < 3) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(thread->Suspend(), 0);
  EXPECT_EQ(thread->Suspend(), 1);
  const int parked_at = steps;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(steps, parked_at);
  EXPECT_EQ(thread->Resume(), 2);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(steps, parked_at);
  EXPECT_EQ(thread->Resume(), 1);
  while (steps == parked_at) std::this_thread::sleep_for(1ms);
  stop = true;
  EXPECT_TRUE(thread->Wait(5000));
  EXPECT_EQ(thread->ExitCode(), 0u);
}

// Whether the thread of the id given waits inside the system call given, as
// /proc tells: its number first in the thread's "syscall" file.
bool WaitsInSystemCall(uint32_t thread_id, long number) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread_id) + "/syscall");
  long current = -1;
  return static_cast<bool>(file >> current) && current == number;
}

// A pipe whose reader waits for good, at a cancellation point it leaves only
// by its termination (or a byte written to it).
struct Pipe {
  Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
  void Read() const {
    char byte = 0;
    while (read(fds[0], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  void Write() const { EXPECT_EQ(write(fds[1], "x", 1), 1); }
  int fds[2] = {-1, -1};
};

// Waits until the thread waits in a read: a thread still on its way there
// when a termination comes would meet it where it stands, and on a busy
// machine it may stand there longer than the termination waits for it to
// reach a cancellation point.
void AwaitWaitingInRead(const SystemThread& thread) {
  for (const auto limit = std::chrono::steady_clock::now() + 60s;
       !WaitsInSystemCall(thread.Id(), SYS_read) && std::chrono::steady_clock::now() < limit;) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(WaitsInSystemCall(thread.Id(), SYS_read));
}

// Terminates the thread once it runs; it ends with the code given.
void TerminateOnceRunning(SystemThread& thread, const std::atomic<bool>& running, TerminateOutcome outcome) {
  while (!running) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(thread.Terminate(0x10080000), outcome);
  EXPECT_TRUE(thread.Wait(5000));
  EXPECT_EQ(thread.ExitCode(), 0x10080000u);
}

// Terminates the thread once it waits in a read; it ends at that
// cancellation point with the code given, its frames unwound.
void TerminateOnceWaitingInRead(SystemThread& thread) {
  AwaitWaitingInRead(thread);
  EXPECT_EQ(thread.Terminate(0x10080000), TerminateOutcome::kEnded);
  EXPECT_TRUE(thread.Wait(60000));
  EXPECT_EQ(thread.ExitCode(), 0x10080000u);
}

// Termination unwinds the thread's frames, so what it holds by scope is given back.
TEST(SystemThreadTest, TerminateEndsAThreadThatNeverStopsWithTheGivenCode) {
  std::atomic<bool> unwound{false};
  const Pipe never;
  auto thread = SystemThread::Create(
      [&] {
        struct Flag {
          std::atomic<bool>& flag;
          ~Flag() { flag = true; }
        } on_unwind{unwound};
        for (;;) never.Read();
        return 0u;
      },
      false, kThreadPriorityNormal);
  ASSERT_TRUE(thread);
  TerminateOnceWaitingInRead(*thread);
  EXPECT_TRUE(unwound);
  EXPECT_EQ(thread->Terminate(1), TerminateOutcome::kNotRunning);

  auto never_started = SystemThread::Create([] { return 7u; }, true, kThreadPriorityNormal);
  ASSERT_TRUE(never_started);
  EXPECT_EQ(never_started->Terminate(5), TerminateOutcome::kEnded);
  EXPECT_TRUE(never_started->Wait(5000));
  EXPECT_EQ(never_started->ExitCode(), 5u);
}

// Keeps one processor busy with threads of the normal policy, as every
// processor of a busy machine is: a thread of the lowest priority (nice 19)
// pinned to it runs only in the little of its time they leave.
class BusyProcessor {
 public:
  BusyProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    EXPECT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    while (cpu_ < CPU_SETSIZE - 1 && !CPU_ISSET(cpu_, &allowed)) ++cpu_;
    for (auto& spinner : spinners_) {
      spinner = std::thread([this] {
        Pin(static_cast<pid_t>(gettid()));
        while (!stop_) {
        }
      });
    }
  }
  ~BusyProcessor() {
    stop_ = true;
    for (auto& spinner : spinners_) spinner.join();
  }
  // The thread runs on the busy processor only, at the lowest priority.
  void StarveOnIt(pid_t thread_id) const {
    Pin(thread_id);
    EXPECT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id), 19), 0);
  }

 private:
  void Pin(pid_t thread_id) const {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu_, &one);
    EXPECT_EQ(sched_setaffinity(thread_id, sizeof one, &one), 0);
  }
  int cpu_ = 0;
  std::atomic<bool> stop_{false};
  std::thread spinners_[2];
};

// Waits in a read below frames that each have something to destroy, so
// that the unwind of a termination takes its while.
void ReadBelowCleanUps(const Pipe& pipe, int depth, std::atomic<int>& destroyed) {
  struct CountsItsEnd {
    std::atomic<int>& destroyed;
    ~CountsItsEnd() { ++destroyed; }
  } clean_up{destroyed};
  if (depth > 0) {
    ReadBelowCleanUps(pipe, depth - 1, destroyed);
  } else {
    pipe.Read();
  }
}

// Terminates a thread that waits in a read below frames that each have
// something to destroy, once it waits there and `then` has been done to
// it: it unwinds from that read to its end, every clean-up run, and ends
// with the code given.
void TerminateWaitingBelowCleanUps(const std::function<void(SystemThread&)>& then) {
  constexpr int kFrames = 50;
  const Pipe never;
  std::atomic<int> destroyed{0};
  auto thread = SystemThread::Create(
      [&] {
        ReadBelowCleanUps(never, kFrames - 1, destroyed);
        return 0u;
      },
      false, kThreadPriorityNormal);
  ASSERT_TRUE(thread);
  AwaitWaitingInRead(*thread);
  then(*thread);
  EXPECT_EQ(thread->Terminate(0x10080000), TerminateOutcome::kEnded);
  EXPECT_TRUE(thread->Wait(60000));
  EXPECT_EQ(thread->ExitCode(), 0x10080000u);
  EXPECT_EQ(destroyed, kFrames);
}

// The grace a terminated thread has to reach a cancellation point is its
// own time on a processor: one that the termination woke from its read but
// that waits for a processor far longer than the grace still unwinds to its
// end and ends with the code given, its frames' clean-ups run; stopped
// where it stood, it would leave them half done.
TEST(SystemThreadTest, ATerminatedThreadThatWaitsForAProcessorUnwindsToItsEnd) {
  const BusyProcessor busy;
  TerminateWaitingBelowCleanUps([&busy](SystemThread& thread) { busy.StarveOnIt(static_cast<pid_t>(thread.Id())); });
}

// A terminated thread that ran when it was cancelled (one that never
// blocks), or that was suspended then, has the clock's grace, not its time
// on a processor: starved of a processor, it would take seconds to use its
// grace up, and Terminate keeps to its second or so also then. Stopped or
// abandoned, either is in time.
TEST(SystemThreadTest, ATerminatedThreadThatRanHasTheClocksGraceOnAStarvedProcessor) {
#if defined(__SANITIZE_THREAD__)
  // The thread sanitizer hands a signal to a thread that never calls out
  // only when it does: the spinning thread is abandoned, and the signal's
  // handler runs in it later, beside the tests after this one.
  GTEST_SKIP() << "signals are the thread sanitizer's";
#endif
  for (const bool suspended : {false, true}) {
    SCOPED_TRACE(suspended ? "suspended" : "running");
    static std::atomic<bool> running;
    running = false;
    auto thread = SystemThread::Create(
        [] {
          for (;;) running = true;
          return 0u;
        },
        false, kThreadPriorityNormal);
    ASSERT_TRUE(thread);
    // Both keep the same processor busy: four threads of the normal policy.
    const BusyProcessor busy;
    const BusyProcessor busier;
    while (!running) std::this_thread::sleep_for(1ms);
    busy.StarveOnIt(static_cast<pid_t>(thread->Id()));
    if (suspended) {
      ASSERT_EQ(thread->Suspend(), 0);
    }
    const auto begin = std::chrono::steady_clock::now();
    const TerminateOutcome outcome = thread->Terminate(1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    EXPECT_TRUE(outcome == TerminateOutcome::kParked || outcome == TerminateOutcome::kAbandoned)
        << static_cast<int>(outcome);
  }
}

// Spinning routines that never reach a cancellation point, each with
// something in its frame that an unwind from where it stands would have to
// destroy (and where the C++ runtime then calls std::terminate).
std::atomic<bool> g_never{false};

// What a spinning routine works with; the lock is made for each run and
// never freed, since a parked thread may hold it for good.
struct Spinning {
  std::atomic<bool> running{false};
  std::atomic<uint64_t> spins{0};
  std::mutex& lock = *new std::mutex;
};

// May throw as far as the compiler knows: the frame that calls it after its
// loop has a clean-up for its string.
[[gnu::noipa]] uint32_t LengthOf(const std::string& text) { return static_cast<uint32_t>(text.size()); }

[[gnu::noipa]] uint32_t SpinWithStringInFrame(Spinning& run) {
  const std::string name(64, 'x');
  run.running = true;
  while (!g_never) run.spins.fetch_add(name.size(), std::memory_order_relaxed);
  return LengthOf(name);
}

[[gnu::noinline]] uint32_t SpinAllocating(Spinning& run) {
  run.running = true;
  for (;;) {
    const auto block = std::make_unique<std::string>(100, 'y');
    run.spins.fetch_add(block->size() > 0 ? 1 : 0, std::memory_order_relaxed);
  }
}

[[gnu::noinline]] uint32_t SpinHoldingALock(Spinning& run) {
  const std::lock_guard held(run.lock);
  run.running = true;
  for (;;) run.spins.fetch_add(1, std::memory_order_relaxed);
}

// A thread that never blocks is stopped for good where it is and reported
// ended with the code given; the process lives on, and what the thread held
// stays held (a lock stays taken, as on Windows).
TEST(SystemThreadTest, TerminateStopsASpinningThreadWhereItIsAndTheProcessLivesOn) {
  const struct {
    const char* what;
    uint32_t (*spin)(Spinning&);
    bool holds_the_lock;
  } cases[] = {
      {"a string in its frame", &SpinWithStringInFrame, false},
      {"allocating", &SpinAllocating, false},
      {"holding a lock", &SpinHoldingALock, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Kept: the parked thread's frames point into it.
    Spinning& run = *new Spinning;
    auto thread = SystemThread::Create([&run, spin = c.spin] { return spin(run); }, false, kThreadPriorityNormal);
    ASSERT_TRUE(thread);
    TerminateOnceRunning(*thread, run.running, TerminateOutcome::kParked);
    const uint64_t after = run.spins.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(run.spins.load(), after);  // it really stopped
    EXPECT_EQ(thread->Terminate(1), TerminateOutcome::kNotRunning);
    EXPECT_EQ(thread->Suspend(), -1);
    const bool taken = !run.lock.try_lock();
    EXPECT_EQ(taken, c.holds_the_lock);
    if (!taken) run.lock.unlock();
  }
}

// Keeps the compiler from taking an allocation and its release away.
void Touch(void* block) { asm volatile("" : : "r"(block) : "memory"); }

// Blocks above the allocator's per-thread caches: each takes the arena's lock.
constexpr std::size_t kArenaBlockBytes = 64 * 1024;

// Spins in the routine's own code, outside every library.
[[gnu::noinline]] void SpinInOwnCode(uint64_t spins) {
  for (uint64_t i = 0; i < spins; ++i) asm volatile("");
}

// The spins of the routine's own code that take about a ninth of the time an
// allocation and release of a block take, as measured here: a thread that
// does both in turn spends nine tenths of its time inside the allocator.
uint64_t OwnSpinsPerAllocation() {
  constexpr int kAllocations = 2000;
  constexpr uint64_t kProbeSpins = 1000000;
  const auto allocating = std::chrono::steady_clock::now();
  for (int i = 0; i < kAllocations; ++i) {
    void* block = std::malloc(kArenaBlockBytes);
    Touch(block);
    std::free(block);
  }
  const auto spinning = std::chrono::steady_clock::now();
  SpinInOwnCode(kProbeSpins);
  const auto done = std::chrono::steady_clock::now();
  const double per_allocation = std::chrono::duration<double>(spinning - allocating).count() / kAllocations;
  const double per_spin = std::chrono::duration<double>(done - spinning).count() / kProbeSpins;
  return per_spin > 0 ? static_cast<uint64_t>(per_allocation / 9 / per_spin) + 1 : 1;
}

// In a child process with one allocator arena: rounds of a thread that
// spends nine tenths of its time inside the allocator, terminated (suspended
// first where asked) and parked, after which the process allocates on; 0,
// or 10 + the round that did not park it (the alarm ends a round that hangs).
int AllocatingThreadsParkInChild(bool suspended_first) {
  return RunInChild([suspended_first] {
    mallopt(M_ARENA_MAX, 1);
    alarm(60);
    static uint64_t own_spins;
    own_spins = OwnSpinsPerAllocation();
    for (int round = 0; round < 16; ++round) {
      static std::atomic<bool> running;
      running = false;
      auto thread = SystemThread::Create(
          [] {
            running = true;
            for (;;) {
              void* block = std::malloc(kArenaBlockBytes);
              Touch(block);
              std::free(block);
              SpinInOwnCode(own_spins);
            }
            return 0u;
          },
          false, kThreadPriorityNormal);
      while (!running) std::this_thread::sleep_for(1ms);
      if (suspended_first && thread->Suspend() != 0) return 10 + round;
      if (thread->Terminate(1) != TerminateOutcome::kParked) return 10 + round;
      for (int i = 0; i < 100; ++i) {
        void* block = std::malloc(kArenaBlockBytes);
        Touch(block);
        std::free(block);
      }
    }
    return 0;
  });
}

// With one allocator arena, a thread stopped inside the allocator would
// keep its lock, and every other thread's next allocation would wait for
// good: the stop waits until the thread is out of the system's libraries.
// In a child process, since the arena limit is the process's; a round that
// hangs is ended by the alarm. The thread spends a tenth of its time in its
// routine's own code: each stop that finds it inside the allocator is asked
// again, and on a busy machine the terminator gets a core only so often
// within its wait (with no own code between the allocations, a stop could
// find none within it); a stop that ignored the allocator would still meet
// it there with its lock taken in about every other round.
TEST(SystemThreadTest, TerminateStopsAThreadOnlyOutsideTheSystemsLibraries) {
#if defined(__SANITIZE_THREAD__)
  // The thread sanitizer brings an allocator of its own and hands a signal
  // to its handler only from its own code: not the process this is about.
  GTEST_SKIP() << "the system's allocator is the thread sanitizer's";
#endif
  EXPECT_EQ(AllocatingThreadsParkInChild(false), 0);
}

// A suspended thread that is terminated resumes first and goes on to where
// it may end: suspended inside the allocator, it is not unwound from there
// (which would leave the allocator's lock taken, and the next allocation of
// the process waiting for ever), but stopped in its own code; suspended in a
// read, it unwinds from that read, its frames' clean-ups run.
TEST(SystemThreadTest, ASuspendedThreadThatIsTerminatedResumesFirst) {
#if defined(__SANITIZE_THREAD__)
  // Its allocator is its own, and it hands the suspension's signal to a
  // thread that waits in a read only once the read returns.
  GTEST_SKIP() << "the allocator and the signals are the thread sanitizer's";
#endif
  EXPECT_EQ(AllocatingThreadsParkInChild(true), 0);
  TerminateWaitingBelowCleanUps([](SystemThread& thread) { EXPECT_EQ(thread.Suspend(), 0); });
}

// Code of the process's own (a library's export, with its locks) is no place
// to stop at: the thread is stopped as it leaves it, with the lock it took
// there given back.
TEST(SystemThreadTest, TerminateStopsAThreadAtTheEdgeOfTheProcesssOwnCode) {
  auto& lock = *new std::mutex;  // kept: the parked thread's frames point at it
  std::atomic<bool> running{false};
  auto thread = SystemThread::Create(
      [&] {
        for (;;) {
          const ThreadParkZone library(false);
          const std::lock_guard held(lock);
          running = true;
          const auto until = std::chrono::steady_clock::now() + 200us;
          while (std::chrono::steady_clock::now() < until) {
          }
        }
        return 0u;
      },
      false, kThreadPriorityNormal);
  ASSERT_TRUE(thread);
  while (!running) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(thread->Terminate(1), TerminateOutcome::kParked);
  ASSERT_TRUE(lock.try_lock());
  lock.unlock();
}

// A zone of the process's own code inside another (a lock taken inside an
// export) is no edge to stop at: the thread goes on through it and stops
// only as it leaves the outer one, with the outer one's lock given back.
TEST(SystemThreadTest, AZoneOfTheProcesssOwnCodeInsideAnotherIsNoPlaceToStop) {
  auto& outer_lock = *new std::mutex;  // kept: a parked thread's frames may point at it
  static std::atomic<bool> inside{false};
  static std::atomic<bool> cross{false};
  static std::atomic<bool> crossed{false};
  static std::mutex inner_lock;
  inside = false;  // as new when the test is repeated
  cross = false;
  crossed = false;
  auto thread = SystemThread::Create(
      [&outer_lock] {
        {
          const ThreadParkZone library(false);
          const std::lock_guard held(outer_lock);
          inside = true;
          while (!cross) {
          }
          { const ThreadParkZone nested(false); }
          { const ParkFreeLock<std::mutex> nested_lock(inner_lock); }
          crossed = true;
        }
        for (;;) {
        }
        return 0u;
      },
      false, kThreadPriorityNormal);
  ASSERT_TRUE(thread);
  while (!inside) std::this_thread::sleep_for(1ms);
  std::thread crosser([] {
    std::this_thread::sleep_for(200ms);  // the stop is asked for meanwhile
    cross = true;
  });
  EXPECT_EQ(thread->Terminate(1), TerminateOutcome::kParked);
  crosser.join();
  EXPECT_TRUE(crossed);
  ASSERT_TRUE(outer_lock.try_lock());
  outer_lock.unlock();
}

// A lock the process's own code takes park-free, and an access counted by
// the ports' gate, are never left taken by a termination: the thread that
// holds one is stopped only once it gave it back.
TEST(SystemThreadTest, AParkFreeLockOrAPortAccessIsNeverLeftTakenByATermination) {
  static std::mutex lock;
  static std::atomic<bool> port_access{false};
  static std::atomic<bool> holding{false};
  static std::atomic<bool> release{false};
  for (const bool access : {false, true}) {
    SCOPED_TRACE(access ? "a port access" : "a park-free lock");
    port_access = access;
    holding = false;
    release = false;
    auto thread = SystemThread::Create(
        [] {
          for (;;) {
            if (port_access) {
              const PortAccessPass pass(PortAccessPass::Kind::kWrite);
              holding = true;
              while (!release) {
              }
            } else {
              const ParkFreeLock held(lock);
              holding = true;
              while (!release) {
              }
            }
          }
          return 0u;
        },
        false, kThreadPriorityNormal);
    ASSERT_TRUE(thread);
    while (!holding) std::this_thread::sleep_for(1ms);
    std::thread releaser([] {
      std::this_thread::sleep_for(200ms);  // the stop is asked for meanwhile
      release = true;
    });
    EXPECT_EQ(thread->Terminate(1), TerminateOutcome::kParked);
    releaser.join();
    if (access) {
      EXPECT_TRUE(EndPortSession(0));  // no access is left under way
    } else {
      ASSERT_TRUE(lock.try_lock());
      lock.unlock();
    }
  }
}

// The kernel's page of time calls counts as the system's code, where no
// thread is stopped: the system's libraries call into it with their locks
// taken. The program's own code does not count.
TEST(SystemThreadTest, TheKernelsTimePageCountsAsTheSystemsCode) {
  process::FindSystemCode();
  const auto time_page = static_cast<uintptr_t>(getauxval(AT_SYSINFO_EHDR));
  ASSERT_NE(time_page, 0u) << "no page of time calls on this host";
  EXPECT_TRUE(process::InSystemCode(time_page));
  EXPECT_TRUE(process::InSystemCode(reinterpret_cast<uintptr_t>(dlsym(RTLD_DEFAULT, "getpid"))));
  EXPECT_FALSE(process::InSystemCode(reinterpret_cast<uintptr_t>(&process::FindSystemCode)));
}

// A thread that blocks the termination's signal and never blocks itself
// cannot be stopped: it is abandoned within the wait, not waited for, and
// stops at the first edge of a zone it comes to, leaving the process's own
// code or entering it, before it runs a further step there.
TEST(SystemThreadTest, AThreadThatCannotBeStoppedIsAbandonedAndStopsAtTheNextEdge) {
#if defined(__SANITIZE_THREAD__)
  // The thread sanitizer takes every signal itself, also one its thread
  // blocks, and hands it on by rules of its own.
  GTEST_SKIP() << "signal masks are the thread sanitizer's";
#endif
  const struct {
    const char* edge;
    bool spins_in_library;
  } cases[] = {{"leaving the process's own code", true}, {"entering the process's own code", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    static std::atomic<bool> release;
    static std::atomic<uint64_t> spins;
    static std::atomic<bool> went_on;
    release = false;
    spins = 0;
    went_on = false;
    const auto spin = [] {
      while (!release) spins.fetch_add(1, std::memory_order_relaxed);
    };
    auto thread = SystemThread::Create(
        [spin, in_library = c.spins_in_library] {
          sigset_t all;
          sigfillset(&all);
          pthread_sigmask(SIG_BLOCK, &all, nullptr);
          if (in_library) {
            {
              const ThreadParkZone library(false);
              spin();
            }
            went_on = true;
          } else {
            spin();
            const ThreadParkZone library(false);
            went_on = true;
          }
          return 0u;
        },
        false, kThreadPriorityNormal);
    ASSERT_TRUE(thread);
    while (spins == 0) std::this_thread::sleep_for(1ms);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(thread->Terminate(1), TerminateOutcome::kAbandoned);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    // It runs on: on a loaded host it may wait for a core a while.
    const uint64_t after = spins.load();
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         spins.load() == after && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_GT(spins.load(), after);
    EXPECT_FALSE(thread->Wait(0));
    release = true;
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(went_on);
    EXPECT_FALSE(thread->Wait(0));
    EXPECT_EQ(thread->Terminate(1), TerminateOutcome::kNotRunning);
  }
}

// A parked thread blocks every signal: a signal sent to the process finds
// another thread for its handler, never the parked one, which touches
// nothing any more. While this thread blocks the signal too, the parked one
// is the only other taker in a test's own process.
TEST(SystemThreadTest, AParkedThreadTakesNoSignal) {
  static std::atomic<bool> running{false};
  static std::atomic<uint32_t> handled_on{0};
  static std::atomic<uint64_t> spins{0};
  static std::atomic<uint32_t> parked_id{0};
  running = false;  // as new when the test is repeated
  handled_on = 0;
  spins = 0;
  parked_id = 0;
  auto thread = SystemThread::Create(
      [] {
        parked_id = CurrentThreadId();
        running = true;
        for (;;) spins.fetch_add(1, std::memory_order_relaxed);
        return 0u;
      },
      false, kThreadPriorityNormal);
  ASSERT_TRUE(thread);
  while (!running) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(thread->Terminate(1), TerminateOutcome::kParked);
  struct sigaction action{};
  struct sigaction previous{};
  action.sa_handler = [](int) { handled_on = CurrentThreadId(); };
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, &previous);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
  kill(getpid(), SIGUSR1);
  std::this_thread::sleep_for(50ms);
  EXPECT_NE(handled_on.load(), parked_id.load());
  pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  for (int i = 0; i < 5000 && handled_on == 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_NE(handled_on.load(), 0u);
  EXPECT_NE(handled_on.load(), parked_id.load());
  sigaction(SIGUSR1, &previous, nullptr);
}

// A handler of every exception lets a termination through to the thread's
// start and keeps the program's own exceptions.
TEST(SystemThreadTest, AHandlerOfEveryExceptionPassesATerminationOnAndKeepsThrownOnes) {
  std::atomic<int> handled{0};
  const Pipe never;
  auto thread = SystemThread::Create(
      [&] {
        try {
          throw 7;
        } catch (...) {
          RethrowThreadTermination();
          ++handled;
        }
        try {
          for (;;) never.Read();
        } catch (...) {
          RethrowThreadTermination();
          handled += 10;
        }
        return 0u;
      },
      false, kThreadPriorityNormal);
  ASSERT_TRUE(thread);
  TerminateOnceWaitingInRead(*thread);
  EXPECT_EQ(handled, 1);
}

// A thread waiting in its read ends: terminated (which ends it, not parks
// it) or released to return by itself; waited for either way.
void EndThreadWaitingInRead(SystemThread& thread, const Pipe& release, bool terminated) {
  AwaitWaitingInRead(thread);
  if (terminated) {
    EXPECT_EQ(thread.Terminate(9), TerminateOutcome::kEnded);
  } else {
    release.Write();
  }
  EXPECT_TRUE(thread.Wait(60000));
}

// The mark a thread's last thread-local destructor sets (-1 until then),
// waited for a minute at most: those destructors run after Wait returns.
int AwaitExitMark(const std::atomic<int>& mark) {
  for (const auto limit = std::chrono::steady_clock::now() + 60s;
       mark == -1 && std::chrono::steady_clock::now() < limit;) {
    std::this_thread::sleep_for(1ms);
  }
  return mark;
}

// What CurrentThreadIsTerminated answered in a test thread's last
// thread-local destructor: -1 until it has run.
std::atomic<int> g_terminated_at_exit{-1};
struct ExitProbe {
  bool armed = false;
  ~ExitProbe() {
    if (armed) g_terminated_at_exit = CurrentThreadIsTerminated() ? 1 : 0;
  }
};
thread_local ExitProbe t_exit_probe;

// A thread being terminated knows it while it unwinds and still in its
// thread-local destructors, which run after its State may be gone; one that
// ends by itself does not.
TEST(SystemThreadTest, AThreadKnowsItIsTerminatedUpToItsThreadLocalDestructors) {
  for (const bool terminated : {false, true}) {
    SCOPED_TRACE(terminated ? "terminated" : "returned");
    g_terminated_at_exit = -1;
    const Pipe release;
    std::atomic<int> while_unwinding{-1};
    auto thread = SystemThread::Create(
        [&] {
          t_exit_probe.armed = true;
          struct OnEnd {
            std::atomic<int>& answer;
            ~OnEnd() { answer = CurrentThreadIsTerminated() ? 1 : 0; }
          } on_end{while_unwinding};
          release.Read();
          return 0u;
        },
        false, kThreadPriorityNormal);
    ASSERT_TRUE(thread);
    EndThreadWaitingInRead(*thread, release, terminated);
    EXPECT_EQ(while_unwinding, terminated ? 1 : 0);
    EXPECT_EQ(AwaitExitMark(g_terminated_at_exit), terminated ? 1 : 0);
  }
  EXPECT_FALSE(CurrentThreadIsTerminated());
}

#if defined(__SANITIZE_ADDRESS__)
// The lowest address of the calling thread's stack, found in a frame of its
// own, whose marks go with its return.
__attribute__((noinline)) uintptr_t StackLowest() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* lowest = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
  pthread_attr_destroy(&attributes);
  return known ? reinterpret_cast<uintptr_t>(lowest) : 0;
}

// Whether the address sanitizer still marks some of the stack below a
// test thread's last thread-local destructor (whose frame has no marks of
// its own): -1 until it has run.
std::atomic<int> g_marked_below_at_exit{-1};
struct StackBelowProbe {
  bool armed = false;
  ~StackBelowProbe() {
    if (!armed) return;
    const uintptr_t lowest = StackLowest();
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    g_marked_below_at_exit =
        lowest != 0 && lowest < frame &&
                __asan_region_is_poisoned(reinterpret_cast<void*>(lowest), frame - lowest) == nullptr
            ? 0
            : 1;
  }
};
thread_local StackBelowProbe t_stack_below_probe;

// Waits in a read below frames with marked memory around a buffer of
// each, deeper than the frames of the thread's end reach again.
__attribute__((noinline)) void ReadBesideBuffers(const Pipe& pipe, int depth) {
  char buffer[64];
  asm volatile("" : : "r"(buffer) : "memory");
  if (depth > 0) {
    ReadBesideBuffers(pipe, depth - 1);
  } else {
    pipe.Read();
  }
  asm volatile("" : : "r"(buffer) : "memory");  // no tail call: the frame stays
}
#endif

// The frames a termination's unwind abandons (it starts inside the C
// library, past the address sanitizer's own clean-up of a throw) keep no
// marks of the sanitizer once the thread has passed its routine's end, so
// none trips a later frame on that stack; a routine that returns leaves
// none either.
TEST(SystemThreadTest, ATerminatedThreadsAbandonedFramesKeepNoMarksOfTheAddressSanitizer) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the marks are the address sanitizer's";
#else
  for (const bool terminated : {false, true}) {
    SCOPED_TRACE(terminated ? "terminated" : "returned");
    g_marked_below_at_exit = -1;
    const Pipe release;
    auto thread = SystemThread::Create(
        [&] {
          t_stack_below_probe.armed = true;
          ReadBesideBuffers(release, 100);
          return 0u;
        },
        false, kThreadPriorityNormal);
    ASSERT_TRUE(thread);
    EndThreadWaitingInRead(*thread, release, terminated);
    EXPECT_EQ(AwaitExitMark(g_marked_below_at_exit), 0);
  }
#endif
}

// The thread's State (with its routine) goes with the last handle once the
// thread has ended, or with the thread's end when every handle went first.
TEST(SystemThreadTest, TheRoutineIsFreedByTheLastHandleOrByTheThreadsEnd) {
  for (const bool handle_first : {false, true}) {
    SCOPED_TRACE(handle_first ? "handle closed first" : "thread ended first");
    const auto token = std::make_shared<int>(0);
    std::atomic<bool> release{false};
    auto thread = SystemThread::Create(
        [token, &release] {
          while (!release) std::this_thread::sleep_for(1ms);
          return 0u;
        },
        false, kThreadPriorityNormal);
    ASSERT_TRUE(thread);
    if (handle_first) {
      thread.reset();
      release = true;
      for (int i = 0; i < 5000 && token.use_count() > 1; ++i) std::this_thread::sleep_for(1ms);
    } else {
      release = true;
      ASSERT_TRUE(thread->Wait(5000));
      EXPECT_EQ(token.use_count(), 2);
      thread.reset();
    }
    EXPECT_EQ(token.use_count(), 1);
  }
}

TEST(SystemThreadTest, PrioritiesAreKeptPerThread) {
  std::atomic<int> seen{99};
  auto thread = SystemThread::Create(
      [&] {
        seen = CurrentThreadPriority();
        SetCurrentThreadPriority(kThreadPriorityLowest);
        return 0u;
      },
      true, kThreadPriorityHighest);
  ASSERT_TRUE(thread);
  EXPECT_EQ(thread->Priority(), kThreadPriorityHighest);
  thread->Resume();
  ASSERT_TRUE(thread->Wait(5000));
  EXPECT_EQ(seen, kThreadPriorityHighest);
  EXPECT_EQ(thread->Priority(), kThreadPriorityLowest);
  EXPECT_EQ(CurrentThreadPriority(), kThreadPriorityNormal);
  SetCurrentThreadPriority(kThreadPriorityTimeCritical);  // refused by the host, kept as set
  EXPECT_EQ(CurrentThreadPriority(), kThreadPriorityTimeCritical);
  SetCurrentThreadPriority(kThreadPriorityNormal);
}

TEST(SystemThreadTest, AHandleValueReachesItsEndedThreadUntilItIsClosed) {
  uint32_t handle = 0;
  uint32_t other = 0;
  {
    std::shared_ptr<SystemThread> thread = SystemThread::Create([] { return 7u; }, false, kThreadPriorityNormal);
    ASSERT_TRUE(thread);
    handle = OpenThreadHandle(thread);
    other = OpenThreadHandle(thread);
  }
  EXPECT_NE(handle, 0u);
  EXPECT_NE(other, handle);
  EXPECT_EQ(OpenThreadHandle(nullptr), 0u);
  ASSERT_TRUE(ThreadFromHandle(handle));
  EXPECT_TRUE(ThreadFromHandle(handle)->Wait(kInfiniteWait));
  EXPECT_EQ(ThreadFromHandle(handle)->ExitCode(), 7u);
  EXPECT_TRUE(CloseThreadHandle(handle));
  EXPECT_FALSE(ThreadFromHandle(handle));
  EXPECT_FALSE(CloseThreadHandle(handle));
  EXPECT_EQ(LastError(), kErrorInvalidHandle);
  EXPECT_TRUE(ThreadFromHandle(other));
  EXPECT_TRUE(CloseThreadHandle(other));
}

// The locked memory of the process in KiB, from the kernel's account.
long LockedKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Locking is tried only where the host sets no limit to it (as root or with
// an unlimited locked-memory limit), and real time off unlocks again;
// either way nothing fails.
TEST(SystemThreadTest, RealTimeLocksTheMemoryOnlyWherePermittedAndOffUnlocksIt) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &limit), 0);
  // Root may lock without limit when it holds the capability, which some
  // containers take away: no expectation then while on.
  const bool unlimited = limit.rlim_cur == RLIM_INFINITY;
  const bool limited = !unlimited && geteuid() != 0;
  unsetenv("TORVIK_REALTIME");
  SetRealTimeScheduling(true);
  if (unlimited) {
    EXPECT_GT(LockedKiB(), 0);
  }
  if (limited) {
    EXPECT_EQ(LockedKiB(), 0);
  }
  SetRealTimeScheduling(false);
  EXPECT_EQ(LockedKiB(), 0);
  setenv("TORVIK_REALTIME", "1", 1);  // the user's switch, whatever the driver's value says
  SetRealTimeScheduling(false);
  if (unlimited) {
    EXPECT_GT(LockedKiB(), 0);
  }
  unsetenv("TORVIK_REALTIME");
  SetRealTimeScheduling(false);
  EXPECT_EQ(LockedKiB(), 0);
}

// The host's answer depends on its limits and rights; a probe takes its place.
TEST(SystemThreadTest, RealTimeRefusalIsTheHostsAnswerOrTheProbes) {
  const std::string host = RealTimeSchedulingRefusal();
  EXPECT_TRUE(host.empty() || host.rfind("the real-time FIFO policy is refused: ", 0) == 0) << host;
  SetRealTimeProbe([] { return std::string("refused for the test"); });
  EXPECT_EQ(RealTimeSchedulingRefusal(), "refused for the test");
  SetRealTimeProbe(nullptr);
  EXPECT_EQ(RealTimeSchedulingRefusal(), host);
  setenv("TORVIK_REALTIME", "1", 1);
  EXPECT_TRUE(RealTimeRequestedByEnvironment());
  setenv("TORVIK_REALTIME", "0", 1);
  EXPECT_FALSE(RealTimeRequestedByEnvironment());
  unsetenv("TORVIK_REALTIME");
}


}  // namespace
}  // namespace platform
