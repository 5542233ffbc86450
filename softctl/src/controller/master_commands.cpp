// The master-command interpreter: "@" + command letter + argument + CR.
#include "controller/master_commands.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "base/axis_setup.h"
#include "base/command_line.h"
#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/homing_settings.h"
#include "base/rt_module.h"
#include "base/time_base.h"
#include "base/version_info.h"
#include "controller/controller_modes.h"
#include "controller/step_dumps.h"
#include "io/signal_table.h"
#include "link/controller_errors.h"
#include "link/controller_reply.h"
#include "link/host_link.h"
#include "modes/mode_shared.h"
#include "platform/program_files.h"
#include "steps/rotary_axis.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Override values are held in 1/128 steps. The setting commands accept at most 200 %, so the
// largest value they can store is 256.
constexpr int32_t kOverrideScale = 128;  // 128 is 100 %
constexpr int32_t kMaxOverridePercent = 200;
constexpr int32_t kMinSpindlePercentOfC = 10;
constexpr const char* kRecordingFile = "TVCORE.STR";

// Kept between calls: a command whose CR has not arrived yet stays in line until a later
// interpret_master call completes it. recording is what "@A" reports; recording_file is owned here
// and is null whenever no file is open.
struct MasterState {
  CommandLine line;
  bool recording = false;
  std::FILE* recording_file = nullptr;
};

MasterState g_master;

// A 32-bit counter shown through "%ld" of a 32-bit long.
long as_signed_long(uint32_t value) { return static_cast<long>(static_cast<int32_t>(value)); }

// n in 1..200 sets n% (in 1/128), 0 switches the override off, anything else
// leaves it as it is.
void apply_override_percent(int32_t percent, int32_t lowest, int32_t* value) {
  // The caller keeps the current value in *value, so a percentage that is out of range leaves it
  // untouched without an error. lowest applies only to nonzero settings: 0 still switches the
  // override off when lowest is 10.
  if (percent == 0) {
    *value = 0;
  } else if (percent >= lowest && percent <= kMaxOverridePercent) {
    *value = percent * kOverrideScale / 100;
  }
}

// Both directions truncate, so a setting may read back one lower than it was sent: 33 % is stored
// as 33 * 128 / 100 = 42 and shown as 42 * 100 / 128 = 32, while 50 % is stored as 64 and shown as
// 50.
long override_percent(int32_t value) { return as_long(value * 100 / kOverrideScale); }

int32_t position_units(int32_t axis) {
  if (rotary_axis(axis)) return rotary_position_units();
  const ControllerState& state = controller_state();
  // While steps are queued, mode_state(1) is nonzero or the mode is 2 or 4, the units are
  // converted back from the axis's step position. Otherwise the commanded units are reported as
  // they stand, without a round trip through whole steps.
  const bool from_step_output = steps_queued() || mode_state(1) != 0 || state.controller_mode == 2 ||
                                state.controller_mode == 4;
  return from_step_output ? steps_to_units(get_axis_position(axis), axis) : state.commanded_units[axis];
}

// "@=" and "@!": every entry without a number, else that many (0..16384).
int32_t dump_count(std::string_view argument) {
  // An argument that is present goes through the clamp: a negative count becomes 0 and one above
  // kMaxDumpEntries is cut to it, so the dump writers only get counts within that range.
  if (argument.empty()) return kMaxDumpEntries;
  int32_t count = 0;
  parse_decimal(argument, &count);
  return std::clamp(count, 0, kMaxDumpEntries);
}

