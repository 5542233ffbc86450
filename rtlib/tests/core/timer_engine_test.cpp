// Tests of the simulated kernel's timer engine: exact expiries in virtual
// time, drift-free periods, and actions that stop and start timers, also
// on the real timer thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "simkernel/sim_timer_engine.h"

namespace vemrel::test {
namespace {

using Time = SimTimerEngine::Time;

TEST(TimerEngineTest, PeriodicTimerFiresAtExactMultiplesWithoutDrift) {
  SimTimerEngine engine(Time::kVirtual);
  std::vector<std::uint64_t> times;
  const auto id = engine.add([&] { times.push_back(engine.now()); });
  ASSERT_TRUE(engine.start(id, 1000, 1000));
  engine.advance(20'000'000);  // 2 s
  ASSERT_EQ(times.size(), 20000u);
  for (std::size_t i = 0; i < times.size(); ++i) ASSERT_EQ(times[i], (i + 1) * 1000) << i;
  EXPECT_EQ(engine.now(), 20'000'000u);
  EXPECT_EQ(engine.overruns(id), 0u);
}

TEST(TimerEngineTest, OneShotStopRestartAndRemove) {
  SimTimerEngine engine(Time::kVirtual);
  int fired = 0;
  const auto id = engine.add([&] { ++fired; });
  EXPECT_FALSE(engine.start(id, 0, 0));
  EXPECT_FALSE(engine.stop(id));

  ASSERT_TRUE(engine.start(id, 500, 0));
  engine.advance(499);
  EXPECT_EQ(fired, 0);
  engine.advance(1);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(engine.armed(id));
  engine.advance(10'000);
  EXPECT_EQ(fired, 1);

  ASSERT_TRUE(engine.start(id, 500, 0));
  EXPECT_TRUE(engine.stop(id));
  engine.advance(10'000);
  EXPECT_EQ(fired, 1);

  ASSERT_TRUE(engine.start(id, 500, 500));
  engine.advance(200);
  ASSERT_TRUE(engine.start(id, 500, 500));  // re-arming moves the phase
  engine.advance(499);
  EXPECT_EQ(fired, 1);
  engine.advance(1);
  EXPECT_EQ(fired, 2);

  EXPECT_TRUE(engine.remove(id));
  engine.advance(10'000);
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(engine.start(id, 500, 0));
  EXPECT_FALSE(engine.remove(id));
}

TEST(TimerEngineTest, TimersFireInTimeOrder) {
  SimTimerEngine engine(Time::kVirtual);
  std::vector<int> order;
  const auto slow = engine.add([&] { order.push_back(3); });
  const auto fast = engine.add([&] { order.push_back(1); });
  const auto middle = engine.add([&] { order.push_back(2); });
  engine.start(slow, 300, 0);
  engine.start(fast, 100, 0);
  engine.start(middle, 200, 0);
  engine.advance(1000);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A step routine as the controller has it: it stops its own timer and
// starts it again with a new delay, and once stops a second timer for good.
TEST(TimerEngineTest, ActionsStopAndStartTimersIncludingTheirOwn) {
  SimTimerEngine engine(Time::kVirtual);
  std::vector<std::uint64_t> times;
  int other_fired = 0;
  const auto other = engine.add([&] { ++other_fired; });
  SimTimerEngine::TimerId self = 0;
  self = engine.add([&] {
    times.push_back(engine.now());
    engine.stop(self);
    engine.start(self, 300, 0);
    engine.stop(other);
  });
  engine.start(other, 1000, 1000);
  engine.start(self, 100, 0);
  engine.advance(1000);
  EXPECT_EQ(times, (std::vector<std::uint64_t>{100, 400, 700, 1000}));
  EXPECT_EQ(other_fired, 0);  // stopped by the first run, before its expiry at 1000
}

TEST(TimerEngineTest, ActionThatRemovesItsTimerEndsIt) {
  SimTimerEngine engine(Time::kVirtual);
  int fired = 0;
  SimTimerEngine::TimerId id = 0;
  id = engine.add([&] {
    ++fired;
    engine.remove(id);
  });
  engine.start(id, 10, 10);
  engine.advance(1000);
  EXPECT_EQ(fired, 1);
}

// A routine that busy-waits in virtual time spends it: an expiry it passes
// runs late, at the time reached, and time never goes back.
TEST(TimerEngineTest, TimeSpentByARoutineDelaysTheExpiriesItPasses) {
  SimTimerEngine engine(Time::kVirtual);
  std::vector<std::uint64_t> times;
  const auto busy = engine.add([&] { EXPECT_TRUE(engine.spend(150)); });
  const auto other = engine.add([&] { times.push_back(engine.now()); });
  ASSERT_TRUE(engine.start(busy, 100, 0));
  ASSERT_TRUE(engine.start(other, 200, 0));
  engine.advance(1000);
  EXPECT_EQ(times, std::vector<std::uint64_t>{250});
  EXPECT_EQ(engine.now(), 1000u);
  EXPECT_FALSE(SimTimerEngine(Time::kReal).spend(1));
}

// Waits that end as soon as the condition holds; the limit is generous for a busy machine.
template <class Condition>
bool eventually(Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(TimerEngineTest, RealTimeThreadFiresPeriodicallyAndActionsMayStopTheirTimer) {
  SimTimerEngine engine(Time::kReal);
  std::atomic<int> fired{0};
  SimTimerEngine::TimerId id = 0;
  id = engine.add([&] {
    if (++fired == 20) engine.stop(id);
  });
  const std::uint64_t started = engine.now();
  ASSERT_TRUE(engine.start(id, 10'000, 10'000));  // 1 ms
  ASSERT_TRUE(eventually([&] { return !engine.armed(id); }));
  EXPECT_EQ(fired.load(), 20);
  EXPECT_GE(engine.now() - started, 200'000u);  // never early

  // An earlier timer started while the thread sleeps towards a later one.
  std::atomic<bool> early{false};
  const auto late = engine.add([] {});
  const auto soon = engine.add([&] { early = true; });
  engine.start(late, 600'000'000, 0);  // 60 s
  engine.start(soon, 10'000, 0);
  EXPECT_TRUE(eventually([&] { return early.load(); }));
}

}  // namespace
}  // namespace vemrel::test

namespace vemrel::test {
namespace {

// Two starts of one timer at once, each with its own delay and period:
// the timer runs as one of them armed it, period and all (a start's period
// left behind under the other's expiry made the timer fire at a rate
// nobody asked for). Each round the fires in 700 units tell the period: 7
// for 100, 2 for 300; any other count mixes the two starts.
TEST(TimerEngineTest, TwoStartsAtOnceLeaveOneStartsPeriod) {
  SimTimerEngine engine(Time::kVirtual);
  int fired = 0;
  const auto id = engine.add([&] { ++fired; });
  constexpr int kRounds = 20000;
  std::atomic<int> round{-1};
  std::atomic<int> done{-1};
  std::thread other([&] {
    for (int n = 0; n < kRounds; ++n) {
      while (round.load() != n) {
      }
      engine.start(id, 300, 300);
      done.store(n);
    }
  });
  int mixed = 0;
  for (int n = 0; n < kRounds; ++n) {
    engine.stop(id);
    fired = 0;
    round.store(n);
    engine.start(id, 100, 100);
    while (done.load() != n) {
    }
    engine.advance(700);
    if (fired != 7 && fired != 2) ++mixed;
  }
  other.join();
  EXPECT_EQ(mixed, 0);
}

// A routine that re-arms its timer before the earlier expiry came (a late
// tick's re-arm, a restart) leaves that expiry behind, stale. The queue drops
// them once its room is full instead of growing on the timer thread: however
// many restarts, it holds no more than the room its timers were given.
TEST(TimerEngineTest, RestartsBeforeTheExpiryKeepTheQueueWithinItsRoom) {
  SimTimerEngine engine(Time::kVirtual);
  int fired = 0;
  const auto id = engine.add([&fired] { ++fired; });
  for (int restart = 0; restart < 10000; ++restart) ASSERT_TRUE(engine.start(id, 1000 + restart, 0));
  EXPECT_LE(engine.queuedExpiries(), 64u);
  engine.advance(20000);
  EXPECT_EQ(fired, 1);  // only the last start's expiry runs
  EXPECT_EQ(engine.queuedExpiries(), 0u);
}

}  // namespace
}  // namespace vemrel::test
