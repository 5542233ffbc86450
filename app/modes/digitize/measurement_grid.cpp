// The limits of a measurement grid.
#include "modes/digitize/measurement_grid.h"

// Derives point counts from an area and its spacing, and uses them to check a grid's shape first
// and its number of Z values after that.
int64_t GridCount(int32_t min, int32_t max, int32_t spacing) {
  if (spacing <= 0 || max < min) return 0;
  return (static_cast<int64_t>(max) - min) / spacing + 1;
}

std::string GridShapeProblem(const TMeasurementGrid& grid) {
  if (grid.nx < 2 || grid.ny < 2) return "fewer than 2 columns or rows";
  if (static_cast<int64_t>(grid.nx) * grid.ny > kMaxGridPoints) return "too many points";
  if (grid.diffX < kMinGridSpacing || grid.diffY < kMinGridSpacing) return "spacing below 0.01 mm";
  // The division rounds down, so maxX may lie beyond the last column: 0 to 25 at spacing 10 needs
  // nx = 3.
  if (GridCount(grid.minX, grid.maxX, grid.diffX) != grid.nx || GridCount(grid.minY, grid.maxY, grid.diffY) != grid.ny) {
    return "point count does not fit the area";
  }
  return {};
}

std::string GridProblem(const TMeasurementGrid& grid) {
  if (std::string problem = GridShapeProblem(grid); !problem.empty()) return problem;
  if (grid.z.size() != static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny)) return "wrong number of points";
  return {};
}
