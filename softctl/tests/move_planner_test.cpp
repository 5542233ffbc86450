// The move planners: leading axis, step distribution, backlash, incremental
// planning on a full ring and the stop requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/axis_setup.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "planning/move_planner.h"
#include "planning/queued_braking.h"
#include "planning/ramp_follower.h"
#include "planning/ramp_tables.h"
#include "planning_fixture.h"
#include "steps/backlash.h"
#include "steps/step_queue.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace tvlink_test {
namespace {

// Plans moves with plan_move and inspects what lands in the step ring. A test first fixes ramps,
// row speed and backlash, then passes deltas that the planner counts down as it queues steps, so
// what remains in them is the part not yet planned. Passing true starts a move and false goes on
// with the rest. Results are read as queued entries, as the count of queued steps or, once Consume
// has taken the entries, as axis positions.
class TvlinkMovePlannerTest : public PlanningTest {
 protected:
  // Start speed = top speed: empty tables, every step at the row's interval.
  void WithoutRamps(int32_t steps_per_s = 5960) {
    // An interval is 596000 divided by the speed, so the default of 5960 steps per second gives a
    // round 100.
    SetAllRamps(steps_per_s, steps_per_s, 250);
    tvlink::speed_row(0).speed = steps_per_s;
  }
  static void SetBacklash(int axis, int32_t steps) {
    tvlink::axis_setup(axis).backlash_steps = steps;
    tvlink::controller_state().backlash_active = true;
  }
  // The step entries' axis letters: "X" for an X step, "XY" for both, ...
  std::vector<std::string> StepAxes() const {
    std::vector<std::string> steps;
    for (const TakenEntry& entry : Queued()) {
      // Special entries hold a small kind number in place of an interval and move no axis.
      if (entry.interval <= tvlink::kLastSpecialKind) continue;
      std::string axes;
      for (int axis = 0; axis < tvlink::kAxisCount; ++axis) {
        // Each axis has two bits, and the upper one is the step: 0x02 for X, 0x08 for Y, 0x20 for
        // Z and 0x80 for U.
        if (entry.stepdir & (0x02 << (2 * axis))) axes += "XYZU"[axis];
      }
      steps.push_back(axes);
    }
    return steps;
  }
};

TEST_F(TvlinkMovePlannerTest, AMoveOfNothingQueuesNothing) {
  tvlink::MoveDeltas deltas{};
  tvlink::plan_move(deltas, true);
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  EXPECT_EQ(tvlink::get_motion_state(), 0u);
}

TEST_F(TvlinkMovePlannerTest, SecondaryAxisStepsByErrorAccumulation) {
  WithoutRamps();
  tvlink::MoveDeltas deltas{10, 3, 0, 0};
  tvlink::plan_move(deltas, true);
  EXPECT_EQ(deltas, (tvlink::MoveDeltas{0, 0, 0, 0}));
  // The pattern is that of a sum that starts at half of 10, gains 3 with each X step and gives a Y
  // step and loses 10 when it exceeds 10: 8, 11, then 4, 7, 10, 13. Y therefore steps with the
  // 2nd, 6th and 9th X step, spread over the move.
  const std::vector<std::string> expected = {"X", "XY", "X", "X", "X", "XY", "X", "X", "XY", "X"};
  EXPECT_EQ(StepAxes(), expected);
  // A step of both axes is one entry and counts once, so the total is 10 and not 13.
  EXPECT_EQ(tvlink::step_queue_steps(), 10);
  EXPECT_EQ(tvlink::get_motion_state(), 1u);
  // One direction entry, then the steps at the row's interval.
  const std::vector<TakenEntry> entries = Queued();
  ASSERT_EQ(entries.size(), 11u);
  EXPECT_EQ(entries[0].interval, tvlink::kSpecialDirection);
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_EQ(entries[i].interval, 100u) << i;
}

TEST_F(TvlinkMovePlannerTest, LeadingAxisIsTheLargestCountAndXOnATie) {
  WithoutRamps();
  const struct {
    tvlink::MoveDeltas deltas;
    int8_t lead;
  } cases[] = {{{5, -5, 0, 0}, 0}, {{2, -7, 0, 0}, 1}, {{3, 3, 9, 0}, 2}, {{0, 1, 1, 1}, 1}, {{1, 0, 2, 3}, 3}};
  for (const auto& c : cases) {
    // Empties the ring so that the last entry belongs to this case. Its ramp class names the
    // leading axis.
    tvlink::step_queue_flush();
    tvlink::MoveDeltas deltas = c.deltas;
    tvlink::plan_move(deltas, true);
    const std::vector<TakenEntry> entries = Queued();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().ramp_class, c.lead) << c.deltas[0] << "," << c.deltas[1] << "," << c.deltas[2];
    EXPECT_EQ(deltas, (tvlink::MoveDeltas{0, 0, 0, 0}));
  }
}

