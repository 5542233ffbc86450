// Path geometry of the PostScript reader: the transformation matrix, Bezier
// flattening and the colour table that selects tools.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

// a, b, c, d, e, f of PostScript: x' = a x + c y + e, y' = b x + d y + f.
struct TPsMatrix {
  double m[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
};

void PsApplyMatrix(const TPsMatrix& matrix, double& x, double& y);

// Deepest split of a curve for the circle resolution KR: KR / 20 from 100 up,
// else 5, and never above kMaxBezierLevel.
int32_t PsBezierMaxLevel(int32_t kr);
inline constexpr int32_t kMaxBezierLevel = 12;  // at most 8192 lines per curve
// Appends the curve from p0 to p3 as lines (the start point is not appended).
void PsBezier(TPointD p0, TPointD p1, TPointD p2, TPointD p3, int32_t level, int32_t maxLevel);

// Selects the tool of a CMYK colour: a known colour its tool, a new one the
// next free entry's tool. The table lasts for the whole program run.
void SelectToolByColour(const double cmyk[4]);
// Forgets every colour (program start and tests).
void ResetPostScriptColours();
