// The controller keypad in the manual mode: motion keys jog until released,
// alt switches the speed, the keypad's repeats go straight to the long move,
// the end keys leave the mode to the main window, the action keys set and
// approach points and choose the step.
#include <gtest/gtest.h>

#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/params/key_modifiers.h"
#include "core/seams/mode_control.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual_mode.h"
#include "modes/tests/manual_fixture.h"

namespace {

constexpr int32_t kXPlus = 20;
constexpr int32_t kAlt = 30;
constexpr int32_t kShift = 31;
constexpr int32_t kStart = 40;
constexpr int32_t kStop = 41;
constexpr int32_t kNextStep = 50;
constexpr int32_t kSetZeroXY = 51;
constexpr int32_t kSpindle = 52;
constexpr int32_t kStep1mm = 53;

class ManualKeysTest : public ManualTest {
 public:
  void SetUp() override {
    ManualTest::SetUp();
    SetParam(param::MBC, 0);
    gKeyBindings[ksMoveXPlus] = kXPlus;
    gKeyBindings[ksAlt] = kAlt;
    gKeyBindings[ksShift] = kShift;
    gKeyBindings[ksStart] = kStart;
    gKeyBindings[ksStop] = kStop;
    gKeyBindings[ksSetDist] = kNextStep;
    gKeyBindings[ksSet0XY] = kSetZeroXY;
    gKeyBindings[ksSpindle] = kSpindle;
    gKeyBindings[ksSetDist1m] = kStep1mm + kShiftHeldOffset;  // shift and the key
  }
  void TearDown() override {
    gAltHeld = gShiftHeld = 0;
    ManualTest::TearDown();
  }
  void Press(int32_t key) {
    QueueKey(key);
    ManualKeys();
  }
};

TEST_F(ManualKeysTest, AMotionKeyJogsUntilItsRelease) {
  StartOnline();
  sim_->moveUnitsPerTick = 100;
  Press(kXPlus);
  EXPECT_EQ(gManualSubStep, 17);
  EXPECT_EQ(std::string(ManualMode().line1), "$L84,x1\r");
  RunTicks(600);
  Press(kXPlus + kKeyReleaseOffset);
  ASSERT_TRUE(RunUntilSubStep(6));
  EXPECT_EQ(sim_->CountLines("@B"), 1);
  EXPECT_EQ(ManualMode().lastMotionKey, 0);
  // The keypad repeats a held key: a repeat at rest sends the move again at once.
  SetJogStep(3);
  const int32_t before = gMachinePos[0];
  Press(kXPlus);
  EXPECT_EQ(gManualSubStep, 25);
  ASSERT_TRUE(RunUntilSubStep(6));
  Press(kXPlus);
  EXPECT_EQ(gManualSubStep, 11);
  ASSERT_TRUE(RunUntilSubStep(6));
  Press(kXPlus + kKeyReleaseOffset);
  EXPECT_EQ(gMachinePos[0] - before, 2000);
}

// Alt during a jog stops it; once the machine stands the jog goes on fast.
TEST_F(ManualKeysTest, AltSwitchesARunningJogToTheFastSpeed) {
  StartOnline();
  sim_->moveUnitsPerTick = 100;
  Press(kXPlus);
  RunTicks(600);
  Mark();
  Press(kAlt);
  EXPECT_EQ(gAltHeld, 1);
  ASSERT_TRUE(RunUntilSubStep(6));
  ManualKeys();  // the deferred key
  EXPECT_EQ(gManualSubStep, 11);
  RunTicks(20);
  EXPECT_NE(Sent().find("@B|"), std::string::npos);
  EXPECT_NE(Sent().find("$L80,x9999999|"), std::string::npos) << Sent();
  Press(kAlt + kKeyReleaseOffset);
  EXPECT_EQ(gAltHeld, 0);
}

TEST_F(ManualKeysTest, TheEndKeysLeaveTheModeAndStopStopsAMove) {
  StartOnline();
  sim_->moveUnitsPerTick = 100;
  SetJogStep(5);
  JogSlow(0, true);
  RunTicks(20);
  ASSERT_FALSE(ManualControlsEnabled());
  Press(kStop);
  EXPECT_EQ(gManualSubStep, 7);
  ASSERT_TRUE(RunUntilSubStep(6));
  Press(kStart);
  EXPECT_NE(gProgramState, psManual);
  EXPECT_EQ(NextKey(), kStart);  // for the main window
}

TEST_F(ManualKeysTest, ActionKeysChooseTheStepAndSetPoints) {
  StartOnline();
  SetJogStep(9);
  Press(kNextStep);
  EXPECT_EQ(GetJogStep(), 0);
  Press(kNextStep);
  EXPECT_EQ(GetJogStep(), 1);
  EXPECT_EQ(Panel().StepIndex(), 1);
  Press(kShift);
  Press(kStep1mm);
  Press(kShift + kKeyReleaseOffset);
  EXPECT_EQ(GetJogStep(), 3);
  Press(kStep1mm);  // without shift it is no step key
  EXPECT_EQ(GetJogStep(), 3);
  Place(700, 800, 0);
  Press(kSetZeroXY);
  EXPECT_EQ(Param(param::UX), 700);
  EXPECT_EQ(Param(param::UY), 800);
  Press(kSpindle);
  EXPECT_EQ(Panel().Events().back(), "click SpindelSignal");
  // With the hood open the key still clicks the box: the mode lets a
  // running spindle go off and refuses a switch-on with the hood's error.
  gHoodOpen = 1;
  Press(kSpindle);
  EXPECT_EQ(Panel().Events().back(), "click SpindelSignal");
  EXPECT_EQ(std::count(Panel().Events().begin(), Panel().Events().end(), "click SpindelSignal"), 2);
  gHoodOpen = 0;
}

}  // namespace
