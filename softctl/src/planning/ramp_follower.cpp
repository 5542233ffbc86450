// Ramp following and the look-back rewrite of queued steps.
#include "planning/ramp_follower.h"

#include <algorithm>
#include <optional>

#include "planning/contour_inputs.h"
#include "planning/ramp_tables.h"
#include "steps/queued_entries.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

constexpr int32_t kStoppingReserve = 10;

RampFollower g_follower;

enum class LookBackRule { kStop, kSlowDown };

int32_t last_position(int32_t ramp_class) { return std::max(axis_ramp(ramp_class).ramp - 1, 0); }

int32_t held_position(int32_t ramp_class, int32_t position) {
  return std::clamp(position, 0, last_position(ramp_class));
}

bool rewrites(LookBackRule rule, uint32_t table_value, uint32_t queued_interval) {
  return rule == LookBackRule::kStop ? table_value > queued_interval : table_value >= queued_interval;
}

// Walks back from the newest queued step, giving each step the table value
// at the position (one position shorter per step) while the table value is
// slower than the queued one, so the queued motion decelerates into its end.
void look_back(int32_t ramp_class, int32_t position, LookBackRule rule) {
  const QueuedEntries queued = QueuedEntries::snapshot();
  const std::optional<uint32_t> newest = queued.newest_step();
  if (!newest || position < 0 || axis_ramp(ramp_class).ramp == 0) return;
  uint32_t slot = *newest;
  for (;;) {
    if (queued.is_step(slot)) {
      const uint32_t value = ramp_table_value(ramp_class, position);
      if (!rewrites(rule, value, queued.interval(slot))) return;
      queued.rewrite(slot, value, kRampStepParam);
      --position;
    }
    slot = QueuedEntries::previous(slot);
    if (slot == queued.read_index()) return;
    if (queued.is_step(slot) && queued.ramp_class(slot) != ramp_class) {
      const uint32_t value = ramp_table_value(ramp_class, position);
      ramp_class = queued.ramp_class(slot);
      if (axis_ramp(ramp_class).ramp == 0) return;
      position = held_position(ramp_class, ramp_find(value, ramp_class, RampSearch::kLonger));
    }
    if (position <= 0) return;
  }
}

// Class of the newest queued step, else the class of the move being planned.
int32_t newest_queued_class() {
  const QueuedEntries queued = QueuedEntries::snapshot();
  const std::optional<uint32_t> newest = queued.newest_step();
  return newest ? queued.ramp_class(*newest) : current_ramp_class();
}

// Counted before it is published, so an output that takes the step at once
// never finds the count short.
void append_step(uint8_t stepdir, uint32_t interval, uint8_t param) {
  step_queue_count_queued_step();
  if (!step_queue_put(stepdir, interval, param) && step_memory() != nullptr) {
    step_ring_count_step_output(*step_memory());
  }
}

void start_from_rest(uint8_t stepdir, bool append, int32_t ramp_class) {
  RampFollower& f = g_follower;
  if (append) step_queue_put_special(kSpecialDirection, stepdir);
  f.position_class = ramp_class;
  f.position = last_position(ramp_class);
  if (axis_ramp(ramp_class).ramp == 0) {
    f.current = f.target;
  } else if (contour_inputs().start_at_speed) {
    // Start at the first table speed that reaches the target.
    for (;;) {
      f.current = ramp_table_value(ramp_class, f.position);
      if (f.current <= f.target || f.position == 0) break;
      --f.position;
    }
  } else {
    f.current = ramp_table_value(ramp_class, f.position) < f.target ? f.target : kLongestInterval;
  }
}

void stop_motion() {
  RampFollower& f = g_follower;
  f.position_class = newest_queued_class();
  f.position = last_position(f.position_class);
  if (!contour_inputs().start_at_speed) look_back(f.position_class, f.position, LookBackRule::kStop);
  f.current = 0;
  set_drained(true);
}

