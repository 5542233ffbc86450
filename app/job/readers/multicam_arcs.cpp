// The MultiCAM circle and arc commands CI, AA and AR: like the HPGL ones, but
// each point is a three-coordinate move, and a circle plunges at its start and
// retracts at its end.
#include "job/model/element_builder.h"
#include "job/readers/hpgl_arc_points.h"
#include "job/readers/hpgl_commands.h"
#include "job/readers/multicam_reader_state.h"

namespace {

// Moves the user position by an increment and appends the point at user
// offset 'offset' from the plotter point (originX, originY); see the HPGL arcs.
void SegmentTo(double originX, double originY, double offsetX, double offsetY, double incrementX, double incrementY,
               double z) {
  TMultiCamReader& r = gMultiCam;
  r.map.ScalePoint(incrementX, incrementY);
  MultiCamMoveTo(originX + r.map.ScaleLengthX(offsetX), originY + r.map.ScaleLengthY(offsetY), z);
}

}  // namespace

void MultiCamCircle() {
  TMultiCamReader& r = gMultiCam;
  double radius = 0.0;
  if (!FetchHpglCircleRadius(r.tokenizer, radius)) return;
  const bool savedMode = r.map.absolute;
  r.map.absolute = false;
  const double plotterRadius = r.map.ScaleLengthX(radius);
  // A zero radius is no circle.
  if (plotterRadius != 0.0) {
    const double centreX = r.lastX;
    const double centreY = r.lastY;
    PenUp();
    AddMoveXYZ(centreX + plotterRadius, centreY, r.liftHeight);
    MultiCamMoveTo(centreX + plotterRadius, centreY, r.workDepth);
    PenDown();
    AddArcBlock(-plotterRadius, 0.0, 0.0, kHpglFullTurn, true);
    ForEachHpglCirclePoint(radius, plotterRadius, [&](TPointD offset, TPointD increment) {
      SegmentTo(centreX, centreY, offset.x, offset.y, increment.x, increment.y, r.workDepth);
    });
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
  THpglArcArgs arc;
  if (!FetchHpglArcByCentre(r.tokenizer, r.map, absoluteCentre, arc)) return;
  const double dx = arc.dx;
  const double dy = arc.dy;
  const double angle = arc.angle;
  const bool savedMode = r.map.absolute;
  r.map.absolute = false;
  // Only a centre on the current point has no arc; a zero angle gives one
  // segment of zero length inside its arc block.
  if (dx != 0.0 || dy != 0.0) {
    const double z = MultiCamMoveZ(r.lastZ);
    AddArcBlock(r.map.ScaleLengthX(dx), r.map.ScaleLengthY(dy), 0.0, angle * std::numbers::pi / 180.0, true);
    const double arcStartX = r.lastX;
    const double arcStartY = r.lastY;
    ForEachHpglArcPoint(dx, dy, angle, [&](TPointD offset, TPointD increment) {
      SegmentTo(arcStartX, arcStartY, offset.x, offset.y, increment.x, increment.y, z);
    });
    AddArcBlock(0.0, 0.0, 0.0, 0.0, false);
  }
  r.map.absolute = savedMode;
  r.repeatCheck = true;
  r.skipLift = false;
}
