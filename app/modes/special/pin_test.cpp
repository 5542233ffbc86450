// The pin test of the parallel-port connectors (request 4, sub-steps 100 to
// 192): binds the controller's inputs and outputs to the port bits of LPT25
// (and of the I/O card's EA25 and EA15), polls the inputs for the LEDs of
// TSigTestRK and switches the outputs the operator clicks; at the end, also
// after a controller error, every output goes off and every binding is
// removed again.
#include <algorithm>
#include <iterator>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/link/output_record.h"
#include "core/link/serial_link.h"
#include "core/seams/mode_control.h"
#include "job/runner/send_and_wait.h"
#include "modes/special/signal_test_leds.h"
#include "core/link/offline_gate.h"
#include "modes/special/special.h"
#include "modes/special/special_steps.h"
#include "modes/special/special_windows.h"

uint8_t gPinTestIoCard = 0;

namespace {

constexpr int32_t kOutputs = 12;
constexpr int32_t kInputs = 21;
constexpr int32_t kLptOutputs = 4;
// The "@I" reply holds the inputs in its characters 61..66.
constexpr std::size_t kLastInputCharacter = 66;

struct TPinTest {
  int32_t outputs[kOutputs] = {};
  uint8_t requests[kOutputs] = {};
  int32_t inputs[kInputs] = {};
  // What each LED shows, so that only changes are repainted.
  int32_t shownOutputs[kOutputs] = {};
  int32_t shownInputs[kInputs] = {};
  // A line is sent and its reply has not come yet.
  bool awaitingReply = false;
  // The pass sent the poll "@I" (else a clicked output); the next pass may
  // send a click.
  bool polled = false;
  bool clickTurn = false;
};
TPinTest gTest;

// The LED of output n and of input n.
int32_t OutputLed(int32_t n) { return n < kLptOutputs ? 6 + n : 26 + n - kLptOutputs; }
int32_t InputLed(int32_t n) { return n < 5 ? 1 + n : 10 + n - 5; }

void BuildPortMap() {
  TLineList& lines = SpecialLines();
  lines.Clear();
  lines.Append("@M0\r");
  for (const char* line : {"#I0,379h,6,0\r", "#I1,379h,7,1\r", "#I2,379h,5,0\r", "#I3,379h,4,0\r", "#I4,379h,3,0\r",
                           "#Q0,37ah,0,1\r", "#Q1,37ah,1,1\r", "#Q2,37ah,2,0\r", "#Q3,37ah,3,1\r"}) {
    lines.Append(line);
  }
  if (!gPinTestIoCard) return;
  for (int32_t bit = 0; bit < 8; ++bit) lines.Append(Format("#I%d,300h,%d,0\r", 5 + bit, bit));
  for (int32_t bit = 0; bit < 8; ++bit) lines.Append(Format("#I%d,301h,%d,0\r", 13 + bit, bit));
  for (int32_t bit = 0; bit < 8; ++bit) lines.Append(Format("#Q%d,305h,%d,0\r", 4 + bit, bit));
}

void BuildResetList() {
  TLineList& lines = SpecialLines();
  lines.Clear();
  lines.Append("@M0\r");
  for (int32_t n = 0; n < kOutputs; ++n) lines.Append(Format("@Q%d,0\r", n));
  for (int32_t n = 242; n <= 249; ++n) lines.Append(Format("@Q%d,0\r", n));
  for (int32_t n = 0; n < kInputs; ++n) lines.Append(Format("#I%d,0,0,0\r", n));
  for (int32_t n = 0; n < kOutputs; ++n) lines.Append(Format("#Q%d,0,0,0\r", n));
  lines.Append("#W\r");
}

// False when the protective hood held the line back: no reply comes.
bool Send(const std::string& line) {
  gTest.awaitingReply = SpecialSteps().ClearAndSend(line);
  return gTest.awaitingReply;
}

// Sends the line of output n when it was clicked; false when it was not.
// With the hood open a pin is not switched on (the line is held back where
// it leaves, error 12): the pin stays off and the poll goes on.
bool ToggleRequestedOutput(int32_t n) {
  if (!gTest.requests[n]) return false;
  gTest.requests[n] = 0;
  const bool on = gTest.outputs[n] != 0;
  if (!Send(Format("@Q%d,%d\r", n, on ? 0 : 1))) return false;
  gTest.outputs[n] = on ? 0 : 1;
  return true;
}

bool SendRequestedOutput() {
  for (int32_t n = 0; n < kOutputs; ++n) {
    if (ToggleRequestedOutput(n)) return true;
  }
  return false;
}

// Bit b of character 66 - j is input 4j + b; bit 0 of character 61 is input 20.
void ReadInputs(const std::string& reply) {
  if (reply.rfind("@I", 0) != 0 || reply.size() <= kLastInputCharacter) return;
  for (int32_t n = 0; n < kInputs; ++n) {
    const int32_t digit = HexDigitValue(reply[kLastInputCharacter - static_cast<std::size_t>(n / 4)]);
    gTest.inputs[n] = (digit >> (n % 4)) & 1;
  }
}

// The hood's opening, the link's loss and the program's end switch off
// every output the record holds (core/link/output_record.h), the pins too:
// a pin switched off that way is off here as well, so that its LED shows
// what was sent and the next click switches it on again.
void ForgetPinsSwitchedOff() {
  for (int32_t n = 0; n < kOutputs; ++n) {
    if (gTest.outputs[n] != 0 && !OutputKnownOn(n)) gTest.outputs[n] = 0;
  }
}

void RefreshPinTestWindow() {
  ForgetPinsSwitchedOff();
  for (int32_t n = 0; n < kOutputs; ++n) {
    if (gTest.outputs[n] == gTest.shownOutputs[n]) continue;
    SpecialWindows().PinTestLed(OutputLed(n)).ChangeValue(gTest.outputs[n] != 0);
    gTest.shownOutputs[n] = gTest.outputs[n];
  }
  for (int32_t n = 0; n < kInputs; ++n) {
    if (gTest.inputs[n] == gTest.shownInputs[n]) continue;
    SpecialWindows().PinTestLed(InputLed(n)).ChangeValue(gTest.inputs[n] != 0);
    gTest.shownInputs[n] = gTest.inputs[n];
  }
}

bool PinTestRunning() {
  return gSpecialRequest == 4 && gSpecialStep >= kPinTestFirst && gSpecialStep < kPinTestReset;
}

}  // namespace

