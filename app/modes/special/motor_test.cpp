// The motor test (request 3, sub-steps 60 to 73): one axis, or X and Y
// together, moves back and forth at test values of speed, start speed and
// ramp, with a pause between the moves, until Stop; then the axis gets its
// parameter values back. Speeds are micrometres per second, distances
// micrometres, times milliseconds.
#include <cmath>
#include <initializer_list>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/commands/command_sequencer.h"
#include "core/commands/param_sync.h"
#include "core/link/controller_caps.h"
#include "core/link/serial_link.h"
#include "core/program/hood_interlock.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/special/special.h"
#include "modes/special/special_steps.h"
#include "modes/special/special_windows.h"

namespace {

// Kept for the whole program run and offered again by the next test.
struct TMotorTestSettings {
  int32_t ramp_ms = 400;
  int32_t speed = 10000;
  int32_t distance_um = 30000;
  int32_t pause_ms = 300;
  int32_t axis = 0;  // 0 X, 1 Y, 2 Z, 3 X and Y, 4 the 4th axis
};

struct TMotorTest {
  TMotorTestSettings settings;
  int32_t direction = 1;
  bool stop = false;
  // The hood opened: no further move, and the running one is stopped ("@B"
  // once, stopSent), not completed as after the Stop button.
  bool hood = false;
  bool stopSent = false;
  // Stop was pressed again while a move ran: the move's wait is given up.
  bool stopAgain = false;
  // The test values went to the controller and the parameter values have not
  // been sent back yet.
  bool testValuesSent = false;
};
TMotorTest gTest;

constexpr int32_t kStartSpeed = 1000;
// The reply to a move's line or to the hood's stop.
constexpr int32_t kLineReply = 69;
constexpr int32_t kMinimumRamp_ms = 10;
constexpr int32_t kAxisXY = 3;
constexpr int32_t kAxis4 = 4;

// The axis whose values are set: X for X and XY, U for the 4th axis.
char AxisLetter(int32_t axis) {
  switch (axis) {
    case 1: return 'Y';
    case 2: return 'Z';
    case kAxis4: return 'U';
    default: return 'X';
  }
}

// Maximum speed, start speed and ramp of an axis letter.
struct TAxisParams {
  int32_t maxSpeed, startSpeed, ramp;
};
TAxisParams AxisParams(char letter) {
  switch (letter) {
    case 'Y': return {param::GMY, param::GSY, param::RMPY};
    case 'Z': return {param::GMZ, param::GSZ, param::RMPZ};
    case 'U': return {param::X4GM, param::X4GS, param::X4RMP};
    default: return {param::GMX, param::GSX, param::RMPX};
  }
}

TMotorTestFields Fields(const TMotorTestSettings& settings) {
  return {settings.speed / 1000.0, settings.ramp_ms, settings.distance_um / 1000.0, settings.pause_ms, settings.axis};
}

int32_t Thousandths(double value) { return static_cast<int32_t>(std::lround(value * 1000.0)); }

// The fields as the next moves use them; a ramp above what RMPX allows is cut
// and the field shows the cut value.
void ReadFields() {
  const TMotorTestFields fields = SpecialWindows().MotorTestFields();
  TMotorTestSettings& settings = gTest.settings;
  const int32_t rampLimit = gParamTable[param::RMPX].maximum;
  settings.ramp_ms = fields.ramp_ms;
  if (settings.ramp_ms > rampLimit) {
    settings.ramp_ms = rampLimit;
    SpecialWindows().SetMotorTestRamp(rampLimit);
  }
  settings.speed = Thousandths(fields.speed_mm_s);
  settings.distance_um = Thousandths(fields.distance_mm);
  settings.pause_ms = fields.pause_ms;
  const bool axisOffered = fields.axis >= 0 && (fields.axis < kAxis4 || (fields.axis == kAxis4 && gHas4thAxis));
  settings.axis = axisOffered ? fields.axis : 0;
}

void BuildTestValues() {
  const TMotorTestSettings& settings = gTest.settings;
  const char axis = AxisLetter(settings.axis);
  TLineList& lines = SpecialLines();
  lines.Clear();
  lines.Append("@M0\r");
  lines.Append(Format("#G99,%d\r", settings.speed));
  lines.Append(Format("#M%c,%d\r", axis, settings.speed));
  lines.Append(Format("#S%c,%d\r", axis, kStartSpeed));
  lines.Append(Format("#R%c,%d\r", axis, settings.ramp_ms < kMinimumRamp_ms ? kMinimumRamp_ms : settings.ramp_ms));
  lines.Append("@M1\r");
}

void BuildParameterValues() {
  const char axis = AxisLetter(gTest.settings.axis);
  const TAxisParams params = AxisParams(axis);
  TLineList& lines = SpecialLines();
  lines.Clear();
  lines.Append("@M0\r");
  lines.Append(Format("#M%c,%d\r", axis, Param(params.maxSpeed)));
  lines.Append(Format("#S%c,%d\r", axis, Param(params.startSpeed)));
  lines.Append(Format("#R%c,%d\r", axis, Param(params.ramp)));
  lines.Append("@M1\r");
}

std::string MoveLine(int32_t distance_um) {
  switch (gTest.settings.axis) {
    case 1: return Format("$E99,y%d\r", distance_um);
    case 2: return Format("$E99,z%d\r", distance_um);
    case kAxisXY: return Format("$E99,x%d,y%d\r", distance_um, distance_um);
    case kAxis4: return Format("$E99,u%d\r", distance_um);
    default: return Format("$E99,x%d\r", distance_um);
  }
}

void WaitForOperator() {
  SpecialWindows().SetMotorTestRunning(false);
  SpecialSteps().GoTo(61);
}

// The end of a test move: the next one after the pause, or, after Stop,
// the axis's values back.
void MoveEnded() {
  TModeSteps& steps = SpecialSteps();
  if (gTest.stop) {
    steps.GoTo(70);
  } else {
    steps.MarkTime();
    steps.GoTo(68);
  }
}

// A move that does not end, given up by its wait (stopped once more, no
// longer referenced): the test ends; a controller still moving would refuse
// the values going back, so they go with the next synchronisation.
void GiveUp() {
  ProtocolNote("Motor test given up");
  RestoreMotorTestValuesLater();
  SpecialWindows().CloseMotorTest();
  SpecialSteps().GoTo(kMotorTestEnd);
}

}  // namespace

