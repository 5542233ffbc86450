// The macro executor outside a job (program start and end, before and after
// homing): the controller's direct mode, one command at a time, each move
// awaited before the next command.
#include <cstring>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/link/reply_parser.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/macros/macro_executor_steps.h"
#include "job/runner/send_and_wait.h"

namespace {

// Direct sub-steps 81..93 are the probing steps 3..15 of the job mode.
constexpr int32_t kProbeStepOffset = 78;
constexpr int32_t kProbeFirst = 81;
constexpr int32_t kProbeLast = 93;
constexpr int32_t kProbeMoveDone = mssDirectProbeLast;  // the lift after probing has ended
constexpr char kSpeedLines[4][10] = {"#G4,%d\r", "#G5,%d\r", "#G6,%d\r", "#G8,%d\r"};
constexpr int32_t kRapidSpeeds[4] = {param::GEX, param::GEY, param::GEZ, param::X4GE};
constexpr int32_t kRapidDivisor = 5;

const TMacroNode& Node() { return *gMacroNode; }

// Sends the Z speed line when its parameter changed since it was sent last.
void SendChangedSpeed(int32_t number, const char* format) {
  TParamEntry& entry = gParamTable[number];
  if (entry.value == entry.sentValue) return;
  MacroSend(Format(format, entry.value));
  entry.sentValue = entry.value;
}

// The input state in the reply to "@I": the character after its first comma.
bool InputReached(int32_t opcode) {
  const char* comma = std::strchr(LastReply(), ',');
  if (comma == nullptr) return false;
  return (opcode == moWaitInputHigh && comma[1] == '1') || (opcode == moWaitInputLow && comma[1] == '0');
}

void Poll() {
  if (!MacroWaited(kMacroPoll_ms)) return;
  MacroSendWatched("@X\r");
  gMacroStep = 31;
}

void StartWhenStanding() {
  if (!gReplyArrived) {
    CheckMacroTimeout(Param(param::TOP));
    return;
  }
  if (gMachineMoving) {
    StartMacroWait();  // ask again in 50 ms, not on every tick
    gMacroStep = mssDirectPoll;
    return;
  }
  gMacroNode = FirstMacroNode();
  MacroSendWatched("@M0\r");
  StartMacroWait();
  gMacroStep = 32;
}

// Each step waits for the reply to the line before and sends the next.
void SetUpSpeeds(int32_t step) {
  if (!gReplyArrived) return;
  switch (step) {
    case 32: case 33: case 34: case 35: {
      const int32_t row = step - 32;
      MacroSend(Format(kSpeedLines[row], Param(kRapidSpeeds[row]) / kRapidDivisor));
      break;
    }
    case 36: SendChangedSpeed(param::GM1Z, "#G82,%d\r"); break;
    case 37: SendChangedSpeed(param::GM2Z, "#G86,%d\r"); break;
    case 38: MacroSend("@M1\r"); break;
    default: break;
  }
  gMacroStep = step + 1;
}

void NextCommand() {
  if (gMacroNode != nullptr) {
    gMacroStep = 41;
  } else {
    StartMacroWait();
    gMacroStep = mssDirectEnd;
  }
}

// Sub-steps 41, 44, 46, 53, 56, 58 and 80 pick the command's way by its opcode.
void Dispatch(int32_t step) {
  const int32_t opcode = Node().opcode;
  switch (step) {
    case 41:
      // With the hood open the line of a move, a homing, a probing or an
      // output switched on is held back where it leaves (error 12), and the
      // macro ends there (RunMacroStep).
      if (!IsMoveOpcode(opcode)) {
        gMacroStep = 44;
        return;
      }
      gEvMoveDone = 0;
      MacroSend(DirectMoveLine(Node()));
      gMacroStep = 42;
      return;
    case 44:
      if (opcode == moWait) StartMacroWait();
      gMacroStep = opcode == moWait ? 45 : 46;
      return;
    case 46:
      if (opcode != moSpeed) {
        gMacroStep = 53;
        return;
      }
      MacroSendWatched("@M0\r");
      StartMacroWait();
      gMacroStep = 47;
      return;
    case 53:
      gMacroStep = opcode == moWaitInputHigh || opcode == moWaitInputLow ? 54 : 56;
      return;
    case 56:
      if (opcode != moOutputOn && opcode != moOutputOff) {
        gMacroStep = 58;
        return;
      }
      MacroSend(Format(opcode == moOutputOn ? "@Q%d,1\r" : "@Q%d,0\r", Node().a));
      gMacroStep = 57;
      return;
    case 58:
      if (opcode < moHomeX || opcode > moHome4) {
        gMacroStep = 80;
      } else if (SkipsHoming(opcode)) {
        gMacroStep = mssDirectNodeDone;
      } else {
        SendHomingLine(opcode);
        gMacroStep = 59;
      }
      return;
    case 80:
      gMacroStep = opcode == moProbeZ && gProbeAvailable ? kProbeFirst : mssDirectNodeDone;
      return;
    default:
      return;
  }
}

// Steps that only wait for the reply, then go on to next.
bool AwaitReply(int32_t next) {
  if (gReplyArrived) gMacroStep = next;
  return true;
}

void ProbeInDirectMode(int32_t step) {
  const int32_t next = ProbeStep(step - kProbeStepOffset, false);
  gMacroStep = next > kProbeLast - kProbeStepOffset ? kProbeMoveDone : next + kProbeStepOffset;
}

}  // namespace

