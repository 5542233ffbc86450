// Segment count of arcs and circles.
#include "job/readers/arc_segments.h"

#include <algorithm>
#include <cmath>

// Divides the sweep by asin(b / radius) and rounds up: sweep 3.1416, radius 10, chord 1 give 31.4,
// so 32.
int32_t ArcSegmentCount(double sweep, double radius, double chord, int32_t minimum) {
  radius = std::fabs(radius);
  const double b = std::min(radius, chord);
  if (!(b > 0.0)) return minimum;
  const double count = std::ceil(std::fabs(sweep) / std::asin(b / radius));
  // Negated so that a NaN count also stops here, before the cast.
  if (!(count < kMaxArcSegments)) return std::max(minimum, kMaxArcSegments);
  return std::max(minimum, static_cast<int32_t>(count));
}
