// Controller mode 1, homing and positioning: its state, resets and the
// homing record. Its "$" line interpreter joins later.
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

void mode1_enter();
void mode1_leave();
int32_t mode1_state();
// While set, only the slave (4th) axis of X steps; set by the homing run.
bool mode1_slave_only();
void set_mode1_slave_only(bool slave_only);
HomingRecord& homing_record();

}  // namespace tvlink