void RunMotorTestStep(int32_t subStep) {
  TModeSteps& steps = SpecialSteps();
  TLineList& lines = SpecialLines();
  switch (subStep) {
    case kMotorTestFirst:
      ProtocolNote("Motor test");
      SpecialWindows().CreateMotorTest(Fields(gTest.settings), gHas4thAxis != 0);
      SpecialRun().showMotorTest = 1;
      gTest.direction = 1;
      WaitForOperator();
      return;
    case 62:
      SpecialWindows().SetMotorTestRunning(true);
      ReadFields();
      BuildTestValues();
      gTest.stop = gTest.hood = gTest.stopSent = gTest.stopAgain = false;
      gTest.testValuesSent = true;
      steps.GoTo(63);
      return;
    case 63:
    case 71:
      lines.SendCurrent(steps, subStep + 1);
      return;
    case 64:
      lines.AdvanceOnReply(steps, 63, 65);
      return;
    case 65: {
      if (gTest.hood) {
        steps.GoTo(70);
        return;
      }
      const int32_t distance = Saturate32(int64_t{gTest.settings.distance_um} * gTest.direction);
      steps.ClearAndSend(MoveLine(distance));
      gEvMoveDone = 0;
      gTest.direction = gTest.direction < 1 ? 1 : -1;
      steps.GoTo(kLineReply);
      return;
    }
    // The move's wait (TModeSteps::AwaitStandstill): its move-done event or
    // a machine that stands ends it. The hood stops the move at once, and
    // the wait is then the stop's (TOB); a Stop pressed again gives it up.
    case kMoveWait.pause:
    case kMoveWait.reply:
      if (gEvMoveDone) return MoveEnded();
      if (gTest.hood && !gTest.stopSent) {
        gTest.stopSent = true;
        steps.ClearAndSend("@B\r");
        steps.StopSent(kMoveWait);
        steps.GoTo(kLineReply);
        return;
      }
      if (gTest.stopAgain && !steps.StopAgain()) {
        steps.StopSent(kMoveWait);
        steps.StopAgain();
      }
      switch (steps.AwaitStandstill(kMoveWait.pause, kMoveWait.reply)) {
        case TStandstill::Stands: return MoveEnded();
        case TStandstill::GivenUp: return GiveUp();
        default: return;
      }
    // The reply to the move's line, or to the hood's stop: then the wait.
    case kLineReply:
      if (gEvMoveDone) return MoveEnded();
      if (steps.StopGivenUp()) return GiveUp();
      if (!steps.AwaitReply()) return;
      steps.MarkTime();
      steps.GoTo(kMoveWait.pause);
      return;
    case 68:
      if (gTest.hood || steps.WaitedLongerThan(gTest.settings.pause_ms)) steps.GoTo(65);
      return;
    case 70:
      BuildParameterValues();
      steps.GoTo(71);
      return;
    case 72:
      if (!lines.AdvanceOnReply(steps, 71, 61)) return;
      if (gSpecialStep == 61) {
        gTest.testValuesSent = false;
        // The axis stands elsewhere now: every position is read again, for
        // the position window and whatever moves next.
        PushCommand(cmdReadAllPositions);
        WaitForOperator();
      }
      return;
    case kMotorTestEnd:
      steps.GoTo(kSpecialEnd);
      return;
    default:
      return;
  }
}

