// Tests of Thread: starting, states and exit codes, processor exceptions in
// run, stopping a thread that polls its flag and terminating one that does
// not, the waits' slices, suspension, and the thread registry.
#include <bvc/processor_exception.h>
#include <bvc/thread.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/tests/fault_triggers.h"
#include "platform/system_thread.h"

namespace BVC {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A thread whose run is given by the test.
class TestThread : public Thread {
 public:
  explicit TestThread(std::function<std::uint32_t(TestThread&)> body) : body_(std::move(body)) {}
  ~TestThread() override { stop(); }

  // The stop flag as run sees it.
  bool stopping() const { return stopRequested(); }

 protected:
  std::uint32_t run() override { return body_(*this); }

 private:
  std::function<std::uint32_t(TestThread&)> body_;
};

bool isRegistered(std::uint32_t id) {
  const auto threads = registeredThreads();
  return std::any_of(threads.begin(), threads.end(), [id](const TlsData& entry) { return entry.thread_id == id; });
}

TEST(BvcThread, RunsToItsEndAndKeepsItsExitCode) {
  std::atomic<std::uint32_t> result{7};
  std::atomic<bool> release{false};
  std::atomic<bool> was_registered{false};
  TestThread thread([&](TestThread&) {
    was_registered = isRegistered(platform::CurrentThreadId());
    while (!release) std::this_thread::sleep_for(1ms);
    return result.load();
  });
  EXPECT_EQ(thread.exitCode(), 0u);
  ASSERT_EQ(thread.start("Worker"), 0u);
  EXPECT_EQ(thread.name(), "Worker");
  EXPECT_TRUE(thread.waitStarted(0));
  EXPECT_EQ(thread.start("Again"), kThreadAlreadyRunning);
  EXPECT_EQ(thread.name(), "Worker");
  EXPECT_EQ(thread.state(), Thread::kRunning);
  release = true;
  EXPECT_TRUE(thread.wait(0));
  EXPECT_EQ(thread.state(), Thread::kEnded);
  EXPECT_EQ(thread.exitCode(), 7u);
  EXPECT_TRUE(was_registered);
  EXPECT_FALSE(isRegistered(thread.threadId()));

  result = 0;  // a run that returns 0 keeps the code of the run before
  ASSERT_EQ(thread.start("Worker"), 0u);
  EXPECT_TRUE(thread.wait(0));
  EXPECT_EQ(thread.state(), Thread::kEnded);
  EXPECT_EQ(thread.exitCode(), 7u);
}

TEST(BvcThread, ProcessorExceptionInRunEndsTheThreadInStateFive) {
  const struct {
    const char* what;
    std::function<void()> fault;
    ErrorCode code;
  } cases[] = {
      {"division by zero", [] { fault_triggers::Divide(1, 0); }, 0xD0080094},
      {"access violation", [] { fault_triggers::WriteTo(8); }, 0xD0080005},
      {"C++ exception", [] { throw 42; }, kErrorInternal},
  };
  for (const auto& c : cases) {
    std::atomic<bool> after_fault{false};
    TestThread thread([&](TestThread&) {
      c.fault();
      after_fault = true;
      return 1u;
    });
    ASSERT_EQ(thread.start("Faulty"), 0u);
    // However late the thread is still unwinding its fault, the wait sees its
    // end, and not as a normal one (30 s: a generous limit for a loaded machine).
    EXPECT_FALSE(thread.wait(300000000)) << c.what;
    EXPECT_EQ(thread.state(), Thread::kTerminated) << c.what;
    EXPECT_EQ(thread.exitCode(), kThreadProcessorException) << c.what;
    EXPECT_FALSE(after_fault) << c.what;
  }
}

TEST(BvcThread, StopEndsAThreadThatPollsItsFlag) {
  TestThread thread([](TestThread& self) {
    while (self.sleep(100000)) {
    }
    return 3u;
  });
  ASSERT_EQ(thread.start("Polite"), 0u);
  thread.waitStarted(0);
  thread.stop();
  EXPECT_EQ(thread.state(), Thread::kEnded);
  EXPECT_EQ(thread.exitCode(), 3u);
}

// Stopped before it could begin to run, the thread still sees its flag.
TEST(BvcThread, StopRightAfterTheStartEndsTheThread) {
  for (int round = 0; round < 20; ++round) {
    TestThread thread([](TestThread& self) {
      while (self.sleep(100000)) {
      }
      return 3u;
    });
    ASSERT_EQ(thread.start("Brief"), 0u);
    thread.stop(100000000);
    EXPECT_EQ(thread.state(), Thread::kEnded);
  }
}

// A thread that ignores its stop flag is terminated after the default
// 100 ms; it unwinds, so it also leaves the registry.
TEST(BvcThread, StopTerminatesAThreadThatIgnoresItsFlag) {
  std::atomic<bool> unwound{false};
  TestThread thread([&](TestThread&) -> std::uint32_t {
    struct OnUnwind {
      std::atomic<bool>& flag;
      ~OnUnwind() { flag = true; }
    } on_unwind{unwound};
    for (;;) std::this_thread::sleep_for(1ms);
  });
  ASSERT_EQ(thread.start("Stubborn"), 0u);
  thread.waitStarted(0);
  const auto begin = Clock::now();
  thread.stop();
  EXPECT_GE(Clock::now() - begin, 100ms);
  EXPECT_EQ(thread.state(), Thread::kTerminated);
  EXPECT_EQ(thread.exitCode(), kThreadTerminated);
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(isRegistered(thread.threadId()));
}

// A thread terminated inside a blocking call leaves the registry through its
// terminator, under the registry's lock, while another thread reads the
// registry: the thread sanitizer cannot follow the locks of the terminated
// thread's unwinding, so an entry it removed itself would race with that reader.
TEST(BvcThread, TheTerminatorRemovesTheEntryOfATerminatedThread) {
  std::atomic<int> reads{0};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      static_cast<void>(registeredThreads());
      ++reads;
      std::this_thread::sleep_for(1ms);
    }
  });
  TestThread thread([](TestThread&) -> std::uint32_t {
    for (;;) std::this_thread::sleep_for(1ms);
  });
  ASSERT_EQ(thread.start("Blocked"), 0u);
  thread.waitStarted(0);
  ASSERT_TRUE(isRegistered(thread.threadId()));
  while (reads < 2) std::this_thread::sleep_for(1ms);
  thread.terminate();
  EXPECT_EQ(thread.state(), Thread::kTerminated);
  EXPECT_FALSE(isRegistered(thread.threadId()));
  const int seen = reads;
  while (reads < seen + 2) std::this_thread::sleep_for(1ms);
  done = true;
  reader.join();
}

