// The master commands: "@" lines from the priority ring, executed and
// answered in every cycle ahead of the mode's lines, and in the job mode's
// wait for room in the step ring.
#pragma once

namespace tvlink {

// Cycle thread: executes every complete line waiting in the priority ring.
void interpret_master();
// Host thread, at the controller's start-up while no cycle runs: forgets the
// start of a line the last session sent.
void forget_master_line();

}  // namespace tvlink
