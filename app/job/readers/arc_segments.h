// Number of straight segments that approximate an arc: each chord at most the
// chord length of the circle resolution.
#pragma once

#include <cstdint>

// Segments for a sweep (radians, any sign) on a radius with the chord length
// chord; at least minimum. Bounded at kMaxArcSegments, so an absurd radius in
// a file cannot exhaust memory.
int32_t ArcSegmentCount(double sweep, double radius, double chord, int32_t minimum);

inline constexpr int32_t kMaxArcSegments = 1000000;
