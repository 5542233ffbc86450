// Unit conversions, clamps and tool-length compensation on the parameter table.
#include "core/params/units.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"

// Converts speeds and lengths between display and internal units, turns micrometres into steps,
// limits positions and corrects Z for tool length. Most functions work from the current parameters
// at each call, but two results are stored: gToolLengthBase by SetToolLengthBase and gRotaryFactor
// by SpindleSurfaceSpeed. Both must be computed again after the parameters behind them change.
int32_t gToolLengthBase = 0;
int32_t gRotaryFactor = 0;

namespace {

// The values EINH can hold. The conversions treat any other value like kMmPerSecond.
enum TDisplayUnits : int32_t { kMmPerSecond = 0, kMmPerMinute = 1, kInchPerMinute = 2 };

// The inch speed factor is 2.3622 as the operator has always seen it, not
// 60 / 25.4 = 2.3622047; its reciprocal is written out to keep the bits.
constexpr double kInchSpeedToDisplay = 2.3622;
constexpr double kInchSpeedFromDisplay = 0.4233341800016933;
constexpr double kMmPerInch = 25.4;


int32_t DisplayUnits() { return Param(param::EINH); }

int32_t Saturate(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// WLEN of tool 1..10; tool numbers outside that range name no length.
bool ToolLength(int32_t tool, int32_t& length_um) {
  if (tool < 1 || tool > kToolCount) return false;
  length_um = Param(param::WLEN1 + tool - 1);
  return true;
}

int32_t CorrectZForTool(int32_t z_um, int32_t tool) {
  if (!gToolSensorAvailable || Param(param::WLENA) == 0) return z_um;
  const int32_t referenceTool = Param(param::WLENR);
  int32_t referenceLength_um = 0;
  int32_t toolLength_um = 0;
  // The reference length is read only to check that WLENR names a tool; the subtraction below uses
  // the stored gToolLengthBase.
  if (!ToolLength(referenceTool, referenceLength_um) || !ToolLength(tool, toolLength_um)) {
    return z_um;
  }
  // With a base of 50000 and a tool of 52000, a Z of 1000 becomes 3000. The sum is formed in 64
  // bits, so Saturate sees the true value before limiting it.
  return Saturate(int64_t{z_um} + toolLength_um - gToolLengthBase);
}

}  // namespace

double SpeedFromDisplay(double displaySpeed) {
  switch (DisplayUnits()) {
    case kMmPerMinute: return displaySpeed * (1.0 / 60.0);
    case kInchPerMinute: return displaySpeed * kInchSpeedFromDisplay;
    default: return displaySpeed;
  }
}

double SpeedToDisplay(double speed_mm_per_s) {
  switch (DisplayUnits()) {
    case kMmPerMinute: return speed_mm_per_s * 60.0;
    case kInchPerMinute: return speed_mm_per_s * kInchSpeedToDisplay;
    default: return speed_mm_per_s;
  }
}

double LengthFromDisplay(double displayLength) {
  // Only the inch setting changes lengths; both metric settings show millimetres.
  return DisplayUnits() == kInchPerMinute ? displayLength * kMmPerInch : displayLength;
}

double LengthToDisplay(double length_mm) {
  return DisplayUnits() == kInchPerMinute ? length_mm * (1.0 / kMmPerInch) : length_mm;
}

double InchSpeedToDisplay(double inchesPerTimeBase) {
  // The input is already in inches, so here the metric settings are the ones that convert: 2
  // becomes 50.8. The time base stays as given.
  return DisplayUnits() == kInchPerMinute ? inchesPerTimeBase : inchesPerTimeBase * kMmPerInch;
}

int32_t LengthToSteps(int32_t value_um, int32_t axis) {
  static constexpr int32_t kStepsParam[] = {param::AZX, param::AZY, param::AZZ, param::X4AZ};
  static constexpr int32_t kMicrometresParam[] = {param::ANX, param::ANY, param::ANZ, param::X4AN};
  if (axis < 0 || axis > 3) return 0;
  const int32_t micrometres = Param(kMicrometresParam[axis]);
  // Guards the division below; an axis without a distance set yields 0 steps.
  if (micrometres == 0) return 0;
  // The product is formed in double, where it cannot overflow as 32-bit integers could. With 400
  // steps per 5000 micrometres, 1000 micrometres give 80 steps.
  return RoundHalfAway(static_cast<double>(value_um) * Param(kStepsParam[axis]) / micrometres);
}

int32_t LimitZ(int32_t z_um) {
  if (Param(param::ZCL) != 0 && z_um > Param(param::MZ)) return Param(param::MZ);
  return z_um;
}

int32_t ClampToWorkArea(int32_t axis, int32_t value_um) {
  static constexpr int32_t kMinParam[] = {param::ABNX, param::ABNY, param::ABNZ};
  static constexpr int32_t kMaxParam[] = {param::ABMX, param::ABMY, param::ABMZ};
  if (axis < 0 || axis > 2) return value_um;
  // The limits apply only with the machine referenced, online and homed, and with MBC on;
  // otherwise the value passes unchanged.
  if (!gMachineReferenced || gOffline || !gHomingCompleted || Param(param::MBC) == 0) {
    return value_um;
  }
  // Down to the maximum first, then up to the minimum: with crossed limits
  // the minimum wins.
  if (value_um > Param(kMaxParam[axis])) value_um = Param(kMaxParam[axis]);
  if (value_um < Param(kMinParam[axis])) value_um = Param(kMinParam[axis]);
  return value_um;
}

void SetToolLengthBase() {
  int32_t length_um = 0;
  gToolLengthBase = ToolLength(Param(param::WLENR), length_um) ? length_um : 0;
}

int32_t CorrectZForJobTool(int32_t z_um) { return CorrectZForTool(z_um, GetDisplayedTool()); }

int32_t CorrectZForCurrentTool(int32_t z_um) { return CorrectZForTool(z_um, GetActiveTool()); }

void SpindleSurfaceSpeed() {
  if (Param(param::RAENA) == 0) return;
  const double factor =
      static_cast<double>(Param(param::RARAD)) * std::numbers::pi * Param(param::X4AN) * (1.0 / 360000.0);
  // Adding 0.5 before truncating rounds a positive factor to the nearest integer: RARAD 10000 and
  // X4AN 360000 give 31415.93, stored as 31416.
  gRotaryFactor = TruncateToInt32(factor + 0.5);
  // A factor that rounds to 0 is replaced, so an enabled run does not leave 0 behind.
  if (gRotaryFactor == 0) gRotaryFactor = 1000;
}

int32_t HexToInt(const char* text) {
  uint32_t result = 0;  // unsigned: shifting past 32 bits wraps instead of overflowing
  if (text == nullptr) return 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // The shift happens for every character, so one that is no hex digit counts as a 0 digit:
    // "0x1F" gives 31, but "1 2" gives 258. Beyond eight characters only the last eight count.
    result <<= 4;
    const char c = *p;
    if (c >= '0' && c <= '9') {
      result += static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      result += static_cast<uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      result += static_cast<uint32_t>(c - 'a' + 10);
    }
  }
  return static_cast<int32_t>(result);
}

void ResetUnits() { gToolLengthBase = gRotaryFactor = 0; }
