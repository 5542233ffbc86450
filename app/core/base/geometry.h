// Plane geometry of arcs through three points.
#pragma once

struct TPointD {
  double x;
  double y;
};

// Direction of p - q minus direction of r - q, in radians within [-pi, pi].
// Axis-parallel directions are exact; a zero vector has direction 0.
double AngleBetween(TPointD p, TPointD q, TPointD r);

// Slope and intercept (y = slope * x + intercept) of the perpendicular
// bisector of pq. False, with nothing stored, when pq is parallel to an axis
// and the bisector has no finite, non-zero slope.
bool PerpendicularBisector(TPointD p, TPointD q, double& slope, double& intercept);

// Centre of the circle through p1, p2, p3 and the angle swept from p1 over p2
// to p3, in radians: positive counter-clockwise, negative clockwise. False,
// with nothing stored, when the points are collinear or two of them coincide.
bool CircleCentre(TPointD p1, TPointD p2, TPointD p3, TPointD& centre, double& sweep);
