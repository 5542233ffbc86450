// Machine units (micrometres) written as millimetres with three decimals, the
// way the modes' generated programs write coordinates ("%1.3f" of value/1000),
// the same in every locale.
#pragma once

#include <cstdint>
#include <string>

// 12050 -> "12.050", -500 -> "-0.500", 0 -> "0.000".
std::string MillimetreText(int64_t value_um);
