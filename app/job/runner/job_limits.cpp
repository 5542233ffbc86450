// The job limit check and the fit of the job to the machine table.
#include "job/runner/job_limits.h"

#include <algorithm>
#include <cmath>

#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/param_files.h"
#include "job/load/job_origin.h"
#include "job/load/job_stream.h"
#include "job/model/data_format.h"
#include "job/model/file_units.h"
#include "job/model/job_extents.h"

namespace {

// CheckJobLimits takes minZ at exactly this value together with maxZ at its negative as a job that
// has no Z of its own.
constexpr double kNoZ = 999999999.0;
// Start value for the maximum in DeepestToolZ. It is returned unchanged when no tool counts.
constexpr int64_t kLowestZ = -999999999;

// Parameters widened, so that the sums of the limits cannot overflow.
int64_t WideParam(int32_t number) { return Param(number); }

// Tools count from 1 and first is the parameter of tool 1, so tool 3 reads first + 2.
int64_t WideToolParam(int32_t first, int32_t tool) { return WideParam(first + tool - 1); }

// A job coordinate in file units placed on the machine, in micrometres.
int64_t OnMachine(int64_t zeroPoint, double value, double origin, int32_t scaleParam, double factor) {
  // The scale parameter is in thousandths and factor is file units per millimetre. Zero point
  // 2000, value 30, origin 10, scale 500 and factor 1 give 2000 + 20 * 0.5 * 1000 = 12000.
  return static_cast<int64_t>(std::trunc(zeroPoint + (value - origin) * (WideParam(scaleParam) * 0.001) / factor * 1000.0));
}

// The deepest Z of the tools the job cuts with, when the job itself has no Z.
int64_t DeepestToolZ() {
  int64_t deepest = kLowestZ;
  auto widen = [&deepest](int32_t tool) {
    // The active tool may be no valid tool number. It is passed over here, because its parameters
    // would be read outside the tool rows.
    if (tool < 1 || tool > kToolCount) return;
    const int64_t z = WideParam(param::UZ) + WideToolParam(param::WT1, tool) +
                      WideToolParam(param::WPW1, tool) * WideToolParam(param::WZK1, tool);
    deepest = std::max(deepest, z);
  };
  // With WW above 0 the job may cut with several tools, so each used one counts. Otherwise only
  // the active tool cuts.
  if (WideParam(param::WW) > 0) {
    for (int32_t tool = 1; tool <= kToolCount; ++tool) {
      if (IsToolUsed(tool)) widen(tool);
    }
  } else {
    widen(gActiveTool);
  }
  return deepest;
}

}  // namespace

// Z grows downwards: lifting subtracts TLIFT from UZ, so low is the highest point and high the
// deepest. The tests return at the first hit, so their order decides which code a job with several
// violations reports.
int32_t CheckJobLimits() {
  const TJobExtents& ext = gJobExtents;
  const double factor = JobFileUnitFactor();
  const int64_t xmin = OnMachine(WideParam(param::UX), ext.minX, gJobOriginX, param::SX, factor);
  const int64_t xmax = OnMachine(WideParam(param::UX), ext.maxX, gJobOriginX, param::SX, factor);
  const int64_t ymin = OnMachine(WideParam(param::UY), ext.minY, gJobOriginY, param::SY, factor);
  const int64_t ymax = OnMachine(WideParam(param::UY), ext.maxY, gJobOriginY, param::SY, factor);
  const int64_t lifted = WideParam(param::UZ) - WideParam(param::TLIFT);
  int64_t low = 0;
  int64_t high = 0;
  int64_t penUpLow = 0;
  if (ext.minZ == kNoZ && ext.maxZ == -kNoZ) {
    // Without a Z in the job, the range runs from the lifted height down to the deepest tool
    // depth.
    low = lifted;
    high = DeepestToolZ();
    penUpLow = WideParam(param::ABNZ) + WideParam(param::NZ);
  } else {
    // Z is placed with origin 0, since the job origin shifts X and Y only.
    low = OnMachine(WideParam(param::UZ), ext.minZ, 0.0, param::SZ, factor);
    high = OnMachine(WideParam(param::UZ), ext.maxZ, 0.0, param::SZ, factor);
    penUpLow = OnMachine(WideParam(param::UZ), ext.penUpMinZ, 0.0, param::SZ, factor);
  }
  const bool dinIso = WideParam(param::SP) == dfDinIso;
  // A DIN/ISO job is let off the table's limit here, but not the working area's. UZ 5000 with
  // TLIFT 6000 lifts to -1000, which returns 3 when ABNZ is 0.
  if ((!dinIso && lifted < WideParam(param::NZ)) || lifted < WideParam(param::ABNZ)) return 3;
  if (penUpLow < WideParam(param::ABNZ) || penUpLow < WideParam(param::NZ)) return 6;
  // A coordinate exactly on a limit still passes.
  if (xmin < WideParam(param::ABNX) || xmax > WideParam(param::ABMX) || ymin < WideParam(param::ABNY) || ymax > WideParam(param::ABMY)) {
    return 2;
  }
  if (xmin < WideParam(param::NX) || xmax > WideParam(param::MX) || ymin < WideParam(param::NY) || ymax > WideParam(param::MY)) return 1;
  if (low < WideParam(param::ABNZ) || high > WideParam(param::ABMZ)) return 5;
  if (low < WideParam(param::NZ) || high > WideParam(param::MZ)) return 4;
  return 0;
}

