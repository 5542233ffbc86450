// The gate between the controller's start-up and shutdown (host thread) and
// its cycle (cycle thread): cycles skip their work until the start-up has
// finished, and from the moment the shutdown begins they neither work nor
// re-arm, and the shutdown waits for the one in flight.
#pragma once

namespace tvlink {

// Host thread, before the start-up starts the real-time module.
void cycle_gate_reset();
// Host thread, at the end of the start-up.
void cycle_gate_open();
// Host thread, first step of the shutdown: returns once no cycle is in flight.
void cycle_gate_close();
// Host thread, in place of cycle_gate_close when the driver took the cycle's
// callback away: a cycle it terminated never leaves the gate, so none is
// waited for and the count starts afresh.
void cycle_gate_close_abandoned();

// Cycle thread: true when the cycle may do its work; then cycle_gate_leave.
bool cycle_gate_enter();
void cycle_gate_leave();

// True from the start of the shutdown; waits of the cycle give up on it.
bool controller_stopping();

}  // namespace tvlink
