// Status outputs, watched inputs and input-change lines.
#include "link/signal_events.h"

#include <cstdio>

#include "base/controller_params.h"
#include "base/controller_state.h"
#include "io/signal_table.h"
#include "link/host_link.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Turns states that last for many cycles into reports that go out once, when the state changes.
// The status outputs double as their own memory: output 251 still on while the motion state is 0
// means that a motion has just ended. The watched inputs are compared with g_watched_active, and
// the input-change lines rely on the edges that input_rising and input_falling consume. Bytes and
// lines leave through the reply side of the host link.
constexpr int32_t kOutputRamping = 250;
constexpr int32_t kOutputMoving = 251;
constexpr int32_t kOutputStanding = 231;
// A falling edge is reported as the rising code plus this: input 181 gives 481 when it rises and
// 737 when it falls.
constexpr int32_t kFallingCodeOffset = 256;
constexpr int32_t kFirstKeyInput = 181;
constexpr int32_t kLastKeyInput = 200;
constexpr int32_t kFirstKeyCode = 481;
constexpr int32_t kEdgePrimedInput = 216;

struct WatchedInput {
  int32_t input;
  int32_t sq_bit;
  uint8_t became_active;
  uint8_t became_inactive;
};
constexpr WatchedInput kWatchedInputs[] = {{221, 0x01, 0x06, 0x07}, {222, 0x02, 0x08, 0x09}};
// The states last seen, in the order of kWatchedInputs. An input that SQ does not select keeps its
// old entry until it is selected again.
bool g_watched_active[2] = {false, false};

struct ReportedInput {
  int32_t input;
  int32_t rising_code;
};
// Reported only with KBSIG, each rising then falling.
constexpr ReportedInput kKbsigInputs[] = {{251, 551}, {250, 550}};
// Always reported, each rising then falling.
constexpr ReportedInput kAlwaysInputs[] = {{179, 552}, {178, 553}, {177, 554}};

void send_change_line(int32_t code) {
  char line[16];
  std::snprintf(line, sizeof line, "=%03d\r", static_cast<int>(code));
  reply_puts(line);
}

void report_both_edges(const ReportedInput& reported) {
  if (input_rising(reported.input)) send_change_line(reported.rising_code);
  if (input_falling(reported.input)) send_change_line(reported.rising_code + kFallingCodeOffset);
}

void prime_both_edges(int32_t input) {
  input_rising(input);
  input_falling(input);
}

}  // namespace

void drive_status_outputs() {
  if (get_ramp_step()) {
    if (!output_is_on(kOutputRamping)) output_set(kOutputRamping);
  } else if (output_is_on(kOutputRamping)) {
    output_clear(kOutputRamping);
  }
  if (get_motion_state() != 0) {
    if (!output_is_on(kOutputMoving)) {
      // Outputs 251 and 231 change as a pair, and only on a change of 251, so 231 is not touched
      // here before the first motion.
      output_set(kOutputMoving);
      output_clear(kOutputStanding);
    }
  } else if (output_is_on(kOutputMoving)) {
    output_clear(kOutputMoving);
    output_set(kOutputStanding);
    const int32_t mode = controller_state().controller_mode;
    if (param(Param::PS) != 0 && (mode == 1 || mode == 3 || mode == 4)) send_event_byte(kEventMotionEnded);
  }
}

void check_watched_inputs() {
  const int32_t selection = param(Param::SQ);
  if (selection == 0) return;
  for (int32_t i = 0; i < 2; ++i) {
    const WatchedInput& watched = kWatchedInputs[i];
    if ((selection & watched.sq_bit) == 0) continue;
    const bool active = input_active(watched.input);
    if (active && !g_watched_active[i]) send_event_byte(watched.became_active);
    if (!active && g_watched_active[i]) send_event_byte(watched.became_inactive);
    g_watched_active[i] = active;
  }
}

void reset_watched_inputs() { g_watched_active[0] = g_watched_active[1] = false; }

void send_input_change_lines() {
  if (param(Param::KBSIG) != 0) {
    for (const ReportedInput& reported : kKbsigInputs) report_both_edges(reported);
    for (int32_t input = kFirstKeyInput; input <= kLastKeyInput; ++input) {
      if (input_rising(input)) send_change_line(kFirstKeyCode + input - kFirstKeyInput);
    }
    // The second pass puts the rising lines of the keys ahead of their falling lines within one
    // cycle.
    for (int32_t input = kFirstKeyInput; input <= kLastKeyInput; ++input) {
      if (input_falling(input)) {
        send_change_line(kFirstKeyCode + input - kFirstKeyInput + kFallingCodeOffset);
      }
    }
  }
  for (const ReportedInput& reported : kAlwaysInputs) report_both_edges(reported);
}

void prime_input_change_edges() {
  for (const ReportedInput& reported : kAlwaysInputs) prime_both_edges(reported.input);
  // Primed whatever KBSIG is, so that switching it on later does not report edges from before the
  // priming.
  for (const ReportedInput& reported : kKbsigInputs) prime_both_edges(reported.input);
  for (int32_t input = kFirstKeyInput; input <= kLastKeyInput; ++input) prime_both_edges(input);
  input_rising(kEdgePrimedInput);
}

}  // namespace tvlink
