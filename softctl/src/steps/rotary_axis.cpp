// Read-back of a rotary Z axis within one revolution.
#include "steps/rotary_axis.h"

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "steps/step_queue.h"

namespace tvlink {

// Folds the step output's Z position into one revolution for read-back. reported_position_steps
// does so only while DA is set; the rotary_position functions wrap without checking it.
bool rotary_axis(int32_t axis) { return axis == kRotaryAxis && param(Param::DA) != 0; }

int32_t wrap_rotary_steps(int32_t position_steps) {
  const int64_t revolution = axis_setup(kRotaryAxis).resolution_numerator;
  int64_t position = position_steps;
  if (revolution <= 0) return position_steps;
  // With a revolution of 3600, -100 becomes 3500 and -3600 becomes 0.
  if (position < 0) position = ((position % revolution) + revolution) % revolution;
  if (position > revolution) {
    const int64_t rest = position % revolution;
    // A positive whole multiple reads as the full revolution, not 0: 7200 gives 3600, while 3700
    // gives 100.
    position = rest == 0 ? revolution : rest;
  }
  return static_cast<int32_t>(position);
}

int32_t rotary_position_steps() { return wrap_rotary_steps(get_axis_position(kRotaryAxis)); }

int32_t reported_position_steps(int32_t axis) {
  return rotary_axis(axis) ? rotary_position_steps() : get_axis_position(axis);
}

int32_t rotary_position_units() {
  const AxisSetup& setup = axis_setup(kRotaryAxis);
  if (setup.reduced_numerator == 0) return 0;
  // The product is formed in 64 bits; the division drops the fraction.
  return static_cast<int32_t>(static_cast<int64_t>(rotary_position_steps()) * setup.reduced_denominator /
                              setup.reduced_numerator);
}

}  // namespace tvlink
