// The measurement grid of surface digitizing: the area, the spacing, the start
// height and the measured Z of every point, row by row, with the limits every
// grid must keep (at least 2 x 2 points, at most kMaxGridPoints, a spacing of
// at least 10 units, and a point count that fits the area).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A grid above this many points is refused: the count comes from the operator's
// fields or from a file, and must never decide alone how much memory is taken.
inline constexpr int64_t kMaxGridPoints = 4'000'000;
// The smallest spacing: 0.01 mm.
inline constexpr int32_t kMinGridSpacing = 10;

struct TMeasurementGrid {
  int32_t nx = 0;
  int32_t ny = 0;
  int32_t minX = 0;
  int32_t maxX = 0;
  int32_t minY = 0;
  int32_t maxY = 0;
  int32_t diffX = 0;
  int32_t diffY = 0;
  int32_t startZ = 0;
  std::vector<int32_t> z;  // ny rows of nx values

  int32_t& At(int32_t col, int32_t row) { return z[static_cast<std::size_t>(row) * nx + col]; }
  int32_t At(int32_t col, int32_t row) const { return z[static_cast<std::size_t>(row) * nx + col]; }
  bool Empty() const { return z.empty(); }
};

// Points along one axis of an area: (max - min) / spacing + 1, integer
// division; 0 when the spacing is not positive or max < min.
int64_t GridCount(int32_t min, int32_t max, int32_t spacing);

// Why the grid's shape cannot stand (empty when it can): the counts, the cap,
// the spacings and the counts against the area. The Z values are not looked at.
std::string GridShapeProblem(const TMeasurementGrid& grid);
// The shape, and then the number of Z values.
std::string GridProblem(const TMeasurementGrid& grid);
