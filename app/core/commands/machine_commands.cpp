// Chains of the sequencer that act on the machine: take over stored positions
// (1), outputs (5), position read-back (10 to 13), zero point (15), collet (30)
// and input query (31).
#include <cstring>

#include "core/base/controller_status.h"
#include "core/base/param_numbers.h"
#include "core/base/state_stack.h"
#include "core/commands/command_chain.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/hood_gate.h"
#include "core/link/reply_fields.h"
#include "core/link/reply_parser.h"
#include "core/params/param_files.h"
#include "core/params/registry_settings.h"
#include "core/seams/job_control.h"
#include "core/seams/mode_control.h"
#include "core/base/job_outputs.h"

namespace {

constexpr int32_t kAxisCount = 4;
constexpr int32_t kZeroPointParams[kAxisCount] = {param::UX, param::UY, param::UZ, param::X4U};

// Output bits of the collet in the job's output byte: set when clamped.
constexpr int32_t kColletSensorInput = 219;

int32_t ReadLastPosition(int32_t axis, int32_t fallback) {
  int32_t value = 0;
  int32_t position = 0;
  const bool read = ReadSetting(setting::LastXPos + axis, &value, &position, nullptr);
  return read ? position : fallback;
}

void KeepPosition(int32_t axis) { WriteSetting(setting::LastXPos + axis, 0, 0, nullptr); }

// Spindle voltage byte of "$D": from the signal test's percentage, or from the
// standard speed when manual jogging asked or the test set none.
int32_t SpindleVoltageByte() {
  const int32_t percent = ModeControl().SpindleVoltagePercent();
  int64_t value = 0;
  if (percent == -1 || StateStackOp(soPeek) == psManual) {
    // DREH is at least 100 by its limits; a broken value must not divide by 0.
    const int32_t maxSpeed = Param(param::DREH) > 0 ? Param(param::DREH) : 1;
    value = int64_t{Param(param::SDREH)} * kMaxSpindleValue / maxSpeed;
  } else {
    value = int64_t{percent} * kMaxSpindleValue / 100;
  }
  if (value > kMaxSpindleValue) value = kMaxSpindleValue;
  if (value < 0) value = 0;
  return static_cast<int32_t>(value);
}

// The machine was referenced on this link and an error took the reference
// (a limit switch's stop, a stop input): the controller still counts where
// the machine stands, in the coordinate system of the last homing or
// take-over. Starting without homing keeps that count: setting the zero
// point or the positions of the last session would tell the controller a
// place the machine is not at, and every position shown and moved to after
// it would be off by the difference. The controller is marked referenced as
// by every take-over, and its positions are read back for the display.
void TakeOverCountedPositions() {
  ClearCommandLines();
  for (const char* line : {"@D01\r", "@M1\r", "@PX\r", "@PY\r", "@PZ\r", "@PU\r"}) AppendCommandLine(line);
  gCommandLineIndex = 0;
  gPositionChanged = 1;
  GoTo(2);
}

}  // namespace

void RunTakeOverPositionsStep(int32_t /*subStep*/) {
  gMachineReferenced = 1;
  if (gControllerCountsPositions) {
    TakeOverCountedPositions();
    return;
  }
  const bool keepPositions = Param(param::POSSPEICH) != 0;
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    const int32_t zeroPoint = Param(kZeroPointParams[axis]);
    gMachinePos[axis] = keepPositions ? ReadLastPosition(axis, zeroPoint) : zeroPoint;
  }
  ClearCommandLines();
  for (const char* line : {"@D01\r", "@M1\r", "$C\r", "@M0\r"}) AppendCommandLine(line);
  const char* const positionLines[kAxisCount] = {"#PX,%d\r", "#PY,%d\r", "#PZ,%d\r", "#PU,%d\r"};
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    AppendCommandLine(CommandLine(positionLines[axis], gMachinePos[axis]).c_str());
  }
  AppendCommandLine("@M1\r");
  gCommandLineIndex = 0;
  gPositionChanged = 1;
  GoTo(gOffline ? 4 : 2);
}

void RunOutputsStep(int32_t subStep) {
  switch (subStep) {
    case 32:
      if (gOffline) {
        GoTo(38);
        return;
      }
      ClearAndSend(gSpindleOn ? "@Q242,1\r" : "@Q242,0\r");
      GoTo(33);
      return;
    case 33:
    case 35:
    case 37:
      if (AwaitReply()) GoTo(subStep + 1);
      return;
    case 34:
      ClearAndSend(gSpindleOn ? CommandLine("$D%d\r", SpindleVoltageByte()) : std::string("$D0\r"));
      GoTo(35);
      return;
    case 36:
      ClearAndSend(gCoolantOn ? "@Q243,1\r" : "@Q243,0\r");
      GoTo(37);
      return;
    case 38:
      gReplyArrived = 0;
      EndChainKeepingNumber();
      return;
    default:
      return;
  }
}

