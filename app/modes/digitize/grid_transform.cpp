// Inverting and mirror-duplicating a measurement grid.
#include "modes/digitize/grid_transform.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Checks a grid once at the entry point, then either rewrites its Z values in place or builds a
// larger grid. Inverting reflects each height within the measured range, so heights 100, 200 and
// 500 become 500, 400 and 100. Mirroring fills a copy and moves it back only after the point cap
// and the 32-bit edge have passed, so a refusal leaves the caller's grid unchanged.
void Invert(TMeasurementGrid& grid) {
  const auto [low, high] = std::minmax_element(grid.z.begin(), grid.z.end());
  const int64_t sum = static_cast<int64_t>(*low) + *high;
  for (int32_t& z : grid.z) z = static_cast<int32_t>(sum - z);
}

bool FitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// The old index of new index k along an axis of n points, mirrored so the
// original lies at the end (toEnd) or at the start.
int32_t MirroredIndex(int32_t k, int32_t n, bool originalFirst) {
  // For n = 3, new indices 0 to 4 read old 0, 1, 2, 1, 0: the shared edge point appears once,
  // hence 2 * n - 1 points.
  if (originalFirst) return k < n ? k : 2 * n - 2 - k;
  // For n = 3 this reads old 2, 1, 0, 1, 2.
  return k < n - 1 ? n - 1 - k : k - (n - 1);
}

bool Mirror(TMeasurementGrid& grid, TGridTransform kind) {
  const bool alongX = kind == TGridTransform::MirrorRight || kind == TGridTransform::MirrorLeft;
  const bool originalFirst = kind == TGridTransform::MirrorRight || kind == TGridTransform::MirrorTop;
  const int32_t n = alongX ? grid.nx : grid.ny;
  // An area that is no whole multiple of the spacing keeps its remainder: 0 to 25 at spacing 10
  // has 3 columns, grows by 20 to 45, and GridCount gives the 5 columns set here.
  const int64_t grow = static_cast<int64_t>(n - 1) * (alongX ? grid.diffX : grid.diffY);
  TMeasurementGrid mirrored = grid;
  (alongX ? mirrored.nx : mirrored.ny) = 2 * n - 1;
  if (static_cast<int64_t>(mirrored.nx) * mirrored.ny > kMaxGridPoints) return false;
  int64_t edge = 0;
  int32_t* edgeField = nullptr;
  switch (kind) {
    case TGridTransform::MirrorRight: edge = grid.maxX + grow, edgeField = &mirrored.maxX; break;
    case TGridTransform::MirrorLeft: edge = grid.minX - grow, edgeField = &mirrored.minX; break;
    case TGridTransform::MirrorTop: edge = grid.maxY + grow, edgeField = &mirrored.maxY; break;
    default: edge = grid.minY - grow, edgeField = &mirrored.minY; break;
  }
  if (!FitsInt32(edge)) return false;
  *edgeField = static_cast<int32_t>(edge);
  mirrored.z.assign(static_cast<std::size_t>(mirrored.nx) * mirrored.ny, 0);
  for (int32_t row = 0; row < mirrored.ny; ++row) {
    for (int32_t col = 0; col < mirrored.nx; ++col) {
      const int32_t oldCol = alongX ? MirroredIndex(col, n, originalFirst) : col;
      const int32_t oldRow = alongX ? row : MirroredIndex(row, n, originalFirst);
      mirrored.At(col, row) = grid.At(oldCol, oldRow);
    }
  }
  grid = std::move(mirrored);
  return true;
}

}  // namespace

bool TransformGrid(TMeasurementGrid& grid, TGridTransform kind) {
  if (grid.nx < 2 || grid.ny < 2 || !GridProblem(grid).empty()) return false;
  if (kind == TGridTransform::Invert) {
    Invert(grid);
    return true;
  }
  return Mirror(grid, kind);
}
