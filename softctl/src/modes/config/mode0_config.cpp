// Controller mode 0: the line reader and the "#" lines that set the
// configuration. Each line is read and checked whole before anything
// changes, except where the protocol stores part of it first (#E).
#include "modes/config/mode0_config.h"

#include <array>
#include <optional>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/homing_settings.h"
#include "base/setup_ranges.h"
#include "base/speed_rows.h"
#include "files/parameter_file.h"
#include "files/parameter_load.h"
#include "io/signal_table.h"
#include "io/status_window.h"
#include "link/controller_errors.h"
#include "link/controller_reply.h"
#include "link/line_reader.h"
#include "modes/config/config_arguments.h"
#include "modes/config/config_parameters.h"
#include "modes/mode_shared.h"
#include "modes/usage_counters.h"
#include "planning/path_speed.h"
#include "planning/ramp_tables.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Carries out the lines of the configuration mode: the first character separates setting from
// reading back, and the second selects the command. A command takes its values through small
// checking helpers, stores them, refreshes what depends on them and answers with a bare CR. The
// helpers report the error themselves and return nullopt or false, so a command that gets one
// returns without a second reply. Changes that affect ramps or speed rows are passed on through
// the mark functions before the reply.
constexpr ValueRange kRowNumber{1, kSpeedRowCount};
constexpr ValueRange kSignalNumber{0, kSignalCount - 1};
constexpr ValueRange kPort{0, 0xFFFF};
constexpr ValueRange kCounterNumber{1, 4};
constexpr int32_t kDisplayOffsetsNumber = 477;
constexpr int32_t kHomingSlots = 3;

// Keeps a partly received line from one cycle to the next, so it must not be cleared between calls
// of interpret_mode0.
CommandLine g_line;

// Checks one argument: missing or no number gives error 3, outside the
// limits the given error.
std::optional<int32_t> checked(std::optional<int32_t> value, ValueRange limits, int32_t error) {
  if (!value) {
    controller_error(kErrorFormat);
    return std::nullopt;
  }
  if (!limits.contains(*value)) {
    controller_error(error);
    return std::nullopt;
  }
  return value;
}

// For values without a range of their own here: any number passes, and only a missing or
// unreadable one gives error 3.
std::optional<int32_t> present(std::optional<int32_t> value) {
  if (!value) controller_error(kErrorFormat);
  return value;
}

// "0" or "1" exactly; error 3 otherwise.
std::optional<int32_t> flag(std::string_view text) {
  if (text == "0" || text == "1") return text[0] - '0';
  controller_error(kErrorFormat);
  return std::nullopt;
}

// The per-axis form with its axis letter at position 2 and a comma at 3.
std::optional<int32_t> letter_and_comma(const CommandLine& line) {
  // The letter is checked before the comma, so a wrong axis gives error 12 even when the comma is
  // missing too. Once both hold, argument 0 is the letter and the value is argument 1.
  const std::optional<int32_t> axis = axis_argument(line.at(2));
  if (!axis) return std::nullopt;
  if (line.at(3) != ',') {
    controller_error(kErrorFormat);
    return std::nullopt;
  }
  return axis;
}

// A change to one axis marks that axis's ramp but all speed rows, not just one of them.
void mark_axis_and_rows(int32_t axis) {
  mark_axis_ramp(axis);
  mark_all_speed_rows();
}

void mark_everything() {
  mark_all_axis_ramps();
  mark_all_speed_rows();
}

std::optional<int32_t> row_argument(const ConfigArguments& args) {
  return checked(args.decimal(0), kRowNumber, kErrorSpeedRow);
}

// The row's speed from argument 1; false once the error is reported.
bool take_row_speed(const ConfigArguments& args, int32_t row) {
  const std::optional<int32_t> speed = checked(args.decimal(1), kSpeedRange, kErrorSpeed);
  if (!speed) return false;
  // Rows count from 1 in the lines and from 0 in the table, so row 1 is speed_row(0). row_argument
  // has already checked the range.
  speed_row(row - 1).speed = *speed;
  // Cleared together with the new speed, so that the row no longer counts as built for the old
  // one.
  speed_row(row - 1).built = 0;
  return true;
}

