// The points of the HP-GL circle and arc commands in user offsets, shared by
// the HPGL and MultiCAM readers, which append them as their own elements.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/base/geometry.h"
#include "job/model/conversion_state.h"
#include "job/readers/arc_segments.h"

inline constexpr double kHpglFullTurn = 6.283185;  // the sweep a circle's arc block carries
inline constexpr int32_t kHpglMinCircleSegments = 8;

// Direction of the current point as seen from the centre at offset d from it.
inline double HpglArcStartAngle(double dx, double dy) {
  if (dx == 0.0 && dy > 0.0) return 3.0 * std::numbers::pi / 2.0;
  if (dx == 0.0 && dy < 0.0) return std::numbers::pi / 2.0;
  if (dy == 0.0 && dx > 0.0) return std::numbers::pi;
  if (dy == 0.0 && dx < 0.0) return 0.0;
  return std::atan2(dy, dx) + std::numbers::pi;
}

// The points of an arc around the centre at user offset (dx, dy) from the
// current point over angle degrees, in chords of gArcChord; the end is exact
// for half and full turns. segmentTo(offset, increment) gets each point's
// offset from the arc start and its increment from the point before.
template <typename SegmentTo>
void ForEachHpglArcPoint(double dx, double dy, double angle, SegmentTo segmentTo) {
  const double radius = std::sqrt(dx * dx + dy * dy);
  const double start = HpglArcStartAngle(dx, dy);
  const double sweep = angle * std::numbers::pi / 180.0;
  const int32_t n = ArcSegmentCount(sweep, radius, gArcChord, 1);
  const double step = sweep / n;
  TPointD previous{-dx, -dy};
  for (int32_t i = 1; i <= n && !gConvertAbort; ++i) {
    TPointD p{radius * std::cos(start + i * step), radius * std::sin(start + i * step)};
    if (i == n && (angle == 180.0 || angle == -180.0)) p = {dx, dy};
    if (i == n && (angle == 360.0 || angle == -360.0)) p = {-dx, -dy};
    segmentTo(TPointD{p.x + dx, p.y + dy}, TPointD{p.x - previous.x, p.y - previous.y});
    previous = p;
  }
}

// The points of a circle of the user radius around the current point,
// starting and closing exactly at (radius, 0); a negative radius turns
// clockwise. segmentTo(offset, increment) as above, offsets from the centre.
template <typename SegmentTo>
void ForEachHpglCirclePoint(double radius, double plotterRadius, SegmentTo segmentTo) {
  const bool counterClockwise = radius >= 0.0;
  const int32_t n = ArcSegmentCount(2.0 * std::numbers::pi, plotterRadius, gArcChord, kHpglMinCircleSegments);
  const double start = counterClockwise ? 0.0 : std::numbers::pi;
  const double step = (counterClockwise ? 2.0 : -2.0) * std::numbers::pi / n;
  const double userRadius = std::fabs(radius);
  TPointD previous{radius, 0.0};
  for (int32_t i = 1; i <= n && !gConvertAbort; ++i) {
    TPointD o{userRadius * std::cos(start + i * step), userRadius * std::sin(start + i * step)};
    if (i == n) o = {radius, 0.0};  // the circle closes exactly
    segmentTo(o, TPointD{o.x - previous.x, o.y - previous.y});
    previous = o;
  }
}