// A run that never blocks nor looks at its flag: stop, terminate and the
// destructor end it all the same, in state 5.
TEST(BvcThread, StopTerminatesAThreadThatNeverBlocks) {
  std::atomic<std::uint64_t> spins{0};
  const auto spin = [&](TestThread&) -> std::uint32_t {
    for (;;) spins.fetch_add(1, std::memory_order_relaxed);
  };
  {
    TestThread thread(spin);
    ASSERT_EQ(thread.start("Spinner"), 0u);
    thread.waitStarted(0);
    thread.stop();
    EXPECT_EQ(thread.state(), Thread::kTerminated);
    EXPECT_EQ(thread.exitCode(), kThreadTerminated);
    EXPECT_FALSE(isRegistered(thread.threadId()));
    const std::uint64_t after = spins.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(spins.load(), after);  // it really ended
  }
  {
    TestThread thread(spin);
    ASSERT_EQ(thread.start("Spinner"), 0u);
    thread.waitStarted(0);
    thread.terminate();
    EXPECT_EQ(thread.state(), Thread::kTerminated);
  }
  TestThread destroyed(spin);  // its destructor stops it
  ASSERT_EQ(destroyed.start("Spinner"), 0u);
}

// A run that blocks the termination's signal and never blocks itself
// cannot be stopped: terminate and stop come back within their waits, the
// thread counts as abandoned and is not started again. Its object is kept,
// as its owner must keep it: the run may still be on it.
TEST(BvcThread, AThreadThatCannotBeStoppedIsAbandonedNotWaitedFor) {
  static std::atomic<bool> release{false};
  auto& thread = *new TestThread([](TestThread&) -> std::uint32_t {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    while (!release) {
    }
    return 0;
  });
  ASSERT_EQ(thread.start("Unstoppable"), 0u);
  thread.waitStarted(0);
  const auto begin = Clock::now();
  thread.stop();
  EXPECT_LT(Clock::now() - begin, 3s);
  EXPECT_TRUE(thread.abandoned());
  EXPECT_FALSE(thread.stoppedWhereItStood());
  EXPECT_EQ(thread.state(), Thread::kTerminated);
  EXPECT_FALSE(thread.wait(1));
  EXPECT_EQ(thread.start("Again"), kThreadAlreadyRunning);
  thread.stop();  // nothing waits for it
  release = true;
}

