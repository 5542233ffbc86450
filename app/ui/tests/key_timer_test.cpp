// The key timer: which state reads the keypad, the codes that start jogging,
// homing, the collet or the job in idle, the modifiers, the signal codes, and
// the keypad answering an open question.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/program/dispatcher.h"
#include "core/seams/mode_control.h"
#include "job/runner/job_runner.h"
#include "ui/commands/key_timer.h"
#include "ui/commands/main_commands.h"
#include "ui/dialogs/question_window.h"
#include "ui/tests/ui_fixture.h"

namespace {

using States = std::vector<int32_t>;

// Keypad codes of the bindings the tests use.
constexpr int32_t kAlt = 10;
constexpr int32_t kShift = 11;
constexpr int32_t kStart = 12;
constexpr int32_t kStop = 13;
constexpr int32_t kMoveXPlus = 14;
constexpr int32_t kReference = 15;
constexpr int32_t kSetZShifted = 2016;  // setz is bound to shift + 16

class KeyTimerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gKeyBindings[ksAlt] = kAlt;
    gKeyBindings[ksShift] = kShift;
    gKeyBindings[ksStart] = kStart;
    gKeyBindings[ksStop] = kStop;
    gKeyBindings[ksMoveXPlus] = kMoveXPlus;
    gKeyBindings[ksReference] = kReference;
    gKeyBindings[ksSetZ] = kSetZShifted;
  }
  // One call of the key timer with the code queued.
  void Press(int32_t code) {
    QueueKey(code);
    KeyTimerTimer();
  }
};

TEST_F(KeyTimerTest, InIdleACodeStartsJoggingHomingOrTheJob) {
  struct Case {
    const char* what;
    int32_t state;  // psIdle or psFileLoaded
    bool referenced;
    bool switches;
    bool hood;
    int32_t code;
    States pushed;
    int32_t keyBack;  // the code the next reader gets; 0 none
  };
  const Case cases[] = {
      {"alt in idle starts jogging, homed first", psIdle, false, true, false, kAlt, {psManual, psHoming}, 0},
      {"a jog key on a referenced machine is handed on", psIdle, true, true, false, kMoveXPlus, {psManual},
       kMoveXPlus},
      {"a jog key with the hood open is not homed", psIdle, false, true, true, kMoveXPlus, {psManual}, 0},
      {"a jog key without reference switches", psFileLoaded, false, false, false, kMoveXPlus, {psManual}, 0},
      {"start with a job loaded, homed first", psFileLoaded, false, true, false, kStart, {psJob, psHoming}, 0},
      {"start on a referenced machine", psFileLoaded, true, true, false, kStart, {psJob}, 0},
      {"start without a job does nothing", psIdle, true, true, false, kStart, {}, 0},
      {"start with the hood open", psFileLoaded, true, true, true, kStart, {}, 0},
      {"signal 552 starts", psFileLoaded, true, true, false, 552, {psJob}, 0},
      {"signal 554 starts", psFileLoaded, true, true, false, 554, {psJob}, 0},
      {"signal 551 without SENSAUTO", psFileLoaded, true, true, false, 551, {}, 0},
      {"signal 553 means nothing here", psFileLoaded, true, true, false, 553, {}, 0},
      {"reference", psIdle, true, true, false, kReference, {psHoming}, 0},
      {"reference with the hood open", psIdle, true, true, true, kReference, {}, 0},
      {"reference without switches", psIdle, true, false, false, kReference, {}, 0},
      {"stop means nothing here", psFileLoaded, false, true, false, kStop, {}, 0},
  };
  SetParam(param::PRGW, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.referenced, c.switches);
    StateStackOp(soSet, c.state);
    gKeypadActive = 1;
    gHoodOpen = c.hood ? 1 : 0;
    Press(c.code);
    const bool hoodRefused = c.hood && (c.code == kStart || c.code == kReference);
    // A state the key pushed meets the open hood at its first step.
    if (hoodRefused && gStateDepth > 0) RunStateStep();
    States expected{c.state};
    expected.insert(expected.end(), c.pushed.begin(), c.pushed.end());
    EXPECT_EQ(Stack(), expected);
    EXPECT_EQ(NextKey(), c.keyBack);
    if (hoodRefused) {
      EXPECT_EQ(Messages().size(), 1u);
    }
  }
  EXPECT_EQ(gJobCopies, 3);
}

