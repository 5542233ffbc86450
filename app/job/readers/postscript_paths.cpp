// Matrix, Bezier flattening and colour table of the PostScript reader.
#include "job/readers/postscript_paths.h"

#include <algorithm>
#include <cmath>

#include "job/model/element_builder.h"

namespace {

constexpr double kNearEnds = 200.0;  // file units: end points this close make one line
constexpr int32_t kColourCount = 100;

double gColours[kColourCount][4] = {};

TPointD Middle(TPointD a, TPointD b) { return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

bool IsUnused(const double* entry) { return std::all_of(entry, entry + 4, [](double v) { return v == 0.0; }); }

}  // namespace

void PsApplyMatrix(const TPsMatrix& matrix, double& x, double& y) {
  const double* m = matrix.m;
  const double inX = x;
  const double inY = y;
  x = m[0] * inX + m[2] * inY + m[4];
  y = m[1] * inX + m[3] * inY + m[5];
}

int32_t PsBezierMaxLevel(int32_t kr) { return kr >= 100 ? std::min(kr / 20, kMaxBezierLevel) : 5; }

void PsBezier(TPointD p0, TPointD p1, TPointD p2, TPointD p3, int32_t level, int32_t maxLevel) {
  // NaN coordinates compare false here and split down to the level limit.
  const bool near = std::abs(p3.x - p0.x) < kNearEnds && std::abs(p3.y - p0.y) < kNearEnds;
  if (level > maxLevel || near) {
    AddLineXY(p3.x, p3.y);
    return;
  }
  // de Casteljau at one half.
  const TPointD p01 = Middle(p0, p1);
  const TPointD p12 = Middle(p1, p2);
  const TPointD p23 = Middle(p2, p3);
  const TPointD p012 = Middle(p01, p12);
  const TPointD p123 = Middle(p12, p23);
  const TPointD mid = Middle(p012, p123);
  PsBezier(p0, p01, p012, mid, level + 1, maxLevel);
  PsBezier(mid, p123, p23, p3, level + 1, maxLevel);
}

void SelectToolByColour(const double cmyk[4]) {
  for (int32_t entry = 0; entry < kColourCount; ++entry) {
    double* stored = gColours[entry];
    if (std::equal(stored, stored + 4, cmyk)) {
      SelectTool(entry + 1);
      return;
    }
    if (IsUnused(stored)) {
      std::copy(cmyk, cmyk + 4, stored);
      SelectTool(entry + 1);
      return;
    }
  }
  // All 100 colours are taken: the tool stays.
}

void ResetPostScriptColours() {
  for (auto& entry : gColours) std::fill(entry, entry + 4, 0.0);
}
