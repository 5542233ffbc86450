// Display units, rounding, steps, clamps, tool-length compensation and HexToInt.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/units.h"

namespace {

// These tests set parameters and machine-state globals, call a conversion or correction function
// and compare the result with a worked value. The functions take their settings from that global
// state, so the fixture resets it around each test and a test sets only what differs from the
// reset state. The tool-length tests add a table of tool lengths and depend on order: the base is
// held in a global, so SetToolLengthBase has to run after a change of the reference tool and
// before a Z value is corrected.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Writes straight into the entry without a range check, so a test can also store values such as a
// reference tool of -1 or 100.
void SetParam(int32_t number, int32_t value) { gParamTable[number].value = value; }

class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  // Runs before and after each test because the table and the flags outlive the fixture object.
  // The machine starts offline here, so a test of online behaviour has to clear gOffline itself.
  static void Reset() {
    ResetParamTable();
    gMachineReferenced = 0;
    gOffline = 1;
    gHomingCompleted = 0;
    gToolSensorAvailable = 0;
    gActiveTool = 0;
    gDisplayedTool = 0;
    gToolLengthBase = 0;
    gRotaryFactor = 0;
  }
};

TEST_F(UnitsTest, ConversionsUseTheirExactConstants) {
  struct {
    int32_t units;
    // The speed factor of unit 2 is the reciprocal of the rounded 2.3622, not of 60 / 25.4.
    // EXPECT_EQ compares exactly, so a more precise constant would fail here.
    double speedFrom, speedTo, lengthFrom, lengthTo;  // of the input 1.0
  } const cases[] = {
      {0, 1.0, 1.0, 1.0, 1.0},
      {1, 1.0 / 60.0, 60.0, 1.0, 1.0},
      {2, 0.4233341800016933, 2.3622, 25.4, 1.0 / 25.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    SetParam(param::EINH, c.units);
    EXPECT_EQ(SpeedFromDisplay(1.0), c.speedFrom);
    EXPECT_EQ(SpeedToDisplay(1.0), c.speedTo);
    EXPECT_EQ(LengthFromDisplay(1.0), c.lengthFrom);
    EXPECT_EQ(LengthToDisplay(1.0), c.lengthTo);
  }
  SetParam(param::EINH, 1);
  EXPECT_DOUBLE_EQ(SpeedFromDisplay(600.0), 10.0);
  SetParam(param::EINH, 2);
  EXPECT_DOUBLE_EQ(LengthToDisplay(254.0), 10.0);
  // 60 / 25.4 is 2.362204..., so this keeps the rounded 2.3622 from being replaced by the
  // quotient.
  EXPECT_NE(SpeedToDisplay(1.0), 60.0 / 25.4);
}

TEST_F(UnitsTest, RoundHalfAwayFromZero) {
  const struct {
    double x;
    int32_t expected;
  } cases[] = {
      {2.5, 3},       {-2.5, -3},     {0.0, 0},       {-0.4, 0},
      {-0.5, -1},     {0.49, 0},      {1.5, 2},       {-1.49, -1},
      {2147483646.6, kMax},           {1e12, kMax},   {-1e12, kMin},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  // Values beyond the int32_t range stop at its ends and NaN gives 0. 2147483646.6 is still in
  // range but rounds up to exactly kMax.
  for (const auto& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.expected) << c.x;
}

TEST_F(UnitsTest, LengthToStepsUsesTheAxisResolutionPair) {
  SetParam(param::AZX, 400);
  SetParam(param::ANX, 1000);
  SetParam(param::AZY, 1);
  SetParam(param::ANY, 2);
  SetParam(param::AZZ, 3);
  SetParam(param::ANZ, 1);
  SetParam(param::X4AZ, 200);
  SetParam(param::X4AN, 360000);
  const struct {
    int32_t value_um, axis, steps;
  } cases[] = {
      {1000, 0, 400},   {1, 0, 0},           {-1250, 0, -500}, {3, 1, 2},
      {-3, 1, -2},      {1000, 2, 3000},     {360000, 3, 200}, {900, 3, 1},
      {1000, 4, 0},     {1000, -1, 0},
      // The product is formed in floating point: no 32-bit overflow.
      {19999999, 2, 59999997},
  };
  // Steps are the value times the AZ parameter divided by the AN parameter of the axis, rounded
  // half away from zero. Axis 0: -1250 * 400 / 1000 = -500. Axis 1: 3 * 1 / 2 = 1.5, which gives
  // 2. Axis 3: 900 * 200 / 360000 = 0.5, which gives 1. Axes outside 0 to 3 give 0.
  for (const auto& c : cases) {
    EXPECT_EQ(LengthToSteps(c.value_um, c.axis), c.steps) << c.value_um << " axis " << c.axis;
  }
  SetParam(param::ANX, 0);
  // A zero divisor gives 0 steps instead of a division by zero.
  EXPECT_EQ(LengthToSteps(1000, 0), 0);
}

TEST_F(UnitsTest, LimitZClipsOnlyWithZClippingOn) {
  SetParam(param::MZ, 5000);
  EXPECT_EQ(LimitZ(9000), 9000);
  SetParam(param::ZCL, 1);
  EXPECT_EQ(LimitZ(9000), 5000);
  EXPECT_EQ(LimitZ(5000), 5000);
  // MZ is an upper bound only, so a low Z passes unchanged.
  EXPECT_EQ(LimitZ(-9000), -9000);
}

TEST_F(UnitsTest, ClampToWorkAreaNeedsAReferencedOnlineHomedMachineWithMonitoring) {
  SetParam(param::ABNX, -100);
  SetParam(param::ABMX, 100);
  SetParam(param::ABNY, -200);
  SetParam(param::ABMY, 200);
  SetParam(param::ABNZ, -300);
  SetParam(param::ABMZ, 300);
  const struct {
    uint8_t referenced, offline, homed;
    int32_t monitor;
    int32_t axis, value, expected;
  } cases[] = {
      {0, 0, 1, 1, 0, 500, 500},   // not referenced
      {1, 1, 1, 1, 0, 500, 500},   // offline
      {1, 0, 0, 1, 0, 500, 500},   // not homed
      {1, 0, 1, 0, 0, 500, 500},   // table monitoring off
      {1, 0, 1, 1, 0, 500, 100},   {1, 0, 1, 1, 0, -500, -100},
      {1, 0, 1, 1, 1, 500, 200},   {1, 0, 1, 1, 1, -500, -200},
      {1, 0, 1, 1, 2, 500, 300},   {1, 0, 1, 1, 2, -500, -300},
      {1, 0, 1, 1, 2, 42, 42},     {1, 0, 1, 1, 3, 500, 500},
      {1, 0, 1, 1, -1, 500, 500},
  };
  // Each row sets all four conditions anew, so no row depends on the one before. The first four
  // rows fail one condition each and expect 500 back although the limit is 100.
  for (const auto& c : cases) {
    gMachineReferenced = c.referenced;
    gOffline = c.offline;
    gHomingCompleted = c.homed;
    SetParam(param::MBC, c.monitor);
    EXPECT_EQ(ClampToWorkArea(c.axis, c.value), c.expected)
        << "ref " << int{c.referenced} << " off " << int{c.offline} << " homed "
        << int{c.homed} << " mbc " << c.monitor << " axis " << c.axis << " value " << c.value;
  }
  // Crossed limits: down to the maximum, then up to the minimum.
  SetParam(param::ABNX, 100);
  // The flags still hold the values of the table's last row, which has clamping active. A new last
  // row with a condition switched off would break this check.
  SetParam(param::ABMX, -100);
  // 0 is lowered to -100 and then raised to 100. The opposite order would end at -100.
  EXPECT_EQ(ClampToWorkArea(0, 0), 100);
}

class ToolLengthTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    // Tool n gets the length n * 100, stored in consecutive parameters from WLEN1, so expected
    // values can be read off the tool numbers.
    for (int32_t tool = 1; tool <= kToolCount; ++tool) SetParam(param::WLEN1 + tool - 1, tool * 100);
  }
};

