// Pieces the mode interpreters share: argument checks that report their own
// controller errors, the refusal of a motion towards a limit switch, the
// stop, resync and signal output commands, and taking the step output's
// positions back as the commanded ones.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/axes.h"
#include "base/command_line.h"

namespace tvlink {

// The decimal number at the start of text; error 3 without one.
std::optional<int32_t> decimal_argument(std::string_view text);
// A speed row number 1..100 at the start of text; errors 3 and 2.
std::optional<int32_t> speed_row_argument(std::string_view text);
// The axis of an axis letter; error 12 for any other character.
std::optional<int32_t> axis_argument(char letter);

// The refusal of a motion towards an active limit switch whose opposite
// switch is inactive: error 32..39 of the last such axis in the order X, Y,
// Z, 4th, or 0. Only the sign of each axis's value counts.
int32_t limit_switch_refusal(const std::array<int32_t, kAxisCount>& motion);

// "B": a stop request while the mode is moving; always answered.
void stop_command(bool moving);
// "S": a resync request with the step ring dropped while moving; always
// answered.
void resync_command(bool moving);
// "A": the signal outputs from the two hexadecimal digits after the command.
void signal_outputs_command(const CommandLine& line);

// The step output's positions become the commanded step positions.
void take_step_positions();
// The commanded length positions follow the commanded step positions.
void take_length_positions();

}  // namespace tvlink
