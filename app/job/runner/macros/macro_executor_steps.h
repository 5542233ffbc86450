// What the files of the macro executor share: the sub-step groups, the
// command lines of the opcodes and the steps homing and probing have in
// common in both ways of running.
#pragma once

#include <cstdint>
#include <string>

#include "core/params/macro_file.h"

enum TMacroOpcode : int32_t {
  moMoveX = 1,
  moMoveXYZ = 7,
  moMoveAbsZ = 10,
  moMove4 = 18,
  moMoveAbs4 = 19,
  moSpeed = 20,
  moWait = 30,
  moWaitInputHigh = 31,
  moWaitInputLow = 32,
  moOutputOn = 35,
  moOutputOff = 36,
  moHomeX = 37,
  moHome4 = 40,
  moOffsetX = 41,
  moOffset4 = 44,
  moProbeZ = 45,
};

// Sub-steps that more than one file names.
enum TMacroSubStep : int32_t {
  mssModeQuery = 8,
  mssJobPoll = 10,
  mssJobCommand = 12,
  mssJobStandstill = 13,
  mssDirectPoll = 30,
  mssDirectNextNode = 40,
  mssDirectNodeDone = 70,
  mssDirectEnd = 71,
  mssDirectProbeFirst = 80,  // 80..94: probing in the direct mode
  mssDirectProbeLast = 94,
  // A cancelled probing: the reply to "@B", then "@X" every 50 ms until the machine stands.
  mssCancelStopReply = 95,
  mssCancelStopPoll = 96,
  mssCancelStandstill = 97,
  mssEnd = 100,
};

inline constexpr int32_t kMacroPoll_ms = 50;

// Takes the executor's own copy of the macro of gMacroNumber (edits of the
// lists then leave the running macro alone); its first command.
TMacroNode* FirstMacroNode();
// Clears gReplyArrived and sends the line.
void MacroSend(const std::string& line);
// Like MacroSend, then re-arms the watchdog.
void MacroSendWatched(const std::string& line);
bool MacroWaited(int32_t ms);  // ms or more since gMacroTime_ms
void StartMacroWait();         // gMacroTime_ms := now
void MacroNote(const char* text);

// The job-mode line of a command ("" for none) and the direct-mode line of
// a move opcode (1..10, 18, 19; "" for others).
std::string JobModeLine(const TMacroNode& node);
std::string DirectMoveLine(const TMacroNode& node);
bool IsMoveOpcode(int32_t opcode);
bool IsRelativeMove(int32_t opcode);

// Homing of one axis: the fourth axis is passed over on a double head with a
// tangential knife that is switched off.
bool SkipsHoming(int32_t opcode);
// Clears gEvHomingDone and sends "$H<axis>"; the axis position becomes 0.
void SendHomingLine(int32_t opcode);
// "#P<axis>,n" with the axis's reference position when it has one (and the
// machine position takes it); else gReplyArrived is set and nothing is sent.
void SendReferencePosition(int32_t opcode);

// Probing the Z zero point, steps 3..15 of the job mode (the direct mode
// runs the same steps); returns the next step.
int32_t ProbeStep(int32_t step, bool jobMode);

// The sub-step groups; each runs gMacroStep when it is one of its own.
bool RunJobModeStep(int32_t step);
bool RunDirectModeStep(int32_t step);
// One command of the job mode (sub-step 12).
void RunJobCommand();