// The row's corner angle from the given argument; false once the error is
// reported.
bool take_row_angle(const ConfigArguments& args, int32_t row, int32_t argument) {
  const std::optional<int32_t> angle = checked(args.decimal(argument), kCornerAngleRange, kErrorCornerAngle);
  if (!angle) return false;
  set_corner_angle(row - 1, *angle);
  return true;
}

void row_speed_command(const ConfigArguments& args) {
  const std::optional<int32_t> row = row_argument(args);
  if (row && take_row_speed(args, *row)) reply_cr();
}

void row_speed_and_angle_command(const ConfigArguments& args) {
  const std::optional<int32_t> row = row_argument(args);
  // The speed is taken even when the angle is refused.
  if (row && take_row_speed(args, *row) && take_row_angle(args, *row, 2)) reply_cr();
}

void row_angle_command(const ConfigArguments& args) {
  const std::optional<int32_t> row = row_argument(args);
  if (row && take_row_angle(args, *row, 1)) reply_cr();
}

// #R, #S, #M: one value for all axes, or "a,value" for one axis.
struct RampValue {
  Param common;
  Param first_axis;
  ValueRange limits;
  // The two forms of a line can fail with different numbers: "#S" and "#M" give error 4 for all
  // axes but 6 for one axis, while "#R" gives 6 for both.
  int32_t global_error;
  int32_t axis_error;
  int32_t AxisRamp::*record;  // nullptr: the ramp time, kept in the parameters only
};

void ramp_value_command(const CommandLine& line, const ConfigArguments& args, const RampValue& what) {
  // The comma at position 3 tells the forms apart: "#R250" has a digit there and sets all axes,
  // "#Ra,250" has the comma and sets the axis of its letter.
  if (line.at(3) != ',') {
    const std::optional<int32_t> value = checked(args.decimal(0), what.limits, what.global_error);
    if (!value) return;
    set_param(what.common, *value);
    for (int axis = 0; axis < kAxisCount; ++axis) {
      // One value is held in up to three places: the common parameter, each axis's parameter and
      // the axis's ramp record. They are written together so that they agree.
      set_param(axis_param(what.first_axis, axis), *value);
      if (what.record != nullptr) axis_ramp(axis).*what.record = *value;
    }
    mark_everything();
    reply_cr();
    return;
  }
  const int32_t axis = axis_index(line.at(2));
  if (axis < 0) {
    controller_error(kErrorSpeedRow);
    return;
  }
  // Argument 0 is the axis letter in this form, so the value is argument 1.
  const std::optional<int32_t> value = checked(args.decimal(1), what.limits, what.axis_error);
  if (!value) return;
  const Param own = axis_param(what.first_axis, axis);
  // The comparison needs the old value and so comes before set_param. Sending the same value again
  // marks nothing, whereas the form for all axes marks everything each time.
  if (param(own) != *value) mark_axis_and_rows(axis);
  set_param(own, *value);
  if (what.record != nullptr) axis_ramp(axis).*what.record = *value;
  reply_cr();
}

// The ramp time is limited as its parameter is, so that the file keeps what
// the line set and no ramp table outgrows its storage.
ValueRange ramp_time_limits() {
  const NamedParameter& ramp_time = named_parameter(static_cast<int32_t>(Param::RZ));
  return {ramp_time.minimum, ramp_time.maximum};
}