TEST_F(KeyTimerTest, SignalsAndModifiers) {
  Prepare(true, true);
  gKeypadActive = 1;
  SetParam(param::SENSAUTO, 1);
  Press(551);
  EXPECT_EQ(Stack(), (States{psFileLoaded, psJob}));

  Prepare(true, true);
  gKeypadActive = 1;
  SetParam(param::SENSREF, 1);
  Press(550);
  EXPECT_EQ(Stack(), (States{psFileLoaded, psHoming}));

  // Shift held: a code below 128 gets 2000 added; its release ends that.
  Prepare(true, true);
  gKeypadActive = 1;
  Press(kShift);
  EXPECT_EQ(gShiftHeld, 1);
  Press(16);
  EXPECT_EQ(Stack(), (States{psFileLoaded, psManual}));
  EXPECT_EQ(NextKey(), 16);
  Prepare(true, true);
  gKeypadActive = 1;
  Press(kShift + 128);
  EXPECT_EQ(gShiftHeld, 0);
  Press(16);
  EXPECT_EQ(Stack(), States{psFileLoaded});
  gAltHeld = 1;
  Press(kAlt + 128);
  EXPECT_EQ(gAltHeld, 0);

  // After a completed homing jogging takes the soft limits from MBC.
  Prepare(true, true);
  gKeypadActive = 1;
  gHomingCompleted = 1;
  SetParam(param::MBC, 1);
  gSoftLimitsActive = 0;
  Press(kMoveXPlus);
  EXPECT_EQ(gSoftLimitsActive, 1);

  // Without reference switches the reference key bound to the collet too
  // switches the collet.
  Prepare(true, false);
  gKeypadActive = 1;
  gKeyBindings[ksMolette] = kReference;
  Press(kReference);
  EXPECT_EQ(Stack(), (States{psFileLoaded, psCommand}));
  EXPECT_EQ(gCommandNumber, 30);
  // Not with the hood open.
  Prepare(true, false);
  gKeypadActive = 1;
  gHoodOpen = 1;
  Press(kReference);
  EXPECT_EQ(Stack(), States{psFileLoaded});
  EXPECT_EQ(Messages().size(), 1u);
  gHoodOpen = 0;
}

TEST_F(KeyTimerTest, WithoutTheKeypadOnlyTheStartSignalsAndKeyStartAJob) {
  for (int32_t code : {kStart, 552, 554, kAlt, kReference, 551}) {
    SCOPED_TRACE(code);
    Prepare(true, true);
    gKeypadActive = 0;
    SetParam(param::SENSAUTO, 1);
    Press(code);
    const bool starts = code == kStart || code == 552 || code == 554;
    EXPECT_EQ(Stack(), starts ? (States{psFileLoaded, psJob}) : States{psFileLoaded});
  }
}

TEST_F(KeyTimerTest, TheRunningStateReadsTheKeypad) {
  struct Case {
    States stack;  // oldest first, the current one last
    bool keypad;
    const char* reader;  // the mode's key handler called, or "" for none
  };
  const Case cases[] = {
      {{psFileLoaded, psManual}, true, "ManualKeys"},
      {{psFileLoaded, psHoming}, true, "HomingKeys"},
      {{psFileLoaded, psPositionMove}, true, "PositionMoveKeys"},
      {{psFileLoaded, psManual}, false, ""},
  };
  for (const Case& c : cases) {
    Prepare(true, true);
    for (std::size_t i = 1; i < c.stack.size(); ++i) StateStackOp(soPush, c.stack[i]);
    gKeypadActive = c.keypad ? 1 : 0;
    KeyTimerTimer();
    EXPECT_EQ(seams_.calls, c.reader[0] == '\0' ? TCallLog{} : TCallLog{c.reader});
  }
  // A running job, also under one of its macros, takes the stop code (553).
  for (bool underMacro : {false, true}) {
    for (bool keypad : {false, true}) {
      Prepare(true, true);
      StateStackOp(soPush, psJob);
      if (underMacro) StateStackOp(soPush, psMacro);
      gKeypadActive = keypad ? 1 : 0;
      gJobStopFlag = false;
      gJobState = 300;
      Press(553);
      EXPECT_TRUE(gJobStopFlag);
      gJobState = 0;
    }
  }
}

TEST_F(KeyTimerTest, TheKeypadAnswersTheHomingQuestion) {
  struct Case {
    int32_t code;
    States pushed;
  };
  const Case cases[] = {
      {kStart, {psManual, psHoming}}, {kStop, {psManual, psCommand}}, {kMoveXPlus, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Prepare(false, true);
    gKeypadActive = 1;
    dialogs_.whileOpen = [this, &c](QDialog&) {
      ASSERT_EQ(gProgramState, psQuestion);
      Press(c.code);
    };
    Manuell1Click();
    States expected{psFileLoaded};
    expected.insert(expected.end(), c.pushed.begin(), c.pushed.end());
    EXPECT_EQ(Stack(), expected);
  }
}

}  // namespace
