// Backlash offsets and the direction memory of each axis.
#include "steps/backlash.h"

#include <limits>

#include "base/axis_setup.h"

namespace tvlink {
namespace {

// Lengthens a move's deltas when an axis reverses and sums the extra steps per axis, so that a
// position read back can have them taken out. The direction memory starts as positive, so a first
// negative move counts as a reversal too.
struct BacklashState {
  std::array<int32_t, kAxisCount> offsets_steps{};
  std::array<bool, kAxisCount> last_moved_negative{};
};

BacklashState g_backlash;

// A delta at the end of the 32-bit range keeps its value rather than wrap.
int32_t lengthen(int32_t delta, int32_t extra) {
  const int64_t sum = static_cast<int64_t>(delta) + extra;
  if (sum > std::numeric_limits<int32_t>::max() || sum < -std::numeric_limits<int32_t>::max()) return delta;
  return static_cast<int32_t>(sum);
}

}  // namespace

int32_t backlash_offset_steps(int axis) { return g_backlash.offsets_steps[axis]; }

void reset_backlash_offsets() { g_backlash.offsets_steps.fill(0); }

void reset_backlash() { g_backlash = BacklashState{}; }

void apply_backlash(MoveDeltas& deltas) {
  for (int axis = 0; axis < kAxisCount; ++axis) {
    const int32_t backlash = axis_setup(axis).backlash_steps;
    int32_t& delta = deltas[axis];
    // An axis that stands still keeps its remembered direction, and so does one with zero
    // backlash.
    if (delta == 0 || backlash == 0) continue;
    if (delta > 0 && g_backlash.last_moved_negative[axis]) {
      const int32_t longer = lengthen(delta, backlash);
      g_backlash.offsets_steps[axis] += longer - delta;
      delta = longer;
    } else if (delta < 0 && !g_backlash.last_moved_negative[axis]) {
      const int32_t longer = lengthen(delta, -backlash);
      // With backlash 8, a first delta of -50 becomes -58 and the offset -8; a following +100
      // becomes 108 and brings it back to 0.
      g_backlash.offsets_steps[axis] += longer - delta;
      delta = longer;
    }
    g_backlash.last_moved_negative[axis] = delta < 0;
  }
}

}  // namespace tvlink
