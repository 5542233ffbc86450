// Controller mode 1, homing and positioning: "$" lines for position moves,
// reference runs, stops, position clearing, signal outputs and spindle
// value, and the homing record the reference runs leave.
#pragma once

#include <array>
#include <cstdint>

#include "step_memory.h"

namespace tvlink {

// Per axis the position found by its last reference run, and how many runs
// were recorded (0..2).
struct HomingRecord {
  std::array<int32_t, kAxisCount> positions_steps{};
  int32_t run_counter = 0;
};

// Called by the cycle while the controller mode is 1: every queued line,
// then one state step.
void interpret_mode1();
void mode1_enter();
void mode1_leave();
int32_t mode1_state();
// While set, only the slave (4th) axis of X steps: the second stage of a
// two-stage X reference run.
bool mode1_slave_only();
void set_mode1_slave_only(bool slave_only);
HomingRecord& homing_record();

}  // namespace tvlink
