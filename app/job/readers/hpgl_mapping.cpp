// The HP-GL coordinate mapping.
#include "job/readers/hpgl_mapping.h"

namespace {

constexpr double kUnsignedLimit = 4000000000.0;
// Not 2^32: the value the plotter files have always been read with.
constexpr double kUnsignedWrap = 4294967295.0;

}  // namespace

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

void THpglMapping::ScalePoint(double& x, double& y) {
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
