// The macro commands that home one axis or probe the Z zero point: the
// steps both ways of running share.
#include <cstring>

#include "core/base/controller_status.h"
#include "core/base/probe_direction.h"
#include "core/base/state_requests.h"
#include "core/link/controller_caps.h"
#include "core/link/reply_parser.h"
#include "core/params/param_change_log.h"
#include "core/params/param_files.h"
#include "job/runner/job_runner.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/macros/macro_executor_steps.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/job_terms.h"
#include "core/params/macro_file.h"

namespace {

constexpr char kHomingLines[4][6] = {"$Hx\r", "$Hy\r", "$Hz\r", "$Hu\r"};
constexpr int32_t kReferencePositions[3] = {param::REFPOSX, param::REFPOSY, param::REFPOSZ};
constexpr char kReferenceLines[3][12] = {"#PX,%d\r", "#PY,%d\r", "#PZ,%d\r"};
constexpr char kProbeReply[] = "@I221,";
constexpr int32_t kProbeTravel = 999999;
constexpr int32_t kZ = 2;

// Toward the workpiece until the probe touches (input 86), and away from it
// until it is free (input 82), whichever way the Z axis counts (ZAXDIS).
std::string ProbeTowardWorkpiece() { return Format("$E86,z%d\r", ZDown(kProbeTravel)); }
std::string ProbeAwayFromWorkpiece() { return Format("$E82,z%d\r", -ZDown(kProbeTravel)); }
// Job start and job end keep no Z note: their jobs do not continue on it.

// The probe's input state from the reply to "@I221": true while it is touched;
// false with the reply not yet there.
bool ProbeReplyArrived(bool& touched) {
  if (!gReplyArrived) return false;
  const char* found = std::strstr(LastReply(), kProbeReply);
  if (found == nullptr) {
    gReplyArrived = 0;  // another reply: wait for the probe's
    return false;
  }
  touched = found[sizeof kProbeReply - 1] != '0';
  return true;
}

void TakeProbedZeroPoint(bool jobMode) {
  TParamEntry& zero = gParamTable[param::UZ];
  const int32_t before = zero.value;
  const int32_t probed = Saturate32(int64_t{gMachinePos[kZ]} + Param(param::SURBL));
  zero.dialogValue = probed;
  zero.changed = 1;
  gPositionChanged = 1;
  LogParamChange(param::UZ, before, probed);
  if (jobMode) {
    gZeroZBeforeProbe = gMacroNumber == kJobStartMacro || gMacroNumber == kJobEndMacro ? 0 : before;
    gProbeLiftZ = Saturate32(int64_t{gMachinePos[kZ]} - Param(param::TLIFT));
  }
  zero.value = probed;
}

}  // namespace

bool SkipsHoming(int32_t opcode) {
  return opcode == moHome4 && gDoubleHead && gTangentialKnife && Param(param::SCHNENA) == 0;
}

void SendHomingLine(int32_t opcode) {
  const int32_t axis = opcode - moHomeX;
  gEvHomingDone = 0;
  MacroSend(kHomingLines[axis]);
  gMachinePos[axis] = 0;
}

void SendReferencePosition(int32_t opcode) {
  const int32_t axis = opcode - moHomeX;
  const int32_t position = axis < 3 ? Param(kReferencePositions[axis]) : 0;
  if (position == 0) {
    gReplyArrived = 1;
    return;
  }
  MacroSend(Format(kReferenceLines[axis], position));
  gMachinePos[axis] = position;
}

int32_t ProbeStep(int32_t step, bool jobMode) {
  switch (step) {
    case 3:
      MacroSend("@I221\r");
      return 4;
    case 4: {
      bool touched = false;
      if (!ProbeReplyArrived(touched)) return 4;
      gEvProbeReleased = gEvProbeTouched = 0;
      MacroSend(touched ? ProbeAwayFromWorkpiece() : ProbeTowardWorkpiece());
      return touched ? 5 : 9;
    }
    case 5:
    case 7:
    case 9:
    case 11:
      return gReplyArrived ? step + 1 : step;
    case 6:
      if (!gEvProbeReleased) return 6;
      gEvMoveDone = 0;
      MacroSend("@B\r");
      return 7;
    case 8:
      if (!gEvMoveDone) return 8;
      gEvProbeTouched = 0;
      MacroSend(ProbeTowardWorkpiece());
      return 9;
    case 10:
      if (!gEvProbeTouched) return 10;
      gEvMoveDone = 0;
      MacroSend("@B\r");
      return 11;
    case 12:
      if (!gEvMoveDone) return 12;
      gPositionArrived = 0;
      MacroSend("@PZ\r");
      return 13;
    case 13:
      if (!gPositionArrived) return 13;
      TakeProbedZeroPoint(jobMode);
      return 14;
    case 14:
      gEvMoveDone = 0;
      MacroSend(Format("$E82,z%d\r", -Param(param::TLIFT)));
      return 15;
    case 15:
      return gReplyArrived ? 16 : 15;
    default:
      return step;
  }
}
