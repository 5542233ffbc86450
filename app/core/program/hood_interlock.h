// The protective hood's interlock: while the hood is open no motion starts
// but the two the operator makes by hand at the open machine, slowly. Every
// start asks here: the dispatcher before the first step of a program state
// (whichever command, key or mode pushed it), a session macro before each of
// its motion commands, and the modes before a motion they start inside a
// running state (the manual panel's jogs, point moves and probing, the
// digitizing run, the joystick's speeds, the stopped job's lift).
#pragma once

#include <cstdint>

// What is about to move, where the hood tells motions apart.
enum class TMotion : int32_t {
  Any,        // every motion not named below
  FastJog,    // the manual jog at its fast speeds (it falls back to the slow ones)
  SlowJog,    // the manual jog at its slow speeds
  PanelLift,  // the manual panel's lift of Z (none after a probing: its result waits)
  OutputOn,   // an output switched on (the spindle, the coolant, the signal test's
              // outputs): at the open machine as bad as a motion
};

// Whether the motion may start now: any with the hood closed; with it open
// the slow jog and the manual panel's lift, and nothing else.
bool HoodAllows(TMotion motion = TMotion::Any);
// When HoodAllows says no: error 12 ("Schutzhaube nicht geschlossen") and
// true; false (nothing shown) when the motion may start.
bool HoodRefuses(TMotion motion = TMotion::Any);

// Whether the first step of program state `state` starts a motion. The
// states that do not are named; any other counts as moving, so that a state
// added later is held by the hood until it is named here.
bool StateStartsMotion(int32_t state);