void cruise(uint8_t stepdir, bool append, int32_t ramp_class) {
  RampFollower& f = g_follower;
  if (f.position_class != ramp_class) {
    f.position_class = ramp_class;
    f.position = held_position(ramp_class, ramp_find(f.target, ramp_class, RampSearch::kShorter));
  }
  if (append) append_step(stepdir, f.target, kCruiseStepParam);
}

void slow_down(uint8_t stepdir, bool append, int32_t ramp_class) {
  RampFollower& f = g_follower;
  f.position_class = newest_queued_class();
  f.position = ramp_find(f.target, f.position_class, RampSearch::kLonger) - 1;
  look_back(f.position_class, f.position, LookBackRule::kSlowDown);
  f.position_class = ramp_class;
  f.position = held_position(ramp_class, ramp_find(f.target, ramp_class, RampSearch::kShorter));
  if (append) append_step(stepdir, f.target, kRampStepParam);
  f.current = f.target;
}

void speed_up(uint8_t stepdir, bool append, int32_t ramp_class) {
  RampFollower& f = g_follower;
  if (f.position_class != ramp_class) {
    const uint32_t slower = ramp_table_value(f.position_class, f.position + 1);
    const uint32_t from = slower > f.current ? f.current : ramp_table_value(f.position_class, f.position);
    f.position_class = ramp_class;
    f.position = held_position(ramp_class, ramp_find(from, ramp_class, RampSearch::kShorter));
  }
  f.current = ramp_table_value(ramp_class, f.position);
  --f.position;
  if (f.position <= 0) {
    f.position = 0;
    f.current = f.target;
  }
  if (f.target > f.current) {
    // Never faster than the target.
    f.current = f.target;
    ++f.position;
  }
  if (append) append_step(stepdir, f.current, kRampStepParam);
}

}  // namespace

RampFollower& ramp_follower() { return g_follower; }

void ramp_follower_rest() {
  g_follower.current = 0;
  g_follower.target = 0;
}

uint32_t ramp_table_value(int32_t ramp_class, int32_t position) {
  return axis_ramp(ramp_class).table[static_cast<std::size_t>(held_position(ramp_class, position))];
}

void step_queue_put_ramped(uint8_t stepdir, bool append) {
  RampFollower& f = g_follower;
  const int32_t ramp_class = current_ramp_class();
  // The output ran the ring empty (and marked it drained) before the cycle
  // ramped the motion to a stop: the machine stands, so the next step starts
  // from rest with its direction pause and the ramp, not at the speed of the
  // step last appended.
  if (get_drained() && step_queue_steps() == 0) f.current = 0;
  if (f.current == 0 && f.target > 0) start_from_rest(stepdir, append, ramp_class);
  if (f.target == 0) {
    stop_motion();
    return;
  }
  if (f.target == f.current) {
    cruise(stepdir, append, ramp_class);
  } else if (f.target > f.current) {
    slow_down(stepdir, append, ramp_class);
  } else {
    speed_up(stepdir, append, ramp_class);
  }
  set_drained(false);
}

// A binary search on the ascending table; the ends of the table are found
// too (the first and the last index).
int32_t ramp_find(uint32_t interval, int32_t ramp_class, RampSearch search) {
  const AxisRamp& ramp = axis_ramp(ramp_class);
  const auto begin = ramp.table.begin();
  const auto end = begin + std::max(ramp.ramp, 0);
  if (search == RampSearch::kLonger) return static_cast<int32_t>(std::upper_bound(begin, end, interval) - begin);
  return static_cast<int32_t>(std::lower_bound(begin, end, interval) - begin) - 1;
}

void ramp_to_stop() {
  if (get_drained()) return;
  set_drained(true);
  g_follower.target = 0;
  step_queue_put_ramped(0, false);
}

int32_t stopping_distance() {
  return axis_ramp(current_ramp_class()).ramp - g_follower.position + kStoppingReserve;
}

}  // namespace tvlink
