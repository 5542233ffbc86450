// Planning on one thread while another outputs the ring, as the cycle thread
// and the step callback do: nothing is lost, and the braking rewrites meet
// the output without a race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/speed_rows.h"
#include "planning/move_planner.h"
#include "planning/queued_braking.h"
#include "planning/ramp_follower.h"
#include "planning_fixture.h"
#include "steps/step_queue.h"

namespace tvlink_test {
namespace {

class TvlinkPlanningConcurrencyTest : public PlanningTest {
 protected:
  void StartOutput() {
    output_ = std::thread([this] {
      TakenEntry entry;
      while (!stop_output_.load()) {
        if (!take_entry(*step_, &entry)) std::this_thread::yield();
      }
      while (take_entry(*step_, &entry)) {
      }
    });
  }
  void StopOutput() {
    stop_output_ = true;
    output_.join();
  }
  void PlanWhole(tvlink::MoveDeltas deltas) {
    tvlink::plan_move(deltas, true);
    while (deltas != tvlink::MoveDeltas{}) {
      std::this_thread::yield();
      tvlink::plan_move(deltas, false);
    }
  }

  std::thread output_;
  std::atomic<bool> stop_output_{false};
};

TEST_F(TvlinkPlanningConcurrencyTest, EveryPlannedStepReachesTheOutput) {
  SetAllRamps(24000, 1000, 50);
  tvlink::speed_row(0).speed = 20000;
  StartOutput();
  PlanWhole({40000, -15000, 0, 0});
  tvlink::ramp_to_stop();
  PlanWhole({-10000, 5000, 300, 0});
  tvlink::ramp_to_stop();
  StopOutput();
  EXPECT_EQ(tvlink::get_axis_position(0), 30000);
  EXPECT_EQ(tvlink::get_axis_position(1), -10000);
  EXPECT_EQ(tvlink::get_axis_position(2), 300);
  EXPECT_EQ(tvlink::step_queue_steps(), 0);
}

TEST_F(TvlinkPlanningConcurrencyTest, FastStopWhileTheOutputRuns) {
  SetAllRamps(24000, 1000, 50);
  tvlink::speed_row(0).speed = 20000;
  tvlink::MoveDeltas deltas{60000, 0, 0, 0};
  tvlink::plan_move(deltas, true);
  StartOutput();
  std::this_thread::yield();
  tvlink::fast_stop();
  StopOutput();
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  EXPECT_EQ(tvlink::step_queue_steps(), 0);
  EXPECT_GT(tvlink::get_axis_position(0), 0);
  EXPECT_LE(tvlink::get_axis_position(0), 60000 - deltas[0]);  // never a step that was not planned
}

}  // namespace
}  // namespace tvlink_test