void resolution_command(const CommandLine& line, const ConfigArguments& args, bool numerator) {
  const std::optional<int32_t> axis = letter_and_comma(line);
  if (!axis) return;
  const std::optional<int32_t> value =
      numerator ? checked(args.decimal(1), kNumeratorRange, kErrorResolutionNumerator)
                : checked(args.decimal(1), kDenominatorRange, kErrorResolutionDenominator);
  if (!value) return;
  AxisSetup& setup = axis_setup(*axis);
  (numerator ? setup.resolution_numerator : setup.resolution_denominator) = *value;
  // A line changes just one half of the fraction, so the reduced pair is worked out again from
  // both halves. The halves as entered are kept beside it.
  reduce_fraction(setup.resolution_numerator, setup.resolution_denominator, &setup.reduced_numerator,
                  &setup.reduced_denominator);
  derive_resolution(*axis);
  ControllerState& state = controller_state();
  // The commanded length stays and its step count is recomputed, after derive_resolution has taken
  // in the new fraction. The step output gets the same count, or it would disagree with the
  // commanded position.
  state.commanded_steps[*axis] = units_to_steps(state.commanded_units[*axis], *axis);
  set_axis_position(*axis, state.commanded_steps[*axis]);
  if (numerator) refresh_rotary_factor();
  mark_axis_and_rows(*axis);
  reply_cr();
}

void backlash_command(const CommandLine& line, const ConfigArguments& args) {
  const std::optional<int32_t> axis = letter_and_comma(line);
  if (!axis) return;
  const std::optional<int32_t> value = checked(args.decimal(1), kBacklashRange, kErrorBacklash);
  if (!value) return;
  axis_setup(*axis).backlash_steps = *value;
  bool any = false;
  // All axes are looked at, because setting one to 0 ends the compensation only if no other axis
  // has any: with 12 steps on one axis and 0 on the rest it stays active.
  for (int i = 0; i < kAxisCount; ++i) any = any || axis_setup(i).backlash_steps != 0;
  controller_state().backlash_active = any;
  reply_cr();
}

void reference_offset_command(const CommandLine& line, const ConfigArguments& args) {
  const std::optional<int32_t> axis = letter_and_comma(line);
  if (!axis) return;
  const std::optional<int32_t> value = checked(args.decimal(1), kReferenceOffsetRange, kErrorReferenceOffset);
  if (!value) return;
  homing_settings(*axis).reference_offset = *value;
  reply_cr();
}

void direction_command(const CommandLine& line, const ConfigArguments& args) {
  const std::optional<int32_t> axis = letter_and_comma(line);
  if (!axis) return;
  const std::optional<int32_t> logic = flag(args.text(1));
  if (!logic) return;
  axis_setup(*axis).direction_logic = *logic;
  set_direction_patterns(*axis);
  reply_cr();
}

std::optional<int32_t> homing_row(std::optional<int32_t> row) {
  const std::optional<int32_t> checked_row = checked(row, kRowNumber, kErrorSpeedRow);
  if (!checked_row) return std::nullopt;
  // The homing settings hold row indexes from 0, while the line counts from 1.
  return *checked_row - 1;
}

// "#D0a,flag", "#D1a,row" .. "#D3a,row", or "#Da,flag,row,row,row".
void homing_command(const CommandLine& line, const ConfigArguments& args) {
  const char first = line.at(2);
  // A digit at position 2 selects a single setting and moves the axis letter to position 3.
  // "#D2a,1" has which = 2 and so stores index 0 in speed_rows[1].
  const bool single = first >= '0' && first <= '9';
  if (single && first > '3') {
    controller_error(kErrorFormat);
    return;
  }
  const std::optional<int32_t> axis = axis_argument(line.at(single ? 3 : 2));
  if (!axis) return;
  HomingSettings& homing = homing_settings(*axis);
  if (single) {
    const int32_t which = first - '0';
    if (which == 0) {
      const std::optional<int32_t> direction = flag(args.text(1));
      if (!direction) return;
      homing.direction_flag = *direction;
    } else {
      const std::optional<int32_t> row = homing_row(args.decimal(1));
      if (!row) return;
      homing.speed_rows[which - 1] = *row;
    }
    reply_cr();
    return;
  }
  const std::optional<int32_t> direction = flag(args.text(1));
  if (!direction) return;
  // The rows are gathered here first, so an error in the last one leaves the direction flag and
  // the other rows as they were.
  std::array<int32_t, kHomingSlots> rows{};
  for (int32_t i = 0; i < kHomingSlots; ++i) {
    // Arguments 0 and 1 are the axis letter and the flag, so the rows are arguments 2 to 4.
    const std::optional<int32_t> row = homing_row(args.decimal(2 + i));
    if (!row) return;
    rows[i] = *row;
  }
  homing.direction_flag = *direction;
  homing.speed_rows = rows;
  reply_cr();
}

