// What the cycle keeps current in the status window: the absolute and
// relative position labels (at most every 11 ms, only changed axes) and the
// 24 signal check boxes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "steps/step_memory.h"

namespace tvlink {

// Per axis the offset of the relative display, in length units (set by the
// configuration mode).
std::array<int32_t, kAxisCount>& relative_display_offsets_units();
// Start-up: nothing shown yet beyond the labels' initial "0.000".
void reset_status_positions();
void refresh_status_positions();
void refresh_signal_boxes();
// "%6.3f" of value, with a point whatever the locale.
std::string format_position_label(double value);

}  // namespace tvlink
