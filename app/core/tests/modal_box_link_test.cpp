// A modal box opened inside the tick holds the tick: the ticks that come
// while it is open only advance the clock, and nothing is sent or read. That
// time is no silence of the controller: when the box closes, the keep-alive
// and the reply watchdogs count afresh, and the link stays online (an error
// box, such as a refused job file's, does not disconnect the control).
#include <gtest/gtest.h>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/state_stack.h"
#include "core/base/step_watchdog.h"
#include "core/link/link_loss.h"
#include "core/program/dispatcher.h"
#include "core/program/system_tick.h"
#include "testing/command_fixture.h"

namespace {

constexpr int32_t kBoxOpen_ms = 5000;
constexpr int32_t kSomeError = 41;  // "Kann keine Datei anlegen": changes no state

class ModalBoxLinkTest : public CommandTest {
 public:
  // The program's timer: the simulator runs, then the tick.
  void TimerTick() {
    sim_->Tick();
    SystemTick();
  }
};

ModalBoxLinkTest* gTest = nullptr;
bool gBoxShown = false;

TEST_F(ModalBoxLinkTest, AnErrorBoxInsideTheTickDoesNotTakeTheLinkOffline) {
  Connect();
  ASSERT_FALSE(gOffline);
  gMsPerTick = 5;
  gTest = this;
  gBoxShown = false;
  boxes_.SetWhileOpen(
      [](void*) {
        for (int32_t open_ms = 0; open_ms < kBoxOpen_ms; open_ms += 5) gTest->TimerTick();
      },
      nullptr);
  RegisterStateStep(psMachineType, [] {
    if (!gBoxShown) ShowError(kSomeError, 0, nullptr);
    gBoxShown = true;
    StateStackOp(soPop);
  });
  sim_->ClearLog();
  StateStackOp(soPush, psMachineType);
  const int32_t before_ms = gMsClock;
  TimerTick();
  EXPECT_GE(MsSince(before_ms), kBoxOpen_ms);
  boxes_.SetWhileOpen(nullptr, nullptr);
  for (int32_t elapsed = 0; elapsed < 5000; elapsed += 5) {
    TimerTick();
    ASSERT_FALSE(gOffline) << elapsed << " ms after the box closed";
  }
  EXPECT_EQ(sim_->CountLines("@S"), 0);  // no new connect sequence
  EXPECT_GE(sim_->CountLines("@X"), 1);  // the keep-alive goes on
  gTest = nullptr;
}

// A reply watchdog that was waiting when the box opened counts its wait afresh
// once the box closed: the time the box held the tick is no silence of the
// controller, and a machine that stands was not stopped under it.
TStepWatchdog gWaiting;
bool gExpiredAfterTheBox = false;

TEST_F(ModalBoxLinkTest, AReplyWatchdogCountsAfreshAfterTheBox) {
  Connect();
  gMsPerTick = 5;
  gTest = this;
  gBoxShown = false;
  gExpiredAfterTheBox = false;
  gWaiting.Reset();
  boxes_.SetWhileOpen(
      [](void*) {
        for (int32_t open_ms = 0; open_ms < kBoxOpen_ms; open_ms += 5) gTest->TimerTick();
      },
      nullptr);
  // A sub-step machine that waits for a reply (limit 500 ms) and raises a box
  // while it waits; its next ticks go on waiting.
  RegisterStateStep(psMachineType, [] {
    constexpr int32_t kWaitingSubStep = 7;
    if (!gBoxShown) {
      gWaiting.Expired(kWaitingSubStep, 0);
      gBoxShown = true;
      ShowError(kSomeError, 0, nullptr);
      return;
    }
    if (gWaiting.Expired(kWaitingSubStep, 500)) gExpiredAfterTheBox = true;
  });
  sim_->ClearLog();
  StateStackOp(soPush, psMachineType);
  TimerTick();
  boxes_.SetWhileOpen(nullptr, nullptr);
  for (int32_t elapsed = 0; elapsed < 400; elapsed += 5) TimerTick();
  EXPECT_FALSE(gExpiredAfterTheBox);
  EXPECT_EQ(sim_->CountLines("@B"), 0);
  StateStackOp(soPop);
  gTest = nullptr;
}

// The first tick a box holds stops a motion that may run, once, and only
// where one may run. Without the machine modes nobody answers for their
// states: a state nobody answers for counts as moving, on a held tick as on
// the loss of the link.
TEST_F(ModalBoxLinkTest, AHeldTickStopsWhatNobodySaysStands) {
  Connect();
  gMsPerTick = 5;
  const auto heldTicks = [] {
    ++gTickBusy;
    for (int32_t held = 0; held < 3; ++held) SystemTick();
    --gTickBusy;
    SystemTick();  // the box closed
  };
  for (int32_t state : {psIdle, psFileLoaded, psHoming, psToolChange, psJob}) {
    SCOPED_TRACE(state);
    ResetStateStack();
    if (state != psIdle) StateStackOp(soPush, state);
    const bool standing = state == psIdle || state == psFileLoaded;
    sim_->ClearLog();
    const uint32_t stopsBefore = HeldTickStops();
    heldTicks();
    EXPECT_EQ(sim_->CountLines("@B"), standing ? 0 : 1);
    EXPECT_EQ(HeldTickStops() - stopsBefore, standing ? 0u : 1u);
    // The tick after the box gave up the state that has no step here.
    ResetStateStack();
    if (state != psIdle) StateStackOp(soPush, state);
    sim_->ClearLog();
    gOffline = 0;
    TakeLinkOffline();
    // The job stops itself (StopJobOnLinkLoss), which the job code does.
    if (state != psJob) EXPECT_EQ(sim_->CountLines("@B"), standing ? 0 : 1);
  }
  ResetStateStack();
}

// A watchdog counts its wait afresh after RestartStepWatchdogs, whatever
// time passed before; later it expires as before.
TEST(StepWatchdogRestart, TheWaitCountsFromTheRestart) {
  ResetMsClock();
  TStepWatchdog watchdog;
  EXPECT_FALSE(watchdog.Expired(7, 0));
  AdvanceMsClock(4000);
  RestartStepWatchdogs();
  EXPECT_FALSE(watchdog.Expired(7, 3000));
  AdvanceMsClock(3000);
  EXPECT_FALSE(watchdog.Expired(7, 3000));
  AdvanceMsClock(1);
  EXPECT_TRUE(watchdog.Expired(7, 3000));
}

}  // namespace
