// The knife's direction, state and position.
#include <gtest/gtest.h>

#include <numbers>

#include "core/base/param_table.h"
#include "job/runner/job_runner.h"
#include "job/runner/runner_state.h"
#include "job/runner/shared_steps.h"

namespace {


class KnifeAngleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetParamTable();
    ResetJobRunner();
    gParamTable[param::X4AN].value = 3600;
    gRunner.knifeThreshold[0] = 10 * std::numbers::pi / 180;
    gRunner.knifeThreshold[1] = 45 * std::numbers::pi / 180;
  }
  void TearDown() override {
    ResetParamTable();
    ResetJobRunner();
  }
};

TEST_F(KnifeAngleTest, DirectionsStatesAndPositions) {
  struct Case {
    int32_t dx, dy;
    int32_t state;
    int32_t position;
  };
  // From 0 degrees on, each row after the one before.
  const Case cases[] = {
      {100, 0, 0, 0},      // straight on
      {100, 50, 1, 265},   // 26.6 degrees: medium
      {0, 100, 2, 900},    // 90
      {-100, 100, 1, 1350},  // 135: 45 degrees is not above SCHNW2
      {-100, -100, 2, 2250},  // -135 stays within half a turn: 225 degrees
      {0, 0, 0, 2250},     // no direction: the angle stays
      {100, -100, 2, 3150},  // -45 is nearer as 315
      {100, 0, 1, 3600},   // and 0 as a whole turn
  };
  for (const Case& c : cases) {
    const int32_t u = TangentialAngle(c.dx, c.dy);
    EXPECT_EQ(gRunner.knifeState, c.state) << c.dx << "," << c.dy;
    EXPECT_EQ(u, c.position) << c.dx << "," << c.dy;
    EXPECT_EQ(gRunner.knifePosition, c.position);
  }
}

TEST_F(KnifeAngleTest, ChangeAcrossHalfATurnIsSmallAndPositive) {
  gRunner.knifeAngle = std::numbers::pi - 0.01;
  gRunner.knifePosition = 1794;
  const int32_t u = TangentialAngle(-1000, -10);  // just above -pi
  EXPECT_EQ(gRunner.knifeState, 0);
  EXPECT_GT(u, 1794);
  EXPECT_LT(u, 1820);
}

TEST_F(KnifeAngleTest, FullTurnsKeepTheAngleWithinTheLimits) {
  gParamTable[param::DREH360].value = 1;
  gRunner.knifeLimit[0] = -std::numbers::pi / 2;
  gRunner.knifeLimit[1] = 3 * std::numbers::pi / 2;
  EXPECT_EQ(TangentialAngle(-100, -100), 2250);  // -135 degrees is below the lower limit
  EXPECT_EQ(TangentialAngle(0, -100), -900);
  EXPECT_EQ(gRunner.knifePosition, 0);  // only the position without full turns is kept
}

TEST_F(KnifeAngleTest, AFourthAxisWithoutUnitsGivesPositionZero) {
  gParamTable[param::X4AN].value = 0;
  EXPECT_EQ(TangentialAngle(0, 100), 0);
}

}  // namespace
