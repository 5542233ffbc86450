// The system tick's re-entry guard and the one-off clock calibration.
#include <string>

#include "core/base/ms_clock.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/program/dispatcher.h"
#include "core/program/system_tick.h"
#include "testing/startup_fixture.h"

namespace {

using SystemTickTest = StartupTest;

int32_t gSteps = 0;
int32_t gNestedTicks = 0;

TEST_F(SystemTickTest, EveryTickAdvancesTheClockButOnlyAFreeOneSteps) {
  gSteps = 0;
  RegisterStateStep(psHoming, [] { ++gSteps; });
  StateStackOp(soPush, psHoming);
  gMsPerTick = 5;

  SystemTick();
  EXPECT_EQ(gMsClock, 5);
  EXPECT_EQ(gSteps, 1);

  gTickBusy = 1;
  SystemTick();
  EXPECT_EQ(gMsClock, 10);
  EXPECT_EQ(gSteps, 1);
  gTickBusy = 0;
}

TEST_F(SystemTickTest, ATickArrivingInsideAStepOnlyAdvancesTheClock) {
  // A step that opens a message box: the box's loop serves further ticks.
  gSteps = 0;
  gNestedTicks = 3;
  RegisterStateStep(psHoming, [] {
    ++gSteps;
    for (int32_t i = 0; i < gNestedTicks; ++i) SystemTick();
  });
  StateStackOp(soPush, psHoming);
  gMsPerTick = 5;
  SystemTick();
  EXPECT_EQ(gSteps, 1);
  EXPECT_EQ(gMsClock, 20);
  EXPECT_EQ(gTickBusy, 0);
}

TEST_F(SystemTickTest, TheClockWrapsLikeA32BitCounter) {
  gMsClock = 0x7FFFFFFE;
  gMsPerTick = 5;
  SystemTick();
  EXPECT_EQ(gMsClock, static_cast<int32_t>(0x80000003u));
}

TEST(ClockCalibration, ScalesTheIntervalByTheTimeTheTicksReallyTook) {
  struct Case {
    int32_t interval;
    uint32_t realTime;
    uint32_t counted;
    int32_t expected;
  };
  const Case cases[] = {
      {5, 5000, 2500, 10},  // half the ticks came: each counts double
      {5, 5000, 5000, 5},   // on time
      {5, 5000, 3000, 8},   // truncated
      {2, 5000, 1000, 10},
      {5, 5000, 0, 5},      // the clock did not move: keep the interval
      {5, 5000, 5005, 5},   // measured against a late end mark: never below the interval
      {5, 500, 250, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.interval) + " " + std::to_string(c.counted));
    EXPECT_EQ(CalibratedMsPerTick(c.interval, c.realTime, c.counted), c.expected);
  }
}

TEST_F(SystemTickTest, CalibratesOnTheSixthCallAndTracesIt) {
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  gMsPerTick = 5;
  gMsClock = 1000;
  TClockCalibration calibration;
  for (int32_t call = 0; call < 5; ++call) {
    EXPECT_FALSE(calibration.OnTimer(5));
    AdvanceMsClock(500);
  }
  EXPECT_EQ(gMsPerTick, 5);
  EXPECT_TRUE(calibration.OnTimer(5));
  EXPECT_EQ(gMsPerTick, 10);
  EXPECT_NE(ReadProgramFile("TORVIK.PRO").find("(Timer calibrated, interval 10 (5))"), std::string::npos);
}

TEST_F(SystemTickTest, AClockThatStoodStillKeepsTheInterval) {
  gMsPerTick = 2;
  TClockCalibration calibration;
  for (int32_t call = 0; call < 5; ++call) calibration.OnTimer(2, 100);
  EXPECT_TRUE(calibration.OnTimer(2, 100));
  EXPECT_EQ(gMsPerTick, 2);
}

}  // namespace
