// The signal test (request 2, sub-steps 29 to 45): asks which signals have a
// pin, then polls the limit switches ("@Y") and inputs ("@I") for the LEDs of
// TSignaltestform while the operator switches outputs and sets the analog
// spindle voltage. Each poll clears the reply flag before it sends and decodes
// only the reply to its own line: a reply still on its way from a line sent
// before (an output switched in between) is passed over.
#include <string>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/state_stack.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/output_record.h"
#include "core/link/reply_fields.h"
#include "core/program/hood_interlock.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/special/signal_test_leds.h"
#include "modes/special/special.h"
#include "modes/special/special_steps.h"
#include "modes/special/special_windows.h"

namespace {

struct TSignalTest {
  TSignalAvailability signals;
  // Bit 0 dosing, 1 blow-out, 2 job running, 3 collet, 8..15 outputs M70..M77.
  int32_t outputBits = 0;
  // The outputs of outputBits this test switched on itself.
  int32_t switchedOn = 0;
  int32_t analogPercent = 0;
  int32_t analogSent = 0;
  std::string outputLine;  // sent by sub-step 40
};
TSignalTest gTest;

constexpr int32_t kFirstOutputQuery = 33;  // "@Q100"
constexpr int32_t kColletQuery = 31;
constexpr int32_t kColletLed = 27;
constexpr int32_t kMaxSpindleValue = 255;

// Query lines of the outputs the operator can switch, by action.
struct TSwitchedOutput {
  int32_t action;
  int32_t query;
  int32_t bit;
  int32_t led;
  int32_t output;  // "@Q<output>,<0|1>"
};
constexpr TSwitchedOutput kSwitchedOutputs[] = {
    {10, 18, 0, 20, 244},  {11, 19, 1, 21, 245},  {12, 20, 2, 22, 246},  {30, 21, 8, 12, 100},
    {31, 22, 9, 13, 101},  {32, 23, 10, 14, 102}, {33, 24, 11, 15, 103}, {34, 25, 12, 16, 104},
    {35, 26, 13, 17, 105}, {36, 27, 14, 18, 106}, {37, 28, 15, 19, 107},
};

// LED click -> output action.
struct TLedAction {
  int32_t led;
  int32_t action;
};
constexpr TLedAction kLedActions[] = {
    {10, 1},  {11, 2},  {20, 10}, {21, 11}, {22, 12}, {12, 30}, {13, 31},
    {14, 32}, {15, 33}, {16, 34}, {17, 35}, {18, 36}, {19, 37}, {27, 13},
};

bool Available(int32_t index) { return gTest.signals.available[index] != 0; }

TLedIndicator& Led(int32_t n) { return SpecialWindows().SignalTestLed(n); }

void BuildQueryList() {
  gTest.signals = TSignalAvailability{};
  TLineList& lines = SpecialLines();
  lines.Clear();
  lines.Append("@M0\r");
  for (int32_t index = 1; index <= kSignalQueries; ++index) lines.Append(SignalQueryLine(index));
  lines.Append("@M1\r");
  const bool colletOpposite = (gToolClamped != 0) != (Param(param::SZDZ) != 0);
  lines.Append(colletOpposite ? "$A40\r" : "$A00\r");
}

// The reply to query line `index`.
void TakeQueryReply(int32_t index, const std::string& reply) {
  if (index >= 1 && index < kFirstOutputQuery) {
    const std::size_t comma = reply.find(',');
    gTest.signals.available[index] = comma != std::string::npos && reply.compare(comma + 1, 3, "000") != 0 ? 1 : 0;
    return;
  }
  if (index < kFirstOutputQuery || index > kSignalQueries) return;
  const int32_t k = index - kFirstOutputQuery;
  const char value = ValueChar(reply.c_str());
  const int32_t bit = 1 << (8 + k);
  if (value == '0') {
    gTest.outputBits &= ~bit;
  } else {
    gTest.outputBits |= bit;
  }
  if (Available(21 + k)) Led(12 + k).ChangeValue((gTest.outputBits & bit) != 0);
}

void FinishQueries() {
  AddSummedLimitSwitches(gTest.signals);
  MarkUnassignedLeds(gTest.signals);
  SpecialRun().showSignalTest = 1;
}

// A poll's wait: on its own reply the reply is decoded; a reply to another
// line is passed over, the own one is still to come.
bool AwaitOwnReply(const char* prefix, std::string& reply) {
  if (!SpecialSteps().AwaitReply()) return false;
  reply = SpecialReply();
  if (reply.rfind(prefix, 0) == 0) return true;
  gReplyArrived = 0;
  return false;
}

void SwitchOutput(const TSwitchedOutput& output) {
  if (!Available(output.query)) return;
  const int32_t bit = 1 << output.bit;
  const bool on = (gTest.outputBits & bit) != 0;
  gTest.outputLine = Format("@Q%d,%d\r", output.output, on ? 0 : 1);
  gTest.outputBits ^= bit;
  gTest.switchedOn = on ? gTest.switchedOn & ~bit : gTest.switchedOn | bit;
  Led(output.led).ChangeValue(!on);
  SpecialSteps().GoTo(40);
}

// With the hood open no output this test switched on is on: the hood's
// opening switched them off (core/link/link_loss.h), and a switch-on the
// hood held back where it leaves never went out. Their LEDs go off.
void ShowOutputsTheHoodSwitchedOff() {
  for (const TSwitchedOutput& output : kSwitchedOutputs) {
    const int32_t bit = 1 << output.bit;
    if ((gTest.switchedOn & bit) == 0 || OutputKnownOn(output.output)) continue;
    gTest.outputBits &= ~bit;
    gTest.switchedOn &= ~bit;
    Led(output.led).ChangeValue(false);
  }
}

void SwitchCollet() {
  if (!Available(kColletQuery)) return;
  gTest.outputBits ^= 1 << 3;
  if (gSpecialStep == 36 || gSpecialStep == 43) SpecialSteps().GoTo(37);
  // The signal test's window switches its own collet.
  const TPushScope pushes(StatePusher(psSpecial));
  PushCommand(cmdCollet);
}

// Whether an action switches an output on: with the hood open only a
// switch-off may go (the collet, which may let a tool drop, counts as on).
bool SwitchesOn(int32_t action) {
  switch (action) {
    case 0:
      return false;
    case 1:
      return gSpindleOn == 0;
    case 2:
      return gCoolantOn == 0;
    default:
      for (const TSwitchedOutput& output : kSwitchedOutputs) {
        if (output.action == action) return !Available(output.query) || (gTest.outputBits & (1 << output.bit)) == 0;
      }
      return true;
  }
}

void PushOutputsCommand(int32_t next) {
  SpecialSteps().GoTo(next);
  PushCommand(cmdSendOutputs);
}

}  // namespace

