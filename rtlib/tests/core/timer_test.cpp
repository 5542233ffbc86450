// Tests of the timer exports: the delay rule, the checks, the system's
// timer resolution raised once however many threads create timers, and
// timers driving kernel-mode routines and events in virtual time.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "driver/timer_mgr.h"
#include "driver_fixture.h"
#include "platform/timer_resolution.h"
#include "simkernel/sim_kernel.h"

namespace vemrel::test {
namespace {

class RecordingResolution final : public platform::TimerResolution {
 public:
  void Begin(uint32_t units) override {
    ++begins;
    last_begin = units;
  }
  void End(uint32_t units) override {
    ++ends;
    last_end = units;
  }
  std::atomic<int> begins{0};
  std::atomic<int> ends{0};
  std::atomic<uint32_t> last_begin{0};
  std::atomic<uint32_t> last_end{0};
};

struct StepRoutine {
  uint32_t timer = 0;
  uint32_t calls = 0;
  uint32_t restart_failures = 0;
};

// Stops and restarts its own timer from kernel mode, as a step routine does.
uint32_t restartingStep(void* argument, void*) {
  auto& step = *static_cast<StepRoutine*>(argument);
  ++step.calls;
  if (BV_stopTimer(step.timer) != 0 || BV_startTimer(step.timer, 0, 1000) != 0) ++step.restart_failures;
  return 0;
}

struct SeenContext {
  std::atomic<uint32_t> calls{0};
  uint32_t words[3] = {};
};

uint32_t recordTimerContext(void* argument, void* context) {
  auto& seen = *static_cast<SeenContext*>(argument);
  std::memcpy(seen.words, context, sizeof seen.words);
  ++seen.calls;
  return 0;
}

class TimerTest : public DriverFixture {
 protected:
  TimerTest() {
    putKernelFile();
    platform::SetTimerResolution(&resolution_);
    EXPECT_TRUE(timers().useVirtualTime(true));
  }
  ~TimerTest() override {
    BV_closeDriver();
    timers().useVirtualTime(false);
    platform::SetTimerResolution(nullptr);
  }
  static SimTimers& timers() { return SimKernel::instance().timers(); }
  void open() { ASSERT_EQ(BV_openDriver(nullptr), 0u); }
  uint32_t kernelCallBack(void* routine, void* argument) {
    uint32_t handle = 0;
    EXPECT_EQ(BV_createCallBack(&handle, routine, argument, 0x100004, 0), 0u);
    return handle;
  }

