// Speed limits derived from the parameters after they were loaded or changed.
// Speeds are micrometres per second, ramps in the controller's ramp units.
#pragma once

#include <cstdint>

// The common limits that controllers below firmware 16000 take for all axes.
extern int32_t gPathMaxSpeed;
extern int32_t gPathRamp;
extern int32_t gPathStartSpeed;

// Per axis X, Y, Z: homing, manual and rapid speeds at most the axis's
// highest speed GM?, the start speed at most a fifth of it. Only lowers.
void ClampMachineSpeeds();
// Tool plunge and lift speeds at most GMZ, feed speeds at most the larger of
// GMX and GMY. Only lowers.
void ClampToolSpeeds();
// The common limits: those of X, or, below firmware 16000, the largest
// highest speed and ramp and the smallest start speed of X, Y and Z.
void LimitSpeeds();
// The path limits at 0, as before the first parameter load.
void ResetSpeedLimits();
