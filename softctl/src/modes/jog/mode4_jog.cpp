// Controller mode 4 (jog): the "!" lines and the jog state machine.
#include "modes/jog/mode4_jog.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "base/axis_setup.h"
#include "base/command_line.h"
#include "base/controller_state.h"
#include "base/setup_ranges.h"
#include "base/speed_rows.h"
#include "link/controller_errors.h"
#include "link/controller_reply.h"
#include "link/line_reader.h"
#include "modes/mode_shared.h"
#include "modes/usage_counters.h"
#include "planning/move_planner.h"
#include "planning/queued_braking.h"
#include "steps/backlash.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Keeps the axes moving by planning the same relative move over and over until a line or a request
// ends it. Each cycle runs the queued lines, then one step of the state machine, and only then
// turns stop and resync requests into states, so a stop received with a vector in the same cycle
// wins. Line handlers and state machine work together through g_mode4: a vector line fills the
// deltas and selects kJogNewVector, and the state machine plans them. Braking takes several
// cycles, because kJogEnding waits for the step queue to run empty before the positions are taken
// back.
enum JogStep : int32_t {
  kJogIdle = 0,
  kJogStop = 1,
  kJogging = 2,
  kJogNewVector = 3,
  kJogEnding = 4,
};

struct Mode4State {
  int32_t state = kJogIdle;
  CommandLine line;
  // Per axis the velocity in length units per second, and the length of
  // one jog move.
  std::array<int32_t, kAxisCount> jog_values_units{};
  // Steps of the current jog move that are not planned yet; plan_move counts them down, and all
  // zeros make kJogging start the next move.
  MoveDeltas deltas{};
  MoveDeltas saved_move{};
  // Zero-based, while the line carries the row number from 1 up.
  int32_t speed_row = 0;
};

Mode4State g_mode4;

// kJogStop and kJogEnding do not count as moving, so a stop or resync received while already
// braking is answered without raising a new request.
bool moving() { return g_mode4.state == kJogging || g_mode4.state == kJogNewVector; }

int32_t stop_or_idle() { return step_queue_steps() != 0 ? kJogStop : kJogIdle; }

// A number with an optional sign, which must be followed by a digit.
bool starts_with_number(std::string_view text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  // An empty text or a lone sign has pos at the end here and fails.
  return pos < text.size() && text[pos] >= '0' && text[pos] <= '9';
}

void jog_vector_command(const CommandLine& line) {
  Mode4State& m = g_mode4;
  m.deltas.fill(0);
  Tokens tokens(line.view().substr(1), " ,\t");
  while (const std::optional<std::string_view> token = tokens.next()) {
    const std::optional<int32_t> axis = axis_argument(token->front());
    if (!axis) return;
    const std::string_view number = token->substr(1);
    if (!starts_with_number(number)) {
      controller_error(kErrorValue);
      return;
    }
    // Axes the line does not name keep their earlier velocity, so "!X1000" followed by "!Y500"
    // moves both.
    m.jog_values_units[*axis] = leading_decimal(number);
  }
  // Checks the merged velocities, including axes set by earlier lines. One refused axis drops the
  // whole vector.
  if (const int32_t refusal = limit_switch_refusal(m.jog_values_units); refusal != 0) {
    controller_error(refusal);
    m.deltas.fill(0);
    m.jog_values_units.fill(0);
    m.state = stop_or_idle();
    return;
  }
  reply_cr();
  // A row chosen by speed_row_command reaches the planner only here, with the next vector line.
  set_planner_speed_row(m.speed_row);
  int64_t fastest = 0;
  for (int axis = 0; axis < kAxisCount; ++axis) {
    // The velocity per second doubles as the length of the move, so at the row speed set below one
    // move lasts about a second. With X 3000 and Y -1000 the row speed becomes 3000.
    m.deltas[axis] = units_to_steps(m.jog_values_units[axis], axis);
    fastest = std::max<int64_t>(fastest, std::llabs(m.jog_values_units[axis]));
  }
  SpeedRow& row = speed_row(m.speed_row);
  row.speed = static_cast<int32_t>(std::min<int64_t>(fastest, kSpeedRange.maximum));
  row.built = 0;
  // A vector without a step on any axis ends the jog instead of planning an empty move.
  m.state = all_zero(m.deltas) ? stop_or_idle() : kJogNewVector;
}

void speed_row_command(const CommandLine& line) {
  const std::optional<int32_t> row = speed_row_argument(line.view().substr(2));
  if (!row) return;
  g_mode4.speed_row = *row - 1;
  reply_cr();
}

void interpret_mode4_line(const CommandLine& line) {
  if (line.at(0) != '!') {
    controller_error(kErrorModeCommand);
    return;
  }
  const char command = line.at(1);
  if (axis_index(command) >= 0) {
    jog_vector_command(line);
    return;
  }
  switch (command) {
    case 'G': speed_row_command(line); break;
    case 'B': stop_command(moving()); break;
    case 'S': resync_command(moving()); break;
    case 'A': signal_outputs_command(line); break;
    default: controller_error(kErrorCommand); break;
  }
}

void end_jogging() {
  // Steps are still going out, so stay in this state and look again next cycle.
  if (step_queue_steps() != 0) return;
  g_mode4.state = kJogIdle;
  take_step_positions();
  take_length_positions();
  g_mode4.jog_values_units.fill(0);
}

void step_state_machine() {
  Mode4State& m = g_mode4;
  switch (m.state) {
    case kJogStop:
      fast_stop();
      m.state = kJogEnding;
      break;
    case kJogging:
      // A finished jog move is followed by the next one at once.
      if (all_zero(m.deltas)) {
        m.deltas = m.saved_move;
        plan_move(m.deltas, true);
      } else {
        plan_move(m.deltas, false);
      }
      break;
    case kJogNewVector:
      // Must be copied before plan_move, which counts the deltas down; kJogging repeats the move
      // from this copy.
      m.saved_move = m.deltas;
      // The old vector's look-ahead is cut to a few milliseconds, so the
      // machine follows the new one without running on.
      if (step_queue_steps() != 0) step_queue_trim();
      plan_move(m.deltas, true);
      m.state = kJogging;
      break;
    case kJogEnding: end_jogging(); break;
    default: break;
  }
}

void take_requests() {
  ControllerState& state = controller_state();
  if (state.stop_request) {
    state.stop_request = false;
    g_mode4.state = kJogStop;
  }
  // Comes after the stop, so with both requests pending the state ends as kJogEnding and fast_stop
  // is not called.
  if (state.resync_request) {
    state.resync_request = false;
    g_mode4.deltas.fill(0);
    g_mode4.jog_values_units.fill(0);
    g_mode4.state = kJogEnding;
  }
}

}  // namespace

void interpret_mode4() {
  interpret_queued_lines(g_mode4.line, interpret_mode4_line);
  step_state_machine();
  take_requests();
}

void mode4_enter() {
  g_mode4.line.clear();
  g_mode4.state = kJogIdle;
  set_drained(true);
}

// The speed row is not reset, so it still applies when the mode is entered again.
void mode4_leave() {
  mode4_enter();
  g_mode4.jog_values_units.fill(0);
  counter_store(1, 0, nullptr);
}

int32_t mode4_state() { return g_mode4.state; }

}  // namespace tvlink