void RunSignalTestStep(int32_t subStep) {
  TModeSteps& steps = SpecialSteps();
  TLineList& lines = SpecialLines();
  std::string reply;
  switch (subStep) {
    case 29:
      ProtocolNote("Signal test");
      SpecialWindows().CreateSignalTest(gAnalogSpindleAvailable != 0);
      gTest.analogPercent = 0;
      gTest.analogSent = 1;  // the first pass sends "$D0"
      steps.GoTo(30);
      return;
    case 30:
      BuildQueryList();
      steps.GoTo(33);
      return;
    case 33:
      lines.SendCurrent(steps, 34);
      return;
    case 34: {
      const int32_t index = lines.Index();
      if (!lines.AdvanceOnReply(steps, 33, 35)) return;
      TakeQueryReply(index, SpecialReply());
      if (gSpecialStep == 35) FinishQueries();
      return;
    }
    case 35:
      if (gHoodOpen) ShowOutputsTheHoodSwitchedOff();
      // The hood opened while the spindle or the coolant ran: they go off
      // (command 5), as the manual mode's do, and the test goes on.
      if ((gSpindleOn || gCoolantOn) && !HoodAllows(TMotion::OutputOn)) {
        gSpindleOn = gCoolantOn = 0;
        ShowSignalTestOutputsOff();
        PushOutputsCommand(35);
        return;
      }
      steps.ClearAndSend("@Y\r");
      steps.GoTo(36);
      return;
    case 36:
      if (!AwaitOwnReply("@Y", reply)) return;
      ShowLimitSwitchReply(gTest.signals, reply);
      steps.GoTo(37);
      return;
    case 37:
      steps.ClearAndSend("@I\r");
      steps.GoTo(43);
      return;
    case 43:
      if (!AwaitOwnReply("@I", reply)) return;
      ShowInputReply(gTest.signals, reply);
      steps.GoTo(44);
      return;
    case 44:
      if (gTest.analogPercent == gTest.analogSent) {
        steps.GoTo(35);
        return;
      }
      steps.ClearAndSend(Format("$D%d\r", gTest.analogPercent * kMaxSpindleValue / 100));
      gTest.analogSent = gTest.analogPercent;
      steps.GoTo(45);
      return;
    case 45:
      if (steps.AwaitReply()) steps.GoTo(44);
      return;
    case 38:
      PushOutputsCommand(35);
      return;
    case 39:
      PushOutputsCommand(kSignalTestEnd);
      return;
    case 40:
      // The hood opened since the click: the output is not switched on (the
      // line is held back where it leaves, error 12); sub-step 35 shows the
      // LED off again.
      if (!steps.ClearAndSend(gTest.outputLine)) {
        steps.GoTo(35);
        return;
      }
      steps.GoTo(41);
      return;
    case 41:
      if (steps.AwaitReply()) steps.GoTo(35);
      return;
    case kSignalTestEnd:
      steps.ClearAndSend("$D0\r");
      gTest.analogPercent = gTest.analogSent = 0;
      steps.GoTo(32);
      return;
    case 32:
      if (!steps.AwaitReply()) return;
      SwitchSignalTestOutput(0);
      // Command 5 has switched the outputs off already: on to the end, not
      // round the end path again.
      steps.GoTo(kSpecialEnd);
      return;
    default:
      return;
  }
}

