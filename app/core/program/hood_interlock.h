// The protective hood's interlock at the start of a program state: the
// dispatcher asks before the first step of every state (whichever command,
// key or mode pushed it) whether it starts a motion, and refuses it with
// the hood open. The rule itself, and its hold on every line that leaves
// for the controller, is core/link/hood_gate.h (HoodAllows, HoodRefuses),
// which this header brings along for the modes and windows that ask it.
#pragma once

#include <cstdint>

#include "core/link/hood_gate.h"

// Whether the first step of program state `state` starts a motion. The
// states that do not are named; any other counts as moving, so that a state
// added later is held by the hood until it is named here.
bool StateStartsMotion(int32_t state);