TEST_F(TvlinkMovePlannerTest, BacklashLengthensAReversalButNotThePositionReadBack) {
  WithoutRamps();
  SetBacklash(0, 5);
  tvlink::MoveDeltas away{-10, 0, 0, 0};
  tvlink::plan_move(away, true);
  EXPECT_EQ(tvlink::step_queue_steps(), 15);  // the first reversal from rest counts too
  Consume(static_cast<int32_t>(tvlink::step_queue_fill()));
  // The output made 15 steps, but the 5 that only take up the play are left out of the position.
  EXPECT_EQ(tvlink::get_axis_position(0), -10);

  tvlink::MoveDeltas back{100, 0, 0, 0};
  tvlink::plan_move(back, true);
  // Turning back costs the 5 steps again, 100 + 5, and the position ends at -10 + 100 = 90.
  EXPECT_EQ(tvlink::step_queue_steps(), 105);
  Consume(static_cast<int32_t>(tvlink::step_queue_fill()));
  EXPECT_EQ(tvlink::get_axis_position(0), 90);
  // The offset belongs to the minus direction and is gone after a move in plus.
  EXPECT_EQ(tvlink::backlash_offset_steps(0), 0);

  // The same direction again adds nothing.
  tvlink::MoveDeltas further{20, 0, 0, 0};
  tvlink::plan_move(further, true);
  EXPECT_EQ(tvlink::step_queue_steps(), 20);
}

TEST_F(TvlinkMovePlannerTest, MultiAxisMoveWithBacklashAndRamp) {
  SetAllRamps(24000, 1000, 10);
  tvlink::speed_row(0).speed = 6000;
  SetBacklash(1, 2);
  SetBacklash(2, 3);
  tvlink::MoveDeltas deltas{37, -20, 11, 0};
  tvlink::plan_move(deltas, true);
  EXPECT_EQ(deltas, (tvlink::MoveDeltas{0, 0, 0, 0}));
  // Braking to a stop changes the queued steps' timing but adds none: the count below is still the
  // 37 of the leading X.
  tvlink::ramp_to_stop();
  EXPECT_GOLDEN(torvik_test::TestData("golden/planner_backlash_move.txt"), QueuedText());
  const std::vector<std::string> axes = StepAxes();
  ASSERT_EQ(axes.size(), 37u);
  int32_t y_steps = 0;
  int32_t z_steps = 0;
  for (const std::string& step : axes) {
    y_steps += step.find('Y') != std::string::npos ? 1 : 0;
    z_steps += step.find('Z') != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(y_steps, 22);  // Y reverses from the start direction: 2 more
  EXPECT_EQ(z_steps, 11);  // Z goes on in the start direction
}

TEST_F(TvlinkMovePlannerTest, FullRingEndsTheCallAndTheMoveGoesOnLater) {
  WithoutRamps();
  tvlink::MoveDeltas deltas{20000, 0, 0, 0};
  tvlink::plan_move(deltas, true);
  const uint32_t fill = tvlink::step_queue_fill();
  EXPECT_GE(fill, tvlink::kStepRingSlots - 2);
  // One entry of the ring is the direction entry, so fill - 1 steps have been planned and the rest
  // must still stand in the deltas.
  EXPECT_EQ(deltas[0], 20000 - static_cast<int32_t>(fill - 1));
  Consume(5000);
  // Passing false keeps the move going from the remaining deltas. It needs several calls, each
  // after some output has made room.
  tvlink::plan_move(deltas, false);
  Consume(static_cast<int32_t>(tvlink::step_queue_fill()));
  tvlink::plan_move(deltas, false);
  EXPECT_EQ(deltas[0], 0);
  // The direction hasn't changed, so the last part holds steps only and both counts agree.
  EXPECT_EQ(tvlink::step_queue_steps(), static_cast<int32_t>(tvlink::step_queue_fill()));
}

TEST_F(TvlinkMovePlannerTest, StopAndResyncRequestsEndTheCall) {
  WithoutRamps();
  // Either request alone must keep the planner from queueing, with all 50 steps left. The flag is
  // cleared after each round, or the second round would run with both set.
  for (bool* request : {&tvlink::controller_state().stop_request, &tvlink::controller_state().resync_request}) {
    *request = true;
    tvlink::MoveDeltas deltas{50, 0, 0, 0};
    tvlink::plan_move(deltas, true);
    EXPECT_EQ(deltas[0], 50);
    *request = false;
  }
}

TEST_F(TvlinkMovePlannerTest, JobModeKeepsEachAxisWithinItsOwnSpeed) {
  // Y: 4 steps per unit and at most 100 units/s; X 1/1. Row 1000 units/s.
  tvlink::AxisSetup& y = tvlink::axis_setup(1);
  y.resolution_numerator = 400;
  y.resolution_denominator = 100;
  tvlink::reduce_fraction(400, 100, &y.reduced_numerator, &y.reduced_denominator);
  // Has to follow the change of the fraction, as the derived values come from it.
  tvlink::derive_resolution(1);
  SetAllRamps(1000, 1000, 250);
  // Comes after SetAllRamps, which would otherwise overwrite the lower limit of Y.
  SetRamp(1, 100, 100, 250);
  tvlink::speed_row(0).speed = 1000;
  tvlink::controller_state().controller_mode = 2;
  tvlink::set_drained(false);  // no path-speed reset on the first move
  tvlink::MoveDeltas deltas{100, 100, 0, 0};
  tvlink::plan_move(deltas, true);
  // X leads (tie) at 596; Y's own limit, 596000 / 4 / 100 = 1490 per Y step,
  // holds the move to 1490.
  EXPECT_EQ(tvlink::ramp_follower().target, 1490u);
}

}  // namespace
}  // namespace tvlink_test
