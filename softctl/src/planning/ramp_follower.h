// The ramp follower: every step a planner produces passes through it. It
// picks each new step's interval so the motion climbs the leading axis's
// ramp table up to the target interval, and when the target becomes slower
// or the motion has to stop it rewrites the queued steps backwards so the
// deceleration ends where the new speed applies. Cycle thread only.
//
// Intervals are in planning-time units (1/596000 s); a table position is an
// index into a ramp table (0 = its shortest interval).
#pragma once

#include <cstdint>

namespace tvlink {

struct RampFollower {
  uint32_t current = 0;  // interval of the last step appended; 0 = at rest
  uint32_t target = 0;   // interval the move is to run at; 0 = stop
  int32_t position_class = 0;
  int32_t position = 0;
};

RampFollower& ramp_follower();
// Current and target 0: the next step starts a new ramp.
void ramp_follower_rest();

// Decides the next step's interval; with append the step is queued (after a
// "Richtung" entry when the motion starts from rest), without it only the
// queued steps are adapted to a new target.
void step_queue_put_ramped(uint8_t stepdir, bool append);

enum class RampSearch { kLonger, kShorter };
// kLonger: the first index with an interval longer than interval (ramp when
// none); kShorter: the last index with a shorter one (-1 when none).
int32_t ramp_find(uint32_t interval, int32_t ramp_class, RampSearch search);

// Unless the ring is drained: the queued motion ends in standstill.
void ramp_to_stop();
// Queued steps at which a draining move starts its final deceleration.
int32_t stopping_distance();

// The table value at position of a class, the position held inside the table.
uint32_t ramp_table_value(int32_t ramp_class, int32_t position);

}  // namespace tvlink
