// Axis resolution, direction patterns and the unit conversions.
#include "base/axis_setup.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/axes.h"

namespace tvlink {
namespace {

constexpr int32_t kFixedPointLimit = 8000000;
constexpr int32_t kSmallRatioLimit = 200;
constexpr int32_t kSplitLimit = 500;

// Each axis owns two neighbouring bits: axis 1 gets 0x0C and 0x08. The upper bit is in both
// patterns, so only the lower one tells the direction, and a non-zero direction_logic swaps them.
void apply_direction_patterns(AxisSetup& axis, int axis_index) {
  const uint8_t both = static_cast<uint8_t>(0x03 << (2 * axis_index));
  const uint8_t step_only = static_cast<uint8_t>(0x02 << (2 * axis_index));
  axis.plus_pattern = axis.direction_logic == 0 ? both : step_only;
  axis.minus_pattern = axis.direction_logic == 0 ? step_only : both;
}

std::array<AxisSetup, kAxisCount> builtin_setups() {
  std::array<AxisSetup, kAxisCount> axes{};
  for (int i = 0; i < kAxisCount; ++i) apply_direction_patterns(axes[i], i);
  return axes;
}

std::array<AxisSetup, kAxisCount>& setups() {
  static std::array<AxisSetup, kAxisCount> axes = builtin_setups();
  return axes;
}

ResolutionEquality g_resolution_equality = ResolutionEquality::kAllEqual;

// Truncated to whole steps, so ratios that differ by less count as equal: 1/3 and 333/1000 both
// give 333.
int64_t steps_per_thousand_units(const AxisSetup& axis) {
  if (axis.reduced_denominator == 0) return 0;
  return static_cast<int64_t>(axis.reduced_numerator) * 1000 / axis.reduced_denominator;
}

ResolutionEquality compare_resolutions() {
  const int64_t x = steps_per_thousand_units(setups()[0]);
  const bool xyz_equal = steps_per_thousand_units(setups()[1]) == x && steps_per_thousand_units(setups()[2]) == x;
  if (!xyz_equal) return ResolutionEquality::kXyzDiffer;
  return steps_per_thousand_units(setups()[3]) == x ? ResolutionEquality::kAllEqual
                                                    : ResolutionEquality::kFourthDiffers;
}

// z/n as a 24-bit fraction: ((v*d1 + 64) >> 8) + ((v*d2 + 2^14) >> 16) + ...
int64_t fixed_point_product(int64_t v, const AxisSetup& axis) {
  // Each term adds a quarter of its divisor before the shift, so it rounds up only from three
  // quarters on. For 400/3 the digits are 34133, 85 and 85; v = 3 gives (102399 + 64) >> 8 = 400,
  // and the other two terms add 0.
  int64_t steps = (v * axis.factor_digits[0] + 64) >> 8;
  if (axis.factor_digits[1] >= 2) steps += (v * axis.factor_digits[1] + 0x4000) >> 16;
  if (axis.factor_digits[2] >= 2) steps += (v * axis.factor_digits[2] + 0x400000) >> 24;
  return steps;
}

}  // namespace

int32_t saturate_to_int32(int64_t value) {
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

// The reference is to the live set-up: after a change of the reduced pair the derived values stay
// as they were until derive_resolution runs.
AxisSetup& axis_setup(int axis) { return setups()[axis]; }

void reset_axis_setups() {
  setups() = builtin_setups();
  g_resolution_equality = ResolutionEquality::kAllEqual;
}

ResolutionEquality resolution_equality() { return g_resolution_equality; }

// Other common factors stay: 400/600 becomes 2/3, but 14/21 is left as it is. A pair with a zero
// comes back unchanged.
void reduce_fraction(int32_t numerator, int32_t denominator, int32_t* reduced_numerator,
                     int32_t* reduced_denominator) {
  // A zero would be divisible for ever.
  while (numerator != 0 && denominator != 0) {
    if (numerator % 2 == 0 && denominator % 2 == 0) {
      numerator /= 2;
      denominator /= 2;
    } else if (numerator % 5 == 0 && denominator % 5 == 0) {
      numerator /= 5;
      denominator /= 5;
    } else if (numerator % 3 == 0 && denominator % 3 == 0) {
      numerator /= 3;
      denominator /= 3;
    } else {
      break;
    }
  }
  *reduced_numerator = numerator;
  *reduced_denominator = denominator;
}

void derive_resolution(int axis_index) {
  AxisSetup& axis = axis_setup(axis_index);
  const int32_t z = axis.reduced_numerator;
  const int32_t n = axis.reduced_denominator;
  // In this case the conversions work from the reduced pair alone, so the other derived values
  // only get neutral fillers. A zero n also lands here, and units_to_steps then returns 0.
  if ((z < kSmallRatioLimit && n < kSmallRatioLimit) || z <= 2 || n == 0) {
    axis.small_ratio = 1;
    axis.factor_digits[0] = axis.factor_digits[1] = axis.factor_digits[2] = 1;
    axis.split_numerator = axis.numerator_copy = axis.split_denominator = 1;
    axis.denominator_rest = 0;
    axis.half_numerator = 0;
    g_resolution_equality = compare_resolutions();
    return;
  }
  axis.small_ratio = 0;
  int32_t g = z;
  int32_t h = n;
  int32_t k = 0;
  // Only an even g is halved, so g * 2^k stays exactly z, while h may lose a remainder. 4000/1001
  // ends at g = 500, h = 125, k = 3.
  while ((g > kSplitLimit || h > kSplitLimit) && g % 2 == 0) {
    g /= 2;
    h /= 2;
    ++k;
  }
  axis.split_numerator = g;
  axis.split_denominator = h;
  axis.numerator_copy = z;
  // What the halving of h lost: 1001 - (125 << 3) = 1. Thus n/z = h/g + r/z, the sum
  // steps_to_units forms.
  axis.denominator_rest = static_cast<int32_t>(n - (static_cast<int64_t>(h) << k));
  axis.half_numerator = z / 2;
  double f = static_cast<double>(z) / n * 256.0;
  // The first digit carries the whole part of z/n too and can exceed 255; the next two hold only
  // fractions.
  axis.factor_digits[0] = static_cast<int32_t>(f);
  f = (f - axis.factor_digits[0]) * 256.0;
  axis.factor_digits[1] = static_cast<int32_t>(f);
  axis.factor_digits[2] = static_cast<int32_t>((f - axis.factor_digits[1]) * 256.0);
  g_resolution_equality = compare_resolutions();
}

// Needed after each change of direction_logic, which the stored patterns do not follow by
// themselves.
void set_direction_patterns(int axis_index) {
  apply_direction_patterns(setups()[axis_index], axis_index);
}

int32_t units_to_steps(int32_t value_units, int axis_index) {
  const AxisSetup& axis = axis_setup(axis_index);
  const int64_t v = value_units;
  if (axis.small_ratio != 0) {
    const int64_t z = axis.reduced_numerator;
    const int64_t n = axis.reduced_denominator;
    if (n == 0) return 0;
    // Division truncates towards zero, so half of n takes the sign of v: at 1/2, 3 units give 2
    // steps and -3 give -2.
    const int64_t rounding = v >= 0 ? n / 2 : -(n / 2);
    return saturate_to_int32((v * z + rounding) / n);
  }
  // Near values keep their sign through the shifts, which round down: at 201/2, 1 gives 100 and -1
  // gives -101.
  if (v > -kFixedPointLimit && v < kFixedPointLimit) {
    return saturate_to_int32(fixed_point_product(v, axis));
  }
  // Far values take the path of their magnitude.
  const int64_t magnitude = fixed_point_product(v >= 0 ? v : -v, axis);
  return saturate_to_int32(v >= 0 ? magnitude : -magnitude);
}

int32_t steps_to_units(int32_t value_steps, int axis_index) {
  const AxisSetup& axis = axis_setup(axis_index);
  const int64_t s = value_steps;
  if (axis.small_ratio != 0) {
    if (axis.reduced_numerator == 0) return 0;
    // Truncates where units_to_steps rounds, so a round trip can lose a unit: at 2/3, 2 units give
    // 1 step, which gives 1 unit.
    return saturate_to_int32(s * axis.reduced_denominator / axis.reduced_numerator);
  }
  if (axis.split_numerator == 0 || axis.numerator_copy == 0) return 0;
  int64_t units = s * axis.split_denominator / axis.split_numerator;
  if (axis.denominator_rest != 0) {
    // Adds the share of the lost remainder, rounded by half of z. With 4000/1001, 4000 steps give
    // 1000 above and (4000 + 2000) / 4000 = 1 here, so 1001 units.
    units += (s * axis.denominator_rest + axis.half_numerator) / axis.numerator_copy;
  }
  return saturate_to_int32(units);
}

}  // namespace tvlink