void signal_command(const ConfigArguments& args, bool output) {
  const std::optional<int32_t> n = checked(args.decimal(0), kSignalNumber, kErrorParameterValue);
  if (!n) return;
  // Of the four arguments this one alone may be hexadecimal: "378H" is port 888. It also has its
  // own error, 54, where the others give 55.
  const std::optional<int32_t> port = checked(args.value(1), kPort, kErrorPort);
  if (!port) return;
  const std::optional<int32_t> bit = checked(args.decimal(2), kPortBitRange, kErrorParameterValue);
  if (!bit) return;
  const std::optional<int32_t> level = checked(args.decimal(3), kFlagRange, kErrorParameterValue);
  if (!level) return;
  const uint32_t address = static_cast<uint32_t>(*port);
  const int32_t refused = output ? define_output(*n, address, *bit, *level != 0)
                                 : define_input(*n, address, *bit, *level != 0);
  // All 16 port slots hold other ports: the assignment did not happen.
  if (refused != 0) {
    controller_error(kErrorPort);
    return;
  }
  // Reached only after the assignment was accepted, so a refused one pushes no tables.
  push_port_tables();
  reply_cr();
}

void position_command(const CommandLine& line, const ConfigArguments& args, bool in_units) {
  const std::optional<int32_t> axis = letter_and_comma(line);
  if (!axis) return;
  const std::optional<int32_t> value = present(args.decimal(1));
  if (!value) return;
  ControllerState& state = controller_state();
  // The measure given in the line is stored as it is and the other one is derived from it, so
  // steps and units describe the same position.
  if (in_units) {
    state.commanded_units[*axis] = *value;
    state.commanded_steps[*axis] = units_to_steps(*value, *axis);
    set_axis_position(*axis, state.commanded_steps[*axis]);
  } else {
    state.commanded_steps[*axis] = *value;
    // Must come before the next line, which reads the position back from the step output to work
    // out the units.
    set_axis_position(*axis, *value);
    state.commanded_units[*axis] = steps_to_units(get_axis_position(*axis), *axis);
  }
  // Setting a position by command restarts the count of recorded reference runs; the recorded
  // positions themselves stay.
  homing_record().run_counter = 0;
  reply_cr();
}

void display_offsets_command(const ConfigArguments& args) {
  auto& offsets = relative_display_offsets_units();
  // Argument 0 is the number 477, so the first axis reads argument 1. A missing or unreadable
  // offset becomes 0, which means that a short line clears the remaining axes.
  for (int axis = 0; axis < kAxisCount; ++axis) offsets[axis] = args.value(1 + axis).value_or(0);
  reply_cr();
}

void raise_below_hundred(Param p) {
  // Only 1 to 99 are raised: 37 becomes 100, while 0 and values from 100 up stay as they are.
  if (param(p) >= 1 && param(p) <= 99) set_param(p, 100);
}

