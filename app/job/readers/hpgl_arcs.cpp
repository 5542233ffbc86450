// The HPGL circle and arc commands CI, AA, AR and AT: an arc block around the
// straight segments that approximate the arc in chords of gArcChord.
#include "job/model/element_builder.h"
#include "job/readers/hpgl_arc_points.h"
#include "job/readers/hpgl_commands.h"
#include "job/readers/hpgl_reader_state.h"

namespace {

bool operator==(TPointD a, TPointD b) { return a.x == b.x && a.y == b.y; }

// Moves the user position by an increment (relative mode) and appends the
// point at user offset 'offset' from the plotter point 'origin'. The point is
// computed from the origin, not by adding up increments, so an arc ends
// exactly where its end is exact (a half or full turn) and a following
// command sees that point.
void SegmentTo(TPointD origin, TPointD offset, double incrementX, double incrementY) {
  THpglReader& r = gHpgl;
  r.map.ScalePoint(incrementX, incrementY);
  HpglLineTo({origin.x + r.map.ScaleLengthX(offset.x), origin.y + r.map.ScaleLengthY(offset.y)});
}

// A line to a point given in absolute user units.
void LineToAbsolute(TPointD point) {
  THpglReader& r = gHpgl;
  r.map.absolute = true;
  r.map.ScalePoint(point.x, point.y);
  HpglLineTo(point);
}

// The segments of an arc around the centre at user offset (dx, dy) from the
// current point over angle degrees.
void ArcSegments(double dx, double dy, double angle) {
  const TPointD arcStart = gHpgl.last;
  ForEachHpglArcPoint(dx, dy, angle, [arcStart](TPointD offset, TPointD increment) {
    SegmentTo(arcStart, offset, increment.x, increment.y);
  });
}

// The arc block: its centre offset goes to the controller, so it is given in
// the plotter units of the segments, not in user units.
void ArcBlockBegin(double dx, double dy, double sweep) {
  AddArcBlock(gHpgl.map.ScaleLengthX(dx), gHpgl.map.ScaleLengthY(dy), 0.0, sweep, true);
}

void ArcBlockEnd() { AddArcBlock(0.0, 0.0, 0.0, 0.0, false); }

}  // namespace

void HpglCircle() {
  THpglReader& r = gHpgl;
  RunHpglCircle(r, [](double radius, double plotterRadius) {
    const TPointD centre = r.last;
    PenUp();
    HpglLineTo({centre.x + plotterRadius, centre.y});
    PenDown();
    AddArcBlock(-plotterRadius, 0.0, 0.0, kHpglFullTurn, true);
    // The sense of rotation follows the radius in user units, where the points are made.
    ForEachHpglCirclePoint(radius, plotterRadius, [centre](TPointD offset, TPointD increment) {
      SegmentTo(centre, offset, increment.x, increment.y);
    });
    ArcBlockEnd();
    PenUp();
    HpglLineTo(centre);
  });
}

void HpglArcByCentre(bool absoluteCentre) {
  RunHpglArcByCentre(gHpgl, absoluteCentre, [](const THpglArcArgs& arc) {
    if ((arc.dx == 0.0 && arc.dy == 0.0) || arc.angle == 0.0) return;
    ArcBlockBegin(arc.dx, arc.dy, arc.angle * std::numbers::pi / 180.0);
    ArcSegments(arc.dx, arc.dy, arc.angle);
    ArcBlockEnd();
  });
}

void HpglArcThreePoints() {
  THpglReader& r = gHpgl;
  double v[4] = {};
  if (!FetchHpglReals(r.tokenizer, v, 4)) return;
  if (IsPenUp()) PenDown();
  r.tokenizer.FlushListingLine();
  const bool savedMode = r.map.absolute;
  const TPointD through{v[0], v[1]};
  const TPointD end{v[2], v[3]};
  // With scaling on, the last point is in plotter units; the three points
  // must share the user units of the command.
  const TPointD start = r.map.scaling ? r.map.user : r.last;

  bool arcDrawn = false;
  if (!(start == through) && !(through == end)) {
    TPointD centre{};
    double sweep = 0.0;
    bool isCircle = true;
    if (start == end) {
      centre = {(start.x + through.x) / 2.0, (start.y + through.y) / 2.0};
      sweep = 2.0 * std::numbers::pi;
    } else {
      isCircle = CircleCentre(start, through, end, centre, sweep);
    }
    const double dx = centre.x - r.map.user.x;
    const double dy = centre.y - r.map.user.y;
    const double angle = sweep * 180.0 / std::numbers::pi;
    if (isCircle && (dx != 0.0 || dy != 0.0) && angle != 0.0) {
      r.map.absolute = false;
      ArcBlockBegin(dx, dy, sweep);
      ArcSegments(dx, dy, angle);
      LineToAbsolute(end);
      ArcBlockEnd();
      arcDrawn = true;
    }
  }
  // Collinear or coincident points: a straight line to the end point.
  if (!arcDrawn) LineToAbsolute(end);
  r.map.absolute = savedMode;
  r.repeatCheck = true;
}