void EndSignalTestOnError() {
  // The end path itself goes on: restarting it would send its lines again.
  if (gSpecialStep == kSignalTestEnd || gSpecialStep == 32) return;
  // Like "Ende": the spindle and coolant off (command 5), then 31.
  SwitchSignalTestOutput(0);
}

void ShowSignalTestCollet() {
  if (gSpecialStep >= 36 && gSpecialStep < kMotorTestFirst && Available(kColletQuery)) {
    Led(kColletLed).ChangeValue(gToolClamped != 0);
  }
}

void EndSignalTest() {
  SpecialSteps().GoTo(kSignalTestEnd);
  SwitchSignalTestOutput(0);
}

bool SwitchSignalTestOutput(int32_t action) {
  if (SwitchesOn(action) && HoodRefuses(TMotion::OutputOn)) return false;
  switch (action) {
    case 0:
      gSpindleOn = gCoolantOn = 0;
      SpecialSteps().GoTo(39);
      return true;
    case 1:
    case 2:
      if (action == 1) gSpindleOn = gSpindleOn ? 0 : 1;
      if (action == 2) gCoolantOn = gCoolantOn ? 0 : 1;
      Led(10).ChangeValue(gSpindleOn != 0);
      Led(11).ChangeValue(gCoolantOn != 0);
      SpecialSteps().GoTo(38);
      return true;
    case 13:
      SwitchCollet();
      return true;
    default:
      for (const TSwitchedOutput& output : kSwitchedOutputs) {
        if (output.action == action) SwitchOutput(output);
      }
      return true;
  }
}

void SetSignalTestVoltage(int32_t percent) {
  if (!gSpindleOn && !SwitchSignalTestOutput(1)) return;
  SpecialWindows().SetSpindleVoltageText(Format("%d.%dV", percent / 10, percent % 10));
  gTest.analogPercent = percent;
}

int32_t GetSpindleVoltagePercent() { return gAnalogSpindleAvailable ? gTest.analogPercent : -1; }

void SignalTestLedClick(int32_t led) {
  // With the hood open an output that is on may go off; every other LED,
  // an input's too, answers the open hood with its error.
  const TLedAction* clicked = nullptr;
  for (const TLedAction& click : kLedActions) {
    if (click.led == led) clicked = &click;
  }
  if (clicked == nullptr) {
    HoodRefuses(TMotion::OutputOn);
    return;
  }
  SwitchSignalTestOutput(clicked->action);
}

void ShowSignalTestOutputsOff() {
  Led(10).ChangeValue(false);
  Led(11).ChangeValue(false);
}

void ResetSignalTest() { gTest = TSignalTest{}; }
