// Path speed adaptation of the job mode: the vector factor table, the
// curvature and rotary adaptations and their bounds.
#include <gtest/gtest.h>

#include <numbers>

#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "planning/contour_inputs.h"
#include "planning/move_planner.h"
#include "planning/path_speed.h"
#include "planning/ramp_follower.h"
#include "planning/ramp_tables.h"
#include "planning_fixture.h"

namespace tvlink_test {
namespace {

class TvlinkPathSpeedTest : public PlanningTest {
 protected:
  // X ramp 1000 -> 24000 steps/s in 10 ms; row 0 at 6000 steps/s (target
  // 99); job mode.
  void SetUp() override {
    PlanningTest::SetUp();
    SetAllRamps(24000, 1000, 10);
    tvlink::speed_row(0).speed = 6000;
    tvlink::controller_state().controller_mode = 2;
  }
  // Plans a move as the job mode does and returns its target interval.
  uint32_t Plan(tvlink::MoveDeltas deltas) {
    tvlink::plan_move(deltas, true);
    return tvlink::ramp_follower().target;
  }
};

TEST_F(TvlinkPathSpeedTest, VectorFactorTable) {
  const struct {
    int64_t a;
    int64_t b;
    int32_t factor;
  } cases[] = {
      {1000, 1000, 1414}, {1000, 500, 1100}, {1000, 0, 1000}, {0, 7, 1000},    {500, 1000, 1100},
      {1001, 1000, 1400}, {1020, 1000, 1400}, {1021, 1000, 1379}, {1250, 1000, 1280}, {1251, 1000, 1262},
      {1299, 1000, 1262}, {1300, 1000, 1238}, {5000, 1000, 1019}, {5001, 1000, 1000}, {3571, 1000, 1038},
  };
  for (const auto& c : cases) EXPECT_EQ(tvlink::vector_speed_factor(c.a, c.b), c.factor) << c.a << "/" << c.b;
}

TEST_F(TvlinkPathSpeedTest, VectorCorrectionLengthensADiagonal) {
  tvlink::set_param(tvlink::Param::DY, 1);
  EXPECT_EQ(Plan({100, 100, 0, 0}), 99u * 1414 / 1000);
  EXPECT_EQ(Plan({100, 0, 0, 0}), 99u);
  // Outside the job mode the row's target stands.
  tvlink::controller_state().controller_mode = 1;
  EXPECT_EQ(Plan({100, 100, 0, 0}), 99u);
}

TEST_F(TvlinkPathSpeedTest, TightCornerSlowsToTheStartSpeed) {
  tvlink::set_param(tvlink::Param::DY, 2);
  EXPECT_EQ(Plan({100, 0, 0, 0}), 99u);  // from rest: nothing to compare with
  tvlink::contour_inputs().xy_change_radians = std::numbers::pi / 2;
  EXPECT_EQ(Plan({0, 100, 0, 0}), tvlink::axis_ramp(0).start_interval);
}

TEST_F(TvlinkPathSpeedTest, StraightContinuationNeverSlows) {
  tvlink::set_param(tvlink::Param::DY, 2 | 1);
  tvlink::contour_inputs().xy_change_radians = 0.0;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Plan({100, 0, 0, 0}), 99u) << i;
  // A turn of almost nothing is as straight, and its radius does not overflow.
  tvlink::contour_inputs().xy_change_radians = 1e-12;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Plan({100, 0, 0, 0}), 99u) << i;
}

TEST_F(TvlinkPathSpeedTest, LongMovesAreLeftAlone) {
  tvlink::set_param(tvlink::Param::DY, 2);
  Plan({100, 0, 0, 0});
  tvlink::contour_inputs().xy_change_radians = std::numbers::pi / 2;
  // Half the XY length reaches RMAX / 16 = 6250.
  EXPECT_EQ(Plan({12500, 0, 0, 0}), 99u);
}

TEST_F(TvlinkPathSpeedTest, RotaryTurnSlowsByTheRadiusOfTheTurn) {
  tvlink::set_param(tvlink::Param::DY, 4);
  // Z numerator 100: a quarter turn is 25 steps; half the XY length is 50,
  // so the radius is 50 / cos(pi / 4) = 70, below RMIN: (596 + 5) x RST.
  EXPECT_EQ(Plan({100, 0, 25, 0}), 3005u);
}

TEST_F(TvlinkPathSpeedTest, FullRotaryTurnDoesNotOverflowTheRadius) {
  tvlink::set_param(tvlink::Param::DY, 4 | 2 | 1);
  for (int i = 0; i < 3; ++i) {
    const uint32_t target = Plan({100, 40, 100, 0});  // one whole revolution of Z
    EXPECT_GE(target, 99u);
    EXPECT_LE(target, 65535u);
  }
}

TEST_F(TvlinkPathSpeedTest, TargetIsNeverShorterThanTheRowAllows) {
  tvlink::set_param(tvlink::Param::DY, 1 | 2 | 4);
  const struct {
    tvlink::MoveDeltas deltas;
    double change;
  } moves[] = {{{100, 0, 0, 0}, 0.0},   {{100, 100, 3, 0}, 0.8}, {{10, 100, 0, 0}, 0.3},
               {{400, 10, 0, 0}, 1.4},  {{50, 50, -7, 0}, 2.9},  {{1000, 0, 0, 0}, 0.01},
               {{3, 4, 0, 2}, 0.5},     {{7, 0, 0, 0}, 3.1}};
  for (int round = 0; round < 3; ++round) {
    for (const auto& move : moves) {
      tvlink::contour_inputs().xy_change_radians = move.change;
      tvlink::contour_inputs().arc_radius_units = round == 1 ? 1500 : 0;
      const uint32_t target = Plan(move.deltas);
      EXPECT_GE(target, 99u);
      EXPECT_LE(target, 65535u);
    }
  }
}

}  // namespace
}  // namespace tvlink_test
