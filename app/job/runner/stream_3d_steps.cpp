// The steps the 3-D and the DIN/NCP streams share.
#include "job/runner/stream_3d_steps.h"

#include <cstdlib>

#include "core/base/controller_status.h"
#include "core/link/controller_caps.h"
#include "job/runner/job_runner.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/job_terms.h"
#include "core/base/param_table.h"
#include "core/params/macro_file.h"
#include "core/base/job_outputs.h"

namespace {

constexpr int32_t kOutputVersion = 12004;  // first controller with "Q" lines in jobs
constexpr int32_t kMaxInput = 255;

}  // namespace

void SendSpindleElement(int32_t value) {
  TJobRunner& r = gRunner;
  if (Param(param::DI) != 0) return;
  // A DREH of zero or below counts as 1, which keeps the division below defined.
  const int64_t maxSpeed = Param(param::DREH) > 0 ? Param(param::DREH) : 1;
  // The 64-bit product cannot overflow. With DREH 24000, a value of 12000 gives half of
  // kMaxSpindleValue, rounded down.
  int64_t spindle = int64_t{value} * kMaxSpindleValue / maxSpeed;
  if (spindle > kMaxSpindleValue) spindle = kMaxSpindleValue;
  if (spindle < 0) spindle = 0;  // the controller takes 0..255 only
  // Compared after scaling, so two speeds that fall on the same controller value send only one
  // line.
  if (spindle == r.spindleValue) return;
  r.spindleValue = static_cast<int32_t>(spindle);
  SendSpindleStart(r.spindleValue);
}

void SendWaitInputElement(int32_t value) {
  // Zero and numbers beyond 255 either way send nothing; a negative number keeps its sign in the
  // line.
  if (value != 0 && std::abs(value) <= kMaxInput) SendLine("I%d\r", value);
}

void SendDwellElement(int32_t value, int32_t max_ms) {
  // Both bounds are exclusive: a dwell of exactly max_ms is dropped, not shortened.
  if (value > 0 && value < max_ms) SendLine("W%d\r", value);
}

bool ControllerHasOutputLines() { return gControllerVersion >= kOutputVersion; }

void SendOutputLine(int32_t output, bool on) { SendLine(on ? "Q%d,1\r" : "Q%d,0\r", output); }

void BeforeToolChangeMacro() {
  const int32_t mode = Param(param::WW);
  const int32_t a = gActiveTool;
  // Tool 0 or below counts as a change only with a changer present, which can put the old tool
  // away.
  if (mode != 0 && mode != 3 && a != gDisplayedTool && (a > 0 || gToolChangerPresent)) {
    RunMacroIfDefined(kBeforeToolChangeMacro);
  }
}

void ToolEventMacro() {
  const int32_t a = gActiveTool;
  if (a != gDisplayedTool && Param(param::WW) != 0 && a >= 1 && a <= kToolCount) {
    RunMacroIfDefined(ToolMacro(a));
  }
}

void PenGoingUp(bool outputs, bool afterMacro) {
  TJobRunner& r = gRunner;
  const TRunnerElement& c = r.current;
  // previousPenUp is only read here. PenGoingDown stores the new pen state, so it has to run after
  // this for the same element.
  if (!c.penUp || c.previousPenUp) return;
  if (outputs) {
    SetOutputBits(-kDosing, 0, false);
    SetOutputBits(-kCoolant, 0, false);
    // Blow-out runs through the lift and its waits and goes off again after them.
    SetOutputBits(kBlowOut, 0, true);
  }
  SendLine("C10\r");
  SendLine("W10\r");
  if (Param(param::WZO) != 0 && DialogBoxEnabled("wartenaufzoben")) SendLine("I234\r");
  if (Param(param::WNH) != 0) SendLine("W%d\r", Param(param::WNH));
  if (outputs) SetOutputBits(-kBlowOut, 0, true);
  r.fullMove = true;
  if (afterMacro) RunMacroIfDefined(kAfterPenUpMacro);
}

void PenGoingDown(bool outputs) {
  TJobRunner& r = gRunner;
  TRunnerElement& c = r.current;
  if (!c.penUp && c.previousPenUp) {
    // The spindle is started ahead of the "C08" that lowers the tool.
    StartSpindleBeforeLowering();
    if (outputs) SetOutputBits(kCoolant, 0, true);
    SendLine("C08\r");
    SendLine("W10\r");
    if (Param(param::WZ) != 0 && DialogBoxEnabled("wartenaufz")) SendLine("I233\r");
    if (Param(param::WNS) != 0) SendLine("W%d\r", Param(param::WNS));
    r.fullMove = true;
    // Dosing begins only after the lowering and its waits, and DSEIN then delays the moves that
    // follow.
    if (outputs && gJobFeaturesEnabled) {
      SetOutputBits(kDosing, 0, true);
      if (Param(param::DSEIN) != 0) SendLine("W%d\r", Param(param::DSEIN));
    }
    RunMacroIfDefined(kAfterPenDownMacro);
  }
  // Stored on every call, also when the pen stays as it was, so the next element compares with
  // this one.
  c.previousPenUp = c.penUp;
}

bool TakeZNote() {
  if (gZeroZBeforeProbe == 0) return false;
  TRunnerElement& c = gRunner.current;
  // Replaces the noted zero by the current UZ: z 5000 with a note of 2000 and UZ 3000 becomes
  // 6000.
  c.e.z = Saturate32(int64_t{c.e.z} - gZeroZBeforeProbe + Param(param::UZ));
  // Zero means no note, so the shift applies to one element only.
  gZeroZBeforeProbe = 0;
  return true;
}

void AddMacroOffset() {
  TRunnerElement& c = gRunner.current;
  // The return also skips the pen-down macro for arc elements.
  if (c.e.type == etArcBegin || c.e.type == etArcEnd) return;  // arcs keep the values delivered
  if (c.HasTarget()) {
    c.e.x = Saturate32(int64_t{c.e.x} + gMacroOffset[0]);
    c.e.y = Saturate32(int64_t{c.e.y} + gMacroOffset[1]);
  }
  c.e.z = Saturate32(int64_t{c.e.z} + gMacroOffset[2]);
  c.e.u = Saturate32(int64_t{c.e.u} + gMacroOffset[3]);
  // Relies on previousPenUp still describing the element before, so it must run ahead of
  // PenGoingDown.
  if (!c.penUp && c.previousPenUp) RunMacroIfDefined(kBeforePenDownMacro);
}
