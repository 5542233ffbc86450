// A modal box opened inside the tick holds it: nothing watches the link or the
// hood while it is open. A controller error that a mode only shows, while its
// motion may run, must therefore not leave that motion running under the
// box: the stop reaches the controller before the operator closes it, and the
// mode then ends its motion as a stop.
#include <gtest/gtest.h>

#include <functional>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/link_loss.h"
#include "core/program/system_tick.h"
#include "modes/digitize/digitize.h"
#include "modes/homing/homing.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/joystick/joystick_windows.h"
#include "modes/tests/mode_fixture.h"

namespace {

class BoxHoldTest : public ModeTest {
 public:
  void SetUp() override {
    ModeTest::SetUp();
    throughSystemTick = true;
    gBoxHold = this;
  }
  void TearDown() override {
    boxes_.SetWhileOpen(nullptr, nullptr);
    gBoxHold = nullptr;
    ModeTest::TearDown();
  }
  // While the next box is open: the program's system timer ticks for
  // open_ms (each tick held, the controller going on), then `seen` looks at
  // the controller before the box closes.
  void HoldNextBox(int32_t open_ms, std::function<void()> seen) {
    openMs_ = open_ms;
    seen_ = std::move(seen);
    boxes_.SetWhileOpen(
        [](void*) {
          for (int32_t elapsed = 0; elapsed < gBoxHold->openMs_; elapsed += 5) {
            gBoxHold->sim_->Tick();
            SystemTick();
          }
          if (gBoxHold->seen_) gBoxHold->seen_();
        },
        nullptr);
  }

