// Lengths in machine units (micrometres) as the modes write them, the same in
// every locale: millimetres with three decimals for generated programs, and
// the display unit for position labels.
#pragma once

#include <cstdint>
#include <string>

// "%1.3f" of value/1000: 12050 -> "12.050", -500 -> "-0.500", 0 -> "0.000".
std::string MillimetreText(int64_t value_um);

// "%6.3f" of the length shown in the display unit (LengthToDisplay).
std::string DisplayLengthText(int64_t length_um);