TEST_F(ToolLengthTest, BaseIsTheReferenceToolsLengthOrZero) {
  const struct {
    int32_t referenceTool, base;
  } cases[] = {{0, 0}, {1, 100}, {3, 300}, {10, 1000}, {11, 0}, {100, 0}, {-1, 0}};
  for (const auto& c : cases) {
    // The odd start value shows that an invalid reference tool writes 0 rather than leaving the
    // old base in place.
    gToolLengthBase = 12345;
    SetParam(param::WLENR, c.referenceTool);
    SetToolLengthBase();
    EXPECT_EQ(gToolLengthBase, c.base) << c.referenceTool;
  }
}

TEST_F(ToolLengthTest, CompensationAppliesOnlyWithSensorSwitchAndValidTools) {
  const struct {
    uint8_t sensor;
    int32_t enabled, referenceTool, tool, expected;
  } cases[] = {
      {1, 1, 2, 5, 1000 + 500 - 200},
      {1, 1, 2, 2, 1000},
      {1, 1, 2, 10, 1000 + 1000 - 200},
      {0, 1, 2, 5, 1000},  // no sensor
      {1, 0, 2, 5, 1000},  // compensation off
      {1, 1, 0, 5, 1000},  // no reference tool
      {1, 1, 2, 0, 1000},  // no tool
      {1, 1, 2, 11, 1000}, {1, 1, 2, -1, 1000}, {1, 1, 2, 1000, 1000},
      {1, 1, 11, 5, 1000}, {1, 1, 100, 5, 1000},
  };
  // The correction adds the tool's length and subtracts the base: 1000 + 500 - 200 = 1300 for tool
  // 5 against reference tool 2. The reference tool itself cancels out and leaves 1000.
  for (const auto& c : cases) {
    gToolSensorAvailable = c.sensor;
    SetParam(param::WLENA, c.enabled);
    SetParam(param::WLENR, c.referenceTool);
    SetToolLengthBase();
    gDisplayedTool = c.tool;
    // The tool number that the called function must not use is 0, so reading the wrong one would
    // return an uncorrected 1000.
    gActiveTool = 0;
    EXPECT_EQ(CorrectZForJobTool(1000), c.expected)
        << "sensor " << int{c.sensor} << " wlena " << c.enabled << " ref " << c.referenceTool
        << " tool " << c.tool;
    gActiveTool = c.tool;
    gDisplayedTool = 0;
    EXPECT_EQ(CorrectZForCurrentTool(1000), c.expected) << "active tool " << c.tool;
  }
}