  RecordingResolution resolution_;
};

TEST_F(TimerTest, DelayRule) {
  struct Case {
    uint32_t delay;
    uint32_t flags;
    uint32_t sent_delay;
    uint32_t sent_flags;
  };
  const Case with_plus[] = {{1000, 2, 9765, 2},          {1000, 0x100, 1000, 0x100}, {10000, 0, 9765, 0},
                            {20000, 0, 19530, 0},        {200000, 0, 195300, 0},     {15000, 0, 15000, 0},
                            {210000, 0, 210000, 0},      {0, 0, 9765, 0},            {9999, 0, 9765, 0}};
  open();
  for (const Case& c : with_plus) {
    const TimerDelay ruled = applyDelayRule(c.delay, c.flags);
    EXPECT_EQ(ruled.delay, c.sent_delay) << c.delay;
    EXPECT_EQ(ruled.flags, c.sent_flags) << c.delay;
  }
  BV_closeDriver();
  BvcustDriver::destroyInstance();  // no TimerPlusMgr: exact delays are refused
  const TimerDelay without_plus = applyDelayRule(1000, 0x102);
  EXPECT_EQ(without_plus.delay, 9765u);
  EXPECT_EQ(without_plus.flags, 2u);
}

TEST_F(TimerTest, ArgumentChecksAndDefaultResolution) {
  open();
  uint32_t handle = 0xFFFF;
  EXPECT_EQ(BV_createTimer(nullptr, 1000, 5, 0), 0x10061000u);
  EXPECT_EQ(BV_createTimer(&handle, 0, 5, 0), 0x10062000u);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(BV_createTimer(&handle, 1000, 0, 0), 0x10063000u);
  EXPECT_EQ(BV_removeTimer(0), 0x10061000u);
  EXPECT_EQ(BV_startTimer(0, 0, 0), 0x10061000u);
  EXPECT_EQ(BV_stopTimer(0), 0x10061000u);
  EXPECT_EQ(BV_getTimerState(1, nullptr), 0x10062000u);
  EXPECT_EQ(BV_getTimerResolution(nullptr, 0), 0x10061000u);
  EXPECT_EQ(resolution_.begins.load(), 0);  // checks fail before the resolution is raised

  uint32_t value = 0;
  EXPECT_EQ(BV_getDriverConfig("TimerMgr", 1, &value), 0u);
  EXPECT_EQ(value, 10000u);
  EXPECT_EQ(BV_setTimerResolution(100, 0x20000), 0u);
  EXPECT_EQ(BV_getTimerResolution(&value, 0), 0u);
  EXPECT_EQ(value, 100u);
}

// Threads creating their first timers at once raise the system's
// resolution exactly once; the last close ends it once.
TEST_F(TimerTest, ResolutionIsRaisedOnceAndEndedAtTheLastClose) {
  open();
  uint32_t event = 0;
  ASSERT_EQ(BV_createEvent(&event, nullptr, 0), 0u);
  std::vector<std::thread> creators;
  std::atomic<int> failures{0};
  std::atomic<int> ready{0};
  for (int i = 0; i < 8; ++i) {
    creators.emplace_back([&] {
      ++ready;
      while (ready.load() < 8) std::this_thread::yield();  // all start together
      for (int j = 0; j < 20; ++j) {
        uint32_t timer = 0;
        if (BV_createTimer(&timer, 10000, event, 0) != 0 || BV_removeTimer(timer) != 0) ++failures;
      }
    });
  }
  for (std::thread& creator : creators) creator.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(resolution_.begins.load(), 1);
  EXPECT_EQ(resolution_.last_begin.load(), 10000u);
  EXPECT_EQ(resolution_.ends.load(), 0);
  BV_closeDriver();
  EXPECT_EQ(resolution_.ends.load(), 1);
  EXPECT_EQ(resolution_.last_end.load(), 10000u);
}

// A timer must trigger something: a handle that names no callback and no
// event (never made, or removed) is the object argument's error, and no
// timer is made.
TEST_F(TimerTest, ATimerOfAHandleThatNamesNothingIsRefused) {
  open();
  uint32_t callback = kernelCallBack(reinterpret_cast<void*>(&restartingStep), nullptr);
  uint32_t event = 0;
  ASSERT_EQ(BV_createEvent(&event, nullptr, 0), 0u);
  uint32_t removed_callback = kernelCallBack(reinterpret_cast<void*>(&restartingStep), nullptr);
  ASSERT_EQ(BV_removeCallBack(removed_callback), 0u);
  uint32_t closed_event = 0;
  ASSERT_EQ(BV_createEvent(&closed_event, nullptr, 0), 0u);
  ASSERT_EQ(BV_closeEvent(closed_event), 0u);
  const struct {
    const char* object;
    uint32_t handle;
    uint32_t result;
  } cases[] = {
      {"a callback", callback, 0},
      {"an event", event, 0},
      {"a removed callback", removed_callback, 0x10063000},
      {"a closed event", closed_event, 0x10063000},
      {"a handle never made", 0x12345678, 0x10063000},
  };
  for (const auto& c : cases) {
    uint32_t timer = 0xFFFF;
    EXPECT_EQ(BV_createTimer(&timer, 10000, c.handle, 2), c.result) << c.object;
    EXPECT_EQ(timer == 0, c.result != 0) << c.object;
    if (timer != 0) {
      EXPECT_EQ(BV_removeTimer(timer), 0u) << c.object;
    }
  }
}

// A step routine re-arming every 100 us from kernel mode: exact in virtual time.
TEST_F(TimerTest, KernelRoutineRestartsItsOwnTimerEveryPeriod) {
  open();
  StepRoutine step;
  const uint32_t callback = kernelCallBack(reinterpret_cast<void*>(&restartingStep), &step);
  ASSERT_EQ(BV_createTimer(&step.timer, 1000, callback, 0x100), 0u);
  timers().engine().advance(20'000'000);  // 2 s
  EXPECT_EQ(step.calls, 20000u);
  EXPECT_EQ(step.restart_failures, 0u);

  BvCallState state{};
  ASSERT_EQ(BV_getTimerState(step.timer, &state), 0u);
  EXPECT_EQ(state.requested, 20000u);
  EXPECT_EQ(BV_stopTimer(step.timer), 0u);
  EXPECT_EQ(BV_stopTimer(step.timer), 0x16080000u);  // already stopped
  timers().engine().advance(20'000'000);
  EXPECT_EQ(step.calls, 20000u);
  EXPECT_EQ(BV_removeTimer(step.timer), 0u);
  EXPECT_NE(BV_startTimer(step.timer, 0, 1000), 0u);
}

// Removes its own timer from kernel mode, then calls on it as a step routine
// calls on its timer: the handle names nothing any more.
struct SelfRemoval {
  uint32_t timer = 0;
  int calls = 0;
  uint32_t removed = 1;
  uint32_t started = 0;
  uint32_t stopped = 0;
};

uint32_t removeOwnTimer(void* argument, void*) {
  auto& self = *static_cast<SelfRemoval*>(argument);
  ++self.calls;
  self.removed = BV_removeTimer(self.timer);
  self.started = BV_startTimer(self.timer, 0, 1000);
  self.stopped = BV_stopTimer(self.timer);
  return 0;
}

// A routine's calls on the timer that runs it take no look-up by handle;
// once the routine removed that timer, they answer as for any removed one.
TEST_F(TimerTest, ARoutineThatRemovedItsOwnTimerFindsItGone) {
  open();
  SelfRemoval self;
  const uint32_t callback = kernelCallBack(reinterpret_cast<void*>(&removeOwnTimer), &self);
  ASSERT_EQ(BV_createTimer(&self.timer, 1000, callback, 0x100), 0u);
  timers().engine().advance(10'000);
  EXPECT_EQ(self.calls, 1);
  EXPECT_EQ(self.removed, 0u);
  EXPECT_EQ(self.started, kInvalidHandle);
  EXPECT_EQ(self.stopped, kInvalidHandle);
}

// An expiry whose object is gone is requested but not performed (the call
// state by which a caller waits for the calls under way).
TEST_F(TimerTest, AnExpiryWhoseObjectIsGoneIsRequestedButNotPerformed) {
  open();
  uint32_t event = 0;
  ASSERT_EQ(BV_createEvent(&event, nullptr, 0), 0u);
  uint32_t timer = 0;
  ASSERT_EQ(BV_createTimer(&timer, 1000, event, 0x100), 0u);
  timers().engine().advance(1000);
  ASSERT_EQ(BV_closeEvent(event), 0u);
  timers().engine().advance(2000);
  BvCallState state{};
  ASSERT_EQ(BV_getTimerState(timer, &state), 0u);
  EXPECT_EQ(state.requested, 3u);
  EXPECT_EQ(state.performed, 1u);
  EXPECT_EQ(BV_removeTimer(timer), 0u);
}

TEST_F(TimerTest, OneShotTimerSetsItsEventOncePerStartAndDisableHoldsIt) {
  open();
  uint32_t event = 0;
  ASSERT_EQ(BV_createEvent(&event, nullptr, 0), 0u);
  uint32_t timer = 0;
  ASSERT_EQ(BV_createTimer(&timer, 1000, event, 2), 0u);  // 9765 units
  BvCallState state{};
  timers().engine().advance(9764);
  ASSERT_EQ(BV_getTimerState(timer, &state), 0u);
  EXPECT_EQ(state.performed, 0u);
  timers().engine().advance(1 + 100'000);
  ASSERT_EQ(BV_getTimerState(timer, &state), 0u);
  EXPECT_EQ(state.performed, 1u);
  EXPECT_EQ(state.state, 0u);

  ASSERT_EQ(BV_startTimer(timer, 0, 1000), 0u);
  EXPECT_EQ(BV_startTimer(timer, 0, 1000), 0x16070000u);  // already running
  ASSERT_EQ(BV_disableTimer(timer), 0u);
  timers().engine().advance(100'000);
  ASSERT_EQ(BV_getTimerState(timer, &state), 0u);
  EXPECT_EQ(state.performed, 1u);
  EXPECT_EQ(BV_enableTimer(timer), 0u);
  EXPECT_EQ(BV_enableTimer(timer), 0x16030000u);  // not disabled
  timers().engine().advance(100'000);
  ASSERT_EQ(BV_getTimerState(timer, &state), 0u);
  EXPECT_EQ(state.performed, 2u);
}

}  // namespace
}  // namespace vemrel::test

namespace vemrel::test {
namespace {

// A user-mode routine's context begins with the type, the timer and its delay.
TEST_F(TimerTest, UserRoutineGetsTheTimersContext) {
  open();
  SeenContext seen;
  uint32_t callback = 0;
  ASSERT_EQ(BV_createCallBack(&callback, reinterpret_cast<void*>(&recordTimerContext), &seen, 0, 0), 0u);
  uint32_t timer = 0;
  ASSERT_EQ(BV_createTimer(&timer, 20000, callback, 2), 0u);
  timers().engine().advance(19530);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seen.calls == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(seen.calls.load(), 1u);
  EXPECT_EQ(seen.words[0], kTimerContextType);
  EXPECT_EQ(seen.words[1], timer);
  EXPECT_EQ(seen.words[2], 19530u);
}

}  // namespace
}  // namespace vemrel::test

namespace vemrel::test {
namespace {

// A start or an enable that looked at the switch before a disable came
// must not arm the timer after the disable stopped it: a disabled timer
// that still fires. Each round one of them races a disable; whenever the
// disable took effect, the timer is not armed after both.
TEST_F(TimerTest, ARacingStartOrEnableNeverLeavesADisabledTimerArmed) {
  open();
  uint32_t event = 0;
  ASSERT_EQ(BV_createEvent(&event, nullptr, 0), 0u);
  uint32_t timer = 0;
  ASSERT_EQ(BV_createTimer(&timer, 1000, event, 2), 0u);
  struct Racer {
    const char* name;
    bool disabled_before;  // the disable finds the timer disabled until the racer enables it
    BvErrorCode (*act)(uint32_t timer);
  };
  const Racer racers[] = {
      {"start", false, [](uint32_t id) { return BV_startTimer(id, 0, 1000); }},
      {"enable", true, [](uint32_t id) { return BV_enableTimer(id); }},
  };
  for (const Racer& racer : racers) {
    constexpr int kRounds = 20000;
    std::atomic<int> round{-1};
    std::atomic<int> acted{-1};
    std::thread other([&] {
      for (int n = 0; n < kRounds; ++n) {
        while (round.load() != n) {
        }
        racer.act(timer);
        acted.store(n);
      }
    });
    int armed_while_disabled = 0;
    for (int n = 0; n < kRounds; ++n) {
      BV_enableTimer(timer);
      BV_stopTimer(timer);
      if (racer.disabled_before) BV_disableTimer(timer);
      round.store(n);
      // A little later each round, so the disable sweeps the racer's call.
      for (int spin = 0; spin < n % 400; ++spin) {
        asm volatile("" ::: "memory");
      }
      const bool disabled = BV_disableTimer(timer) == 0;
      while (acted.load() != n) {
      }
      BvCallState state{};
      ASSERT_EQ(BV_getTimerState(timer, &state), 0u);
      if (disabled && state.state != 0) ++armed_while_disabled;
    }
    other.join();
    EXPECT_EQ(armed_while_disabled, 0) << racer.name;
  }
}

}  // namespace
}  // namespace vemrel::test
