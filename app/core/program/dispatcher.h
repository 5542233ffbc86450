// The dispatcher: runs one step of the current program state on every
// system-timer tick, after the link poll. First it stops what runs when the
// poll saw the protective hood open, or the hood held back a line of the
// last step, and switches off the outputs on at the hood's opening; then
// idle and the loaded job run the
// idle duties, the command sequences are the core's own, and every other
// machine state runs the step its subsystem registered.
#pragma once

#include <cstdint>

// Set when another instance was found at start: this one only hands over its file.
extern uint8_t gOtherInstance;
// Set by the Exit command when the session-end macro runs first.
extern uint8_t gExitPending;

// Runs one step of the current program state.
void RunStateStep();

// The stop of the program state that owns the motion (MotionOwnerDepth,
// core/base/state_stack.h: below a command chain or a question, the state
// it was pushed above), the one table of each state's stop: what the hood's
// opening stops. A macro stops what it serves; one of its own (the
// session's start and end macros) is cancelled, which stops its motion. The
// motor test is stopped also between its moves (the controller reports no
// motion in the pause, yet the next move follows). Asked again while the
// stop waits for the machine to stand, each state gives that wait up.
void StopMotionOwner();

// The step function of a machine state of a subsystem above the core (job
// runner, macro executor, machine modes). A state without one pops itself,
// so an activity whose subsystem is not installed ends at once.
using TStepFunc = void (*)();
void RegisterStateStep(int32_t state, TStepFunc step);

// No registered steps, no other instance, no exit pending.
void ResetDispatcher();
