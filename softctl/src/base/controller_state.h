// The controller's state shared by the cycle, the master commands, the mode
// interpreters and the move planners (a single controller per process).
// Written on the cycle thread; the host thread touches it only while no cycle
// runs (start-up before the cycle gate opens, shutdown after it closed).
#pragma once

#include <array>
#include <cstdint>

#include "base/axes.h"

namespace tvlink {

struct ControllerState {
  int32_t controller_mode = 0;  // 0, 1, 2 or 4 select an interpreter
  bool machine_referenced = false;
  bool reference_run_active = false;
  uint8_t reference_run_directions = 0;  // layout of limit_switch_bits
  // Two bits per axis: X+ 0x01, X- 0x02, Y+ 0x04, Y- 0x08, Z+ 0x10, Z- 0x20,
  // 4th+ 0x40, 4th- 0x80.
  uint8_t limit_switch_bits = 0;
  uint8_t previous_limit_switch_bits = 0;
  int32_t last_error = 0;  // last limit, stop or drive error of the running move
  bool stop_request = false;
  bool resync_request = false;
  // Derived when the parameters are applied.
  bool spindle_output_active = false;
  bool drive_fault_watch = false;
  bool backlash_active = false;
  int32_t last_spindle_output = 0;
  // Position every queued move leads to, shared by the mode interpreters.
  std::array<int32_t, kAxisCount> commanded_steps{};
  std::array<int32_t, kAxisCount> commanded_units{};

  bool operator==(const ControllerState&) const = default;
};

ControllerState& controller_state();
// A session's start: the whole state as a new value, so that no field of
// the session before (a new one among them) reaches this one.
void reset_controller_state();

// The spindle override in 1/128 (0: none); no session's start resets it, it
// is kept for the library's life.
int32_t& spindle_override();

}  // namespace tvlink
