// Axis resolution: the reduced fraction, the derived factors and the
// conversions between length units and steps.
#include <gtest/gtest.h>

#include "base/axis_setup.h"

namespace tvlink_test {
namespace {

// Checks how a resolution a/b is reduced and turned into conversion factors, and that
// units_to_steps and steps_to_units follow it through rounding, negative values and saturation.
// The axis setups outlive a single test, so TearDown resets what SetResolution or a test wrote
// into them.
class TvlinkAxisSetupTest : public ::testing::Test {
 protected:
  void TearDown() override { tvlink::reset_axis_setups(); }

  // Sets X to a/b as the set-up's application does.
  static void SetResolution(int32_t numerator, int32_t denominator) {
    tvlink::AxisSetup& x = tvlink::axis_setup(0);
    x.resolution_numerator = numerator;
    x.resolution_denominator = denominator;
    // The reduced fraction goes into the setup before derive_resolution runs on it; every change
    // of a/b needs both calls again.
    tvlink::reduce_fraction(numerator, denominator, &x.reduced_numerator, &x.reduced_denominator);
    tvlink::derive_resolution(0);
  }
};

TEST_F(TvlinkAxisSetupTest, ReduceFractionRemovesOnlyTwoFiveAndThree) {
  // 49/14 keeps its common factor 7, and 0/5 comes back unchanged rather than as 0/1.
  const struct {
    int32_t a, b, z, n;
  } cases[] = {{100, 100, 1, 1}, {400, 100, 4, 1}, {12, 18, 2, 3}, {1000, 3, 1000, 3}, {49, 14, 49, 14}, {0, 5, 0, 5}};
  for (const auto& c : cases) {
    int32_t z = 0;
    int32_t n = 0;
    tvlink::reduce_fraction(c.a, c.b, &z, &n);
    EXPECT_EQ(z, c.z) << c.a << "/" << c.b;
    EXPECT_EQ(n, c.n) << c.a << "/" << c.b;
  }
}

TEST_F(TvlinkAxisSetupTest, SmallRatioRoundsToTheNearestStep) {
  SetResolution(400, 100);
  EXPECT_EQ(tvlink::axis_setup(0).small_ratio, 1);
  EXPECT_EQ(tvlink::units_to_steps(10, 0), 40);
  EXPECT_EQ(tvlink::steps_to_units(40, 0), 10);
  EXPECT_EQ(tvlink::units_to_steps(-3, 0), -12);
  // Rounding goes by magnitude: 2 x 2/3 = 1.33 gives 1 and -1.33 gives -1, not -2.
  SetResolution(2, 3);
  EXPECT_EQ(tvlink::units_to_steps(2, 0), 1);  // 1.33
  EXPECT_EQ(tvlink::units_to_steps(-2, 0), -1);
}

TEST_F(TvlinkAxisSetupTest, LargeRatioUsesTheFixedPointFactor) {
  SetResolution(1000, 3);
  const tvlink::AxisSetup& x = tvlink::axis_setup(0);
  EXPECT_EQ(x.small_ratio, 0);
  // The digits are in base 256: 1000/3 x 256 = 85333.33, and the rest 0.33 x 256 = 85.33 gives 85
  // twice.
  EXPECT_EQ(x.factor_digits[0], 85333);
  EXPECT_EQ(x.factor_digits[1], 85);
  EXPECT_EQ(x.factor_digits[2], 85);
  EXPECT_EQ(tvlink::units_to_steps(3, 0), 1000);
  EXPECT_EQ(tvlink::units_to_steps(3000, 0), 1000000);
  // 9000000 x 1000/3 is 3000000000 steps, more than int32_t holds, so only the symmetry of the
  // signs is compared.
  EXPECT_EQ(tvlink::units_to_steps(9000000, 0), -tvlink::units_to_steps(-9000000, 0));
  EXPECT_EQ(tvlink::steps_to_units(1000, 0), 3);
}

TEST_F(TvlinkAxisSetupTest, ConversionsDoNotOverflowFor32BitResults) {
  const struct {
    int32_t numerator;
    int32_t denominator;
    int32_t units;
    int32_t steps;
  } cases[] = {
      {1000, 3, 30000, 10000000},  // v x d1 needs more than 32 bits beyond 25165 units
      {1000, 3, 3000000, 1000000000},
      {100000, 1, 20000, 2000000000},  // the small-ratio product too
  };
  for (const auto& c : cases) {
    SetResolution(c.numerator, c.denominator);
    EXPECT_EQ(tvlink::units_to_steps(c.units, 0), c.steps) << c.numerator << "/" << c.denominator << " " << c.units;
    EXPECT_EQ(tvlink::units_to_steps(-c.units, 0), -c.steps) << c.numerator << "/" << c.denominator;
    // The way back needs the width too: 1000000000 steps x 3 is already beyond 32 bits before the
    // division by 1000.
    EXPECT_EQ(tvlink::steps_to_units(c.steps, 0), c.units) << c.numerator << "/" << c.denominator << " " << c.steps;
  }
  // Beyond the 32-bit range the result saturates instead of wrapping.
  SetResolution(100000, 1);
  EXPECT_EQ(tvlink::units_to_steps(2000000000, 0), 2147483647);
  // The lower bound is -2147483647, one above the smallest int32_t, so both limits mirror each
  // other.
  EXPECT_EQ(tvlink::units_to_steps(-2000000000, 0), -2147483647);
}

TEST_F(TvlinkAxisSetupTest, DirectionLogicSwapsThePatterns) {
  EXPECT_EQ(tvlink::axis_setup(1).plus_pattern, 0x0C);
  EXPECT_EQ(tvlink::axis_setup(1).minus_pattern, 0x08);
  tvlink::axis_setup(1).direction_logic = 1;
  // Changing direction_logic alone is not enough here: the patterns are stored fields that this
  // call sets anew. They differ in bit 0x04 only.
  tvlink::set_direction_patterns(1);
  EXPECT_EQ(tvlink::axis_setup(1).plus_pattern, 0x08);
  EXPECT_EQ(tvlink::axis_setup(1).minus_pattern, 0x0C);
}

}  // namespace
}  // namespace tvlink_test
