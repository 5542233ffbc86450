// Z as a rotary axis (parameter DA): its positions are read back within one
// revolution, a revolution being the Z resolution numerator in steps.
#pragma once

#include <cstdint>

namespace tvlink {

inline constexpr int32_t kRotaryAxis = 2;

// True for Z while DA is set.
bool rotary_axis(int32_t axis);
// The step position brought into 0..revolution, both ends included.
int32_t wrap_rotary_steps(int32_t position_steps);
// The wrapped step position of the step output, and the same in length units
// (wrapped steps x reduced denominator / reduced numerator).
int32_t rotary_position_steps();
int32_t rotary_position_units();
// An axis's step position as read back: the wrapped one for the rotary axis,
// the step output's for any other.
int32_t reported_position_steps(int32_t axis);

}  // namespace tvlink
