// File units per millimetre of the resolution parameter MA.
#include "job/model/file_units.h"

#include <iterator>

#include "core/base/param_table.h"

namespace {
// "1/10 mm", "1/40 mm", "1/100 mm", "1/1000 mm", "1 mil", "1/10 mil", "1/72 mil"
constexpr double kUnitsPerMm[] = {10.0, 40.0, 100.0, 1000.0, 39.37, 393.7, 2834.645669};
constexpr int32_t kDefaultResolution = 1;
}  // namespace

double FileUnitFactor(int32_t resolution) {
  if (resolution < 0 || resolution >= static_cast<int32_t>(std::size(kUnitsPerMm))) resolution = kDefaultResolution;
  return kUnitsPerMm[resolution];
}

double JobFileUnitFactor() { return FileUnitFactor(gParamTable[param::MA].value); }
