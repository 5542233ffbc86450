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

// The step function of a machine state of a subsystem above the core (job
// runner, macro executor, machine modes). A state without one pops itself,
// so an activity whose subsystem is not installed ends at once.
using TStepFunc = void (*)();
void RegisterStateStep(int32_t state, TStepFunc step);

// No registered steps, no other instance, no exit pending.
void ResetDispatcher();