bool RunDirectModeStep(int32_t step) {
  if (step >= 32 && step <= 38) {
    SetUpSpeeds(step);
    return true;
  }
  if (step >= 47 && step <= 50) {
    if (!gReplyArrived) return true;
    MacroSend(Format(kSpeedLines[step - 47], Node().a));
    gMacroStep = step + 1;
    return true;
  }
  if (step >= kProbeFirst && step <= kProbeLast) {
    ProbeInDirectMode(step);
    return true;
  }
  switch (step) {
    case mssDirectPoll: Poll(); return true;
    case 31: StartWhenStanding(); return true;
    case 39: return AwaitReply(mssDirectNextNode);
    case mssDirectNextNode: NextCommand(); return true;
    case 41: case 44: case 46: case 53: case 56: case 58: case 80: Dispatch(step); return true;
    case 42: return AwaitReply(43);
    case 43:
      if (gEvMoveDone) gMacroStep = mssDirectNodeDone;
      return true;
    case 45:
      if (MacroWaited(Node().a)) gMacroStep = mssDirectNodeDone;
      return true;
    case 51:
      if (!gReplyArrived) return true;
      MacroSend("@M1\r");
      gMacroStep = 52;
      return true;
    case 52: return AwaitReply(mssDirectNodeDone);
    case 54:
      MacroSend(Format("@I%d\r", Node().a));
      gMacroStep = 55;
      return true;
    case 55:
      if (gReplyArrived) gMacroStep = InputReached(Node().opcode) ? mssDirectNodeDone : 54;
      return true;
    case 57: return AwaitReply(mssDirectNodeDone);
    case 59: return AwaitReply(60);
    case 60:
      if (!gEvHomingDone) return true;
      gReplyArrived = 1;
      gMacroStep = 61;
      return true;
    case 61:
      if (!gReplyArrived) return true;
      MacroSend("@M0\r");
      gMacroStep = 62;
      return true;
    case 62:
      if (!gReplyArrived) return true;
      SendReferencePosition(Node().opcode);
      gMacroStep = 63;
      return true;
    case 63:
      if (!gReplyArrived) return true;
      MacroSend("@M1\r");
      gMacroStep = 64;
      return true;
    case 64: return AwaitReply(mssDirectNodeDone);
    case kProbeMoveDone:
      if (gEvMoveDone) gMacroStep = mssDirectNodeDone;
      return true;
    case mssDirectNodeDone:
      gMacroNode = gMacroNode->next;
      gMacroStep = mssDirectNextNode;
      return true;
    case mssDirectEnd:
      gMacroStep = mssEnd;
      return true;
    default:
      return false;
  }
}