 private:
  static BoxHoldTest* gBoxHold;
  int32_t openMs_ = 0;
  std::function<void()> seen_;
};

BoxHoldTest* BoxHoldTest::gBoxHold = nullptr;

// The joystick's speed jog runs when a position query is refused: the box
// opens with the speed set. Under it the jog is stopped with every speed 0;
// once closed, the jog waits for the standstill and goes on.
TEST_F(BoxHoldTest, TheJoystickSpeedJogIsStoppedUnderAnErrorBox) {
  ConnectTo(true);
  SetParam(param::JSMIN, 5);
  SetParam(param::JSNR, 20);
  SetParam(param::GM1X, 15000);
  int32_t speedUnderTheBox = -1;
  int32_t stopsUnderTheBox = -1;
  int32_t zeroSpeedsUnderTheBox = -1;
  // The first box only: the refused query's position never comes, so its
  // reply time-out follows with a box of its own.
  HoldNextBox(500, [&] {
    if (stopsUnderTheBox >= 0) return;
    speedUnderTheBox = sim_->JogSpeed(0);
    stopsUnderTheBox = sim_->CountLines("@B");
    zeroSpeedsUnderTheBox = sim_->CountLines("!X0") + sim_->CountLines("!Y0") + sim_->CountLines("!Z0");
  });
  RecordingJoystickWindows().whileOpen = [&] {
    RunModes(100);
    gJoyX = 20;
    for (int32_t elapsed = 0; elapsed < 1000 && sim_->JogSpeed(0) == 0; elapsed += 5) ModeStep();
    ASSERT_EQ(sim_->JogSpeed(0), 15000);
    sim_->ClearLog();
    sim_->errorReplies["@PX"] = 5;  // "only shown"
    for (int32_t elapsed = 0; elapsed < 1000 && boxes_.Shown().empty(); elapsed += 5) ModeStep();
    sim_->errorReplies.clear();
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    RunModes(200);
    EXPECT_EQ(sim_->JogSpeed(0), 0);
    EXPECT_TRUE(OnStack(psJoystickMove));  // the jog goes on
    gJoyX = 0;
    RunModes(200);
  };
  StateStackOp(soPush, psJoystickMove);
  ASSERT_TRUE(RunUntilGone(psJoystickMove));
  RecordingJoystickWindows().whileOpen = nullptr;
  EXPECT_EQ(speedUnderTheBox, 0);
  EXPECT_GE(stopsUnderTheBox, 1);
  EXPECT_EQ(zeroSpeedsUnderTheBox, 3);  // no speed stays set after the stop
}

// A homing on the machine whose status poll is refused ("only shown"): the
// homing is stopped under the box; the homing event will not come then, so
// the homing ends as stopped, unreferenced.
TEST_F(BoxHoldTest, AHomingIsStoppedUnderAnErrorBoxAndEndsUnreferenced) {
  ConnectTo(false);
  ScriptMoveUntilStop("$HZXY");
  bool movingUnderTheBox = true;
  int32_t stopsUnderTheBox = -1;
  HoldNextBox(500, [&] {
    movingUnderTheBox = sim_->movingUntilStop;
    stopsUnderTheBox = sim_->CountLines("@B");
  });
  StateStackOp(soPush, psHoming);
  for (int32_t elapsed = 0; elapsed < 3000 && gHomingSubStep != 9; elapsed += 5) ModeStep();
  ASSERT_EQ(gHomingSubStep, 9);
  sim_->ClearLog();
  sim_->errorReplies["@X"] = 1;
  for (int32_t elapsed = 0; elapsed < 1000 && boxes_.Shown().empty(); elapsed += 5) ModeStep();
  sim_->errorReplies.clear();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_FALSE(movingUnderTheBox);
  EXPECT_GE(stopsUnderTheBox, 1);
  ASSERT_TRUE(RunUntilGone(psHoming, 5000));
  EXPECT_EQ(gMachineReferenced, 0);
}

// A digitizing run probes when a position query is refused ("only shown"):
// the probing move is stopped under the box, and the run ends as aborted,
// not with the point taken where the stop left the probe.
TEST_F(BoxHoldTest, ADigitizingRunStoppedUnderAnErrorBoxEndsAsAborted) {
  ConnectTo(true);
  ASSERT_TRUE(ReadyToDigitizeA3x2Grid(60000));
  ScriptMoveUntilStop("$E86,Z999999");
  int32_t stopsUnderTheBox = -1;
  HoldNextBox(500, [&] { stopsUnderTheBox = sim_->CountLines("@B"); });
  StartDigitize();
  for (int32_t elapsed = 0; elapsed < 60000 && gDigitizeSubStep != 62; elapsed += 5) DigitizeTick();
  ASSERT_EQ(gDigitizeSubStep, 62);
  sim_->ClearLog();
  sim_->errorReplies["@PZ"] = 1;
  for (int32_t elapsed = 0; elapsed < 1000 && boxes_.Shown().empty(); elapsed += 5) DigitizeTick();
  sim_->errorReplies.clear();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_GE(stopsUnderTheBox, 1);
  for (int32_t elapsed = 0; elapsed < 10000 && gDigitizeSubStep != 10; elapsed += 5) DigitizeTick();
  EXPECT_EQ(gDigitizeSubStep, 10);
  EXPECT_EQ(boxes_.Shown().size(), 1u);  // no probe error after the stop
  EXPECT_EQ(sim_->CountLines("$E86,Z999999"), 0);  // no further point probed
}

// A box raised where nothing moves stops nothing: the homing refused because
// the machine stands on a reference switch.
TEST_F(BoxHoldTest, ABoxWhereTheMachineStandsStopsNothing) {
  ConnectTo(false);
  SetParam(param::REFFREI, 1);
  Answer("@Y", "@Y01");
  int32_t stopsUnderTheBox = -1;
  HoldNextBox(500, [&] { stopsUnderTheBox = sim_->CountLines("@B"); });
  sim_->ClearLog();
  StateStackOp(soPush, psHoming);
  ASSERT_TRUE(RunUntilGone(psHoming, 5000));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(stopsUnderTheBox, 0);
  EXPECT_EQ(sim_->CountLines("$HZXY"), 0);
}

}  // namespace
