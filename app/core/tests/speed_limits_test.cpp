// Derived speed limits: per-axis clamps, tool clamps and the common path limits.
#include <gtest/gtest.h>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/speed_limits.h"

namespace {

class SpeedLimitsTest : public ::testing::Test {
 protected:
  // Both resets matter because the parameter table and the controller data are globals. Values a
  // test doesn't set, such as the 10000 expected for GEY, rest on the defaults restored here.
  void SetUp() override {
    ResetParamTable();
    ResetControllerCaps();
  }
  static int32_t& Value(int32_t number) { return gParamTable[number].value; }
};

TEST_F(SpeedLimitsTest, MachineSpeedsOnlyLowered) {
  Value(param::GMX) = 12000;
  Value(param::GR1X) = 20000;
  Value(param::GM2X) = 500;
  // The ceiling for GSX is a fifth of GMX, 12000 / 5 = 2400, so 2500 is cut, while GM2X at 500 is
  // already below its limit and stays.
  Value(param::GSX) = 2500;
  Value(param::GMZ) = 4;  // GSZ at most 4 / 5 = 0
  ClampMachineSpeeds();
  EXPECT_EQ(Value(param::GR1X), 12000);
  EXPECT_EQ(Value(param::GM2X), 500);
  EXPECT_EQ(Value(param::GEX), 12000);
  EXPECT_EQ(Value(param::GSX), 2400);
  EXPECT_EQ(Value(param::GEY), 10000);
  EXPECT_EQ(Value(param::GSY), 2000);
  EXPECT_EQ(Value(param::GSZ), 0);
  EXPECT_EQ(Value(param::GR1Z), 4);
}

TEST_F(SpeedLimitsTest, ToolSpeeds) {
  Value(param::GMX) = 8000;
  Value(param::GMY) = 9000;
  Value(param::GMZ) = 3000;
  Value(param::WE1) = 5000;
  Value(param::WAU10) = 4000;
  // The WV values are held to the larger of GMX and GMY: 9500 drops to 9000, and 8500 stays
  // although it exceeds GMX.
  Value(param::WV5) = 9500;
  Value(param::WV6) = 8500;
  ClampToolSpeeds();
  EXPECT_EQ(Value(param::WE1), 3000);
  EXPECT_EQ(Value(param::WAU10), 3000);
  EXPECT_EQ(Value(param::WV5), 9000);
  EXPECT_EQ(Value(param::WV6), 8500);
  EXPECT_EQ(Value(param::WE2), 1000);
}

TEST_F(SpeedLimitsTest, CommonLimitsBelowFirmware16000) {
  Value(param::GMY) = 30000;
  Value(param::RMPZ) = 900;
  Value(param::GSX) = 500;
  Value(param::GSY) = 400;
  struct Case {
    int32_t version, maxSpeed, ramp, startSpeed;
  };
  // 15999 and 16000 pin the switch. Below it GMY, RMPZ and the lower GSY decide; from 16000 on
  // none of the three shows in the results.
  const Case cases[] = {{0, 30000, 900, 400}, {15999, 30000, 900, 400}, {16000, 10000, 250, 500}};
  for (const Case& c : cases) {
    gControllerVersion = c.version;
    LimitSpeeds();
    EXPECT_EQ(gPathMaxSpeed, c.maxSpeed) << c.version;
    EXPECT_EQ(gPathRamp, c.ramp) << c.version;
    EXPECT_EQ(gPathStartSpeed, c.startSpeed) << c.version;
  }
}

}  // namespace
