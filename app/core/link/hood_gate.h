// The protective hood's interlock: while the hood is open no motion starts
// and no output is switched on, but the motions the operator makes by hand
// at the open machine, slowly. The rule holds where every line leaves for
// the controller (SendCommand, core/link/serial_link.h): a line that moves
// or switches on is not sent, whoever sends it. Where a caller can tell
// before, it asks HoodAllows or HoodRefuses and shows error 12 itself: the
// dispatcher before the first step of a program state (core/program/
// hood_interlock.h), the manual panel's jogs, point moves, probing and
// outputs, the signal test's outputs, the tool window, the motor test, the
// joystick's speeds, the stopped job's lift.
#pragma once

#include <cstdint>

// What is about to move, where the hood tells motions apart; for a line
// (SendCommand) the motion it is sent as.
enum class TMotion : int32_t {
  Any,        // every motion not named below
  FastJog,    // the manual jog at its fast speeds (it falls back to the slow ones)
  SlowJog,    // the manual jog at its slow speeds: "$L" and "$E" lines of an axis at its row 84..87
  PanelLift,  // the manual panel's lift of Z (none after a probing: its result waits): "$E85,z"
              // away from the work
  OutputOn,   // an output switched on (the spindle, the coolant, the collet, any
              // other): at the open machine as bad as a motion
};

// Whether the motion may start now: any with the hood closed; with it open
// the slow jog and the manual panel's lift, and nothing else.
bool HoodAllows(TMotion motion = TMotion::Any);
// When HoodAllows says no: error 12 ("Schutzhaube nicht geschlossen") and
// true; false (nothing shown) when the motion may start.
bool HoodRefuses(TMotion motion = TMotion::Any);

// Whether the hood holds the line back (core/link/line_kinds.h tells what it
// does): with the hood open, a motion or a homing, unless it is sent as the
// slow jog or the panel's lift and does what they do (the jog of an axis at
// its slow row; the lift of Z up, away from the work), and an output switched
// on that the program does not know on already (a spindle speed other than 0
// among them). A stop, an output switched
// off, a query and a setting always go. A text of several lines is held when
// one of them is.
bool HoodHoldsLine(const char* line, TMotion sentAs);

// A line held back (SendCommand): the protocol trace names it and the count
// below grows; nothing else. Where lines are sent from, the frame turns a
// refusal into error 12 and an end that waits for no reply: a macro ends
// (RunMacroStep), a command chain ends (CommandStep), a machine mode stops
// as on the hood's opening (TModeSteps::ClearAndSend). A job's lines that
// the hood holds are those of its own stop (the spindle's byte kept for a
// lift that the open hood leaves out): they are dropped, and the job's end
// shows error 12.
void RefuseHeldLine(const char* line);
// How many lines the hood held back since the program started: a sender
// that must not wait after a refusal compares it around its send.
uint32_t HoodRefusals();