void RunPositionReadStep(int32_t subStep) {
  static const char* const kQueries[kAxisCount] = {"@PX\r", "@PY\r", "@PZ\r", "@PU\r"};
  if (subStep == 44) {
    gReadAllPositions = 1;
    GoTo(40);
    return;
  }
  if (subStep >= 40 && subStep <= 43) {
    ClearAndSend(kQueries[subStep - 40]);
    gPositionArrived = 0;
    GoTo(subStep + 5);
    return;
  }
  // 45..48: the report of axis subStep - 45 is there. A query the
  // controller refused is answered as every refused line of a chain is (its
  // error left to the state below): the axis keeps the position known, the
  // reading goes on, and the link stays online.
  const int32_t axis = subStep - 45;
  if (gPositionArrived || !ReplyRefused()) {
    if (!AwaitPosition()) return;
    KeepPosition(axis);
  }
  if (axis < kAxisCount - 1 && gReadAllPositions) {
    GoTo(41 + axis);
    return;
  }
  EndChainKeepingNumber();
  gReadAllPositions = 0;
}

void RunZeroPointStep(int32_t subStep) {
  switch (subStep) {
    case 140:
      ClearAndSend("@M\r");
      GoTo(141);
      return;
    case 141:
      if (!AwaitReply()) return;
      // The mode is the number after "@M", as command 25 reads it.
      gSavedMode = ModeFromReply(LastReply());
      ClearAndSend("@M0\r");
      GoTo(142);
      return;
    case 142:
      if (!AwaitReply()) return;
      ClearAndSend(CommandLine("#C477,%d,%d,%d,%d\r", Param(param::UX), Param(param::UY),
                               Param(param::UZ), Param(param::X4U)));
      GoTo(143);
      return;
    case 143:
      if (!AwaitReply()) return;
      ClearAndSend(CommandLine("@M%d\r", gSavedMode));
      GoTo(144);
      return;
    case 144:
      if (AwaitReply()) EndChainKeepingNumber();
      return;
    default:
      return;
  }
}

void RunColletStep(int32_t subStep) {
  const bool inverted = Param(param::SZDZ) != 0;
  switch (subStep) {
    case 120:
      // With the hood open the collet neither opens nor closes (error 12),
      // whichever window asked: the tool may drop.
      if (HoodRefuses(TMotion::OutputOn)) {
        EndChain();
        return;
      }
      GoTo(gToolClamped && gClampSensorAssigned ? 121 : 123);
      return;
    case 121:
      ClearAndSend(CommandLine("@I%d\r", kColletSensorInput));
      GoTo(122);
      return;
    case 122: {
      if (!AwaitReply()) return;
      // "@I219,1": the collet may only open when its sensor reads 1.
      const char* reply = LastReply();
      GoTo(std::strlen(reply) > 6 && reply[6] == '1' ? 123 : 124);
      return;
    }
    case 123: {
      // The tool counts as clamped or open once the line went out: one the
      // protective hood held back (the collet's output switched on) leaves
      // the tool as it was, and the chain ends.
      const bool clamp = gToolClamped == 0;
      if (!ClearAndSend(clamp != inverted ? "@Q248,1\r" : "@Q248,0\r")) return;
      gToolClamped = clamp ? 1 : 0;
      if (clamp) {
        JobControl().SetOutputBits(kCollet);
      } else {
        JobControl().SetOutputBits(-kCollet);
        JobControl().SetActiveTool(0);
      }
      GoTo(124);
      return;
    }
    case 124:
      if (AwaitReply()) EndChain();
      return;
    default:
      return;
  }
}

void RunInputQueryStep(int32_t subStep) {
  if (subStep == 131) {
    ClearAndSend(CommandLine("@I%d\r", gInputQuery));
    GoTo(132);
    return;
  }
  if (subStep != 132 || !AwaitReply()) return;
  // "@I221,1" and its CR: the state is the character before the CR.
  const char* reply = LastReply();
  const std::size_t length = std::strlen(reply);
  gInputQuery = length >= 2 && reply[length - 2] == '1' ? 1 : 0;
  EndChain();
}