void RunPinTestStep(int32_t subStep) {
  TModeSteps& steps = SpecialSteps();
  TLineList& lines = SpecialLines();
  switch (subStep) {
    case kPinTestFirst: {
      // The window is open already: a click made before the map went out counts.
      TPinTest fresh;
      std::copy(std::begin(gTest.requests), std::end(gTest.requests), fresh.requests);
      gTest = fresh;
      steps.GoTo(101);
      return;
    }
    case 101:
      BuildPortMap();
      steps.GoTo(180);
      return;
    case 180:
    case 191:
      Send(lines.Line(lines.Index()));
      steps.GoTo(subStep + 1);
      return;
    case 181:
    case 192:
      // Each line's reply under the watchdog (TOP): one that never comes
      // takes the link offline (error 100) and ends the test.
      if (!steps.AwaitReply()) return;
      gTest.awaitingReply = false;
      lines.AdvanceOnReply(steps, subStep - 1, subStep == 181 ? 102 : kSpecialEnd);
      return;
    case 102:
      // A poll, then a clicked output when there is one, else the next poll.
      gTest.polled = !(gTest.clickTurn && SendRequestedOutput());
      if (gTest.polled) Send("@I\r");
      steps.GoTo(103);
      return;
    case 103:
      if (!steps.AwaitReply()) return;
      gTest.awaitingReply = false;
      if (gTest.polled) ReadInputs(SpecialReply());
      gTest.clickTurn = gTest.polled;
      RefreshPinTestWindow();
      steps.GoTo(102);
      return;
    case kPinTestReset:
      // A line still on its way is answered first, so that each reset line gets its own reply.
      if (gTest.awaitingReply && !steps.AwaitReply()) return;
      gTest.awaitingReply = false;
      for (uint8_t& request : gTest.requests) request = 0;
      if (gOffline) {
        steps.GoTo(kSpecialEnd);
        return;
      }
      BuildResetList();
      steps.GoTo(191);
      return;
    default:
      return;
  }
}

namespace {

// The pins switched on go off at once, none waiting for its reply: the box
// that follows holds the tick for as long as the operator leaves it open, and
// the reset list after it would switch them off only then. A pin may drive
// anything. Switch-offs pass the hood and the lost link alike.
void SwitchPinsOffAtOnce() {
  for (int32_t n = 0; n < kOutputs; ++n) {
    if (gTest.outputs[n] == 0) continue;
    SendCommand(Link(), Format("@Q%d,0\r", n).c_str());
    gTest.outputs[n] = 0;
  }
  RefreshPinTestWindow();
}

}  // namespace

// Online the controller gets its outputs and bindings back, as at the
// normal end; an error inside the reset list only goes on with the list.
void EndPinTestOnError(int32_t error) {
  if (gSpecialStep > kPinTestReset) {
    ShowError(kControllerErrorBase + error, 0, nullptr);
    return;
  }
  Send("@S\r");
  SwitchPinsOffAtOnce();
  ShowError(kControllerErrorBase + error, 0, nullptr);
  SpecialSteps().GoTo(kPinTestReset);
}

void RequestPinTestOutput(int32_t output) {
  if (output < 0 || output >= kOutputs) return;
  if (output >= kLptOutputs && !gPinTestIoCard) return;
  gTest.requests[output] = 1;
}

void StartPinTest() {
  if (!PinTestRunning()) return;
  for (int32_t& output : gTest.outputs) output = 0;
  for (uint8_t& request : gTest.requests) request = 0;
  for (int32_t& input : gTest.inputs) input = 0;
  RefreshPinTestWindow();
  gSpecialStep = kPinTestReset;
}

void EndPinTestAfterReconnect() {
  if (!ActivityEndsWithoutMoves() || gSpecialStep < kPinTestFirst || gSpecialStep >= kPinTestReset) return;
  for (uint8_t& request : gTest.requests) request = 0;
  gSpecialStep = kPinTestReset;
}

void ResetPinTest() {
  gTest = TPinTest{};
  gPinTestIoCard = 0;
}
