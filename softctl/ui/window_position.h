// The status window's place on the screen, kept under the main program's
// registry key as "TVLINKLeft" and "TVLINKTop".
#pragma once

#include <cstdint>
#include <optional>

namespace tvlink {

inline constexpr const char* kWindowPositionKey = "Software\\Vantra\\Torvik";

enum class WindowCoordinate : int32_t { kLeft = 1, kTop = 2 };

// Creates the key when missing; false when it cannot be written.
bool store_window_position(WindowCoordinate which, int32_t value);
// The stored value; none when the key or value is missing, is not a number,
// or lies outside -20..2000 (a window never starts far off the screen).
std::optional<int32_t> load_window_position(WindowCoordinate which);

}  // namespace tvlink