TEST_F(ToolLengthTest, JobToolAndCurrentToolReadTheirOwnToolNumbers) {
  gToolSensorAvailable = 1;
  SetParam(param::WLENA, 1);
  SetParam(param::WLENR, 1);
  SetToolLengthBase();
  gDisplayedTool = 4;
  gActiveTool = 7;
  // Tool 4 gives 400 - 100 = 300, and below tool 7 gives 700 - 100 = 600. Different tools expose a
  // mix-up of the two globals.
  EXPECT_EQ(CorrectZForJobTool(0), 300);
  EXPECT_EQ(CorrectZForCurrentTool(0), 600);
}

TEST_F(ToolLengthTest, CompensatedZSaturatesInsteadOfWrapping) {
  gToolSensorAvailable = 1;
  SetParam(param::WLENA, 1);
  SetParam(param::WLENR, 1);
  SetToolLengthBase();
  gDisplayedTool = 10;
  // The correction is 1000 - 100 = 900 with only 10 left to the maximum. Below, the roles are
  // swapped and -900 passes the minimum.
  EXPECT_EQ(CorrectZForJobTool(kMax - 10), kMax);
  SetParam(param::WLENR, 10);
  SetToolLengthBase();
  gDisplayedTool = 1;
  EXPECT_EQ(CorrectZForJobTool(kMin + 10), kMin);
}

TEST_F(UnitsTest, SpindleSurfaceSpeedSetsTheRotaryFactorOnlyWithTheRotaryAxisOn) {
  gRotaryFactor = 7;
  SetParam(param::RARAD, 10000);
  SetParam(param::X4AN, 360000);
  SpindleSurfaceSpeed();
  // With RAENA off the call leaves the factor alone, so the 7 set above survives.
  EXPECT_EQ(gRotaryFactor, 7);

  SetParam(param::RAENA, 1);
  SpindleSurfaceSpeed();
  EXPECT_EQ(gRotaryFactor, 31416);  // 10000 * pi, rounded
  SetParam(param::RARAD, 1);
  SetParam(param::X4AN, 1000);
  SpindleSurfaceSpeed();
  // The results fit RARAD * pi * X4AN / 360000: here 1 * pi * 1000 / 360000 = 0.0087.
  EXPECT_EQ(gRotaryFactor, 1000);  // 0.0087 rounds to 0, which stands for 1000
}

TEST_F(UnitsTest, HexToIntShiftsForEveryCharacter) {
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"1f", 31},          {"1G", 16},      {"", 0},      {"FF", 255},    {"a", 10},
      {"7FFFFFFF", kMax},  {"ffffffff", -1}, {"123456789", 0x23456789},   {"0x10", 16},
  };
  // A character that is no hex digit still shifts the result by four bits but adds nothing: "1G"
  // is 1 * 16 + 0 = 16, and the x of "0x10" only shifts a zero. With nine digits the first is
  // pushed out of the 32 bits.
  for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(HexToInt(nullptr), 0);
}

}  // namespace