void parameter_command(const ConfigArguments& args) {
  const std::optional<int32_t> number = present(args.decimal(0));
  if (!number) return;
  // Tested first because 477 is in neither table of the configuration numbers and would otherwise
  // end in error 21.
  if (*number == kDisplayOffsetsNumber) {
    display_offsets_command(args);
    return;
  }
  // Comes before the lookup, which has no parameter for these numbers and would turn an accepted
  // line into error 21.
  if (config_number_without_effect(*number)) {
    reply_cr();
    return;
  }
  const std::optional<Param> target = parameter_of_config_number(*number);
  if (!target) {
    controller_error(kErrorParameterId);
    return;
  }
  const std::optional<int32_t> value = present(args.value(1));
  const bool stored = value && set_parameter(*value, static_cast<int32_t>(*target));
  // These steps work from the parameter as it now stands and run after a refused value as well;
  // those of the second switch need a stored one.
  switch (*target) {
    case Param::SS: refresh_ss_copy(); break;
    case Param::NGS:
    case Param::NGM: raise_below_hundred(*target); break;
    case Param::TZ:
    case Param::SPORT: rt_apply_step_settings(); break;
    case Param::DP: controller_state().spindle_output_active = param(Param::DP) != 0; break;
    default: break;
  }
  // The error has gone out already, from present or from set_parameter, so no CR may follow.
  if (!stored) return;
  switch (*target) {
    case Param::RP: mark_all_axis_ramps(); break;
    case Param::PW: mark_everything(); break;
    case Param::DY:
      // Bits 0x02 and 0x04 exclude each other and 0x02 wins: a value of 7 is kept as 3.
      if (param(Param::DY) & 0x02) set_param(Param::DY, param(Param::DY) & ~0x04);
      break;
    case Param::RPMIN:
    case Param::RPMAX:
    case Param::RPANZ:
    case Param::RNANZ: refresh_path_speed_ratios(); break;
    default: break;
  }
  reply_cr();
}

void counter_command(const ConfigArguments& args) {
  // A counter number outside 1 to 4 gives the same error 3 as a missing one.
  const std::optional<int32_t> n = checked(args.decimal(0), kCounterNumber, kErrorFormat);
  if (!n) return;
  std::optional<int32_t> value = present(args.decimal(1));
  if (!value) return;
  counter_store(0, *n, &*value);
  controller_counter(*n) = 0;
  reply_cr();
}

void save_command() {
  derive_option_flags();
  // The CR confirms a written file; when the write returns false, this function adds no reply of
  // its own.
  if (write_parameter_file()) reply_cr();
}

}  // namespace

void run_config_set(const CommandLine& line) {
  // The arguments are views into the line and last for this call only. Commands with an axis
  // letter or a form to recognise get the line too, since they test fixed character positions that
  // the split does not keep.
  const ConfigArguments args(line);
  switch (line.at(1)) {
    case 'G': row_speed_command(args); break;
    case 'E': row_speed_and_angle_command(args); break;
    case 'B': row_angle_command(args); break;
    case 'R':
      ramp_value_command(line, args, {Param::RZ, Param::RZ1, ramp_time_limits(), kErrorRamp, kErrorRamp, nullptr});
      break;
    case 'S':
      ramp_value_command(line, args,
                         {Param::SG, Param::SG1, kSpeedRange, kErrorSpeed, kErrorRamp, &AxisRamp::rampstart});
      break;
    case 'M':
      ramp_value_command(line, args, {Param::MG, Param::MG1, kSpeedRange, kErrorSpeed, kErrorRamp, &AxisRamp::speed});
      break;
    case 'Z': resolution_command(line, args, true); break;
    case 'N': resolution_command(line, args, false); break;
    case 'U': backlash_command(line, args); break;
    case 'O': reference_offset_command(line, args); break;
    case 'Y': direction_command(line, args); break;
    case 'D': homing_command(line, args); break;
    case 'I': signal_command(args, false); break;
    case 'Q': signal_command(args, true); break;
    case 'P': position_command(line, args, true); break;
    case 'L': position_command(line, args, false); break;
    case 'C': parameter_command(args); break;
    case 'H': counter_command(args); break;
    case 'W': save_command(); break;
    // Accepted and confirmed without changing anything.
    case 'X': reply_cr(); break;
    default: controller_error(kErrorParameterId); break;
  }
}

void interpret_mode0() {
  interpret_queued_lines(g_line, [](const CommandLine& line) {
    switch (line.at(0)) {
      case '#': run_config_set(line); break;
      case '&': run_config_readback(line); break;
      default: controller_error(kErrorModeCommand); break;
    }
  });
}

// Drops a line begun but not ended by its CR, which would otherwise be joined to the first line of
// the next stay in this mode.
void mode0_leave() { g_line.clear(); }

}  // namespace tvlink
