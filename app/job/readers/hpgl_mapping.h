// The coordinate mapping of HP-GL readers: user units to plotter units by the
// SC window and the scaling points P1 and P2, in absolute or relative mode.
#pragma once

#include "core/base/geometry.h"

struct THpglMapping {
  static constexpr double kUnsignedLimit = 4000000000.0;
  // Not 2^32: the value the plotter files have always been read with.
  static constexpr double kUnsignedWrap = 4294967295.0;
  static constexpr TPointD kDefaultP1{603.0, 521.0};
  static constexpr TPointD kDefaultP2{10603.0, 7721.0};

  bool absolute = true;
  TPointD p1 = kDefaultP1;
  TPointD p2 = kDefaultP2;
  bool scaling = false;
  // Spans taken when SC ran: P2 - P1 and xmax - xmin, ymax - ymin.
  double xmin = 0.0, ymin = 0.0;
  double spanPx = 0.0, spanPy = 0.0, spanUx = 0.0, spanUy = 0.0;
  TPointD user{0.0, 0.0};
  TPointD plotter{0.0, 0.0};
  // Values above 4 000 000 000 are negative numbers written unsigned (HPGL only).
  bool reduceLargeValues = true;

  // Default P1/P2, scaling off, positions (0, 0), absolute mode.
  void Reset();
  void ResetScalingPoints() {
    p1 = kDefaultP1;
    p2 = kDefaultP2;
  }
  // The user window of SC; false, with nothing changed, when a span is zero.
  bool SetScale(double xMin, double xMax, double yMin, double yMax);
  // Maps a point (absolute mode) or an increment (relative mode) in place.
  // Inline: it runs for every point of a plotter file.
  void ScalePoint(double& x, double& y) {
    if (reduceLargeValues) {
      if (x > kUnsignedLimit) x -= kUnsignedWrap;
      if (y > kUnsignedLimit) y -= kUnsignedWrap;
    }
    if (absolute) {
      user = {x, y};
    } else {
      user.x += x;
      user.y += y;
    }
    if (!scaling) {
      plotter = user;
      return;
    }
    const double mappedX = (user.x - xmin) * spanPx / spanUx + p1.x;
    const double mappedY = (user.y - ymin) * spanPy / spanUy + p1.y;
    if (absolute) {
      x = mappedX;
      y = mappedY;
    } else {
      x = mappedX - plotter.x;
      y = mappedY - plotter.y;
    }
    plotter = {mappedX, mappedY};
  }
  // A user-unit length along X (or Y) in plotter units.
  double ScaleLengthX(double v) const { return scaling ? v * spanPx / spanUx : v; }
  double ScaleLengthY(double v) const { return scaling ? v * spanPy / spanUy : v; }
};
