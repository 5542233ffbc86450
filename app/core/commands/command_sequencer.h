// The command sequencer: the step of program state psCommand. It runs the short
// command sequences ("chains") that other parts of the program request by
// setting gCommandNumber and pushing psCommand: connect and initialise the
// controller, take over stored positions, send outputs, read positions back,
// store, read and synchronise parameters, switch the collet, query an input.
// Each chain is a run of numbered sub-steps; a sub-step sends at most one line
// and a later tick looks at the reply flags the reply parser set. A request
// pushed while a chain runs waits until that chain has ended.
#pragma once

#include <cstdint>

#include "core/base/state_requests.h"

// The sequences, by gCommandNumber.
enum TCommandSequence : int32_t {
  cmdTakeOverPositions = 1,
  cmdConnect = 2,
  cmdSyncParams = 3,
  cmdSendOutputs = 5,
  cmdReadX = 10,
  cmdReadY = 11,
  cmdReadZ = 12,
  cmdReadAllPositions = 13,
  cmdSendZeroPoint = 15,
  cmdStoreParams = 20,
  cmdReadParams = 21,
  cmdStoreKeptParams = 25,
  cmdRestoreDelivery = 26,
  cmdCollet = 30,
  cmdQueryInput = 31,
};

// Current sub-step; 0 = choose the chain from gCommandNumber. 0 whenever no chain runs.
extern int32_t gCommandSubStep;

// Line list of a chain that sends many lines, one per reply: fixed slots of at
// most 19 characters (the final CR included) and the NUL; an empty slot ends
// the list, so it holds at most kCommandLineCount - 1 lines.
inline constexpr int32_t kCommandLineCount = 150;
inline constexpr int32_t kCommandLineSize = 20;
extern char gCommandLines[kCommandLineCount][kCommandLineSize];
// Index of the line being sent; also the running index of the parameter loops.
extern int32_t gCommandLineIndex;
// The reply to line k, at most 19 characters (connect sequence).
extern char gCommandReplies[kCommandLineCount][kCommandLineSize];

// The position read-back goes on from X to Y, Z and the 4th axis.
extern uint8_t gReadAllPositions;
// Controller mode read with "@M" before a store, sent back afterwards.
extern int32_t gSavedMode;
// The session-start macro was started once in this program run.
extern int32_t gStartMacroDone;
// Input number that command 31 queries; replaced by its state, 1 or 0.
extern int32_t gInputQuery;

// One sub-step of the current chain: the step of psCommand, which the dispatcher runs.
void CommandStep();
// Supervises the sub-step: after timeout_ms in the same sub-step, error 100
// and the chain ends (sub-step 4 while a line list is sent, else 12).
// 0 re-arms it for the current sub-step.
void CommandWatchdog(int32_t timeout_ms);

// Back to the state of a fresh program; for tests.
void ResetCommandSequencer();

// The line list: empties it.
void ClearCommandLines();
// Appends a line when it fits a slot and a slot is free before the one that
// ends the list; false (and a trace note) otherwise.
bool AppendCommandLine(const char* line);
int32_t CommandLineCount();
// Lines that can still be appended.
int32_t CommandLinesFree();