void EndMotorTestOnError(int32_t error) {
  SendCommand(Link(), "@S\r");
  ShowError(kControllerErrorBase + error, 0, nullptr);
  SpecialSteps().GoTo(kMotorTestEnd);
  SpecialWindows().CloseMotorTest();
}

// The synchronisation sends a parameter again when its sent value differs
// from its value; the common values stand for controllers without per-axis ones.
void RestoreMotorTestValuesLater() {
  if (!gTest.testValuesSent) return;
  gTest.testValuesSent = false;
  for (int32_t number : {param::GMX, param::GMY, param::GMZ, param::X4GM, param::GSX, param::GSY, param::GSZ,
                         param::X4GS, param::RMPX, param::RMPY, param::RMPZ, param::X4RMP, param::GMAX}) {
    gParamTable[number].sentValue = -1;
  }
  gParamsToSync = 1;
  ProtocolNote("Motor test ended early: axis speeds and ramps sent again with the next synchronisation");
}

void StopMotorTest() {
  // Pressed again while a move runs: that move's wait is given up.
  if (gTest.stop && (gSpecialStep == kMoveWait.pause || gSpecialStep == kMoveWait.reply || gSpecialStep == kLineReply)) {
    gTest.stopAgain = true;
    SpecialSteps().StopAgain();
  }
  gTest.stop = true;
}

void StopMotorTestOnHood() {
  // Again while the hood's stop waits for standstill: that wait is given up.
  if (gTest.hood && gTest.stopSent) SpecialSteps().StopAgain();
  gTest.stop = true;
  gTest.hood = true;
  EndPinTestAfterReconnect();
}

void EndMotorTest() {
  if (gSpecialStep >= kMotorTestFirst && gSpecialStep < kMotorTestEnd) gSpecialStep = kMotorTestEnd;
}

// Only while the test waits for the operator: the buttons of a running test
// are disabled. The hood may have opened since the window did: no move then.
void StartMotorTestMove() {
  if (gSpecialStep == 61 && !HoodRefuses()) gSpecialStep = 62;
}

void ResetMotorTest() { gTest = TMotorTest{}; }
