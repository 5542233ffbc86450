// A modal box opened inside the tick holds it: nothing watches the link or the
// hood while it is open. A controller error that a mode only shows, while its
// motion may run, must therefore not leave that motion running under the
// box: the stop reaches the controller before the operator closes it, and the
// mode then ends its motion as a stop.
#include <gtest/gtest.h>

#include <functional>

#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/link/link_loss.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/program/system_tick.h"
#include "job/runner/job_runner.h"
#include "modes/digitize/digitize.h"
#include "modes/homing/homing.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/joystick/main_joystick.h"
#include "modes/joystick/joystick_windows.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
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
  // The first box only: what follows it is pinned by
  // ARefusedJoystickPositionQueryLeavesTheLinkOnline.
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

// The controller answers one of the joystick's position queries with an
// error it only reports: that is an answer, not a lost link. The error is
// shown once (the speed jog stopped under its box), the link stays online,
// and the jog goes on: the stick moved again sets its speed again. Each
// query the jog sends: X and Y in the XY pass, Z in the Z pass (button 1),
// and X, Y and Z after the panel's Stop.
TEST_F(BoxHoldTest, ARefusedJoystickPositionQueryLeavesTheLinkOnline) {
  ConnectTo(true);
  SetParam(param::JSMIN, 5);
  SetParam(param::JSNR, 20);
  SetParam(param::GM1X, 15000);
  SetParam(param::GM1Z, 6000);
  struct Case {
    const char* query;
    bool zPass;
    bool afterStop;
  };
  for (const Case c : {Case{"@PX", false, false}, Case{"@PY", false, false}, Case{"@PZ", true, false},
                       Case{"@PX", false, true}, Case{"@PY", false, true}, Case{"@PZ", false, true}}) {
    SCOPED_TRACE(std::string(c.query) + (c.zPass ? " in the Z pass" : "") + (c.afterStop ? " after Stop" : ""));
    boxes_.Clear();
    int32_t speedUnderTheBox = -1;
    HoldNextBox(500, [&] {
      if (speedUnderTheBox < 0) speedUnderTheBox = sim_->JogSpeed(c.zPass ? 2 : 0);
    });
    // Button 1 held with the stick centred chooses the Z pass.
    const auto deflect = [&c, this](int32_t deflection) {
      gJoyButton1 = c.zPass ? 1 : 0;
      RunModes(50);
      (c.zPass ? gJoyY : gJoyX) = deflection;
    };
    const int32_t speedsBefore = sim_->CountLines(c.zPass ? "!Z6000" : "!X15000");
    RecordingJoystickWindows().whileOpen = [&] {
      RunModes(100);
      deflect(20);
      RunModes(100);
      if (c.afterStop) StopJoystickMove();
      sim_->errorReplies[c.query] = 5;  // "only shown"
      for (int32_t elapsed = 0; elapsed < 1000 && boxes_.Shown().empty(); elapsed += 5) ModeStep();
      sim_->errorReplies.clear();
      RunModes(2000);
      EXPECT_EQ(gOffline, 0);
      deflect(0);
      RunModes(100);
      deflect(20);
      RunModes(100);
      EXPECT_NE(sim_->JogSpeed(c.zPass ? 2 : 0), 0);
      deflect(0);
      gJoyButton1 = 0;
      RunModes(100);
    };
    StateStackOp(soPush, psJoystickMove);
    ASSERT_TRUE(RunUntilGone(psJoystickMove));
    RecordingJoystickWindows().whileOpen = nullptr;
    if (!c.afterStop) {
      EXPECT_EQ(speedUnderTheBox, 0);
    }
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_NE(boxes_.Shown()[0].text, "Verbindung abgebrochen");
    EXPECT_EQ(sim_->CountLines(c.zPass ? "!Z6000" : "!X15000") - speedsBefore, 2);
    ASSERT_EQ(gOffline, 0);
  }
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

// The controller refuses a position query of the manual jog (an error it
// only reports): that is an answer, not a lost link. The jog ends there: the
// error is shown once, a move still running is stopped, and no move follows
// (the long move after the first unit neither, though the jog key is still
// held: its release went to the box); the link stays online and the mode
// comes to rest. Refused after the first unit of a continuous jog, and
// during its long move, of one axis and of X and Y; and refused with the
// error the program does not show (21), without a box to stop the move.
TEST_F(BoxHoldTest, ARefusedManualJogPositionQueryEndsTheJogAndLeavesTheLinkOnline) {
  struct Case {
    const char* what;
    bool diagonal;
    const char* query;
    int32_t refusedFrom;  // the sub-step from which the query is refused; 0 from the start
    int32_t error;
  };
  const Case cases[] = {
      {"X after its first unit", false, "@Px", 0, 5},
      {"X during its long move", false, "@Px", 14, 5},
      {"X and Y after their first unit", true, "@PX", 0, 5},
      {"X and Y during their long move", true, "@PX", 87, 5},
      {"X during its long move, an error not shown", false, "@Px", 14, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ConnectTo(true);
    SetParam(param::MBC, 0);
    SetParam(param::EZ, 100);
    gHomingCompleted = 1;
    const auto tick = [this] {
      ModeStep();
      ShowManualPanel();
    };
    StateStackOp(soPush, psManual);
    for (int32_t elapsed = 0; elapsed < 3000 && gManualSubStep != msIdle; elapsed += 5) tick();
    ASSERT_EQ(gManualSubStep, msIdle);
    sim_->moveUnitsPerTick = 10;
    int32_t stopsUnderTheBox = -1;
    HoldNextBox(500, [&] { stopsUnderTheBox = sim_->CountLines("@B"); });
    if (c.refusedFrom == 0) sim_->errorReplies[c.query] = c.error;
    if (c.diagonal) {
      JogDiagonal(0, false);
    } else {
      JogSlow(0, true);
    }
    const bool shown = c.error != 21;
    bool refused = c.refusedFrom == 0;
    for (int32_t elapsed = 0; elapsed < 5000; elapsed += 5) {
      if (!refused && gManualSubStep == c.refusedFrom) {
        sim_->errorReplies[c.query] = c.error;
        refused = true;
      }
      tick();
      const bool jogEnded =
          gManualSubStep == msIdle || gManualSubStep == msRefusedStopPause || gManualSubStep == msRefusedStopReply;
      if (refused && (!boxes_.Shown().empty() || jogEnded)) break;
    }
    sim_->errorReplies.clear();
    ASSERT_EQ(boxes_.Shown().size(), shown ? 1u : 0u);
    if (shown) {
      EXPECT_NE(boxes_.Shown()[0].text, "Verbindung abgebrochen");
    }
    const std::size_t moves = sim_->MotionLines().size();
    // The jog key is never released: the box took its release.
    for (int32_t elapsed = 0; elapsed < 3000; elapsed += 5) tick();
    EXPECT_EQ(gOffline, 0);
    EXPECT_EQ(boxes_.Shown().size(), shown ? 1u : 0u);
    EXPECT_EQ(gManualSubStep, msIdle);
    EXPECT_FALSE(sim_->Moving());
    EXPECT_EQ(sim_->MotionLines().size(), moves);  // no move after the error
    if (c.refusedFrom == 0) {
      EXPECT_EQ(moves, 1u);  // the first unit only
    } else {
      EXPECT_GE(sim_->CountLines("@B"), 1);  // the long move stopped
      if (shown) {
        EXPECT_GE(stopsUnderTheBox, 1);
      }
    }
    EndManual();
    for (int32_t elapsed = 0; elapsed < 1000 && OnStack(psManual); elapsed += 5) tick();
  }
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

// Every program state with an output on (the spindle or the coolant by
// hand, an output of the job's byte) under a box that holds the tick: the
// hood opened under the box switches the output off before the box closes,
// and the program counts it off; a box under which the hood stays shut
// switches nothing off (a job's pause keeps its spindle turning). The
// hood's opening reaches the parse after the box all the same.
TEST_F(BoxHoldTest, AHoodOpenedUnderABoxSwitchesEveryOutputOffAtOnce) {
  ConnectTo(true);
  struct TOutput {
    const char* name;
    int32_t code;
    bool byHand;
  };
  const TOutput outputs[] = {{"spindle by hand", kSpindle, true},  {"coolant by hand", kCoolant, true},
                             {"job's spindle", kSpindle, false},   {"job's coolant", kCoolant, false},
                             {"job's dosing", kDosing, false}};
  int32_t cases = 0;
  for (int32_t state = 0; state <= kHighestProgramState; ++state) {
    for (const TOutput& output : outputs) {
      for (const int32_t hoodCase : {0, 1, 2}) {  // opens under the box, open already, shut
        const bool hood = hoodCase != 2;
        SCOPED_TRACE(::testing::Message() << "state " << state << ", " << output.name << ", hood case " << hoodCase);
        ResetStateStack();
        if (state != psIdle) StateStackOp(soPush, state);
        gHoodOpen = 0;
        TakeHoodOpened();
        gSpindleOn = output.byHand && output.code == kSpindle ? 1 : 0;
        gCoolantOn = output.byHand && output.code == kCoolant ? 1 : 0;
        SetOutputBits(kKeepOnlyCollet, 0, false);
        if (!output.byHand) SetOutputBits(output.code, 0, false);
        const std::string off = "@Q" + std::to_string(NamedOutput(output.code)) + ",0";
        sim_->ClearLog();
        if (hoodCase == 1) gHoodOpen = 1;  // an output on with the hood open: nothing may turn
        ++gTickBusy;  // a box holds the tick
        SystemTick();
        SystemTick();
        if (hoodCase == 0) sim_->OpenHood();
        for (int32_t held = 0; held < 5; ++held) SystemTick();
        const int32_t offUnderTheBox = sim_->CountLines(off);
        const bool stillCountedOn = gSpindleOn != 0 || gCoolantOn != 0 ||
                                    (SetOutputBits(-kKeepOnlyCollet, 0, false) & (1 << (output.code - 1))) != 0;  // read
        --gTickBusy;
        ++cases;
        EXPECT_EQ(offUnderTheBox, hood ? 1 : 0);
        EXPECT_EQ(stillCountedOn, !hood);
        ResetStateStack();  // no step runs after the box: only the parse
        SystemTick();
        EXPECT_EQ(gHoodOpen, hood ? 1 : 0);
        if (hoodCase == 0) sim_->CloseHood();
        gHoodOpen = 0;
        SystemTick();
      }
    }
  }
  gSpindleOn = gCoolantOn = 0;
  SetOutputBits(kKeepOnlyCollet, 0, false);
  EXPECT_EQ(cases, (kHighestProgramState + 1) * 5 * 3);
}

// Every program state with the spindle on by hand and the job's coolant on,
// under a box that holds the tick: the controller falls silent there (it
// takes every line, nothing comes back). The keep-alive goes on under the
// box, finds the silence, and the link's stop runs before the box closes:
// the outputs' lines leave, the program counts them off, and the link is
// offline. A box raised where the link is offline already sends nothing.
TEST_F(BoxHoldTest, AControllerSilentUnderABoxTakesTheLinkOfflineWithItsStop) {
  ConnectTo(true);
  const std::string spindleOff = "@Q" + std::to_string(NamedOutput(kSpindle)) + ",0";
  const std::string coolantOff = "@Q" + std::to_string(NamedOutput(kCoolant)) + ",0";
  int32_t cases = 0;
  for (int32_t state = 0; state <= kHighestProgramState; ++state) {
    for (const bool offlineAlready : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "state " << state << (offlineAlready ? ", offline already" : ""));
      ResetStateStack();
      if (state != psIdle) StateStackOp(soPush, state);
      gOffline = offlineAlready ? 1 : 0;
      RestartLinkSilence();
      gSpindleOn = 1;
      SetOutputBits(kKeepOnlyCollet, 0, false);
      SetOutputBits(kCoolant, 0, false);
      sim_->silent = true;
      sim_->ClearLog();
      ++gTickBusy;  // a box holds the tick
      for (int32_t held_ms = 0; held_ms < 3000; held_ms += 5) {
        sim_->Tick();
        SystemTick();
      }
      sim_->Tick();
      const bool offlineUnderTheBox = gOffline != 0;
      const int32_t keepAlives = sim_->CountLines("@X");
      const int32_t spindleOffLines = sim_->CountLines(spindleOff);
      const int32_t coolantOffLines = sim_->CountLines(coolantOff);
      const bool stillCountedOn =
          gSpindleOn != 0 || (SetOutputBits(-kKeepOnlyCollet, 0, false) & (1 << (kCoolant - 1))) != 0;  // read
      --gTickBusy;
      ++cases;
      EXPECT_TRUE(offlineUnderTheBox);
      if (offlineAlready) {
        EXPECT_EQ(keepAlives, 0);
        EXPECT_EQ(spindleOffLines, 0);
        EXPECT_TRUE(stillCountedOn);
      } else {
        EXPECT_GE(keepAlives, 1);
        EXPECT_EQ(spindleOffLines, 1);
        EXPECT_EQ(coolantOffLines, 1);
        EXPECT_FALSE(stillCountedOn);
      }
      ResetStateStack();  // no step runs after the box
      sim_->silent = false;
      gSpindleOn = 0;
      SetOutputBits(kKeepOnlyCollet, 0, false);
      gOffline = 0;
      SystemTick();
      RestartLinkSilence();
    }
  }
  EXPECT_EQ(cases, (kHighestProgramState + 1) * 2);
}

// The silence counts from the last answer, also when it began before the
// box: a controller that fell silent a second before the box is found lost
// half a second into it. What was parsed before the box is no answer.
TEST_F(BoxHoldTest, ASilenceBegunBeforeTheBoxCountsOnUnderIt) {
  ConnectTo(true);
  ResetStateStack();
  for (int32_t before_ms = 0; before_ms < 2000; before_ms += 5) {
    sim_->Tick();
    SystemTick();
  }
  ASSERT_EQ(gOffline, 0);
  sim_->silent = true;
  for (int32_t before_ms = 0; before_ms < 1000; before_ms += 5) {
    sim_->Tick();
    SystemTick();
  }
  ASSERT_EQ(gOffline, 0);
  ++gTickBusy;
  for (int32_t held_ms = 0; held_ms < 700; held_ms += 5) {
    sim_->Tick();
    SystemTick();
  }
  const bool offlineUnderTheBox = gOffline != 0;
  --gTickBusy;
  EXPECT_TRUE(offlineUnderTheBox);
  sim_->silent = false;
}

// Only reply lines are answers: a controller that leaves the keep-alive
// unanswered under a box while its keypad sends key lines is silent all the
// same. The keys reach the key queue after the box.
TEST_F(BoxHoldTest, KeyLinesUnderABoxAreNoAnswer) {
  ConnectTo(true);
  ResetStateStack();
  sim_->silentLines.insert("@X");
  sim_->ClearLog();
  bool offlineUnderTheBox = false;
  ++gTickBusy;
  for (int32_t held_ms = 0; held_ms < 3000; held_ms += 5) {
    if (held_ms % 100 == 0) sim_->SendKey(100);
    sim_->Tick();
    SystemTick();
  }
  offlineUnderTheBox = gOffline != 0;
  --gTickBusy;
  EXPECT_GE(sim_->CountLines("@X"), 1);
  EXPECT_TRUE(offlineUnderTheBox);
  SystemTick();
  EXPECT_TRUE(KeyAvailable());
  ClearKeys();
  sim_->silentLines.clear();
}

// A controller that keeps answering under a long box keeps the link online:
// the keep-alive's answers count under the box, also once the receive ring
// is full (the answers then wait in the transport); nothing is stopped or
// switched off, and what came under the box is parsed after it.
TEST_F(BoxHoldTest, AControllerAnsweringUnderALongBoxStaysOnline) {
  ConnectTo(true);
  for (const int32_t open_ms : {30000, 120000}) {
    SCOPED_TRACE(::testing::Message() << "box open " << open_ms << " ms");
    ResetStateStack();
    gSpindleOn = 1;
    RestartLinkSilence();
    sim_->ClearLog();
    bool offlineUnderTheBox = false;
    ++gTickBusy;
    for (int32_t held_ms = 0; held_ms < open_ms; held_ms += 5) {
      sim_->Tick();
      SystemTick();
      offlineUnderTheBox = offlineUnderTheBox || gOffline != 0;
    }
    --gTickBusy;
    EXPECT_FALSE(offlineUnderTheBox);
    EXPECT_GE(sim_->CountLines("@X"), 30000 / 750 - 1);
    EXPECT_EQ(sim_->CountLines("@Q" + std::to_string(NamedOutput(kSpindle)) + ",0"), 0);
    EXPECT_EQ(gSpindleOn, 1);
    gReplyArrived = 0;
    for (int32_t after_ms = 0; after_ms < 5000; after_ms += 5) {
      sim_->Tick();
      SystemTick();
      ASSERT_EQ(gOffline, 0) << after_ms << " ms after the box";
    }
    EXPECT_EQ(gReplyArrived, 1);
    gSpindleOn = 0;
  }
}

// A box held open longer than the receive ring holds the keep-alive's
// answers: room is made under it, each status that a later one repeats
// taken out. Those count as answered: once the box is closed, a quick stop
// at rest is no explanation for a restart the link did not see after the
// next statuses reported the reference held (not after hundreds more, as
// though the ones left out were still to come).
TEST_F(BoxHoldTest, StatusesLeftOutUnderALongBoxLeaveARestartAfterItToBeSeen) {
  ConnectTo(true);
  RunModes(1000);
  ASSERT_TRUE(gControllerCountsPositions);
  ++gTickBusy;
  for (int32_t held_ms = 0; held_ms < 200000; held_ms += 5) {
    sim_->Tick();
    SystemTick();
  }
  --gTickBusy;
  RunModes(2000);
  SendCommand(Link(), "@S\r");
  RunModes(3000);  // the keep-alive's statuses report the reference held
  ASSERT_TRUE(gControllerCountsPositions);
  // The controller's reference goes with no cause the program knows of (as
  // after a restart quicker than the keep-alive's silence, whatever line
  // was on its way).
  sim_->referenced = false;
  RunModes(2000);
  EXPECT_FALSE(gOffline);
  EXPECT_FALSE(gControllerCountsPositions) << "the restart was taken for the quick stop's";
}

}  // namespace
