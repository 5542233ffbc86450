// The job limit check and the fit of the job to the machine table.
#include "job/runner/job_limits.h"

#include <algorithm>
#include <cmath>

#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/param_files.h"
#include "job/load/conversion.h"
#include "job/load/job_origin.h"
#include "job/model/file_units.h"
#include "job/model/job_extents.h"
#include "job/runner/job_stream.h"

namespace {

constexpr double kNoZ = 999999999.0;
constexpr int64_t kLowestZ = -999999999;

int64_t Param(int32_t number) { return gParamTable[number].value; }

int64_t ToolParam(int32_t first, int32_t tool) { return Param(first + tool - 1); }

// A job coordinate in file units placed on the machine, in micrometres.
int64_t OnMachine(int64_t zeroPoint, double value, double origin, int32_t scaleParam, double factor) {
  return static_cast<int64_t>(std::trunc(zeroPoint + (value - origin) * (Param(scaleParam) * 0.001) / factor * 1000.0));
}

// The deepest Z of the tools the job cuts with, when the job itself has no Z.
int64_t DeepestToolZ() {
  int64_t deepest = kLowestZ;
  auto widen = [&deepest](int32_t tool) {
    if (tool < 1 || tool > kToolCount) return;
    const int64_t z = Param(param::UZ) + ToolParam(param::WT1, tool) +
                      ToolParam(param::WPW1, tool) * ToolParam(param::WZK1, tool);
    deepest = std::max(deepest, z);
  };
  if (Param(param::WW) > 0) {
    for (int32_t tool = 1; tool <= kToolCount; ++tool) {
      if (IsToolUsed(tool)) widen(tool);
    }
  } else {
    widen(gActiveTool);
  }
  return deepest;
}

}  // namespace

int32_t CheckJobLimits() {
  const TJobExtents& ext = gJobExtents;
  const double factor = JobFileUnitFactor();
  const int64_t xmin = OnMachine(Param(param::UX), ext.minX, gJobOriginX, param::SX, factor);
  const int64_t xmax = OnMachine(Param(param::UX), ext.maxX, gJobOriginX, param::SX, factor);
  const int64_t ymin = OnMachine(Param(param::UY), ext.minY, gJobOriginY, param::SY, factor);
  const int64_t ymax = OnMachine(Param(param::UY), ext.maxY, gJobOriginY, param::SY, factor);
  const int64_t lifted = Param(param::UZ) - Param(param::TLIFT);
  int64_t low = 0;
  int64_t high = 0;
  int64_t penUpLow = 0;
  if (ext.minZ == kNoZ && ext.maxZ == -kNoZ) {
    low = lifted;
    high = DeepestToolZ();
    penUpLow = Param(param::ABNZ) + Param(param::NZ);
  } else {
    low = OnMachine(Param(param::UZ), ext.minZ, 0.0, param::SZ, factor);
    high = OnMachine(Param(param::UZ), ext.maxZ, 0.0, param::SZ, factor);
    penUpLow = OnMachine(Param(param::UZ), ext.penUpMinZ, 0.0, param::SZ, factor);
  }
  const bool dinIso = Param(param::SP) == dfDinIso;
  if ((!dinIso && lifted < Param(param::NZ)) || lifted < Param(param::ABNZ)) return 3;
  if (penUpLow < Param(param::ABNZ) || penUpLow < Param(param::NZ)) return 6;
  if (xmin < Param(param::ABNX) || xmax > Param(param::ABMX) || ymin < Param(param::ABNY) || ymax > Param(param::ABMY)) {
    return 2;
  }
  if (xmin < Param(param::NX) || xmax > Param(param::MX) || ymin < Param(param::NY) || ymax > Param(param::MY)) return 1;
  if (low < Param(param::ABNZ) || high > Param(param::ABMZ)) return 5;
  if (low < Param(param::NZ) || high > Param(param::MZ)) return 4;
  return 0;
}

namespace {

// A length of the job in file units as scaled micrometres on the machine.
int64_t Scaled(double value, double factor, int32_t scaleParam) {
  return static_cast<int64_t>(std::trunc(value / factor * 1000.0)) * Param(scaleParam) / 1000;
}

int32_t Centre() {
  const TJobExtents& ext = gJobExtents;
  const double factor = JobFileUnitFactor();
  const int64_t cx = Param(param::NX) + (Param(param::MX) - Param(param::NX)) / 2;
  const int64_t cy = Param(param::NY) + (Param(param::MY) - Param(param::NY)) / 2;
  const int64_t hx = Scaled(ext.minX + (ext.maxX - ext.minX) * 0.5, factor, param::SX);
  const int64_t jx = Scaled(ext.minX, factor, param::SX);
  const int64_t hy = Scaled(ext.minY + (ext.maxY - ext.minY) * 0.5, factor, param::SY);
  const int64_t jy = Scaled(ext.minY, factor, param::SY);
  int64_t ux = 0;
  int64_t uy = 0;
  switch (Param(param::NP)) {
    case 0: ux = cx + jx - hx; uy = cy + jy - hy; break;
    case 1: ux = cx - hx; uy = cy - hy; break;
    case 2: ux = cx; uy = cy; break;
    case 3: ux = cx + hx - jx; uy = cy + jy - hy; break;
    case 4: ux = cx + hx - jx; uy = cy; break;
    case 5: ux = cx + jx - hx; uy = cy + hy - jy; break;
    default: return 1;
  }
  gParamTable[param::UX].value = static_cast<int32_t>(std::clamp<int64_t>(ux, INT32_MIN, INT32_MAX));
  gParamTable[param::UY].value = static_cast<int32_t>(std::clamp<int64_t>(uy, INT32_MIN, INT32_MAX));
  gPositionChanged = 1;
  return 0;
}

int32_t Scale(int64_t percentTenths) {
  const TJobExtents& ext = gJobExtents;
  const double factor = JobFileUnitFactor();
  const int64_t tableWidth = Param(param::MX) - Param(param::NX);
  const int64_t tableHeight = Param(param::MY) - Param(param::NY);
  const int64_t width = static_cast<int64_t>(std::trunc((ext.maxX - ext.minX) / factor * 1000.0));
  const int64_t height = static_cast<int64_t>(std::trunc((ext.maxY - ext.minY) / factor * 1000.0));
  // A job without width or height has no scale that fits it.
  if (width <= 0 || height <= 0) return 1;
  int64_t scale = tableHeight * 100 / height < tableWidth * 100 / width ? tableHeight * percentTenths / height
                                                                       : tableWidth * percentTenths / width;
  scale = std::min<int64_t>(scale, 99999);
  gParamTable[param::SX].value = gParamTable[param::SY].value = static_cast<int32_t>(scale);
  return 0;
}

}  // namespace

int32_t FitJobToTable(int32_t command) {
  const bool noTableX = Param(param::MX) == 0 && Param(param::NX) == 0;
  const bool noTableY = Param(param::MY) == 0 && Param(param::NY) == 0;
  if (noTableX || noTableY || Param(param::MY) < Param(param::NY) || Param(param::MX) < Param(param::NX)) return 1;
  if (JobExtentsEmpty()) return 1;
  switch (command) {
    case 1: return Centre();
    case 2: return Scale(900);
    case 3: return Scale(1000);
    default: return 1;
  }
}
