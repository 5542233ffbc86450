// The job runner's small services: the output byte, the vector feed, the
// tools, the zero points, the knife test, the changer macros and the
// override keys.
#include <cstdlib>
#include <numbers>

#include "core/base/controller_status.h"
#include "core/base/protocol_trace.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "core/params/registry_settings.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_windows.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/job_terms.h"
#include "job/runner/shared_steps.h"
#include "core/base/param_table.h"
#include "core/base/job_outputs.h"

namespace {

// Keeps the job's output byte in gRunner, sends it as "A" lines, and gives the job states helpers
// for feeds, tools, zero points and override keys. SetOutputBits edits the byte and hands a
// changed one to SendOutputs, which compares it with the byte sent last and notes the outputs
// switched on. NoteElementCounterSet supplies the count base for that note, and NoteProgressReply
// clears it once the controller has reported far enough. The override keys only leave requests in
// shared variables for a later tick.
constexpr uint8_t kColletBit = 0x40;
constexpr int32_t kChangerMacros[] = {11, 12};  // before and after a tool change
constexpr int32_t kWaitOpcode = 30;
constexpr int32_t kChangerMacroWait_ms = 10;
constexpr int32_t kZeroPointParams[4] = {param::UX, param::UY, param::UZ, param::X4U};

// The remainder by 11 brings 11 to 0 and 12 to 1. A tool that is only displayed is stored as
// LastTool too.
void TakeTool(int32_t tool, bool active) {
  tool %= 11;
  if (active) gActiveTool = tool;
  gDisplayedTool = tool;
  WriteSetting(setting::LastTool, tool, 0, nullptr);
  ShowStatusTool(tool);
  char note[32];
  std::snprintf(note, sizeof note, "New tool %d", tool);
  ProtocolNote(note);
}

bool ChangerWithoutStop() { return Param(param::ATCNOSTOP) != 0 && Param(param::WW) == 4; }

}  // namespace

int32_t SetOutputBits(int32_t code, int32_t /*unused*/, bool send) {
  uint8_t& byte = gRunner.outputByte;
  // With IGSIG set the byte is frozen: no code changes it and nothing is sent.
  if (Param(param::IGSIG) != 0) return byte;
  const uint8_t before = byte;
  if (code == kCollet || code == -kCollet) {
    // With SZDZ 0 the plus code sets the bit and the minus code clears it; any other SZDZ swaps
    // the two. gToolClamped follows the code, not the bit.
    const bool setBit = (code == kCollet) == (Param(param::SZDZ) == 0);
    byte = static_cast<uint8_t>(setBit ? byte | kColletBit : byte & ~kColletBit);
    gToolClamped = code == kCollet ? 1 : 0;
  } else if (code >= 1 && code <= 8) {
    byte = static_cast<uint8_t>(byte | (1u << (code - 1)));
  } else if (code >= -8 && code <= -1) {
    byte = static_cast<uint8_t>(byte & ~(1u << (-code - 1)));
  } else if (code == 0) {
    byte = 0;
  } else if (code == kKeepOnlyCollet) {
    byte &= kColletBit;
  }
  if (send && byte != before) SendOutputs(byte);
  return byte;
}

void SendOutputs(uint8_t byte) {
  TJobRunner& r = gRunner;
  SendLine("A%02X\r", byte);
  // Against the byte sent last: a bit set without sending goes out with the next byte.
  const auto switchedOn = static_cast<uint8_t>(byte & ~r.outputsSent & ~kColletBit);
  r.outputsSent = byte;
  if (switchedOn == 0) return;
  r.outputsOnUnconfirmed |= switchedOn;
  // Base plus sent count is where the controller's counter will stand after the elements sent so
  // far, so a report of one more shows that this line has been passed. If the counter was set to 0
  // after 40 elements, the base is -40; after 5 more, 45 - 40 + 1 = 6 is awaited.
  r.outputsOnRunAtCount = r.elementCountBase + gSentElementCount + 1;
}

void NoteElementCounterSet(int32_t count) { gRunner.elementCountBase = count - gSentElementCount; }

void NoteProgressReply() {
  TJobRunner& r = gRunner;
  // Only the element marks count on the controller's counter: without them
  // a count says nothing of the lines before it.
  if (r.elementMarkers && gReportedElement >= r.outputsOnRunAtCount) r.outputsOnUnconfirmed = 0;
}

// Sends the byte even when it equals the last one sent, which SetOutputBits does not do.
void SendOutputByte() {
  if (Param(param::IGSIG) != 0) return;
  SendOutputs(gRunner.outputByte);
}

