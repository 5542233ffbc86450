// Ramp shapes, the axis ramp tables built from them, clamp_interval and the
// intervals of a speed row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/speed_rows.h"
#include "planning/ramp_shapes.h"
#include "planning/ramp_tables.h"
#include "planning_fixture.h"
#include "steps/step_queue.h"

namespace tvlink_test {
namespace {

using TvlinkRampTableTest = PlanningTest;

// Checks the ramp arithmetic by numbers: a speed in steps/s becomes the interval 596000 / speed,
// cut to a whole number, so a table runs from short, fast intervals to the long ones of the slow
// start. The tests set ramps, shapes or axis resolutions, call build_ramp_table, then read the
// axis ramp or speed row it filled. Ascending looks at the first ramp.ramp entries alone, as the
// slot behind them can hold a closing 0; equal neighbours pass, because the cut can give several
// steps the same interval.
bool Ascending(const tvlink::AxisRamp& ramp) {
  return std::is_sorted(ramp.table.begin(), ramp.table.begin() + ramp.ramp);
}

TEST(TvlinkRampShapeTest, BuiltInShapesHoldTheirPublishedValues) {
  const tvlink::RampShape& linear = tvlink::ramp_shape(1);
  // The last index, 1023, thus holds 1024, which stands for the full top speed.
  for (int i = 0; i < tvlink::kRampShapeEntries; ++i) ASSERT_EQ(linear[i], i + 1);
  const struct {
    int shape;
    int silent_entries;
    int16_t values[7];  // at 64, 128, 256, 512, 768, 960, 1000
  } cases[] = {{2, 20, {10, 39, 151, 513, 875, 1014, 1022}}, {3, 44, {2, 18, 107, 513, 918, 1021, 1023}}};
  const int indices[7] = {64, 128, 256, 512, 768, 960, 1000};
  for (const auto& c : cases) {
    const tvlink::RampShape& shape = tvlink::ramp_shape(c.shape);
    for (int i = 0; i < c.silent_entries; ++i) EXPECT_EQ(shape[i], 0) << c.shape << " at " << i;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(shape[indices[k]], c.values[k]) << c.shape << " at " << indices[k];
    EXPECT_EQ(shape[1023], 1024) << c.shape;
    EXPECT_TRUE(std::is_sorted(shape.begin(), shape.end())) << c.shape;
  }
  // The cosine shape stays within 1 of its curve; the steep one climbs 2 per
  // index in the middle.
  const tvlink::RampShape& cosine = tvlink::ramp_shape(2);
  for (int i = 0; i < tvlink::kRampShapeEntries; ++i) {
    // At index 512 the curve gives 512.8 and the table holds 513; the tolerance of 1 leaves room
    // for such rounding.
    EXPECT_LE(std::fabs(cosine[i] - 512.0 * (1.0 - std::cos(std::numbers::pi * i / 1023))), 1.0) << i;
  }
  const tvlink::RampShape& steep = tvlink::ramp_shape(3);
  EXPECT_EQ(steep[513] - steep[511], 4);
}

TEST_F(TvlinkRampTableTest, LinearRampsMatchTheirWorkedExamples) {
  const struct {
    int32_t top_steps_per_s;
    int32_t start_steps_per_s;
    int32_t ramp_ms;
    int32_t entries;
    uint32_t first;
    uint32_t last;
  } cases[] = {
      {24000, 1000, 10, 117, 24, 248},  // 2400 steps/s after the first millisecond
      {1000, 100, 250, 122, 597, 19866},  // 4 steps/s after 1 ms: starts at 30 steps/s
  };
  for (const auto& c : cases) {
    SetRamp(0, c.top_steps_per_s, c.start_steps_per_s, c.ramp_ms);
    tvlink::build_ramp_table(0, 0);
    const tvlink::AxisRamp& ramp = tvlink::axis_ramp(0);
    EXPECT_EQ(ramp.ramp, c.entries);
    ASSERT_GT(ramp.ramp, 0);
    // 596000 / 24000 is 24.8, cut to 24. In the second case full speed would be 596, so the 597 is
    // a step just short of it.
    EXPECT_EQ(ramp.table[0], c.first);
    // The slow end comes from the speed after one millisecond, not from the start speed: 596000 /
    // 2400 gives 248, where 1000 steps/s would give 596.
    EXPECT_EQ(ramp.table[ramp.ramp - 1], c.last);
    // The closing 0 is not counted in ramp.ramp.
    EXPECT_EQ(ramp.table[ramp.ramp], 0u);
    EXPECT_TRUE(Ascending(ramp));
  }
}

TEST_F(TvlinkRampTableTest, ShapedRampsClimbToTheTopSpeed) {
  for (int32_t shape = 1; shape <= 3; ++shape) {
    tvlink::set_param(tvlink::Param::RP, shape);
    SetRamp(0, 20000, 500, 200);
    tvlink::build_ramp_table(0, 0);
    const tvlink::AxisRamp& ramp = tvlink::axis_ramp(0);
    ASSERT_GT(ramp.ramp, 100) << shape;
    EXPECT_TRUE(Ascending(ramp)) << shape;
    // The last step before full speed, one short of 596000 / 20000.
    EXPECT_LE(ramp.table[0], 596000u / 19000) << shape;
    // The bound is the longest interval the output range allows, not the 1192 of 500 steps/s,
    // because a table can begin slower than its start speed.
    EXPECT_LE(ramp.table[ramp.ramp - 1], 65535u) << shape;
  }
}

TEST_F(TvlinkRampTableTest, LoadedShapeThatNeverReachesFullSpeedEnds) {
  // Every entry is 512 of 1024, so the speed stays at 10000 steps/s and the builder cannot wait
  // for the top speed to end the table.
  tvlink::loaded_ramp_shape().fill(512);
  tvlink::set_param(tvlink::Param::RP, 4);
  SetRamp(0, 20000, 500, 100);
  tvlink::build_ramp_table(0, 0);
  const tvlink::AxisRamp& ramp = tvlink::axis_ramp(0);
  ASSERT_GT(ramp.ramp, 0);
  EXPECT_EQ(ramp.table[0], 596000u / 10000);  // half the top speed is as fast as it gets
  EXPECT_TRUE(Ascending(ramp));
}

TEST_F(TvlinkRampTableTest, RampThatWouldOverrunItsTableStopsWhenFull) {
  // 1023 of 1024 holds the speed near 23976 steps/s, just under the top, so over 700 ms the number
  // of slots is what ends the table.
  tvlink::loaded_ramp_shape().fill(1023);
  tvlink::set_param(tvlink::Param::RP, 4);
  SetRamp(0, 24000, 500, 700);
  tvlink::build_ramp_table(0, 0);
  const tvlink::AxisRamp& ramp = tvlink::axis_ramp(0);
  EXPECT_EQ(ramp.ramp, tvlink::kRampTableSlots);
  EXPECT_TRUE(Ascending(ramp));
}

// Equal start and top speeds leave nothing to ramp: the count is 0 and the closing 0 sits in the
// first slot.
TEST_F(TvlinkRampTableTest, StartNotSlowerThanTheTopGivesAnEmptyTable) {
  SetRamp(0, 1000, 1000, 250);
  tvlink::build_ramp_table(0, 0);
  EXPECT_EQ(tvlink::axis_ramp(0).ramp, 0);
  EXPECT_EQ(tvlink::axis_ramp(0).table[0], 0u);
}

TEST_F(TvlinkRampTableTest, ClampIntervalKeepsTheOutputRange) {
  const struct {
    int64_t interval;
    int32_t res16;
    int32_t res17;
    uint32_t expected;
  } cases[] = {
      {70000, 0, 0, 65535}, {10, 0, 0, 24}, {50, 1, 0, 96}, {50, 0, 0, 50}, {10, 1, 0, 24},
      {20, 0, 1, 20},       {3, 0, 1, 11},  {0, 0, 1, 11},  {65535, 0, 0, 65535},
  };
  for (const auto& c : cases) {
    // Both options are set for every case, as a value left from the case before would change the
    // limits. The shortest interval is 24, or 11 with RES17 on; RES16 turns 50 into 96 yet leaves
    // 10 at 24, so it is no plain lower limit.
    tvlink::set_param(tvlink::Param::RES16, c.res16);
    tvlink::set_param(tvlink::Param::RES17, c.res17);
    EXPECT_EQ(tvlink::clamp_interval(c.interval), c.expected) << c.interval;
  }
}

TEST_F(TvlinkRampTableTest, SpeedRowGivesEachAxisItsIntervalAndTheTarget) {
  // X: 4 steps per unit, Y: 1/1; row speed 1000 units/s, Y limited to 500.
  tvlink::AxisSetup& x = tvlink::axis_setup(0);
  x.reduced_numerator = 4;
  x.reduced_denominator = 1;
  SetRamp(1, 500, 100, 250);
  tvlink::set_corner_angle(4, 45);
  tvlink::speed_row(4).speed = 1000;
  const uint32_t target = tvlink::build_ramp_table(4, 0);
  const tvlink::SpeedRow& row = tvlink::speed_row(4);
  EXPECT_EQ(row.built, 1);
  EXPECT_EQ(row.intervals[0], 149u);   // 596000 / 4 / 1000
  EXPECT_EQ(row.intervals[1], 1192u);  // 596000 / 500
  // The angle is set in degrees and kept in the row in radians.
  EXPECT_NEAR(row.corner_angle_radians, std::numbers::pi / 4, 1e-12);
  // The target is the interval of X, not the longer one of the limited Y.
  EXPECT_EQ(target, 149u);
  EXPECT_EQ(tvlink::move_spans().limit_intervals[1], 1192u);
}

TEST_F(TvlinkRampTableTest, SlowestStartOfXyzBecomesTheirsWhenTheFourthAxisIsBuilt) {
  SetRamp(0, 10000, 1000, 250);
  SetRamp(1, 10000, 500, 250);
  SetRamp(2, 10000, 2000, 250);
  SetRamp(3, 10000, 100, 250);
  tvlink::build_ramp_table(0, 0);
  // The slowest of the three starts is Y's 500 steps/s, and 596000 / 500 is 1192; the fourth axis
  // keeps its own 596000 / 100.
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(tvlink::axis_ramp(axis).start_interval, 1192u) << axis;
  EXPECT_EQ(tvlink::axis_ramp(3).start_interval, 5960u);
  // The 59 is 596000 / 10000 cut to a whole number, the interval at the top speed all four axes
  // share.
  EXPECT_EQ(tvlink::step_memory()->class_min_delay_100ns[0], 17 * 59);
}

TEST_F(TvlinkRampTableTest, LargeResolutionsDoNotOverflowTheRowInterval) {
  // 3 steps per 1000000 units: 596000 / 3 * 1000000 needs 64 bits.
  tvlink::AxisSetup& x = tvlink::axis_setup(0);
  x.reduced_numerator = 3;
  x.reduced_denominator = 1000000;
  // The division comes first and drops its remainder: 596000 / 3 is 198666, and only then is it
  // multiplied, giving 198666000000, far beyond 32 bits.
  EXPECT_EQ(tvlink::unit_rate_interval(0), int64_t{198666} * 1000000);
  tvlink::build_ramp_table(0, 0);
  // The row's interval is still too long for the output and ends at the upper limit instead of
  // wrapping to a short, fast one.
  EXPECT_EQ(tvlink::speed_row(0).intervals[0], 65535u);
}

}  // namespace
}  // namespace tvlink_test
