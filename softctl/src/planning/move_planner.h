// Move planning: a relative move of up to four axes in steps becomes step
// entries. The leading axis (largest count) steps every entry, the others
// are spread over its steps by integer error accumulation; reversing axes
// get their backlash; every step passes the ramp follower. Planning is
// incremental: a call stops when the ring is full or a stop is requested,
// and the caller goes on with the remaining deltas in a later cycle.
#pragma once

#include "steps/backlash.h"

namespace tvlink {

// True once a move has no steps left on any axis.
bool all_zero(const MoveDeltas& deltas);

// Queues steps of the move and counts the deltas down towards 0. first is
// true for a new move (backlash, planner choice, target interval), false to
// go on with the move planned last. Returns when the move is queued, the
// ring is full, or a stop or resynchronisation is requested.
void plan_move(MoveDeltas& deltas, bool first);

// The planners plan_move dispatches to, by the highest moving axis.
void plan_move_xy(MoveDeltas& deltas, bool first);
void plan_move_xyz(MoveDeltas& deltas, bool first);
void plan_move_xyzu(MoveDeltas& deltas, bool first);

// Planner state as at library load.
void reset_move_planner();

}  // namespace tvlink
