// Tests of the threaded timer with a test-owned "GUI" thread that takes the
// ticks through a blocking hand-over, as the program's GUI thread does.
#include "platform/threaded_timer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "gui_loop.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// What the timer thread and the GUI thread did, seen from the test.
struct TickLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SteadyClock::time_point> dispatched;  // when the timer thread handed a tick over
  std::vector<SteadyClock::time_point> returned_at;  // when the hand-over came back
  int handled = 0;                                   // OnTimer calls
  int returned = 0;                                  // dispatch calls that came back
  pid_t timer_thread_id = 0;

  // The limit is one only a fault reaches: on a busy machine each tick's
  // hand-over waits for both threads to get a core.
  template <class Predicate>
  bool WaitFor(Predicate predicate, std::chrono::milliseconds limit = 60000ms) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, predicate);
  }
};

class ThreadedTimerTest : public ::testing::Test {
 protected:
  // The log is shared with the timer thread: a timer destroyed during a
  // hand-over leaves its thread to finish on its own.
  TThreadedTimer::Dispatch MakeDispatch() {
    return [log = log_, gui = &gui_](const std::function<void()>& tick) {
      {
        std::lock_guard lock(log->mutex);
        log->dispatched.push_back(SteadyClock::now());
        log->timer_thread_id = gettid();
        log->changed.notify_all();
      }
      gui->Invoke(tick);
      std::lock_guard lock(log->mutex);
      log->returned_at.push_back(SteadyClock::now());
      ++log->returned;
      log->changed.notify_all();
    };
  }
  void CountTick() {
    std::lock_guard lock(log_->mutex);
    ++log_->handled;
    log_->changed.notify_all();
  }
  // Made and destroyed on the GUI thread, as the program does.
  void MakeTimer() {
    gui_.Invoke([this] {
      timer_ = std::make_unique<TThreadedTimer>(MakeDispatch());
      timer_->SetOnTimer([this](TThreadedTimer& sender) {
        EXPECT_EQ(&sender, timer_.get());
        EXPECT_EQ(std::this_thread::get_id(), gui_.Id());
        CountTick();
      });
    });
  }
  void OnGui(const std::function<void()>& task) { gui_.InvokeWithin(task, 60000ms); }
  int Handled() {
    std::lock_guard lock(log_->mutex);
    return log_->handled;
  }
  // Every hand-over must have come back before the GUI loop goes away.
  void TearDown() override {
    OnGui([this] { timer_.reset(); });
    EXPECT_TRUE(log_->WaitFor([&] { return log_->returned == static_cast<int>(log_->dispatched.size()); }));
  }

  std::shared_ptr<TickLog> log_ = std::make_shared<TickLog>();
  GuiLoop gui_;
  std::unique_ptr<TThreadedTimer> timer_;
};

TEST_F(ThreadedTimerTest, StartsDisabledWithTheDefaults) {
  MakeTimer();
  OnGui([this] {
    EXPECT_FALSE(timer_->Enabled());
    EXPECT_FALSE(timer_->AllowZero());
    EXPECT_EQ(timer_->GetInterval(), 1000u);
    EXPECT_EQ(timer_->GetThreadPriority(), TThreadPriority::tpNormal);
  });
}

TEST_F(ThreadedTimerTest, TicksComeOnTheGuiThreadNeverBeforeTheirTime) {
  constexpr auto kInterval = 15ms;
  MakeTimer();
  SteadyClock::time_point enabled_at;
  OnGui([&] {
    timer_->SetInterval(static_cast<uint32_t>(kInterval.count()));
    enabled_at = SteadyClock::now();
    timer_->SetEnabled(true);
  });
  ASSERT_TRUE(log_->WaitFor([&] { return log_->handled >= 10; }));
  OnGui([&] { timer_->SetEnabled(false); });
  std::lock_guard lock(log_->mutex);
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_GE(log_->dispatched[k] - enabled_at, kInterval * static_cast<int>(k + 1)) << "tick " << k + 1;
  }
}

