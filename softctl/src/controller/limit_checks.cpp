// Limit-switch, stop-input and drive-fault checks of the cycle.
#include "controller/limit_checks.h"

#include <cstdio>

#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/rt_module.h"
#include "io/signal_table.h"
#include "link/controller_errors.h"
#include "planning/queued_braking.h"
#include "platform/windows_errors.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

constexpr int32_t kBothDirectionsInput = 229;  // + axis
constexpr int32_t kPlusLimitInput = 243;       // + axis
constexpr int32_t kMinusLimitInput = 239;      // + axis
constexpr int32_t kReferenceInput = 235;       // + axis
constexpr int32_t kStopInput = 254;

// The driver's output fault as the last cycle saw it.
uint32_t g_seen_output_fault = 0;

struct LimitSwitch {
  uint8_t bit;
  int32_t axis;
  int32_t error;
};
// The order in which switches are examined.
constexpr LimitSwitch kLimitSwitches[] = {
    {0x02, 0, 32}, {0x01, 0, 33}, {0x08, 1, 34}, {0x04, 1, 35},
    {0x20, 2, 36}, {0x10, 2, 37}, {0x80, 3, 38}, {0x40, 3, 39},
};

// Ramps down with ESRAMP, else empties the ring at once.
void stop_for_limit_switch() {
  ControllerState& state = controller_state();
  if (param(Param::ESRAMP) != 0) {
    state.stop_request = true;
  } else {
    step_queue_flush();
    state.machine_referenced = false;
    state.resync_request = true;
  }
}

void raise_once_per_move(int32_t error) {
  controller_error(error);
  controller_state().last_error = error;
}

bool check_reference_run_limit(uint8_t bit, int32_t reference_input, int32_t error) {
  ControllerState& state = controller_state();
  if ((state.limit_switch_bits & bit) == 0 || input_active(reference_input) || !steps_queued() ||
      state.last_error == error) {
    return false;
  }
  step_queue_flush();
  state.machine_referenced = false;
  controller_error(error);
  state.resync_request = true;
  state.last_error = error;
  return true;
}

bool check_limit_switch(uint8_t bit, int32_t error) {
  const ControllerState& state = controller_state();
  if ((state.limit_switch_bits & bit) == 0 || !steps_queued() ||
      (state.previous_limit_switch_bits & bit) != 0) {
    return false;
  }
  stop_for_limit_switch();
  raise_once_per_move(error);
  return true;
}

bool some_axis_has_both_switches(uint8_t bits) { return (bits & (bits >> 1) & 0x55) != 0; }

}  // namespace

void compute_limit_switch_bits() {
  uint8_t bits = 0;
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    const uint8_t plus = static_cast<uint8_t>(0x01 << (2 * axis));
    const uint8_t minus = static_cast<uint8_t>(0x02 << (2 * axis));
    if (input_active(kBothDirectionsInput + axis)) {
      bits |= plus | minus;
      continue;
    }
    if (input_active(kPlusLimitInput + axis)) bits |= plus;
    if (input_active(kMinusLimitInput + axis)) bits |= minus;
  }
  controller_state().limit_switch_bits = bits;
}

void check_limit_switches() {
  ControllerState& state = controller_state();
  if (state.reference_run_active) {
    for (const LimitSwitch& limit : kLimitSwitches) {
      if ((state.reference_run_directions & limit.bit) == 0) continue;
      check_reference_run_limit(limit.bit, kReferenceInput + limit.axis, limit.error);
      break;
    }
  } else if (!some_axis_has_both_switches(state.limit_switch_bits)) {
    for (const LimitSwitch& limit : kLimitSwitches) check_limit_switch(limit.bit, limit.error);
  } else if (steps_queued() && state.limit_switch_bits > state.previous_limit_switch_bits) {
    stop_for_limit_switch();
    raise_once_per_move(kErrorLimitSwitch);
  }
  state.previous_limit_switch_bits = state.limit_switch_bits;
}

void check_stop_and_drive_inputs() {
  ControllerState& state = controller_state();
  if (input_active(kStopInput) && steps_queued() && state.last_error != kErrorStopInput) {
    controller_error(kErrorStopInput);
    state.stop_request = true;
    state.last_error = kErrorStopInput;
  }
  if (!state.drive_fault_watch) return;
  bool fault = false;
  for (int32_t input : kDriveFaultInputs) fault = fault || input_active(input);
  if (fault && steps_queued() && state.last_error != kErrorDriveFault) {
    controller_error(kErrorDriveFault);
    state.stop_request = true;
    state.machine_referenced = false;
    state.last_error = kErrorDriveFault;
  }
}

// A failed write of the step or toggle callback to a port (a real port
// whose device failed): the output can no longer be trusted. The motion
// stops at once, as for a limit switch without ramp, every output is
// switched off, and the log says why; the error is raised when the fault
// appears and again for every move started while it stays.
void check_output_port() {
  ControllerState& state = controller_state();
  const uint32_t fault = rt_module().output_fault();
  const bool appeared = fault != 0 && g_seen_output_fault == 0;
  g_seen_output_fault = fault;
  if (fault == 0 || (!appeared && (!steps_queued() || state.last_error == kErrorRtModule))) return;
  log_line("Error - RTModul port write failed");
  if (steps_queued()) {
    step_queue_flush();
    state.machine_referenced = false;
    state.resync_request = true;
  }
  all_outputs_off();
  set_rt_driver_error(static_cast<int32_t>(fault));
  raise_once_per_move(kErrorRtModule);
}

// A stall of the step output that a motor cannot ride through: on a real
// machine the motor may have stopped and lost the steps that went on at
// full rate, so the position is no longer known. Handled as a drive fault
// that needs the machine referenced again: the motion stops at once, and
// error 18 carries ERROR_TIMEOUT (1460), the step timing's own code, apart
// from a failed port write's 1117. The outputs stay as they are. The
// simulated machine has no motor to lose steps: its slip warning is all.
void check_step_stalls() {
  uint32_t stalls = 0;
  uint32_t late_100ns = 0;
  if (!take_schedule_stalls(&stalls, &late_100ns) || !rt_module().steps_drive_motors()) return;
  ControllerState& state = controller_state();
  char line[96];
  std::snprintf(line, sizeof line, "Error - RTModul step output stalled %lu us, machine not referenced",
                static_cast<unsigned long>(late_100ns / 10));
  log_line(line);
  if (steps_queued()) {
    step_queue_flush();
    state.resync_request = true;
  }
  state.machine_referenced = false;
  set_rt_driver_error(static_cast<int32_t>(platform::kErrorTimeout));
  raise_once_per_move(kErrorRtModule);
}

}  // namespace tvlink
