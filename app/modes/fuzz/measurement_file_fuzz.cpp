// Fuzzes the measurement-file parser: any bytes either give a grid that keeps
// every limit, or leave the grid as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "modes/digitize/grid_program.h"
#include "modes/digitize/grid_transform.h"
#include "modes/digitize/measurement_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TMeasurementGrid grid;
  std::string problem;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!ParseMeasurementFile(text, grid, problem)) {
    if (!grid.Empty() || problem.empty()) std::abort();
    return 0;
  }
  if (!GridProblem(grid).empty()) std::abort();
  // A small accepted grid goes on through the export and the transforms.
  if (grid.z.size() <= 4096) {
    (void)FormatGridProgram(grid, {});
    (void)FormatMeasurementFile(grid);
    for (int32_t kind = 0; kind <= 4; ++kind) TransformGrid(grid, static_cast<TGridTransform>(kind));
  }
  return 0;
}
