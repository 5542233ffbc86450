// Angles, perpendicular bisectors and the circle through three points.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/base/geometry.h"

namespace {

// Checks the geometry helpers from the angle up to the circle, with angles in radians and
// counter-clockwise positive. OnCircle makes points at known angles, so expected sweeps can be
// written in degrees. Functions that can fail return false and leave their outputs alone, which
// the tests prove with marker values set before the call. This tolerance serves the wrapped
// angles; the circle results are compared with a looser 1e-6.
constexpr double kTolerance = 1e-9;

double Degrees(double degrees) { return degrees * std::numbers::pi / 180; }

// Point at an angle (degrees) on a circle.
TPointD OnCircle(TPointD centre, double radius, double degrees) {
  // Angle 0 points along positive x: centre (1, 2) with radius 5 gives (6, 2).
  return {centre.x + radius * std::cos(Degrees(degrees)),
          centre.y + radius * std::sin(Degrees(degrees))};
}

// The result is the direction from q to p minus the direction from q to r. For p = (1, 0) and r =
// (0, 1) around the origin that is 0 - 90 = -90 degrees. Half a turn keeps the sign of the
// subtraction, so both pi and -pi occur.
TEST(AngleBetweenTest, DirectionDifferenceWithinPlusMinusPi) {
  const struct {
    TPointD p, q, r;
    double expected;
  } cases[] = {
      {{1, 0}, {0, 0}, {0, 1}, -std::numbers::pi / 2},
      {{0, 1}, {0, 0}, {1, 0}, std::numbers::pi / 2},
      {{-1, 0}, {0, 0}, {1, 0}, std::numbers::pi},
      {{1, 0}, {0, 0}, {-1, 0}, -std::numbers::pi},
      {{0, -3}, {0, 0}, {0, 2}, -std::numbers::pi},
      {{5, 5}, {5, 5}, {5, 6}, -std::numbers::pi / 2},  // p = q: zero vector has direction 0
      {{2, 3}, {1, 1}, {2, 3}, 0},
  };
  for (const auto& c : cases) {
    // Axis-parallel directions are exact.
    EXPECT_EQ(AngleBetween(c.p, c.q, c.r), c.expected)
        << "(" << c.p.x << "," << c.p.y << ") (" << c.r.x << "," << c.r.y << ")";
  }
  // -170 deg minus 170 deg wraps to +20 deg; 170 minus -170 to -20.
  const TPointD origin{0, 0};
  EXPECT_NEAR(AngleBetween(OnCircle(origin, 1, -170), origin, OnCircle(origin, 1, 170)),
              Degrees(20), kTolerance);
  EXPECT_NEAR(AngleBetween(OnCircle(origin, 1, 170), origin, OnCircle(origin, 1, -170)),
              Degrees(-20), kTolerance);
}

TEST(PerpendicularBisectorTest, SlopeAndInterceptOfTheMidNormal) {
  double m = 0, b = 0;
  // The midpoint is (1, 1) and the chord's slope 1, so the bisector has slope -1 and meets the y
  // axis at 1 + 1 = 2.
  ASSERT_TRUE(PerpendicularBisector({0, 0}, {2, 2}, m, b));
  EXPECT_DOUBLE_EQ(m, -1);
  EXPECT_DOUBLE_EQ(b, 2);
  ASSERT_TRUE(PerpendicularBisector({1, 1}, {5, 3}, m, b));
  EXPECT_DOUBLE_EQ(m, -2);
  // Midpoint (3, 2) and slope -2 give 2 + 2 * 3 = 8.
  EXPECT_DOUBLE_EQ(b, 2 + 2 * 3);
  // A horizontal chord has a vertical bisector, which no slope can express; a vertical chord is
  // refused too. CircleCentre is tested with such chords separately, in the cases named after
  // them.
  m = b = 99;
  EXPECT_FALSE(PerpendicularBisector({0, 0}, {0, 5}, m, b));
  EXPECT_FALSE(PerpendicularBisector({0, 0}, {5, 0}, m, b));
  EXPECT_EQ(m, 99);
  EXPECT_EQ(b, 99);
}

// The sweep runs from p1 through p2 to p3 and is signed: (5, 0), (3, 4), (-3, 4) around the origin
// goes from 0 over about 53 to about 127 degrees, so it is positive. The same points in reverse
// give the negative value.
struct TCircleCase {
  const char* name;
  TPointD p1, p2, p3;
  TPointD centre;
  double sweep;
};

const TPointD kOrigin{0, 0};

// Each case of the algorithm, in its order.
const TCircleCase kCircles[] = {
    {"right angle, first chord vertical", {0, 0}, {0, 10}, {10, 10}, {5, 5}, -std::numbers::pi},
    {"right angle, first chord horizontal", {0, 0}, {10, 0}, {10, 10}, {5, 5}, std::numbers::pi},
    {"general", OnCircle({1, 2}, 5, 126.8698976), OnCircle({1, 2}, 5, 36.8698976),
     OnCircle({1, 2}, 5, 0), {1, 2}, -Degrees(126.8698976)},
    {"general, centre at x = 0 (equal intercepts)", {-3, 4}, {4, 3}, {3, -4}, kOrigin, -std::numbers::pi},
    {"second chord horizontal", {5, 0}, {3, 4}, {-3, 4}, kOrigin, Degrees(126.86989764584402)},
    {"first chord horizontal", {-3, 4}, {3, 4}, {5, 0}, kOrigin, -Degrees(126.86989764584402)},
    {"second chord vertical", {0, 5}, {3, 4}, {3, -4}, kOrigin, -Degrees(143.13010235415598)},
    {"first chord vertical", {3, -4}, {3, 4}, {0, 5}, kOrigin, Degrees(143.13010235415598)},
    // Partial arcs over half a turn: the whole arc, not the two shorter ones.
    {"counter-clockwise 290 deg", OnCircle(kOrigin, 5, 0), OnCircle(kOrigin, 5, 90),
     OnCircle(kOrigin, 5, 290), kOrigin, Degrees(290)},
    {"clockwise 290 deg", OnCircle(kOrigin, 5, 0), OnCircle(kOrigin, 5, -90),
     OnCircle(kOrigin, 5, -290), kOrigin, -Degrees(290)},
    {"counter-clockwise 300 deg, long first part", OnCircle(kOrigin, 5, 10),
     OnCircle(kOrigin, 5, 230), OnCircle(kOrigin, 5, 310), kOrigin, Degrees(300)},
};

TEST(CircleCentreTest, EveryCaseFindsTheCentreAndSweep) {
  for (const TCircleCase& c : kCircles) {
    SCOPED_TRACE(c.name);
    // No case has its centre here or a sweep of 0, so a result that was not written cannot pass.
    TPointD centre{-1, -1};
    double sweep = 0;
    ASSERT_TRUE(CircleCentre(c.p1, c.p2, c.p3, centre, sweep));
    EXPECT_NEAR(centre.x, c.centre.x, 1e-6);
    EXPECT_NEAR(centre.y, c.centre.y, 1e-6);
    EXPECT_NEAR(sweep, c.sweep, 1e-6);
  }
}

// Three points on a line have parallel bisectors that do not meet, and two equal points leave the
// circle undetermined. The line with unequal steps, (0, 1), (2, 5), (3, 7), has slope 2 in both
// parts, so a check that needs equal distances would miss it.
TEST(CircleCentreTest, NoCircleThroughCollinearOrCoincidentPoints) {
  const struct {
    const char* name;
    TPointD p1, p2, p3;
  } cases[] = {
      {"vertical line", {1, 0}, {1, 5}, {1, 9}},
      {"horizontal line", {0, 2}, {4, 2}, {7, 2}},
      {"sloped line", {0, 0}, {1, 1}, {2, 2}},
      {"sloped line, unequal steps", {0, 1}, {2, 5}, {3, 7}},
      {"p1 = p2", {0, 0}, {0, 0}, {1, 2}},
      {"p2 = p3", {0, 0}, {1, 2}, {1, 2}},
      {"p1 = p3", {0, 0}, {1, 2}, {0, 0}},
  };
  for (const auto& c : cases) {
    TPointD centre{7, 7};
    double sweep = 7;
    EXPECT_FALSE(CircleCentre(c.p1, c.p2, c.p3, centre, sweep)) << c.name;
    EXPECT_EQ(centre.x, 7) << c.name;
    EXPECT_EQ(sweep, 7) << c.name;
  }
}

}  // namespace