int32_t LimitVectorFeed(int32_t dx_um, int32_t dy_um, int32_t dz_um, int32_t maxX, int32_t maxY, int32_t maxZ,
                        int32_t feedX, int32_t feedY, int32_t feedZ) {
  // Products of a distance and a feed exceed 32 bits: all of it in 64.
  const int64_t d[3] = {std::llabs(dx_um), std::llabs(dy_um), std::llabs(dz_um)};
  const int64_t maximum[3] = {maxX, maxY, maxZ};
  const int64_t feed[3] = {feedX, feedY, feedZ};
  // A move without length has no distance to divide by, so it keeps the feed sent last.
  if (d[0] == 0 && d[1] == 0 && d[2] == 0) return gRunner.feedSent;
  const int32_t dominant = d[0] >= d[1] && d[0] >= d[2] ? 0 : (d[1] >= d[2] ? 1 : 2);
  static constexpr int32_t kOthers[3][2] = {{1, 2}, {0, 2}, {1, 0}};
  int64_t f = feed[dominant];
  for (int32_t axis : kOthers[dominant]) {
    // Each axis runs at its share of the dominant feed, and a later axis is tested against the
    // feed already lowered. With distances 3000 and 4000, a Y feed of 1000 gives X 750; an X
    // maximum of 600 lowers the feed to 4000 * 600 / 3000 = 800.
    if (d[axis] != 0 && d[axis] * f / d[dominant] > maximum[axis]) f = d[dominant] * maximum[axis] / d[axis];
  }
  return Saturate32(f);
}

void EnableJobStopButton(bool enable) {
  if (ChangerWithoutStop()) JobWindows().SetJobDialogEnabled("StopBtn", enable);
}

void EnsureChangerMacros() {
  if (!ChangerWithoutStop()) return;
  for (int32_t macro : kChangerMacros) {
    // A macro without commands gets a 10 ms wait, so that RunMacroIfDefined finds something to
    // run. A list that exists is left alone, so repeated calls at every job start add nothing.
    if (gMacroLists[macro] == nullptr) AppendMacroNode(macro, kWaitOpcode, kChangerMacroWait_ms, 0, 0);
  }
}

// SCHNENA2 chooses all tools, the odd ones or the even ones; tool 0 counts as even.
bool IsKnifeTool(int32_t tool) {
  if (!gTangentialKnife || Param(param::SCHNENA) == 0) return false;
  switch (Param(param::SCHNENA2)) {
    case 0: return true;
    case 1: return tool % 2 != 0;
    case 2: return tool % 2 == 0;
    default: return false;
  }
}

void TakeKnifeFromMachine(int32_t tool) {
  if (!IsKnifeTool(tool)) return;
  gRunner.knifePosition = gMachinePos[3];
  const int32_t unitsPerTurn = Param(param::X4AN);
  gRunner.knifeAngle = unitsPerTurn != 0 ? gMachinePos[3] * 2.0 * std::numbers::pi / unitsPerTurn : 0.0;
}

// A restore writes back whatever was saved last, so a save must come first; state 0 does it for
// the job.
void SaveZeroPoints(bool restore) {
  for (int32_t axis = 0; axis < 4; ++axis) {
    int32_t& value = gParamTable[kZeroPointParams[axis]].value;
    if (restore) {
      value = gRunner.savedZeroPoints[axis];
    } else {
      gRunner.savedZeroPoints[axis] = value;
    }
  }
}

void SetActiveTool(int32_t tool) { TakeTool(tool, true); }
void SetDisplayedTool(int32_t tool) { TakeTool(tool, false); }

// Feed and spindle codes replace a request still pending. The Z codes only hold a direction, which
// StepZCorrection turns into repeated requests until code 10 ends it.
void SetJobOverrideKey(int32_t code) {
  switch (code) {
    case 1:
    case 2:
    case -1:
    case -2:
      gJobOverrideStep = code;
      return;
    case 3:
    case -3:
      gRunner.zDirection = code > 0 ? 1 : -1;
      return;
    case 10:
      gRunner.zDirection = 0;
      return;
    default:
      return;
  }
}

int32_t GetJobOverrideKey() { return gJobOverrideStep; }

// Stores the value unfiltered, so 0 withdraws a pending request.
int32_t SetJobOverrideKeyValue(int32_t value) {
  gJobOverrideStep = value;
  return value;
}

int32_t GetJobProgressTotal() { return gRunner.jobTotal; }
