// Every wait of the machine modes that asks the controller again whether the
// machine moves runs through the one wait for standstill
// (TModeSteps::AwaitStandstill), and each mode names its waits where it
// builds its sub-step machinery. The walk starts from those names (the
// modes' own ModeTables, each mode's Waits) against a controller that
// reports the machine moving for good:
//   - every wait asks at most once per 150 ms;
//   - a wait that follows the mode's stop ends after TOB (error 100, the
//     stop sent once more, the machine unreferenced) and at once when the
//     operator's Stop comes again (no box);
//   - a wait for a move to end waits on (a move may take its time) until
//     the operator's Stop, which leads through the mode's stop out within
//     TOB.
// The fixture's end checks that no mode waited with a pair it did not name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "modes/digitize/digitize.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/manual/manual.h"
#include "modes/modes_install.h"
#include "modes/special/special.h"
#include "modes/tests/mode_fixture.h"
#include "modes/tool_change/tool_change.h"

namespace {

constexpr int32_t kStopWaitLimit_ms = 3000;  // TOB, as the test sets it
constexpr int32_t kAskEvery_ms = 150;

// The Stop the operator presses in each mode that waits for standstill, and
// a sub-step that moves from which that Stop leads into the stop's wait (-1:
// only a controller's refusal leads there).
struct TModeStop {
  int32_t state;
  std::function<void()> stop;
  int32_t moving;
};
const TModeStop kModeStops[] = {
    {psToolChange, [] { AbortToolChange(); }, 12},  // the move to a slot
    {psDigitize, [] { AbortDigitize(); }, 62},      // the probing move
    // The motor test's first Stop lets the running move end; pressed again
    // it ends the wait.
    {psSpecial, [] { StopMotorTest(); }, -1},
    {psJoystickMove, [] { StopJoystickMove(); }, 5},  // the stick's pass
    {psManual, [] { StopManualMove(); }, -1},
};

const TModeStop* StopOf(int32_t state) {
  for (const TModeStop& entry : kModeStops) {
    if (entry.state == state) return &entry;
  }
  return nullptr;
}

class StandstillWaitTest : public ModeTest {
 public:
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_.Shown()) texts.push_back(box.text);
    return texts;
  }
  // A new connect with the last case's mode gone: a connect that finds an
  // activity left from before stops it (it outlived its link).
  void Reconnect() {
    ResetStateStack();
    ConnectTo(true);
    SetParam(param::TOB, kStopWaitLimit_ms);
    SetParam(param::TOP, 5000);
  }
  // The mode stands in its wait, the machine reported moving for good.
  void EnterWait(const TModeTable& mode, const TStandstillWait& wait) {
    ResetStateStack();
    StateStackOp(soSet, psFileLoaded);
    StateStackOp(soPush, mode.state);
    gMachineReferenced = 1;
    sim_->movingReplies = 1000000;
    boxes_.Clear();
    TModeSteps& steps = mode.steps();
    steps.Reset();
    steps.GoTo(wait.pause);
    steps.MarkTime();
    if (wait.afterStop) steps.StopSent(wait);
    sim_->ClearLog();
  }
  static bool InWait(const TModeTable& mode, const TStandstillWait& wait) {
    const int32_t subStep = mode.steps().Current();
    return OnStack(mode.state) && (subStep == wait.pause || subStep == wait.reply);
  }
  // Ticks while the mode stays in the wait, up to limit_ms; the time it took.
  int32_t RunWhileWaiting(const TModeTable& mode, const TStandstillWait& wait, int32_t limit_ms) {
    int32_t elapsed = 0;
    for (; elapsed < limit_ms && InWait(mode, wait); elapsed += 5) ModeStep();
    return elapsed;
  }
};

