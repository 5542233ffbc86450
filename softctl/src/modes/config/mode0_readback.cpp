// Controller mode 0: the "&" lines that read the configuration back, one
// reply line each.
#include <optional>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/homing_settings.h"
#include "base/speed_rows.h"
#include "io/signal_table.h"
#include "io/status_window.h"
#include "link/controller_errors.h"
#include "link/controller_reply.h"
#include "modes/config/config_arguments.h"
#include "modes/config/config_parameters.h"
#include "modes/config/mode0_config.h"
#include "modes/mode_shared.h"
#include "modes/usage_counters.h"
#include "steps/rotary_axis.h"

namespace tvlink {
namespace {

// Highest number "&H" accepts: counter_readback takes 1 to 5 and refuses 0 or 6 with the format
// error.
constexpr int32_t kMaxCounterNumber = 5;
constexpr int32_t kLoadCounter = 2;
// Value of run_counter at which "&C17" answers four times -1 in place of the stored positions.
constexpr int32_t kCompleteHomingRuns = 2;

// The row number 1..100 of the first argument, as an index; errors 3 and 2.
std::optional<int32_t> row_index(const ConfigArguments& args) {
  const std::optional<int32_t> row = args.decimal(0);
  if (!row) {
    controller_error(kErrorFormat);
    return std::nullopt;
  }
  // The host counts rows from 1 and the table from 0, so the check is made on the reduced number:
  // row 1 is tested and returned as index 0, and row 0 becomes -1.
  if (!valid_speed_row(*row - 1)) {
    controller_error(kErrorSpeedRow);
    return std::nullopt;
  }
  return *row - 1;
}

// Shared by "&E", "&G" and "&B", which differ only in the columns they print. The default case is
// "&B", so a new command letter needs its own case here as well as in run_config_readback.
void row_readback(char command, const ConfigArguments& args) {
  const std::optional<int32_t> index = row_index(args);
  // row_index has already sent the error reply; a second one here would answer the same line
  // twice.
  if (!index) return;
  const SpeedRow& row = speed_row(*index);
  // Turns the index back into the host's number: "&G5" reads index 4 and is answered with 5 again.
  const int number = static_cast<int>(*index + 1);
  switch (command) {
    case 'E':
      reply_format("&E%d,%ld,%ld\r", number, as_long(row.speed), as_long(row.corner_angle_degrees));
      break;
    case 'G': reply_format("&G%d,%ld\r", number, as_long(row.speed)); break;
    default: reply_format("&B%d,%ld\r", number, as_long(row.corner_angle_degrees)); break;
  }
}

// "&M", "&S", "&R" with the common value, or with an axis letter and the
// axis's own; any other shape of the line gets no reply at all.
void ramp_value_readback(const CommandLine& line, Param common, Param first_axis) {
  const char command = line.at(1);
  // The CR is stored in the line, so finding it right after the command letter means that no axis
  // was named and the common value is wanted.
  if (line.at(2) == '\r') {
    reply_format("&%c%ld\r", command, as_long(param(common)));
    return;
  }
  if (line.at(3) != '\r') return;
  const int32_t axis = axis_index(line.at(2));
  if (axis < 0) {
    controller_error(kErrorSpeedRow);
    return;
  }
  // first_axis is the parameter of axis 0; axis_param steps from it to the one belonging to the
  // named axis.
  reply_format("&%c%c,%ld\r", command, line.at(2), as_long(param(axis_param(first_axis, axis))));
}

// "&Z", "&N", "&U", "&O", "&Y": an axis letter and nothing more.
void axis_value_readback(const CommandLine& line) {
  const std::optional<int32_t> found = axis_argument(line.at(2));
  if (!found) return;
  const int32_t axis = *found;
  // The letter is checked before the line's end, so a line with a bad letter and trailing
  // characters is dropped at the letter and never reaches this format error.
  if (line.at(3) != '\r') {
    controller_error(kErrorFormat);
    return;
  }
  const AxisSetup& setup = axis_setup(axis);
  const char letter = axis_letter(axis);
  switch (line.at(1)) {
    case 'Z': reply_format("&Z%c,%ld\r", letter, as_long(setup.resolution_numerator)); break;
    case 'N': reply_format("&N%c,%ld\r", letter, as_long(setup.resolution_denominator)); break;
    case 'U': reply_format("&U%c,%d\r", letter, static_cast<int>(setup.backlash_steps)); break;
    case 'O': reply_format("&O%c,%ld\r", letter, as_long(homing_settings(axis).reference_offset)); break;
    // Returns instead of breaking, so "&Y" leaves run_counter alone, unlike the four commands
    // above it.
    default: reply_format("&Y%c,%d\r", letter, static_cast<int>(setup.direction_logic)); return;
  }
  // Reached after "&Z", "&N", "&U" and "&O". With the counter back at 0, a following "&C17"
  // answers the stored positions and not the four -1.
  homing_record().run_counter = 0;
}

// Three shapes, with X standing for the axis letter: "&DX" gives the direction flag and all three
// speed rows, "&D0X" the flag alone, and "&D1X" to "&D3X" one speed row.
void homing_readback(const CommandLine& line) {
  const char first = line.at(2);
  if (first == '\r') {
    controller_error(kErrorFormat);
    return;
  }
  const bool single = first >= '0' && first <= '9';
  // A digit with no axis letter behind it is a format error, not an axis error, so it has to be
  // caught before the letter is looked up.
  if (single && line.at(3) == '\r') {
    controller_error(kErrorFormat);
    return;
  }
  // A leading digit moves the axis letter one place to the right.
  const int32_t axis = axis_index(line.at(single ? 3 : 2));
  // Refusing the digits 4 to 9 here also keeps the speed_rows index further down within 0 to 2.
  if ((single && first > '3') || axis < 0) {
    controller_error(kErrorAxis);
    return;
  }
  const HomingSettings& homing = homing_settings(axis);
  const char letter = axis_letter(axis);
  if (!single) {
    // Speed rows are stored from 0 and reported from 1, hence the + 1 on each of them but not on
    // the flag.
    reply_format("&D%c,%d,%d,%d,%d\r", letter, static_cast<int>(homing.direction_flag),
                 static_cast<int>(homing.speed_rows[0] + 1), static_cast<int>(homing.speed_rows[1] + 1),
                 static_cast<int>(homing.speed_rows[2] + 1));
  } else if (first == '0') {
    reply_format("&D0%c,%d\r", letter, static_cast<int>(homing.direction_flag));
  } else {
    // The digit picks the entry: '2' - '1' is 1, so "&D2X" reports speed_rows[1] + 1.
    reply_format("&D%c%c,%d\r", first, letter, static_cast<int>(homing.speed_rows[first - '1'] + 1));
  }
}

// Numbers with a fixed or specially built answer are handled in the switch and return there. The
// others fall through to the parameter table, so a number listed in the switch never reaches that
// table.
void parameter_readback(const ConfigArguments& args) {
  const std::optional<int32_t> number = args.decimal(0);
  if (!number) {
    controller_error(kErrorFormat);
    return;
  }
  const int n = static_cast<int>(*number);
  switch (*number) {
    case 10: reply_format("&C%d,%d,%d\r", n, 0, 0); return;
    // These numbers are accepted but have no value behind them here; the answer is a constant 0,
    // not an error.
    case 15: case 29: case 31: case 32: case 33: case 34: case 38: case 42: case 48: case 99: case 494:
      reply_format("&C%d,%ld\r", n, 0L);
      return;
    case 17: {
      const HomingRecord& record = homing_record();
      // Only a count of exactly 2 gives the -1 form; at any other count the four recorded step
      // positions are sent as they stand.
      if (record.run_counter == kCompleteHomingRuns) {
        reply_format("&C17,-1,-1,-1,-1\r");
      } else {
        reply_format("&C%d,%ld,%ld,%ld,%ld\r", n, as_long(record.positions_steps[0]),
                     as_long(record.positions_steps[1]), as_long(record.positions_steps[2]),
                     as_long(record.positions_steps[3]));
      }
      return;
    }
    case 18: reply_format("&C%d,%ld\r", n, 5L); return;
    case 37: reply_format("&C37,0\r"); return;
    case 98: reply_format("&C%d,%ld\r", n, as_long(ss_copy())); return;
    case 477: {
      const auto& offsets = relative_display_offsets_units();
      reply_format("&C%d,%ld,%ld,%ld,%ld\r", n, as_long(offsets[0]), as_long(offsets[1]), as_long(offsets[2]),
                   as_long(offsets[3]));
      return;
    }
    default: break;
  }
  // A number that maps to no parameter is refused here, before param() is called.
  const std::optional<Param> parameter = parameter_of_config_number(*number);
  if (!parameter) {
    controller_error(kErrorParameterId);
    return;
  }
  reply_format("&C%d,%ld\r", n, as_long(param(*parameter)));
}

void counter_readback(const ConfigArguments& args) {
  const std::optional<int32_t> n = args.decimal(0);
  // A missing number and one out of range get the same error. The test for a missing one must come
  // first, because the other two dereference n.
  if (!n || *n < 1 || *n > kMaxCounterNumber) {
    controller_error(kErrorFormat);
    return;
  }
  int32_t value = controller_counter(*n);
  // value goes in by address, preset from controller_counter, and the reply prints what it holds
  // after this call. The call therefore has to stay ahead of the reply.
  counter_store(kLoadCounter, *n, &value);
  reply_format("&H%d,%ld\r", static_cast<int>(*n), as_long(value));
}

void signal_readback(const ConfigArguments& args, bool output) {
  const std::optional<int32_t> n = args.decimal(0);
  if (!n) {
    controller_error(kErrorFormat);
    return;
  }
  // Valid numbers run from 0 to kSignalCount - 1, checked before either definition table is asked.
  if (*n < 0 || *n >= kSignalCount) {
    controller_error(kErrorParameterValue);
    return;
  }
  SignalDefinition definition;
  if (output) {
    get_output_definition(*n, &definition);
  } else {
    get_input_definition(*n, &definition);
  }
  // The port is sent as at least three upper-case hex digits with an "h" behind: port 0x3A appears
  // as 03Ah. Number and bit are decimal, inversion is 0 or 1.
  reply_format("&%c%d,%03Xh,%d,%d\r", output ? 'Q' : 'I', static_cast<int>(*n),
               static_cast<unsigned>(definition.port), static_cast<int>(definition.bit),
               definition.inverted ? 1 : 0);
}

void position_readback(const CommandLine& line, bool in_units) {
  const std::optional<int32_t> axis = axis_argument(line.at(2));
  if (!axis) return;
  const char letter = axis_letter(*axis);
  if (in_units) {
    // A rotary axis has its own source for the length-unit position; the others report the
    // commanded one, which in mode 1 changes when a move is accepted and not as it progresses.
    const int32_t units = rotary_axis(*axis) ? rotary_position_units() : controller_state().commanded_units[*axis];
    reply_format("&P%c,%ld\r", letter, as_long(units));
  } else {
    // Steps come from reported_position_steps for rotary and linear axes alike.
    reply_format("&L%c,%ld\r", letter, as_long(reported_position_steps(*axis)));
  }
}

}  // namespace

// Picks the handler by the second character; the leading "&" is not checked here. Commands that
// take a number get the parsed args, while those that take an axis letter read the line by
// character position. An unknown letter is answered with the parameter number error.
void run_config_readback(const CommandLine& line) {
  const ConfigArguments args(line);
  const char command = line.at(1);
  switch (command) {
    case 'E':
    case 'G':
    case 'B': row_readback(command, args); break;
    case 'M': ramp_value_readback(line, Param::MG, Param::MG1); break;
    case 'S': ramp_value_readback(line, Param::SG, Param::SG1); break;
    case 'R': ramp_value_readback(line, Param::RZ, Param::RZ1); break;
    case 'Z':
    case 'N':
    case 'U':
    case 'O':
    case 'Y': axis_value_readback(line); break;
    case 'D': homing_readback(line); break;
    case 'C': parameter_readback(args); break;
    case 'H': counter_readback(args); break;
    case 'I': signal_readback(args, false); break;
    case 'Q': signal_readback(args, true); break;
    case 'P': position_readback(line, true); break;
    case 'L': position_readback(line, false); break;
    default: controller_error(kErrorParameterId); break;
  }
}

}  // namespace tvlink
