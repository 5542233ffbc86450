// Backlash compensation: the extra steps added when an axis reverses, and the
// offset they leave in the step output's position.
#pragma once

#include <array>
#include <cstdint>

#include "base/axes.h"

namespace tvlink {

using MoveDeltas = std::array<int32_t, kAxisCount>;

// Steps of backlash added to the step output's position so far; the position
// read back subtracts it.
int32_t backlash_offset_steps(int axis);
// Forgets the offsets (a finished reference run); the direction memory stays.
void reset_backlash_offsets();
// Offsets and direction memory as at library load.
void reset_backlash();
// Lengthens the deltas of the axes that reverse by their backlash and adds it
// to their offsets; remembers each moving axis's direction.
void apply_backlash(MoveDeltas& deltas);

}  // namespace tvlink
