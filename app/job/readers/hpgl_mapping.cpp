// The HP-GL coordinate mapping.
#include "job/readers/hpgl_mapping.h"

void THpglMapping::Reset() {
  absolute = true;
  ResetScalingPoints();
  scaling = false;
  user = {0.0, 0.0};
  plotter = {0.0, 0.0};
}

bool THpglMapping::SetScale(double xMin, double xMax, double yMin, double yMax) {
  // A zero span has no scale: every point would divide by zero.
  if (xMax == xMin || yMax == yMin) return false;
  xmin = xMin;
  ymin = yMin;
  spanPx = p2.x - p1.x;
  spanPy = p2.y - p1.y;
  spanUx = xMax - xMin;
  spanUy = yMax - yMin;
  scaling = true;
  return true;
}
