// The coordinate mapping of HP-GL readers: user units to plotter units by the
// SC window and the scaling points P1 and P2, in absolute or relative mode.
#pragma once

#include "core/base/geometry.h"

struct THpglMapping {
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
  void ScalePoint(double& x, double& y);
  // A user-unit length along X (or Y) in plotter units.
  double ScaleLengthX(double v) const { return scaling ? v * spanPx / spanUx : v; }
  double ScaleLengthY(double v) const { return scaling ? v * spanPy / spanUy : v; }
};
