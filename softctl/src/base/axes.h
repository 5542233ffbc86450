// The machine's axes: X, Y, Z and the 4th axis, indexed 0..3 everywhere.
#pragma once

namespace tvlink {

inline constexpr int kAxisCount = 4;

}  // namespace tvlink