// Without an argument the mode is reported with two digits. A switch must pass the checks in
// order, and the first that fails decides the error. Queued steps are tested first, so even asking
// for the mode already active is refused while they remain.
void mode_command(std::string_view argument) {
  ControllerState& state = controller_state();
  if (argument.empty()) {
    reply_format("@M%02d\r", static_cast<int>(state.controller_mode));
    return;
  }
  // Only the first character counts: "@M12" asks for mode 1. Mode 3 is refused like any other
  // unknown digit.
  const char digit = argument[0];
  if (digit != '0' && digit != '1' && digit != '2' && digit != '4') {
    controller_error(kErrorBadMode);
    return;
  }
  const int32_t mode = digit - '0';
  if (steps_queued()) {
    controller_error(kErrorModeSwitchMoving);
  } else if (mode == state.controller_mode) {
    // The mode is already active: the command is acknowledged, but neither the leave nor the enter
    // routine runs, so the mode's state is not set up afresh.
    reply_cr();
  } else if (mode == 2 && !state.machine_referenced) {
    controller_error(kErrorNotReferenced);
  } else if (mode == 2 && state.limit_switch_bits != 0) {
    controller_error(kErrorLimitSwitch);
  } else {
    // The leave routine runs while controller_mode still names the old mode, the enter routine
    // once it names the new one. The CR goes out between them, so anything replied on entering
    // follows the acknowledgement.
    run_mode_leave(state.controller_mode);
    reply_cr();
    state.controller_mode = mode;
    run_mode_enter(mode);
  }
}

// Does nothing when no file is open, so callers need not check. It leaves the recording flag
// alone; recording_command sets that itself.
void stop_recording() {
  if (g_master.recording_file != nullptr) std::fclose(g_master.recording_file);
  g_master.recording_file = nullptr;
}

// The recording file is created and kept open; nothing is ever written to it.
void recording_command(std::string_view argument) {
  if (argument.empty()) {
    reply_format("@A%d\r", g_master.recording ? 1 : 0);
    return;
  }
  // -1 marks a missing number. It matches neither 0 nor 1 and so ends in the error branch, rather
  // than being taken as a request to stop.
  int32_t request = -1;
  if (parse_decimal(argument, &request) == 0) request = -1;
  if (request == 0) {
    if (g_master.recording) stop_recording();
    g_master.recording = false;
    reply_cr();
  } else if (request == 1 && param(Param::RES7) != 0) {
    // A repeated "@A1" keeps the file already open instead of opening it again. Starting needs
    // RES7 to be nonzero; stopping does not.
    if (!g_master.recording) {
      stop_recording();
      g_master.recording_file = platform::OpenLogFile(kRecordingFile, false);
    }
    g_master.recording = true;
    reply_cr();
  } else {
    controller_error(kErrorModeCommand);
  }
}

// The second character is a hex digit built from 1 (waiting), 4 (referenced) and 8 (reference run
// active); 2 is never set. With steps queued, waiting and referenced, the reply is "@X15".
void motion_status() {
  const ControllerState& state = controller_state();
  const int32_t flags = (get_waiting() ? 1 : 0) + (state.machine_referenced ? 4 : 0) +
                        (state.reference_run_active ? 8 : 0);
  reply_format("@X%c%c\r", steps_queued() ? '1' : '0', hex_digit_char(flags));
}

// Four hex digits: inputs 254 and 247 as 8 and 4, the reference inputs 238 down to 235, then the
// limit bits of axes 3 and 2, then those of axes 1 and 0. With input 235 active and limit bits
// 0x12 (axis 2 plus, axis 0 minus) the reply is "@Y0112".
void switch_status() {
  const uint8_t limits = controller_state().limit_switch_bits;
  const int32_t stop_and_drive = (input_active(254) ? 8 : 0) + (input_active(247) ? 4 : 0);
  const int32_t references = (input_active(238) ? 8 : 0) + (input_active(237) ? 4 : 0) +
                             (input_active(236) ? 2 : 0) + (input_active(235) ? 1 : 0);
  reply_format("@Y%c%c%c%c\r", hex_digit_char(stop_and_drive), hex_digit_char(references),
               hex_digit_char(limits >> 4), hex_digit_char(limits & 0x0F));
}

// The last two characters are sent in either case, with '-' standing for a condition that does not
// hold, so the reply keeps its shape.
void status_command() {
  const ControllerState& state = controller_state();
  reply_format("@+p%do%ds%d%c%c\r", static_cast<int>(mode_state(2)), static_cast<int>(mode_state(1)),
               static_cast<int>(mode_state(4)), get_drained() ? 'g' : '-', state.machine_referenced ? 'r' : '-');
}