TEST(BvcThread, WaitsTakeTheirTimesInSlices) {
  TestThread never_started([](TestThread&) { return 0u; });
  const struct {
    std::uint32_t timeout;
    std::chrono::milliseconds at_least;
  } cases[] = {{1000000, 100ms}, {100000, 10ms}};  // two 50-ms slices; one slice of 10 ms
  for (const auto& c : cases) {
    const auto begin = Clock::now();
    EXPECT_FALSE(never_started.waitStarted(c.timeout));
    EXPECT_GE(Clock::now() - begin, c.at_least) << c.timeout;
  }
  TestThread busy([](TestThread& self) {
    while (!self.stopping()) std::this_thread::sleep_for(1ms);
    return 0u;
  });
  ASSERT_EQ(busy.start("Busy"), 0u);
  busy.waitStarted(0);
  const auto begin = Clock::now();
  EXPECT_FALSE(busy.wait(5000));  // below 10000: waits 1 ms, not a poll
  EXPECT_GE(Clock::now() - begin, 1ms);
  EXPECT_TRUE(busy.stopAndWait(0));
}

TEST(BvcThread, SuspendedThreadMakesNoProgressUntilResumed) {
  std::atomic<int> steps{0};
  TestThread thread([&](TestThread& self) {
    while (!self.stopping()) {
      ++steps;
      std::this_thread::sleep_for(1ms);
    }
    return 0u;
  });
  ASSERT_EQ(thread.start("Steps"), 0u);
  while (steps < 2) std::this_thread::sleep_for(1ms);
  thread.suspend();
  EXPECT_EQ(thread.state(), Thread::kRunning);  // alive, as the system reports it
  const int parked = steps;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(steps, parked);
  thread.resume();
  while (steps == parked) std::this_thread::sleep_for(1ms);
  thread.setPriority(platform::kThreadPriorityLowest);
  EXPECT_EQ(thread.getPriority(), platform::kThreadPriorityLowest);
  EXPECT_TRUE(thread.stopAndWait(0));
}

TEST(BvcThread, RegistryFollowsTheLibrarysFlag) {
  std::atomic<bool> registered{true};
  setThreadRegistrationByLibrary(true);
  TestThread thread([&](TestThread&) {
    registered = isRegistered(platform::CurrentThreadId());
    return 0u;
  });
  ASSERT_EQ(thread.start("Unlisted"), 0u);
  thread.wait(0);
  setThreadRegistrationByLibrary(false);
  EXPECT_FALSE(registered);

  processAttach();
  EXPECT_TRUE(isRegistered(platform::CurrentThreadId()));
  unregisterThread();
  EXPECT_FALSE(isRegistered(platform::CurrentThreadId()));
  processAttach();
  processDetach();
  EXPECT_TRUE(registeredThreads().empty());
}

TEST(BvcThread, AssignForgetsOnlyWhatAThreadThatDoesNotRunHolds) {
  TestThread first([](TestThread&) { return 5u; });
  TestThread second([](TestThread&) { return 0u; });
  ASSERT_EQ(first.start("First"), 0u);
  first.wait(0);
  first.assign(second);
  EXPECT_EQ(first.state(), Thread::kCreated);
  EXPECT_EQ(first.exitCode(), 5u);
  EXPECT_EQ(first.name(), "First");
}

}  // namespace
}  // namespace BVC
