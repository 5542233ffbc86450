// The command lines of the job mode.
#include "modes/job/job_lines.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/setup_ranges.h"
#include "base/speed_rows.h"
#include "base/time_base.h"
#include "io/signal_table.h"
#include "link/controller_errors.h"
#include "modes/job/job_arc.h"
#include "modes/job/job_state.h"
#include "modes/mode_shared.h"
#include "modes/usage_counters.h"
#include "planning/contour_inputs.h"
#include "planning/ramp_follower.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

constexpr std::string_view kCommas = ",";
constexpr int32_t kMaxOutputNumber = 127;
constexpr int32_t kMaxWait_ms = 1000000;
constexpr int32_t kWaitUnit_ms = 50;
constexpr int32_t kMaxWaitUnits = 255;
constexpr int32_t kMaxInputNumber = 255;

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

void queue_special(SpecialKind kind, int32_t parameter) {
  step_queue_put_special(kind, static_cast<uint8_t>(parameter));
}

// A counted command advances the command counter when the step output gets
// there, unless only E marks count (INCCM 1).
void count_command() {
  if (param(Param::INCCM) == 0) queue_special(kSpecialCommandIncrement, 0);
}

// From idle the first move waits M2TZ ms (in 50 ms units, rounded up) so the
// spindle can reach its speed. V and L skip the wait when M2TZ is 0.
void start_wait(bool skip_without_m2tz) {
  if (job_state().state != kJobIdle || contour_inputs().start_wait_suppressed) return;
  const int32_t wait_ms = param(Param::M2TZ);
  if (skip_without_m2tz && wait_ms == 0) {
    time_base_refresh();
    return;
  }
  queue_special(kSpecialWait50ms, (wait_ms - 1) / kWaitUnit_ms + 1);
}

// The leading number of the next token (the row of V, L, K and G), or
// nullopt after error 3 when there is none.
std::optional<int32_t> next_number(Tokens& tokens) {
  const std::optional<std::string_view> token = tokens.next();
  if (!token) {
    controller_error(kErrorFormat);
    return std::nullopt;
  }
  return leading_decimal(*token);
}

bool row_in_range(int32_t row_number) {
  if (row_number >= 1 && row_number <= kSpeedRowCount) return true;
  controller_error(kErrorSpeedRow);
  return false;
}

// One axis token of a straight move: the target is absolute with an
// upper-case letter, relative to the commanded position otherwise.
void add_axis_target(int32_t axis, int32_t value, bool absolute, bool in_units) {
  ControllerState& state = controller_state();
  int32_t& delta = job_state().deltas[static_cast<std::size_t>(axis)];
  if (in_units) {
    const int32_t target = absolute ? value : saturate_to_int32(int64_t{state.commanded_units[axis]} + value);
    const int32_t target_steps = units_to_steps(target, axis);
    delta = saturate_to_int32(int64_t{delta} + target_steps - state.commanded_steps[axis]);
    state.commanded_units[axis] = target;
    state.commanded_steps[axis] = target_steps;
  } else {
    const int32_t target = absolute ? value : saturate_to_int32(int64_t{state.commanded_steps[axis]} + value);
    delta = saturate_to_int32(int64_t{delta} + target - state.commanded_steps[axis]);
    state.commanded_steps[axis] = target;
    state.commanded_units[axis] = steps_to_units(target, axis);
  }
}

// The axis list of a straight move; an unknown letter raises error 12 and
// ends the list, the axes before it still move. False when the list is
// empty.
bool read_axis_list(Tokens& tokens, bool in_units) {
  bool any = false;
  while (const std::optional<std::string_view> token = tokens.next()) {
    any = true;
    const std::optional<int32_t> axis = axis_argument(token->front());
    if (!axis) break;
    add_axis_target(*axis, leading_decimal(token->substr(1)), is_upper(token->front()), in_units);
  }
  return any;
}

void move_received(bool skip_start_wait_without_m2tz) {
  count_command();
  start_wait(skip_start_wait_without_m2tz);
  job_state().state = kJobMoveReceived;
}

// The start of a move or arc line: the deltas cleared and the row taken,
// which the job keeps even when it is out of range. Returns the tokens after
// the row, nullopt when the line is refused.
std::optional<Tokens> move_row_tokens(std::string_view text) {
  JobState& job = job_state();
  job.deltas.fill(0);
  Tokens tokens(text.substr(1), kCommas);
  const std::optional<int32_t> row = next_number(tokens);
  if (!row) return std::nullopt;
  job.speed_row = *row - 1;
  if (!row_in_range(*row)) return std::nullopt;
  return tokens;
}

void move_line(std::string_view text, char command) {
  std::optional<Tokens> tokens = move_row_tokens(text);
  if (!tokens) return;
  JobState& job = job_state();
  job.last_move_command = command;
  if (!read_axis_list(*tokens, command == 'V')) {
    controller_error(kErrorFormat);
    return;
  }
  move_received(true);
}

// A line of axis tokens only continues the last V or L with its row.
void continuation_line(std::string_view text) {
  JobState& job = job_state();
  job.deltas.fill(0);
  if (!valid_speed_row(job.speed_row)) {
    controller_error(kErrorSpeedRow);
    return;
  }
  Tokens tokens(text, kCommas);
  read_axis_list(tokens, job.last_move_command == 'V');
  move_received(false);
}

