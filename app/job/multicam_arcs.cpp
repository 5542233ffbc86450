// The MultiCAM circle and arc commands CI, AA and AR: like the HPGL ones, but
// each point is a three-coordinate move, and a circle plunges at its start and
// retracts at its end.
#include <cmath>
#include <numbers>

#include "arc_segments.h"
#include "conversion.h"
#include "element_builder.h"
#include "hpgl_reader_state.h"
#include "multicam_reader_state.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFullTurn = 6.283185;  // the sweep a circle's arc block carries
constexpr int32_t kMinCircleSegments = 8;

// Moves the user position by an increment and appends the point at user
// offset 'offset' from the plotter point (originX, originY); see the HPGL arcs.
void SegmentTo(double originX, double originY, double offsetX, double offsetY, double incrementX, double incrementY,
               double z) {
  TMultiCamReader& r = gMultiCam;
  r.map.ScalePoint(incrementX, incrementY);
  MultiCamMoveTo(originX + r.map.ScaleLengthX(offsetX), originY + r.map.ScaleLengthY(offsetY), z);
}

double StartAngle(double dx, double dy) {
  if (dx == 0.0 && dy > 0.0) return 3.0 * kPi / 2.0;
  if (dx == 0.0 && dy < 0.0) return kPi / 2.0;
  if (dy == 0.0 && dx > 0.0) return kPi;
  if (dy == 0.0 && dx < 0.0) return 0.0;
  return std::atan2(dy, dx) + kPi;
}

}  // namespace

void MultiCamCircle() {
  TMultiCamReader& r = gMultiCam;
  double radius = 0.0;
  if (!r.tokenizer.FetchNumber(radius, TNumberKind::Integer)) {
    HpglSyntaxError(r.tokenizer.TokenText());
    return;
  }
  double unusedChordAngle = 0.0;
  r.tokenizer.FetchNumber(unusedChordAngle, TNumberKind::Real);
  r.tokenizer.FlushUnlessCommandPending();
  const bool savedMode = r.map.absolute;
  r.map.absolute = false;
  const double plotterRadius = r.map.ScaleLengthX(radius);
  // A zero radius is no circle.
  if (plotterRadius != 0.0) {
    const double centreX = r.lastX;
    const double centreY = r.lastY;
    const bool counterClockwise = radius >= 0.0;
    const int32_t n = ArcSegmentCount(2.0 * kPi, plotterRadius, gArcChord, kMinCircleSegments);
    const double start = counterClockwise ? 0.0 : kPi;
    const double step = (counterClockwise ? 2.0 : -2.0) * kPi / n;
    const double userRadius = std::fabs(radius);

    PenUp();
    AddMoveXYZ(centreX + plotterRadius, centreY, r.liftHeight);
    MultiCamMoveTo(centreX + plotterRadius, centreY, r.workDepth);
    PenDown();
    AddArcBlock(-plotterRadius, 0.0, 0.0, kFullTurn, true);
    double previousX = radius;
    double previousY = 0.0;
    for (int32_t i = 1; i <= n && !gConvertAbort; ++i) {
      double ox = userRadius * std::cos(start + i * step);
      double oy = userRadius * std::sin(start + i * step);
      if (i == n) {  // the circle closes exactly
        ox = radius;
        oy = 0.0;
      }
      SegmentTo(centreX, centreY, ox, oy, ox - previousX, oy - previousY, r.workDepth);
      previousX = ox;
      previousY = oy;
    }
    AddArcBlock(0.0, 0.0, 0.0, 0.0, false);
    PenUp();
    AddMoveXYZ(r.lastX, r.lastY, r.liftHeight);
    MultiCamMoveTo(centreX, centreY, r.liftHeight);
  }
  r.map.absolute = savedMode;
  r.repeatCheck = true;
  r.skipLift = false;
}

void MultiCamArcByCentre(bool absoluteCentre) {
  TMultiCamReader& r = gMultiCam;
  double v[3] = {};
  for (double& value : v) {
    if (!r.tokenizer.FetchNumber(value, TNumberKind::Real)) {
      HpglSyntaxError(r.tokenizer.TokenText());
      return;
    }
  }
  double unusedChordAngle = 0.0;
  r.tokenizer.FetchNumber(unusedChordAngle, TNumberKind::Real);
  const double dx = absoluteCentre ? v[0] - r.map.user.x : v[0];
  const double dy = absoluteCentre ? v[1] - r.map.user.y : v[1];
  const double angle = v[2];
  r.tokenizer.FlushUnlessCommandPending();
  const bool savedMode = r.map.absolute;
  r.map.absolute = false;
  // Only a centre on the current point has no arc; a zero angle gives one
  // segment of zero length inside its arc block.
  if (dx != 0.0 || dy != 0.0) {
    const double radius = std::sqrt(dx * dx + dy * dy);
    const double start = StartAngle(dx, dy);
    const double sweep = angle * kPi / 180.0;
    const double z = MultiCamMoveZ(r.lastZ);
    AddArcBlock(r.map.ScaleLengthX(dx), r.map.ScaleLengthY(dy), 0.0, sweep, true);
    const int32_t n = ArcSegmentCount(sweep, radius, gArcChord, 1);
    const double step = sweep / n;
    const double arcStartX = r.lastX;
    const double arcStartY = r.lastY;
    double previousX = -dx;
    double previousY = -dy;
    for (int32_t i = 1; i <= n && !gConvertAbort; ++i) {
      double px = radius * std::cos(start + i * step);
      double py = radius * std::sin(start + i * step);
      if (i == n && (angle == 180.0 || angle == -180.0)) {
        px = dx;
        py = dy;
      }
      if (i == n && (angle == 360.0 || angle == -360.0)) {
        px = -dx;
        py = -dy;
      }
      SegmentTo(arcStartX, arcStartY, px + dx, py + dy, px - previousX, py - previousY, z);
      previousX = px;
      previousY = py;
    }
    AddArcBlock(0.0, 0.0, 0.0, 0.0, false);
  }
  r.map.absolute = savedMode;
  r.repeatCheck = true;
  r.skipLift = false;
}
