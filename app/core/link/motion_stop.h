// The best-effort stop of whatever the controller may be moving, for the
// paths that leave a motion behind without the controller's word that it
// ended: a reply that never came (error 100, which takes the link offline),
// a stop asked for while the link counts as offline. The lines go out at
// once, none waits for its reply, and the link's online state does not
// matter: only whether the port is open.
#pragma once

#include <cstdint>

// Which lines stop the motion.
enum class TMotionStopLines {
  Halt,        // "@B"
  ZeroSpeeds,  // a speed jog (joystick, controller mode 4): "@B", then "!X0", "!Y0", "!Z0"
               // so that no speed stays set
};

// Sends the stop lines while the link's port is open; false when it is not
// (nothing is sent, nothing traced).
bool StopWhateverMoves(TMotionStopLines lines = TMotionStopLines::Halt);
// Switches the controller's output `output` (242 the spindle) off the same
// way: "@Q<output>,0" at once while the port is open, a line of every
// controller mode; false when the port is closed.
bool SwitchOutputOffAtOnce(int32_t output);
