// NCP circular arcs in the XY, XZ and YZ planes: an arc block around the
// segments, every point rounded to whole micrometres.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "job/model/conversion_state.h"
#include "job/model/element_builder.h"
#include "job/readers/arc_segments.h"
#include "job/readers/ncp_reader_state.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kMinChord_um = 0.1;
constexpr double kChordPerCentreOffset = 0.1;

struct TPlaneAxes {
  int32_t first;
  int32_t second;
  uint32_t mask;
};

TPlaneAxes AxesOf(int32_t plane) {
  switch (plane) {
    case npXZ:
      return {naX, naZ, 5u};
    case npYZ:
      return {naY, naZ, 6u};
    default:
      return {naX, naY, 3u};
  }
}

// The sweep from the two angles; start and end on the same point is a full turn.
double Sweep(double start, double end, bool clockwise) {
  double sweep = end - start;
  if (clockwise) {
    if (sweep > 0.0) sweep -= kTwoPi;
    if (sweep == 0.0) sweep = -kTwoPi;
  } else {
    if (sweep < 0.0) sweep += kTwoPi;
    if (sweep == 0.0) sweep = kTwoPi;
  }
  return sweep;
}

void ArcBlockBegin(int32_t plane, double i, double j, double sweep) {
  switch (plane) {
    case npXZ:
      AddArcBlock(i, -1.0, j, sweep, true);
      break;
    case npYZ:
      AddArcBlock(-1.0, i, j, sweep, true);
      break;
    default:
      AddArcBlock(i, j, -1.0, sweep, true);
      break;
  }
}

// The chord: KR, or a tenth of a centre offset when that is shorter, at least 0.1.
double ChordFor(double i, double j) {
  double chord = gArcChord;
  if (i != 0.0) chord = std::min(chord, kChordPerCentreOffset * std::fabs(std::trunc(i)));
  if (j != 0.0) chord = std::min(chord, kChordPerCentreOffset * std::fabs(std::trunc(j)));
  return std::max(chord, kMinChord_um);
}

}  // namespace

void NcpArc(std::string_view operands, bool absolute, bool clockwise) {
  TNcpReader& r = gNcp;
  static constexpr double kZero[4] = {};
  const TNcpWords words = ReadNcpWords(operands, absolute ? r.pos_um : kZero);
  NcpUseSpeed(r.feedSpeed);
  PenDown();
  const TPlaneAxes axes = AxesOf(r.plane);
  const double startA = std::trunc(r.pos_um[axes.first]);
  const double startB = std::trunc(r.pos_um[axes.second]);
  double i = words.i;
  double j = words.j;
  if (absolute) {
    i -= startA;
    j -= startB;
  }
  // A centre on the start point has no radius (for relative arcs as well).
  if (i == 0.0 && j == 0.0) return;
  // The X and Y words are the end point on the plane's two axes.
  const double endX = words.axis[naX];
  const double endY = words.axis[naY];

  double start = std::atan2(-j, -i);
  if (start < 0.0) start += kTwoPi;
  double end = 0.0;
  if (absolute) {
    double dx = std::trunc(endX - startA - i);
    double dy = std::trunc(endY - startB - j);
    if (dx == 0.0 && dy == 0.0) dy = 1.0;
    end = std::atan2(dy, dx);
  } else {
    end = std::atan2(endY - j, endX - i);
  }
  if (end <= 0.0) end += kTwoPi;
  const double sweep = Sweep(start, end, clockwise);
  const double radius = std::sqrt(i * i + j * j);
  // Values beyond the double range have no arc to draw.
  if (!std::isfinite(radius) || !std::isfinite(sweep)) return;

  ArcBlockBegin(r.plane, i, j, sweep);
  const int32_t n = ArcSegmentCount(sweep, radius, ChordFor(i, j), 1);
  const double step = sweep / n;
  const double base[4] = {r.pos_um[naX], r.pos_um[naY], r.pos_um[naZ], 0.0};
  double point[4] = {base[0], base[1], base[2], 0.0};
  for (int32_t k = 1; k <= n && !gConvertAbort; ++k) {
    // std::round rounds halves away from zero.
    point[axes.first] = base[axes.first] + i + std::round(radius * std::cos(start + k * step));
    point[axes.second] = base[axes.second] + j + std::round(radius * std::sin(start + k * step));
    AddAxisMove(point[naX], point[naY], point[naZ], 0.0, static_cast<int32_t>(axes.mask));
  }
  r.pos_um[axes.first] = point[axes.first];
  r.pos_um[axes.second] = point[axes.second];
  AddArcBlock(0.0, 0.0, 0.0, 0.0, false);
}
