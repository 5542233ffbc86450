// The HPGL circle and arc commands CI, AA, AR and AT: an arc block around the
// straight segments that approximate the arc in chords of gArcChord.
#include <cmath>
#include <numbers>

#include "arc_segments.h"
#include "conversion.h"
#include "element_builder.h"
#include "hpgl_reader_state.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFullTurn = 6.283185;  // the sweep a circle's arc block carries
constexpr int32_t kMinCircleSegments = 8;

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

// Direction of the current point as seen from the centre at offset d from it.
double StartAngle(double dx, double dy) {
  if (dx == 0.0 && dy > 0.0) return 3.0 * kPi / 2.0;
  if (dx == 0.0 && dy < 0.0) return kPi / 2.0;
  if (dy == 0.0 && dx > 0.0) return kPi;
  if (dy == 0.0 && dx < 0.0) return 0.0;
  return std::atan2(dy, dx) + kPi;
}

// The segments of an arc around the centre at user offset (dx, dy) from the
// current point over angle degrees; the end is exact for half and full turns.
void ArcSegments(double dx, double dy, double angle) {
  const double radius = std::sqrt(dx * dx + dy * dy);
  const double start = StartAngle(dx, dy);
  const double sweep = angle * kPi / 180.0;
  const int32_t n = ArcSegmentCount(sweep, radius, gArcChord, 1);
  const double step = sweep / n;
  const TPointD arcStart = gHpgl.last;
  TPointD previous{-dx, -dy};
  for (int32_t i = 1; i <= n && !gConvertAbort; ++i) {
    TPointD p{radius * std::cos(start + i * step), radius * std::sin(start + i * step)};
    if (i == n && (angle == 180.0 || angle == -180.0)) p = {dx, dy};
    if (i == n && (angle == 360.0 || angle == -360.0)) p = {-dx, -dy};
    SegmentTo(arcStart, {p.x + dx, p.y + dy}, p.x - previous.x, p.y - previous.y);
    previous = p;
  }
}

// The arc block: its centre offset goes to the controller, so it is given in
// the plotter units of the segments, not in user units.
void ArcBlockBegin(double dx, double dy, double sweep) {
  AddArcBlock(gHpgl.map.ScaleLengthX(dx), gHpgl.map.ScaleLengthY(dy), 0.0, sweep, true);
}

void ArcBlockEnd() { AddArcBlock(0.0, 0.0, 0.0, 0.0, false); }

bool FetchReals(double* values, int count) {
  THpglTokenizer& t = gHpgl.tokenizer;
  for (int i = 0; i < count; ++i) {
    if (!t.FetchNumber(values[i], TNumberKind::Real)) {
      HpglSyntaxError(t.TokenText());
      return false;
    }
  }
  return true;
}

// The optional chord angle of CI, AA and AR is read and not used.
void SkipChordAngle() {
  double unused = 0.0;
  gHpgl.tokenizer.FetchNumber(unused, TNumberKind::Real);
}

}  // namespace

void HpglCircle() {
  THpglReader& r = gHpgl;
  double radius = 0.0;
  if (!r.tokenizer.FetchNumber(radius, TNumberKind::Integer)) {
    HpglSyntaxError(r.tokenizer.TokenText());
    return;
  }
  SkipChordAngle();
  r.tokenizer.FlushUnlessCommandPending();
  const bool savedMode = r.map.absolute;
  r.map.absolute = false;
  const double plotterRadius = r.map.ScaleLengthX(radius);
  // A zero radius is no circle.
  if (plotterRadius != 0.0) {
    const TPointD centre = r.last;
    // The sense of rotation follows the radius in user units, where the points are made.
    const bool counterClockwise = radius >= 0.0;
    const int32_t n = ArcSegmentCount(2.0 * kPi, plotterRadius, gArcChord, kMinCircleSegments);
    const double start = counterClockwise ? 0.0 : kPi;
    const double step = (counterClockwise ? 2.0 : -2.0) * kPi / n;
    const double userRadius = std::fabs(radius);

    PenUp();
    HpglLineTo({centre.x + plotterRadius, centre.y});
    PenDown();
    AddArcBlock(-plotterRadius, 0.0, 0.0, kFullTurn, true);
    TPointD previous{radius, 0.0};
    for (int32_t i = 1; i <= n && !gConvertAbort; ++i) {
      TPointD o{userRadius * std::cos(start + i * step), userRadius * std::sin(start + i * step)};
      if (i == n) o = {radius, 0.0};  // the circle closes exactly
      SegmentTo(centre, o, o.x - previous.x, o.y - previous.y);
      previous = o;
    }
    ArcBlockEnd();
    PenUp();
    HpglLineTo(centre);
  }
  r.map.absolute = savedMode;
  r.repeatCheck = true;
}

void HpglArcByCentre(bool absoluteCentre) {
  THpglReader& r = gHpgl;
  double v[3] = {};
  if (!FetchReals(v, 3)) return;
  SkipChordAngle();
  const double dx = absoluteCentre ? v[0] - r.map.user.x : v[0];
  const double dy = absoluteCentre ? v[1] - r.map.user.y : v[1];
  const double angle = v[2];
  r.tokenizer.FlushUnlessCommandPending();
  const bool savedMode = r.map.absolute;
  r.map.absolute = false;
  if ((dx != 0.0 || dy != 0.0) && angle != 0.0) {
    ArcBlockBegin(dx, dy, angle * kPi / 180.0);
    ArcSegments(dx, dy, angle);
    ArcBlockEnd();
  }
  r.map.absolute = savedMode;
  r.repeatCheck = true;
}

void HpglArcThreePoints() {
  THpglReader& r = gHpgl;
  double v[4] = {};
  if (!FetchReals(v, 4)) return;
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
      sweep = 2.0 * kPi;
    } else {
      isCircle = CircleCentre(start, through, end, centre, sweep);
    }
    const double dx = centre.x - r.map.user.x;
    const double dy = centre.y - r.map.user.y;
    const double angle = sweep * 180.0 / kPi;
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
