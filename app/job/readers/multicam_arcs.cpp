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
  const bool read = RunHpglCircle(r, [](double radius, double plotterRadius) {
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
  });
  if (read) r.skipLift = false;
}

void MultiCamArcByCentre(bool absoluteCentre) {
  TMultiCamReader& r = gMultiCam;
  const bool read = RunHpglArcByCentre(r, absoluteCentre, [](const THpglArcArgs& arc) {
    // Only a centre on the current point has no arc; a zero angle gives one
    // segment of zero length inside its arc block.
    if (arc.dx == 0.0 && arc.dy == 0.0) return;
    const double z = MultiCamMoveZ(r.lastZ);
    AddArcBlock(r.map.ScaleLengthX(arc.dx), r.map.ScaleLengthY(arc.dy), 0.0, arc.angle * std::numbers::pi / 180.0,
                true);
    const double arcStartX = r.lastX;
    const double arcStartY = r.lastY;
    ForEachHpglArcPoint(arc.dx, arc.dy, arc.angle, [&](TPointD offset, TPointD increment) {
      SegmentTo(arcStartX, arcStartY, offset.x, offset.y, increment.x, increment.y, z);
    });
    AddArcBlock(0.0, 0.0, 0.0, 0.0, false);
  });
  if (read) r.skipLift = false;
}
