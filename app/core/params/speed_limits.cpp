// Clamping of the axis and tool speeds and the common path limits.
#include "core/params/speed_limits.h"

#include <algorithm>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"

// Lowers speeds in place in the parameter table and derives three common path limits from it.
// GetParameters runs LimitSpeeds after the clamping, so the start speeds it copies are already
// capped.
int32_t gPathMaxSpeed = 0;
int32_t gPathRamp = 0;
int32_t gPathStartSpeed = 0;

namespace {

// Controllers from this firmware on take the limits per axis.
constexpr int32_t kPerAxisLimitsVersion = 16000;

// Returns a reference into the table, so AtMost changes the stored parameter itself.
int32_t& Value(int32_t number) { return gParamTable[number].value; }

void AtMost(int32_t number, int32_t limit) { Value(number) = std::min(Value(number), limit); }

}  // namespace

void ClampMachineSpeeds() {
  struct TAxisSpeeds {
    int32_t highest, homing1, homing2, manual1, manual2, rapid, start;
  };
  constexpr TAxisSpeeds kAxes[] = {
      {param::GMX, param::GR1X, param::GR2X, param::GM1X, param::GM2X, param::GEX, param::GSX},
      {param::GMY, param::GR1Y, param::GR2Y, param::GM1Y, param::GM2Y, param::GEY, param::GSY},
      {param::GMZ, param::GR1Z, param::GR2Z, param::GM1Z, param::GM2Z, param::GEZ, param::GSZ},
  };
  for (const TAxisSpeeds& axis : kAxes) {
    const int32_t highest = Value(axis.highest);
    for (int32_t speed : {axis.homing1, axis.homing2, axis.manual1, axis.manual2, axis.rapid}) {
      AtMost(speed, highest);
    }
    // Integer division drops the remainder: a highest speed of 30004 allows a start speed of 6000.
    AtMost(axis.start, highest / 5);
  }
}

void ClampToolSpeeds() {
  const int32_t highestZ = Value(param::GMZ);
  const int32_t highestXY = std::max(Value(param::GMX), Value(param::GMY));
  for (int32_t tool = 0; tool < kToolCount; ++tool) {
    // Adding the tool index relies on each group of tool parameters being numbered consecutively
    // from tool 1.
    AtMost(param::WE1 + tool, highestZ);
    AtMost(param::WAU1 + tool, highestZ);
    AtMost(param::WV1 + tool, highestXY);
  }
}

void LimitSpeeds() {
  gPathMaxSpeed = Value(param::GMX);
  gPathRamp = Value(param::RMPX);
  gPathStartSpeed = Value(param::GSX);
  // Older firmware replaces the X values set above. Start speeds of 500, 400 and 300 give 300, the
  // one that no axis exceeds.
  if (gControllerVersion < kPerAxisLimitsVersion) {
    gPathMaxSpeed = std::max({Value(param::GMX), Value(param::GMY), Value(param::GMZ)});
    gPathRamp = std::max({Value(param::RMPX), Value(param::RMPY), Value(param::RMPZ)});
    gPathStartSpeed = std::min({Value(param::GSX), Value(param::GSY), Value(param::GSZ)});
  }
}

void ResetSpeedLimits() { gPathMaxSpeed = gPathRamp = gPathStartSpeed = 0; }
