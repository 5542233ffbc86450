// Start-up load and application of the controller set-up.
#include "parameter_load.h"

#include "axis_setup.h"
#include "controller_params.h"
#include "controller_state.h"
#include "signal_table.h"
#include "step_memory.h"
#include "step_queue.h"
#include "time_base.h"

namespace tvlink {
namespace {

// Puts the controller into its start-up condition: defaults first, then everything computed from
// them. The option flags condense axis set-ups, parameters and configured signals into single
// booleans in the controller state, so that plan_move, for one, tests backlash_active instead of
// looking at every axis. They do not follow later changes by themselves; derive_option_flags has
// to run again.
constexpr int32_t kSpindleOutputFirst = 234;
constexpr int32_t kSpindleOutputLast = 241;
constexpr int32_t kDriveFaultInputs[] = {223, 224, 225, 226, 247};
constexpr int32_t kLoadWaitMs = 200;
// Bit 1 of DY excludes bit 2.
constexpr int32_t kMotionOptionBit1 = 0x02;
constexpr int32_t kMotionOptionBit2 = 0x04;

void copy_common_value(Param common, Param first_axis) {
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    // Relies on the axis parameters standing next to each other in Param: the third axis of MG is
    // written to MG1 + 2.
    set_param(static_cast<Param>(static_cast<int32_t>(first_axis) + axis), param(common));
  }
}

}  // namespace

void reset_parameter_defaults() {
  reset_axis_setups();
  copy_common_value(Param::MG, Param::MG1);
  copy_common_value(Param::SG, Param::SG1);
  copy_common_value(Param::RZ, Param::RZ1);
}

void derive_option_flags() {
  ControllerState& state = controller_state();
  state.spindle_output_active = param(Param::DP) != 0;
  for (int32_t n = kSpindleOutputFirst; n <= kSpindleOutputLast; ++n) {
    state.spindle_output_active = state.spindle_output_active || output_configured(n);
  }
  state.backlash_active = false;
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    // One axis with backlash is enough to set the flag for all of them.
    state.backlash_active = state.backlash_active || axis_setup(axis).backlash_steps != 0;
  }
  state.drive_fault_watch = false;
  for (int32_t n : kDriveFaultInputs) state.drive_fault_watch = state.drive_fault_watch || input_configured(n);
}

void apply_parameters() {
  ControllerState& state = controller_state();
  set_command_counter(0);
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    // Commanded positions and the step output's positions are zeroed together, so that they agree.
    state.commanded_steps[axis] = 0;
    state.commanded_units[axis] = 0;
    set_axis_position(axis, 0);
  }
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    AxisSetup& setup = axis_setup(axis);
    reduce_fraction(setup.resolution_numerator, setup.resolution_denominator, &setup.reduced_numerator,
                    &setup.reduced_denominator);
    derive_resolution(axis);
    set_direction_patterns(axis);
  }
  derive_option_flags();
  // Bit 1 wins where both are set: a DY of 7 becomes 3, which leaves the curvature adaptation on
  // and the rotary one off in the path speed rules.
  if (param(Param::DY) & kMotionOptionBit1) set_param(Param::DY, param(Param::DY) & ~kMotionOptionBit2);
  state.controller_mode = 0;
  all_outputs_off();
  time_base_clear();
}

void load_parameters() {
  reset_parameter_defaults();
  // The set-up files TVLINK.SYS and RAMPE.DAT are not read yet: the built-in
  // set-up and the named values in memory apply.
  apply_parameters();
  time_base_wait_ms(kLoadWaitMs);
  time_base_wait_ms(kLoadWaitMs);
  set_param(Param::SPS, 0);
}

}  // namespace tvlink
