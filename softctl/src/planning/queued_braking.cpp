// Corner braking, fast stop and trim of the queued steps.
#include "planning/queued_braking.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "base/controller_params.h"
#include "base/controller_state.h"
#include "planning/contour_inputs.h"
#include "planning/ramp_follower.h"
#include "planning/ramp_tables.h"
#include "steps/queued_entries.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Changes motion that already sits in the step ring instead of planning new steps. Each function
// except the flush takes a snapshot of the ring, then rewrites intervals along the leading axis's
// ramp table or moves the end of the ring. The ramp follower must agree with what remains: a
// corner leaves it at the slowed interval, while a stop or a flush puts it at rest so that the
// next step starts a new ramp. The drained flag records that a stop is already queued, and corner
// braking then does nothing.
constexpr int32_t kCornerSlowDownBit = 0x10;  // DY
// Counted from the entry at the read index, so that entry and the four after it stay and rewriting
// begins at the fifth at the earliest.
constexpr uint32_t kUntouchedEntries = 4;
constexpr uint32_t kTrimInterval = 20000;  // ~32 ms of output at any interval

// Discards the whole ring while a wait entry holds it.
void discard_held_ring() {
  if (!get_waiting()) return;
  step_ring_discard();
  ramp_follower_rest();
}

// Rewrites the steps from `first` on along the ramp to its slow end and ends
// the ring behind them.
void ramp_down_from(const QueuedEntries& queued, uint32_t first) {
  int32_t ramp_class = queued.ramp_class(first);
  // With a table of 100, 200, 300 and a queued interval of 200 this gives index 2, so the first
  // rewritten step already runs at 300. A step at or beyond the slowest value gets the table
  // length, and the ring then ends before it.
  int32_t position = ramp_find(queued.interval(first), ramp_class, RampSearch::kLonger);
  uint32_t slot = first;
  while (slot != queued.write_index() && position < axis_ramp(ramp_class).ramp) {
    // Other entries stay in place and use up no ramp position.
    if (queued.is_step(slot)) {
      if (queued.ramp_class(slot) != ramp_class) {
        const uint32_t value = ramp_table_value(ramp_class, position);
        ramp_class = queued.ramp_class(slot);
        // Indexes of two classes are not comparable, so the position is carried over by interval.
        // The search gives -1 when no value is shorter, hence the floor of 0.
        position = std::max(ramp_find(value, ramp_class, RampSearch::kShorter), 0);
        if (position >= axis_ramp(ramp_class).ramp) break;
      }
      queued.rewrite(slot, ramp_table_value(ramp_class, position), kRampStepParam);
      ++position;
    }
    slot = QueuedEntries::next(slot);
  }
  // The slot stands one past the last entry to keep, whichever way the loop ended.
  queued.truncate_after(QueuedEntries::previous(slot));
}

}  // namespace

void step_queue_flush() {
  controller_state().machine_referenced = false;
  ramp_follower_rest();
  step_ring_discard();
}

void corner_brake(CornerKind kind) {
  if (get_drained()) return;
  if ((param(Param::DY) & kCornerSlowDownBit) == 0) {
    ramp_to_stop();
    return;
  }
  const QueuedEntries queued = QueuedEntries::snapshot();
  const std::optional<uint32_t> newest = queued.newest_step();
  const int32_t ramp_class = newest ? queued.ramp_class(*newest) : current_ramp_class();
  const ContourInputs& contour = contour_inputs();
  const double change = std::fabs(kind == CornerKind::kXyDirection ? contour.xy_change_radians
                                                                   : contour.slope_change_radians);
  // Written as a negation so that a NaN angle also leads to the stop.
  if (!(change < std::numbers::pi / 2)) {
    ramp_to_stop();
    return;
  }
  RampFollower& follower = ramp_follower();
  const uint32_t start = axis_ramp(ramp_class).start_interval;
  uint32_t slowed = start;
  // From 60 degrees up to the right angle the full start interval applies.
  if (change < std::numbers::pi / 3 && start >= follower.current) {
    // From the present interval at a straight continuation to the start
    // interval at a right angle.
    slowed = static_cast<uint32_t>(start - (static_cast<double>(start) - follower.current) *
                                               (1.0 - change * 2.0 / std::numbers::pi));
  }
  if (slowed > follower.current) {
    follower.target = slowed;
    // The ramped put reads the class from here, so it must match the steps being slowed, not the
    // coming move.
    set_current_ramp_class(static_cast<int8_t>(ramp_class));
    step_queue_put_ramped(0, false);
  }
}

void fast_stop() {
  const QueuedEntries queued = QueuedEntries::snapshot();
  if (!queued.empty()) {
    uint32_t slot = queued.read_index();
    bool reached_end = false;
    for (uint32_t i = 0; i <= kUntouchedEntries && !reached_end; ++i) {
      slot = QueuedEntries::next(slot);
      reached_end = slot == queued.write_index();
    }
    while (!reached_end && !queued.is_step(slot)) {
      slot = QueuedEntries::next(slot);
      reached_end = slot == queued.write_index();
    }
    // If the ring ends first nothing is rewritten and the few remaining entries run out as queued.
    if (!reached_end) {
      ramp_down_from(queued, slot);
      ramp_follower_rest();
      set_drained(true);
    }
  }
  discard_held_ring();
}

void step_queue_trim() {
  const QueuedEntries queued = QueuedEntries::snapshot();
  if (queued.empty()) return;
  uint32_t slot = queued.read_index();
  while (!queued.is_step(slot)) {
    if (slot == queued.write_index()) return;
    slot = QueuedEntries::next(slot);
  }
  // An interval of 2000 gives 11, one of more than 20000 gives 1. Entries of every kind count
  // towards it.
  const uint32_t keep = kTrimInterval / queued.interval(slot) + 1;
  // The mask keeps the distance right when the write index has wrapped round.
  const uint32_t queued_after_step = (queued.write_index() - slot) & kStepRingMask;
  if (keep >= queued_after_step) return;
  queued.truncate_after((slot + keep) & kStepRingMask);
}

}  // namespace tvlink
