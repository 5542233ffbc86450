// Braking on steps already queued: the corner slow-down of the job mode, the
// fast stop, the jog mode's trim and the flush. Cycle thread only.
#pragma once

namespace tvlink {

enum class CornerKind { kXyDirection = 0, kSlope = 1 };

// Slows the queued motion for a corner by its direction change (DY 0x10),
// or ramps it to a stop.
void corner_brake(CornerKind kind);
// Stops as fast as the ramp allows: the next four entries stay as they are,
// the following steps climb the ramp to its slow end and the ring ends
// there. A wait entry holding the ring discards everything.
void fast_stop();
// Discards every queued entry at once (step_ring_discard), puts the ramp
// follower at rest and clears machine_referenced: the machine no longer
// counts as homed.
void step_queue_flush();
// Keeps about 32 ms of the queued motion from the present step on, without
// a ramp, and drops the rest.
void step_queue_trim();

}  // namespace tvlink