// B carries only the low byte of the next interval: an interval of 300 is shown as 44.
void timing_status() {
  reply_format("@$T=%ld,I=%d,O=%d,B=%d\r", as_long(time_base_ms()), static_cast<int>(step_queue_write_index()),
               static_cast<int>(step_queue_read_index()), static_cast<int>(step_queue_next_interval() & 0xFF));
}

void resolution_dump() {
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    const AxisSetup& s = axis_setup(axis);
    reply_format("%d : %ld.%ld,%ld.%ld,%d,%ld.%ld.%ld,%ld.%ld,%ld.%ld.%ld\r", static_cast<int>(axis + 1),
                 as_long(s.resolution_numerator), as_long(s.resolution_denominator), as_long(s.reduced_numerator),
                 as_long(s.reduced_denominator), static_cast<int>(s.small_ratio), as_long(s.factor_digits[0]),
                 as_long(s.factor_digits[1]), as_long(s.factor_digits[2]), as_long(s.split_numerator),
                 as_long(s.numerator_copy), as_long(s.split_denominator), as_long(s.denominator_rest),
                 as_long(s.half_numerator));
  }
}

// Both position commands share this: "@P" replies in units through position_units, "@L" in steps.
void position_command(const CommandLine& line, bool in_units) {
  const std::optional<int32_t> axis = axis_argument(line.at(2));
  if (!axis) return;
  const char letter = axis_letter(*axis);
  if (in_units) {
    reply_format("@P%c%ld\r", letter, as_long(position_units(*axis)));
  } else {
    reply_format("@L%c%ld\r", letter, as_long(reported_position_steps(*axis)));
  }
}

// The counter is unsigned but shown as signed, so 4294967295 is reported as -1.
void counter_command(std::string_view argument) {
  if (argument.empty()) {
    reply_format("@N%ld\r", as_signed_long(get_command_counter()));
    return;
  }
  const std::optional<int32_t> value = decimal_argument(argument);
  if (!value) return;
  set_command_counter(static_cast<uint32_t>(*value));
  reply_cr();
}

// Reads the percentage of a setting command; false (and error 3) without one.
bool override_argument(std::string_view argument, int32_t* percent) {
  if (parse_decimal(argument, percent) != 0) return true;
  controller_error(kErrorFormat);
  return false;
}

// In the other modes a new percentage is stored but the override mode is left as it is.
void switch_override_mode_in_mode1() {
  if (controller_state().controller_mode == 1) set_override_mode(true);
}

// Works on a copy because the value is reached through a getter and a setter. A percentage out of
// range writes the current value back.
void set_feed_override(int32_t percent) {
  int32_t value = static_cast<int32_t>(get_override_value());
  apply_override_percent(percent, 1, &value);
  set_override_value(static_cast<uint32_t>(value));
}

void set_z_override_percent(int32_t percent) {
  int32_t value = static_cast<int32_t>(get_z_override());
  apply_override_percent(percent, 1, &value);
  set_z_override(static_cast<uint32_t>(value));
}

// "@O" alone reports the feed override, whereas "@O" with a number sets feed and Z together; X, Z
// and S address one override each. A percentage above 200 changes no value but is still answered
// with CR, and in mode 1 the X and plain forms switch the override mode on even then.
void override_command(std::string_view argument) {
  int32_t percent = 0;
  const char which = argument.empty() ? '\0' : argument[0];
  const std::string_view rest = argument.empty() ? argument : argument.substr(1);
  switch (which) {
    case '\0':
      reply_format("@O%ld\r", override_percent(static_cast<int32_t>(get_override_value())));
      return;
    case 'X':
      if (rest.empty()) {
        reply_format("@OX%ld\r", override_percent(static_cast<int32_t>(get_override_value())));
      } else if (override_argument(rest, &percent)) {
        set_feed_override(percent);
        switch_override_mode_in_mode1();
        reply_cr();
      }
      return;
    case 'Z':
      if (rest.empty()) {
        reply_format("@OZ%ld\r", override_percent(static_cast<int32_t>(get_z_override())));
      } else if (override_argument(rest, &percent)) {
        set_z_override_percent(percent);
        reply_cr();
      }
      return;
    case 'S':
      if (rest.empty()) {
        reply_format("@OS%ld\r", override_percent(spindle_override()));
      } else if (override_argument(rest, &percent)) {
        // spindle_override() yields a reference, so the value is changed in place, without the
        // copy the feed and Z overrides need.
        apply_override_percent(percent, 1, &spindle_override());
        reply_cr();
      }
      return;
    default:
      // No letter was given, so the first character belongs to the number and the whole argument
      // is parsed, not rest.
      if (override_argument(argument, &percent)) {
        set_z_override_percent(percent);
        set_feed_override(percent);
        switch_override_mode_in_mode1();
        reply_cr();
      }
      return;
  }
}

