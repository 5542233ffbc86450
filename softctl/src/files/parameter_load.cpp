// Start-up load and application of the controller set-up.
#include "files/parameter_load.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "base/axis_setup.h"
#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/homing_settings.h"
#include "base/speed_rows.h"
#include "base/time_base.h"
#include "files/library_files.h"
#include "files/parameter_file.h"
#include "files/parameter_file_check.h"
#include "files/ramp_file.h"
#include "io/signal_table.h"
#include "planning/path_speed.h"
#include "platform/cp1252.h"
#include "platform/program_files.h"
#include "planning/ramp_shapes.h"
#include "planning/ramp_tables.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

constexpr int32_t kLoadWaitMs = 200;
// Bit 1 of DY excludes bit 2.
constexpr int32_t kMotionOptionBit1 = 0x02;
constexpr int32_t kMotionOptionBit2 = 0x04;
constexpr int32_t kShapeCountWithFile = 4;
constexpr int32_t kShapeCountWithoutFile = 3;

// Gives each axis the common value as its own starting value; lines for the single axes in the
// parameter file then override it.
void copy_common_value(Param common, Param first_axis) {
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    set_param(axis_param(first_axis, axis), param(common));
  }
}

// Without a usable ramp file shape 4 cannot be selected, also not by a value
// the parameter file still holds.
void limit_ramp_shapes(int32_t highest) {
  // The maximum is lowered along with the value so that later clamping cannot let shape 4 back in.
  // With highest 3, a value of 4 becomes 3 and a value of 1 stays.
  NamedParameter& shape = named_parameter(static_cast<int32_t>(Param::RP));
  shape.maximum = highest;
  shape.value = std::min(shape.value, highest);
}

}  // namespace

void reset_parameter_defaults() {
  loaded_ramp_shape().fill(0);
  reset_speed_rows();
  reset_axis_setups();
  reset_homing_settings();
  drop_axis_ramp_tables();
  copy_common_value(Param::MG, Param::MG1);
  copy_common_value(Param::SG, Param::SG1);
  copy_common_value(Param::RZ, Param::RZ1);
  // Raises the maximum again in case an earlier load lowered it, so that a 4 in the parameter file
  // survives the clamping until the ramp file has been tried.
  limit_ramp_shapes(kShapeCountWithFile);
}

// Condenses the set-up into three flags. Each is computed afresh from its sources, so this must
// run again after a change to DP, the spindle outputs, the backlash or the drive fault inputs.
void derive_option_flags() {
  ControllerState& state = controller_state();
  state.spindle_output_active = param(Param::DP) != 0;
  for (int32_t n = kSpindleOutputFirst; n <= kSpindleOutputLast; ++n) {
    state.spindle_output_active = state.spindle_output_active || output_configured(n);
  }
  state.backlash_active = false;
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    state.backlash_active = state.backlash_active || axis_setup(axis).backlash_steps != 0;
  }
  state.drive_fault_watch = false;
  for (int32_t n : kDriveFaultInputs) state.drive_fault_watch = state.drive_fault_watch || input_configured(n);
}

// Turns the values in memory into working state and sets positions, counter and mode back to zero.
// It needs the final parameter values, so load_parameters calls it after reading the file.
void apply_parameters() {
  ControllerState& state = controller_state();
  refresh_ss_copy();
  refresh_path_speed_ratios();
  set_command_counter(0);
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    state.commanded_steps[axis] = 0;
    state.commanded_units[axis] = 0;
    set_axis_position(axis, 0);
  }
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    AxisSetup& setup = axis_setup(axis);
    // The reduced pair goes into fields of its own, while parameter_file_text writes the
    // resolution fields, so a save keeps the fraction as it was entered.
    reduce_fraction(setup.resolution_numerator, setup.resolution_denominator, &setup.reduced_numerator,
                    &setup.reduced_denominator);
    derive_resolution(axis);
    set_direction_patterns(axis);
  }
  derive_option_flags();
  refresh_rotary_factor();
  // A DY of 0x07 becomes 0x03, while 0x04 alone stays.
  if (param(Param::DY) & kMotionOptionBit1) set_param(Param::DY, param(Param::DY) & ~kMotionOptionBit2);
  reset_axis_ramps_from_parameters();
  state.controller_mode = 0;
  all_outputs_off();
  time_base_clear();
}

std::string refused_parameter_files(const std::string& folder) {
  // The names are appended directly, so folder must end with '/'.
  const std::string refused = platform::FirstOwnFileRefusal(
      {folder + kParameterFileName, folder + kParameterBackupName, folder + kRampFileName});
  if (refused.empty()) return {};
  return refused +
         " Die Steuerung startet nicht, damit die Maschine nicht mit Vorgabewerten l\xE4uft. Bitte die Datei "
         "wiederherstellen und die Verbindung neu aufbauen.";
}

// Returns false only for a refused file. A missing or invalid parameter file still gives true,
// with the defaults applied.
bool load_parameters() {
  const std::string folder = library_folder();
  // Judged before anything is recovered, copied or read: a file that is
  // there but refused is never replaced from the backup nor passed over for
  // the built-in set-up.
  if (const std::string refusal = refused_parameter_files(folder); !refusal.empty()) {
    log_line(refusal);
    // The message is built in code page 1252, which the log takes as it is; the error stream gets
    // UTF-8.
    std::fprintf(stderr, "%s\n", platform::Cp1252ToUtf8(refusal).c_str());
    return false;
  }
  set_parameter_directory(folder);
  // Comes before the read because the file changes only what it names; anything it leaves out
  // keeps the value set here.
  reset_parameter_defaults();
  if (check_parameter_files(folder)) {
    const std::optional<std::string> text = read_library_file(library_file_path(folder, kParameterFileName));
    if (text) read_parameter_file(*text);
  }
  apply_parameters();
  time_base_wait_ms(kLoadWaitMs);
  // Tried after the parameters are applied, so shape 4 can still be withdrawn here when the ramp
  // file is unusable.
  if (!read_ramp_file(folder)) limit_ramp_shapes(kShapeCountWithoutFile);
  time_base_wait_ms(kLoadWaitMs);
  // Set last, so SPS starts at 0 whatever the parameter file held.
  set_param(Param::SPS, 0);
  return true;
}

}  // namespace tvlink