void arc_line(std::string_view text) {
  std::optional<Tokens> tokens = move_row_tokens(text);
  if (!tokens) return;
  Tokens rest = *tokens;
  if (!rest.next()) {
    controller_error(kErrorFormat);
    return;
  }
  if (!build_arc_segments(*tokens)) return;
  count_command();
  start_wait(false);
  job_state().state = kJobNextSegment;
}

void speed_line(std::string_view text) {
  Tokens tokens(text.substr(1), kCommas);
  const std::optional<int32_t> row = next_number(tokens);
  if (!row || !row_in_range(*row)) return;
  const std::optional<std::string_view> speed_token = tokens.next();
  if (!speed_token) {
    controller_error(kErrorFormat);
    return;
  }
  const int32_t speed = leading_decimal(*speed_token);
  if (!kSpeedRange.contains(speed)) {
    controller_error(kErrorSpeed);
    return;
  }
  speed_row(*row - 1).speed = speed;
  speed_row(*row - 1).built = 0;
}

// The single number behind the command letter, or nullopt after error 3.
std::optional<int32_t> single_value(std::string_view text) {
  Tokens tokens(text.substr(1), kCommas);
  return next_number(tokens);
}

void spindle_line(std::string_view text) {
  const std::optional<int32_t> value = single_value(text);
  if (!value) return;
  if (*value < 0 || *value > kMaxSpindleValue) {
    controller_error(kErrorSpindleValue);
    return;
  }
  queue_special(kSpecialSpindle, *value);
  count_command();
}

void output_line(std::string_view text) {
  Tokens tokens(text.substr(1), kCommas);
  const std::optional<std::string_view> output_token = tokens.next();
  if (!output_token) {
    controller_error(kErrorFormat);
    return;
  }
  const int32_t output = leading_decimal(*output_token);
  if (output < 0 || output > kMaxOutputNumber) {
    controller_error(kErrorOutputNumber);
    return;
  }
  const std::optional<std::string_view> state_token = tokens.next();
  if (!state_token || (state_token->front() != '0' && state_token->front() != '1')) {
    controller_error(kErrorOutputState);
    return;
  }
  queue_special(kSpecialSetOutput, state_token->front() == '1' ? output : -output);
  count_command();
}

void wait_line(std::string_view text) {
  const std::optional<int32_t> wait_ms = single_value(text);
  if (!wait_ms) return;
  if (*wait_ms < 0 || *wait_ms > kMaxWait_ms) {
    controller_error(kErrorWaitTime);
    return;
  }
  ramp_to_stop();
  int32_t units = *wait_ms / kWaitUnit_ms;
  while (units > kMaxWaitUnits) {
    queue_special(kSpecialWait50ms, kMaxWaitUnits);
    units -= kMaxWaitUnits;
  }
  queue_special(kSpecialWait50ms, units);
  count_command();
}

void input_wait_line(std::string_view text) {
  const std::optional<int32_t> input = single_value(text);
  if (!input) return;
  if (*input < -kMaxInputNumber || *input > kMaxInputNumber) {
    controller_error(kErrorInputNumber);
    return;
  }
  if (input_configured(std::abs(*input))) {
    ramp_to_stop();
    if (*input < 0) {
      queue_special(kSpecialWaitInputNegated, -*input);
    } else {
      queue_special(kSpecialWaitInput, *input);
    }
  }
  count_command();
}

void signal_line(const CommandLine& line) {
  const std::optional<uint8_t> bits = hex_byte_at(line, 1);
  if (!bits) {
    controller_error(kErrorSignalStates);
    return;
  }
  queue_special(kSpecialSignal, *bits);
  count_command();
  count_signal_usage(*bits);
}

void mode_flags_line(const CommandLine& line) {
  const std::optional<uint8_t> bits = hex_byte_at(line, 1);
  if (!bits) {
    controller_error(kErrorFormat);
    return;
  }
  JobState& job = job_state();
  ContourInputs& contour = contour_inputs();
  if (*bits == 0) {
    contour.start_wait_suppressed = false;
    contour.start_at_speed = false;
    job.stored_flag_1 = false;
    job.stored_flag_2 = false;
    return;
  }
  if (*bits & 0x01) contour.start_wait_suppressed = true;
  if (*bits & 0x02) job.stored_flag_1 = true;
  if (*bits & 0x04) job.stored_flag_2 = true;
  if (*bits & 0x08) queue_special(kSpecialOverride, 1);
  if (*bits & 0x10) queue_special(kSpecialOverride, 0);
  if (*bits & 0x20) contour.start_at_speed = true;
  if (*bits & 0x40) queue_special(kSpecialOverride, 2);
}

}  // namespace

void interpret_job_line(const CommandLine& line) {
  const std::string_view text = line.view();
  const char command = text.empty() ? '\0' : text.front();
  switch (command) {
    case 'V':
    case 'L': move_line(text, command); break;
    case 'X': case 'x': case 'Y': case 'y': case 'Z': case 'z': case 'U': case 'u':
      continuation_line(text);
      break;
    case 'K': arc_line(text); break;
    case 'G': speed_line(text); break;
    case 'D': spindle_line(text); break;
    case 'Q': output_line(text); break;
    case 'W': wait_line(text); break;
    case 'I': input_wait_line(text); break;
    case 'E':
      if (param(Param::INCCM) == 1) queue_special(kSpecialCommandIncrement, 0);
      break;
    case 'A': signal_line(line); break;
    case 'C': mode_flags_line(line); break;
    default: controller_error(kErrorCommand); break;
  }
}

}  // namespace tvlink