// Reads and sets the same value as "@OS", but with a lower limit of 10 %: "@C5" is acknowledged
// and changes nothing, "@C0" switches the override off.
void spindle_command(std::string_view argument) {
  if (argument.empty()) {
    reply_format("@C%ld\r", override_percent(spindle_override()));
    return;
  }
  int32_t percent = 0;
  if (!override_argument(argument, &percent)) return;
  apply_override_percent(percent, kMinSpindlePercentOfC, &spindle_override());
  reply_cr();
}

// Both hex digits are required before anything is changed. Bits other than 1, 4 and 8 have no
// effect.
void flags_command(const CommandLine& line) {
  if (!is_hex_digit(line.at(2)) || !is_hex_digit(line.at(3))) {
    controller_error(kErrorFormat);
    return;
  }
  const uint32_t flags = parse_hex(line.view().substr(2));
  ControllerState& state = controller_state();
  if (flags & 0x01) {
    state.machine_referenced = true;
    homing_record().run_counter = 0;
  }
  if (flags & 0x04) state.stop_request = true;
  // Tested after bit 1, so it wins when both are sent: flags 09 clear the run counter and leave
  // the machine unreferenced.
  if (flags & 0x08) state.machine_referenced = false;
  reply_cr();
}

void inputs_command(std::string_view argument) {
  if (argument.empty()) {
    // Room for the 3 characters of the prefix, 64 hex digits, the CR and the terminating zero.
    char text[4 + 64 + 2] = "@I,";
    for (int32_t k = 0; k < 64; ++k) {
      // Each digit covers four inputs, highest first: k = 0 holds 255 to 252 and k = 63 holds 3 to
      // 0. If only input 254 is active, the first digit is 4 and the rest are 0.
      const int32_t top = 255 - 4 * k;
      const int32_t nibble = (input_active(top) ? 8 : 0) + (input_active(top - 1) ? 4 : 0) +
                             (input_active(top - 2) ? 2 : 0) + (input_active(top - 3) ? 1 : 0);
      text[3 + k] = hex_digit_char(nibble);
    }
    text[3 + 64] = '\r';
    text[3 + 64 + 1] = '\0';
    reply_puts(text);
    return;
  }
  const std::optional<int32_t> n = decimal_argument(argument);
  if (!n) return;
  if (*n < 0 || *n >= kSignalCount) {
    controller_error(kErrorInputNumber);
  } else {
    reply_format("@I%d,%d\r", static_cast<int>(*n), input_active(*n) ? 1 : 0);
  }
}

// A comma after the number makes it a setting; anything else there is ignored and the output's
// state is reported. The number is checked against the signal range before either happens.
void outputs_command(std::string_view argument) {
  int32_t n = 0;
  const std::size_t used = parse_decimal(argument, &n);
  if (used == 0) {
    controller_error(kErrorFormat);
    return;
  }
  if (n < 0 || n >= kSignalCount) {
    controller_error(kErrorOutputNumber);
    return;
  }
  if (used < argument.size() && argument[used] == ',') {
    // Only the character right after the comma is looked at. If it is neither 0 nor 1, or is
    // missing, the output stays as it is and the command is still acknowledged.
    const char state = used + 1 < argument.size() ? argument[used + 1] : '\0';
    if (state == '0') output_clear(n);
    if (state == '1') output_set(n);
    reply_cr();
    return;
  }
  reply_format("@Q%d,%d\r", static_cast<int>(n), output_is_on(n) ? 1 : 0);
}

