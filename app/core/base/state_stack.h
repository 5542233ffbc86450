// The program-state stack: the state whose step the dispatcher runs on each
// system-timer tick, and the states it returns to.
#pragma once

#include <cstdint>

enum TProgramState : int32_t {
  psIdle = 0,
  psFileLoaded = 1,
  psHoming = 3,
  psManual = 4,
  psCommand = 5,
  psPositionMove = 6,
  psJob = 7,
  psSpecial = 8,
  psJoystickCalibrate = 9,
  psJoystickMove = 10,
  psMacro = 12,
  psToolChange = 13,
  psQuestion = 14,
  psDigitize = 15,
  psTeachIn = 16,
  psMachineType = 17,
};
inline constexpr int32_t kHighestProgramState = psMachineType;

enum TStateOp : int32_t { soPush = 0, soPop = 1, soSet = 2, soGet = 3, soPeek = 4 };

inline constexpr int32_t kStateStackSize = 256;

extern int32_t gProgramState;
extern int32_t gStateStack[kStateStackSize];  // index 0 is the oldest
extern int32_t gStateDepth;                   // 0..256

// Push, pop, set, get or peek; the state argument is used by soPush and soSet.
// A full push (error 3) or an empty pop (error 2) changes nothing.
int32_t StateStackOp(int32_t op, int32_t state = 0);

// A command chain or a question window owns no motion: the motion that runs
// while one is on top belongs to the state it was pushed above (a job's
// moves go on while a chain switches its spindle).
bool OwnsNoMotion(int32_t state);
// The depth of the state that owns the motion (gStateDepth: the current
// one; 0: the oldest): the current state, or below command chains and
// questions the state they were pushed above; -1 when the stack holds only
// those. The one walk the stop on a lost link and the hood's stop share.
int32_t MotionOwnerDepth();
// The state at `depth` (gStateDepth: the current one); -1 outside the stack.
int32_t StateAtDepth(int32_t depth);

// Nothing runs: the program is idle or has a job loaded (psIdle,
// psFileLoaded). Only then do the main window's commands, its keys and the
// controller's keys start an activity.
bool ProgramAtRest();

// Whether the dispatcher has run a step of the state at `depth` (0 the
// oldest, gStateDepth the current one) since it was pushed or set: a state
// pushed to run after the one above it (a job under its homing) has not.
bool StateStarted(int32_t depth);
// The dispatcher runs the current state's first step.
void MarkCurrentStateStarted();

// Back to psIdle with an empty stack.
void ResetStateStack();