TEST_F(ThreadedTimerTest, ZeroIntervalIsSilentUnlessAllowedThenBackToBack) {
  MakeTimer();
  OnGui([&] {
    timer_->SetInterval(0);
    timer_->SetEnabled(true);
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Handled(), 0);

  bool in_tick = false;
  int overlaps = 0;
  OnGui([&] {
    timer_->SetEnabled(false);
    timer_->SetAllowZero(true);
    timer_->SetOnTimer([&](TThreadedTimer&) {
      if (in_tick) ++overlaps;
      in_tick = true;
      std::this_thread::sleep_for(100us);
      in_tick = false;
      CountTick();
    });
    timer_->SetEnabled(true);
  });
  ASSERT_TRUE(log_->WaitFor([&] { return log_->handled >= 100; }));
  OnGui([&] { timer_->SetEnabled(false); });
  EXPECT_EQ(overlaps, 0);
}

// The period is the interval plus the time the tick took: each wait starts
// when the hand-over has come back, so a slow tick is followed neither at
// once nor by a burst of the ticks it held up.
TEST_F(ThreadedTimerTest, EachWaitStartsWhenTheTickHasRun) {
  constexpr auto kInterval = 10ms;
  MakeTimer();
  OnGui([&] {
    timer_->SetInterval(static_cast<uint32_t>(kInterval.count()));
    timer_->SetOnTimer([&](TThreadedTimer&) {
      if (Handled() % 2 == 0) std::this_thread::sleep_for(kInterval * 5 / 2);
      CountTick();
    });
    timer_->SetEnabled(true);
  });
  ASSERT_TRUE(log_->WaitFor([&] { return log_->handled >= 6; }));
  OnGui([&] { timer_->SetEnabled(false); });
  std::lock_guard lock(log_->mutex);
  for (std::size_t k = 0; k + 1 < 6; ++k) {
    EXPECT_GE(log_->dispatched[k + 1] - log_->returned_at[k], kInterval) << "after tick " << k + 1;
  }
}

// The first period is an hour, so that its tick never comes within the test
// however long a busy machine takes: the tick that comes is the new
// interval's, counted from the change, not from the start of the period.
TEST_F(ThreadedTimerTest, NewIntervalRestartsThePeriod) {
  constexpr uint32_t kFirstIntervalMs = 3600000;
  MakeTimer();
  SteadyClock::time_point changed_at;
  OnGui([&] {
    timer_->SetInterval(kFirstIntervalMs);
    timer_->SetEnabled(true);
  });
  std::this_thread::sleep_for(30ms);  // well into the first period
  OnGui([&] {
    changed_at = SteadyClock::now();
    timer_->SetInterval(40);
  });
  ASSERT_TRUE(log_->WaitFor([&] { return log_->handled >= 1; }));
  OnGui([&] {
    EXPECT_TRUE(timer_->Enabled());
    timer_->SetEnabled(false);
  });
  std::lock_guard lock(log_->mutex);
  EXPECT_GE(log_->dispatched[0] - changed_at, 40ms);
  EXPECT_LT(log_->dispatched[0] - changed_at, std::chrono::milliseconds(kFirstIntervalMs) / 2);
}

TEST_F(ThreadedTimerTest, ExceptionFromTheHandlerIsDroppedAndTheTimerRunsOn) {
  MakeTimer();
  OnGui([&] {
    timer_->SetInterval(5);
    timer_->SetOnTimer([&](TThreadedTimer&) {
      CountTick();
      throw std::runtime_error("handler failed");
    });
    timer_->SetEnabled(true);
  });
  EXPECT_TRUE(log_->WaitFor([&] { return log_->handled >= 3; }));
}

// The GUI thread is busy while the timer thread waits in dispatch with a
// tick for it; the busy task then disables or destroys the timer. Neither
// may wait for the timer thread, and the tick, once it runs, does nothing.
class HandOverTest : public ThreadedTimerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HandOverTest, StoppingTheTimerDuringAHandOverNeitherHangsNorTicks) {
  const bool destroy = GetParam();
  MakeTimer();
  OnGui([&] {
    timer_->SetInterval(5);
    timer_->SetEnabled(true);
    // Still on the GUI thread: the first tick is handed over meanwhile and waits.
    ASSERT_TRUE(log_->WaitFor([&] { return !log_->dispatched.empty(); }));
    if (destroy) {
      timer_.reset();
    } else {
      timer_->SetEnabled(false);
    }
  });
  ASSERT_TRUE(log_->WaitFor([&] { return log_->returned >= 1; }));
  std::this_thread::sleep_for(30ms);
  std::lock_guard lock(log_->mutex);
  EXPECT_EQ(log_->handled, 0);
  EXPECT_EQ(log_->dispatched.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(DisableOrDestroy, HandOverTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param_info) { return param_info.param ? "Destroy" : "Disable"; });

TEST_F(ThreadedTimerTest, HandlerMayDestroyItsOwnTimer) {
  MakeTimer();
  OnGui([&] {
    timer_->SetInterval(5);
    timer_->SetOnTimer([&](TThreadedTimer&) {
      timer_.reset();
      CountTick();
    });
    timer_->SetEnabled(true);
  });
  ASSERT_TRUE(log_->WaitFor([&] { return log_->returned >= 1; }));
  std::this_thread::sleep_for(30ms);
  std::lock_guard lock(log_->mutex);
  EXPECT_EQ(log_->handled, 1);
  EXPECT_EQ(log_->dispatched.size(), 1u);
}

TEST_F(ThreadedTimerTest, LowerPriorityRaisesTheTimerThreadsNiceValue) {
  MakeTimer();
  errno = 0;
  const int process_nice = getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  OnGui([&] {
    timer_->SetThreadPriority(TThreadPriority::tpLowest);
    EXPECT_EQ(timer_->GetThreadPriority(), TThreadPriority::tpLowest);
    timer_->SetInterval(5);
    timer_->SetEnabled(true);
  });
  ASSERT_TRUE(log_->WaitFor([&] { return log_->handled >= 1; }));
  OnGui([&] { timer_->SetEnabled(false); });
  std::lock_guard lock(log_->mutex);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(log_->timer_thread_id)),
            std::min(process_nice + 10, 19));
}

}  // namespace
}  // namespace platform