void version_command(std::string_view argument) {
  if (argument.empty()) {
    reply_format("@V%s/%s%c %s %s\r", kVersionNumber, kVersionSuffix, kBuildCode, kBuildDateText,
                 kBuildNumberText);
    return;
  }
  int32_t which = 0;
  // An argument that is not a whole number becomes 0, which has no case below and so ends as an
  // unknown command.
  if (!parse_whole_decimal(argument, &which)) which = 0;
  switch (which) {
    case 1: reply_format("@V%s/%s%c\r", kVersionNumber, kVersionSuffix, kBuildCode); break;
    case 2: reply_format("@V%s\r", kBuildDateText); break;
    case 3: reply_format("@V%s\r", kBuildNumberText); break;
    case 4: reply_format("@V%s\r", kIdentificationText); break;
    case 5: reply_puts("@V0\r"); break;
    case 6: reply_puts("@V\r"); break;
    case 7: {
      // Seconds since midnight, padded to ten digits: 01:02:03 gives 3723 and the reply
      // "@V0000003723".
      const TimeOfDay now = rt_module().time_of_day();
      reply_format("@V%010ld\r", as_long(now.hours * 3600 + now.minutes * 60 + now.seconds));
      break;
    }
    case 8:
    case 9: reply_cr(); break;
    default: controller_error(kErrorUnknownMaster); break;
  }
}

// Dispatches on the character after "@". Runs on the cycle thread through interpret_master, so
// what a command changes is in place before the mode's lines of that cycle are handled.
void execute(const CommandLine& line) {
  ControllerState& state = controller_state();
  // A line of just "@" is shorter than 2, and substr throws when its start lies past the end; the
  // min gives an empty argument instead.
  const std::string_view argument = line.view().substr(std::min<int32_t>(2, line.length));
  switch (line.at(1)) {
    case '@':
      // Declares the machine referenced without a reference run. Unlike "@D" with bit 1, it leaves
      // the homing run counter alone.
      state.machine_referenced = true;
      reply_cr();
      break;
    case '+': status_command(); break;
    case '$': timing_status(); break;
    case '=': write_step_time_dump(dump_count(argument)); break;
    case '!': write_step_buffer_dump(dump_count(argument)); break;
    case '*': resolution_dump(); break;
    case '.': write_ramp_dump(); break;
    case 'M': mode_command(argument); break;
    case 'A': recording_command(argument); break;
    case 'H':
      // With an argument, "@H" gets no answer at all, not even a CR.
      if (argument.empty()) reply_puts("@H50\r");
      break;
    case 'X': motion_status(); break;
    case 'Y': switch_status(); break;
    case 'E': reply_format("@E%d\r", static_cast<int>(state.last_error)); break;
    case 'P': position_command(line, true); break;
    case 'L': position_command(line, false); break;
    case 'B': stop_command(steps_queued()); break;
    case 'S': resync_command(steps_queued()); break;
    case 'N': counter_command(argument); break;
    case 'K':
      // The axis letter is checked, but nothing is done with it beyond the acknowledgement.
      if (axis_argument(line.at(2))) reply_cr();
      break;
    case 'O': override_command(argument); break;
    case 'C': spindle_command(argument); break;
    case 'D': flags_command(line); break;
    case 'R': reply_cr(); break;
    case 'I': inputs_command(argument); break;
    case 'Q':
      if (argument.empty()) {
        controller_error(kErrorFormat);
      } else {
        outputs_command(argument);
      }
      break;
    case 'V': version_command(argument); break;
    default: controller_error(kErrorUnknownMaster); break;
  }
}

}  // namespace

// Takes characters until the ring is empty, so one call may execute several commands. take returns
// true only once a line is complete; until then the part received waits in g_master. A line that
// does not start with "@" is logged and dropped without a reply.
void interpret_master() {
  while (priority_ring_avail()) {
    if (!g_master.line.take(priority_ring_get())) continue;
    log_line(g_master.line.view());
    if (g_master.line.at(0) == '@') execute(g_master.line);
    // Cleared only after execute, because the argument views passed to the commands point into
    // this line.
    g_master.line.clear();
  }
}

// Drops only the partial line; the recording flag and an open recording file stay as they are. It
// takes no lock, so it must not run alongside interpret_master.
void forget_master_line() { g_master.line.clear(); }

}  // namespace tvlink