namespace {

// A length of the job in file units as scaled micrometres on the machine.
int64_t Scaled(double value, double factor, int32_t scaleParam) {
  // Cut to whole micrometres first, then scaled in 64 bits: 12.5 at factor 1 and scale 500 gives
  // 12500 * 500 / 1000 = 6250.
  return static_cast<int64_t>(std::trunc(value / factor * 1000.0)) * WideParam(scaleParam) / 1000;
}

// hx - jx is half the scaled job width and cx the middle of the table. For a table from 0 to
// 100000 and a job from 10 to 30 mm at scale 1000, cx is 50000, jx 10000 and hx 20000. NP 0 then
// puts UX at 40000, the job's left edge, and NP 1 at 30000, from where the job's own coordinates
// reach 40000 to 60000.
int32_t Centre() {
  const TJobExtents& ext = gJobExtents;
  const double factor = JobFileUnitFactor();
  const int64_t cx = WideParam(param::NX) + (WideParam(param::MX) - WideParam(param::NX)) / 2;
  const int64_t cy = WideParam(param::NY) + (WideParam(param::MY) - WideParam(param::NY)) / 2;
  const int64_t hx = Scaled(ext.minX + (ext.maxX - ext.minX) * 0.5, factor, param::SX);
  const int64_t jx = Scaled(ext.minX, factor, param::SX);
  const int64_t hy = Scaled(ext.minY + (ext.maxY - ext.minY) * 0.5, factor, param::SY);
  const int64_t jy = Scaled(ext.minY, factor, param::SY);
  int64_t ux = 0;
  int64_t uy = 0;
  switch (WideParam(param::NP)) {
    case 0: ux = cx + jx - hx; uy = cy + jy - hy; break;
    case 1: ux = cx - hx; uy = cy - hy; break;
    case 2: ux = cx; uy = cy; break;
    case 3: ux = cx + hx - jx; uy = cy + jy - hy; break;
    case 4: ux = cx + hx - jx; uy = cy; break;
    case 5: ux = cx + jx - hx; uy = cy + hy - jy; break;
    // An unknown NP leaves before UX or UY is written.
    default: return 1;
  }
  gParamTable[param::UX].value = static_cast<int32_t>(std::clamp<int64_t>(ux, INT32_MIN, INT32_MAX));
  gParamTable[param::UY].value = static_cast<int32_t>(std::clamp<int64_t>(uy, INT32_MIN, INT32_MAX));
  gPositionChanged = 1;
  return 0;
}

// The result is in thousandths, like SX and SY. A table of 500000 by 300000 and a job of 200000 by
// 100000 give ratios of 250 and 300 percent. The width is the tighter one, so 900 yields 500000 *
// 900 / 200000 = 2250, and the job becomes 450000 wide. Both axes get the same scale, which keeps
// the proportions.
int32_t Scale(int64_t percentTenths) {
  const TJobExtents& ext = gJobExtents;
  const double factor = JobFileUnitFactor();
  const int64_t tableWidth = WideParam(param::MX) - WideParam(param::NX);
  const int64_t tableHeight = WideParam(param::MY) - WideParam(param::NY);
  const int64_t width = static_cast<int64_t>(std::trunc((ext.maxX - ext.minX) / factor * 1000.0));
  const int64_t height = static_cast<int64_t>(std::trunc((ext.maxY - ext.minY) / factor * 1000.0));
  // A job without width or height has no scale that fits it.
  if (width <= 0 || height <= 0) return 1;
  int64_t scale = tableHeight * 100 / height < tableWidth * 100 / width ? tableHeight * percentTenths / height
                                                                       : tableWidth * percentTenths / width;
  // A tiny job stops at this scale and stays smaller than the share asked for. The cap also keeps
  // the value within int32_t.
  scale = std::min<int64_t>(scale, 99999);
  gParamTable[param::SX].value = gParamTable[param::SY].value = static_cast<int32_t>(scale);
  return 0;
}

}  // namespace

int32_t FitJobToTable(int32_t command) {
  // Both limits of an axis at 0 mean that the table was never set up.
  const bool noTableX = WideParam(param::MX) == 0 && WideParam(param::NX) == 0;
  const bool noTableY = WideParam(param::MY) == 0 && WideParam(param::NY) == 0;
  if (noTableX || noTableY || WideParam(param::MY) < WideParam(param::NY) || WideParam(param::MX) < WideParam(param::NX)) return 1;
  if (JobExtentsEmpty()) return 1;
  switch (command) {
    case 1: return Centre();
    // Scale leaves UX and UY alone, while Centre reads SX and SY. To get both, scale first and
    // then centre.
    case 2: return Scale(900);
    case 3: return Scale(1000);
    default: return 1;
  }
}