TEST_F(StandstillWaitTest, EveryWaitForStandstillHasAWayOut) {
  Reconnect();
  int32_t waits = 0;
  int32_t stopWaits = 0;
  for (const TModeTable& mode : ModeTables()) {
    for (const TStandstillWait& wait : mode.steps().Waits()) {
      SCOPED_TRACE(::testing::Message() << "state " << mode.state << ", wait " << wait.pause << "/" << wait.reply
                                        << (wait.afterStop ? " after the stop" : ""));
      ++waits;
      const TModeStop* modeStop = StopOf(mode.state);
      ASSERT_NE(modeStop, nullptr) << "a mode that waits for standstill needs its Stop in this table";
      if (wait.afterStop) {
        ++stopWaits;
        // TOB after the stop: given up with error 100.
        EnterWait(mode, wait);
        const int32_t took = RunWhileWaiting(mode, wait, kStopWaitLimit_ms + 1000);
        EXPECT_FALSE(InWait(mode, wait));
        EXPECT_GE(took, kStopWaitLimit_ms);
        EXPECT_LE(sim_->CountLines("@X"), took / kAskEvery_ms + 1);
        EXPECT_GE(sim_->CountLines("@B"), 1);  // the stop once more
        EXPECT_EQ(gMachineReferenced, 0);
        EXPECT_EQ(Messages(), (std::vector<std::string>{"Verbindung abgebrochen"}));
        Reconnect();
        // The operator's Stop again: given up at once, without a box.
        EnterWait(mode, wait);
        RunModes(400);
        ASSERT_TRUE(InWait(mode, wait));
        modeStop->stop();
        const int32_t tookAfterStop = RunWhileWaiting(mode, wait, 200);
        EXPECT_FALSE(InWait(mode, wait));
        EXPECT_LE(tookAfterStop, 10);
        EXPECT_GE(sim_->CountLines("@B"), 1);
        EXPECT_EQ(gMachineReferenced, 0);
        EXPECT_TRUE(Messages().empty());
        // From the mode's motion, its Stop leads into the wait and out of it
        // within TOB.
        if (modeStop->moving >= 0) {
          Reconnect();
          EnterWait(mode, wait);
          mode.steps().Reset();
          mode.steps().GoTo(modeStop->moving);
          modeStop->stop();
          bool waited = false;
          int32_t elapsed = 0;
          for (; elapsed < 2 * kStopWaitLimit_ms && gMachineReferenced != 0; elapsed += 5) {
            ModeStep();
            waited = waited || InWait(mode, wait);
          }
          EXPECT_TRUE(waited);
          EXPECT_EQ(gMachineReferenced, 0);
          EXPECT_FALSE(InWait(mode, wait));
          EXPECT_LE(elapsed, kStopWaitLimit_ms + 1000);
        }
      } else {
        // A move's end is waited for as long as it takes, asked at most once
        // per 150 ms; the operator's Stop leads out through the mode's stop.
        EnterWait(mode, wait);
        RunModes(kStopWaitLimit_ms + 1000);
        EXPECT_TRUE(InWait(mode, wait));
        EXPECT_LE(sim_->CountLines("@X"), (kStopWaitLimit_ms + 1000) / kAskEvery_ms + 1);
        EXPECT_TRUE(Messages().empty());
        modeStop->stop();
        RunModes(100);
        modeStop->stop();  // a Stop that lets the running move end is pressed again
        int32_t elapsed = 0;
        for (; elapsed < kStopWaitLimit_ms + 1000 && OnStack(mode.state) && gMachineReferenced != 0; elapsed += 5) {
          ModeStep();
        }
        EXPECT_FALSE(InWait(mode, wait));
        EXPECT_EQ(gMachineReferenced, 0);
        EXPECT_GE(sim_->CountLines("@B"), 1);
      }
      sim_->movingReplies = 0;
      Reconnect();
    }
  }
  // Each machine mode that stops with a wait is walked: the tool change,
  // digitizing, the joystick, the manual mode, the motor test.
  EXPECT_GE(waits, 9);
  EXPECT_GE(stopWaits, 4);
  RecordProperty("waits", waits);
}

}  // namespace
