// Per-axis set-up: resolution (length units to steps) with its derived
// fixed-point factors, backlash, direction logic and the step/direction
// patterns, and the conversions between length units and steps.
#pragma once

#include <cstdint>

namespace tvlink {

struct AxisSetup {
  int32_t resolution_numerator = 100;    // a, as set
  int32_t resolution_denominator = 100;  // b, as set
  int32_t backlash_steps = 0;
  int32_t direction_logic = 0;
  // Derived by derive_resolution from the reduced pair z/n.
  int32_t small_ratio = 1;
  int32_t reduced_numerator = 1;    // z
  int32_t reduced_denominator = 1;  // n
  int32_t factor_digits[3] = {1, 1, 1};  // base-256 digits d1, d2, d3 of z/n
  int32_t split_numerator = 1;      // g
  int32_t numerator_copy = 1;       // z
  int32_t split_denominator = 1;    // h
  int32_t denominator_rest = 0;     // r
  int32_t half_numerator = 0;       // z/2
  // The axis's two bits of the step/direction byte when it steps plus/minus.
  uint8_t plus_pattern = 0;
  uint8_t minus_pattern = 0;
};

AxisSetup& axis_setup(int axis);
// Back to the built-in set-up of every axis.
void reset_axis_setups();

// Divides both by 2, 5 and 3 while they share that factor.
void reduce_fraction(int32_t numerator, int32_t denominator, int32_t* reduced_numerator,
                     int32_t* reduced_denominator);
// Derives the axis's fixed-point values from its reduced pair, then the
// resolution equality of all four axes.
void derive_resolution(int axis);
void set_direction_patterns(int axis);

// Clamps to -INT32_MAX..INT32_MAX, symmetric so that a negated far value
// stays its negation.
int32_t saturate_to_int32(int64_t value);

// The conversions compute in 64 bits and saturate at the 32-bit range, so a
// far position never wraps round to the other side.
int32_t units_to_steps(int32_t value_units, int axis);
int32_t steps_to_units(int32_t value_steps, int axis);

// Whether the axes share one resolution (z * 1000 / n), as the last
// derive_resolution found it.
enum class ResolutionEquality : int32_t {
  kAllEqual = 0,
  kFourthDiffers = 1,  // X, Y and Z agree
  kXyzDiffer = 2,
};
ResolutionEquality resolution_equality();

}  // namespace tvlink
