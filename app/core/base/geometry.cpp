// Arc geometry: angles, perpendicular bisectors, the circle through three points.
#include "core/base/geometry.h"

#include <cmath>
#include <numbers>

namespace {


double Direction(double dx, double dy) {
  if (dx == 0 && dy == 0) return 0;
  if (dy == 0) return dx > 0 ? 0 : std::numbers::pi;
  if (dx == 0) return dy > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  return std::atan2(dy, dx);
}

bool SamePoint(TPointD a, TPointD b) { return a.x == b.x && a.y == b.y; }

// s and t are the two partial angles of AngleBetween, each within [-pi, pi].
// One partial arc longer than half a turn shows up with the other sign and
// the magnitude 2 pi - its length; it is the one of larger magnitude, since
// the whole arc is shorter than a turn, and the shorter one keeps the
// direction.
double SweepFromPartialAngles(double s, double t) {
  if ((s >= 0 && t >= 0) || (s <= 0 && t <= 0)) return -(s + t);
  const double shorter = std::fabs(s) < std::fabs(t) ? s : t;
  const double longer = std::fabs(s) < std::fabs(t) ? t : s;
  const double magnitude = 2 * std::numbers::pi - (std::fabs(longer) - std::fabs(shorter));
  return shorter < 0 ? magnitude : -magnitude;
}

}  // namespace

double AngleBetween(TPointD p, TPointD q, TPointD r) {
  double angle = Direction(p.x - q.x, p.y - q.y) - Direction(r.x - q.x, r.y - q.y);
  if (angle > std::numbers::pi) angle -= 2 * std::numbers::pi;
  if (angle < -std::numbers::pi) angle += 2 * std::numbers::pi;
  return angle;
}

bool PerpendicularBisector(TPointD p, TPointD q, double& slope, double& intercept) {
  if (p.x == q.x || p.y == q.y) return false;
  const double m = -1 / ((q.y - p.y) / (q.x - p.x));
  slope = m;
  intercept = (p.y + (q.y - p.y) / 2) - m * (p.x + (q.x - p.x) / 2);
  return true;
}

bool CircleCentre(TPointD p1, TPointD p2, TPointD p3, TPointD& centre, double& sweep) {
  const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
  if ((x1 == x2 && x2 == x3) || (y1 == y2 && y2 == y3)) return false;
  // Through two equal points any number of circles pass.
  if (SamePoint(p1, p2) || SamePoint(p2, p3) || SamePoint(p1, p3)) return false;

  TPointD c{};
  double m1 = 0, b1 = 0, m2 = 0, b2 = 0;
  if (x1 == x2 && y2 == y3) {
    // Right angle at p2 with a vertical first chord.
    c = {(x2 + x3) / 2, (y1 + y2) / 2};
  } else if (y1 == y2 && x2 == x3) {
    // Right angle at p2 with a horizontal first chord.
    c = {(x1 + x2) / 2, (y2 + y3) / 2};
  } else if (x1 != x2 && x2 != x3 && y1 != y2 && y2 != y3) {
    PerpendicularBisector(p1, p2, m1, b1);
    PerpendicularBisector(p2, p3, m2, b2);
    // Parallel bisectors: the points are collinear. Equal intercepts alone
    // are fine (a centre on the y axis).
    if (m1 == m2) return false;
    c.x = (b2 - b1) / (m1 - m2);
    c.y = m1 * c.x + b1;
  } else if (x1 != x2 && x2 != x3 && y1 != y2) {
    // Second chord horizontal: its bisector is the vertical x = mid.
    PerpendicularBisector(p1, p2, m1, b1);
    c.x = x2 + (x3 - x2) / 2;
    c.y = m1 * c.x + b1;
  } else if (x1 != x2 && x2 != x3) {
    // First chord horizontal.
    PerpendicularBisector(p2, p3, m2, b2);
    c.x = x1 + (x2 - x1) / 2;
    c.y = m2 * c.x + b2;
  } else if (x1 != x2) {
    // Second chord vertical: its bisector is the horizontal y = mid.
    PerpendicularBisector(p1, p2, m1, b1);
    c.y = y2 + (y3 - y2) / 2;
    c.x = (c.y - b1) / m1;
  } else {
    // First chord vertical.
    PerpendicularBisector(p2, p3, m2, b2);
    c.y = y1 + (y2 - y1) / 2;
    c.x = (c.y - b2) / m2;
  }

  centre = c;
  sweep = SweepFromPartialAngles(AngleBetween(p1, c, p2), AngleBetween(p2, c, p3));
  return true;
}
