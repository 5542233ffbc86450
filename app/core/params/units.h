// Display units, micrometre/step conversion, clamps to the working area and
// the machine table, tool-length compensation and a few derived values.
// Lengths are micrometres (_um) unless a name says otherwise; all parameters
// are read from gParamTable.
#pragma once

#include <cstdint>

#include "core/base/number_text.h"

// Length of the reference tool (WLEN of tool WLENR), set by SetToolLengthBase.
extern int32_t gToolLengthBase;
// Rotary-axis factor sent by the job runner, set by SpindleSurfaceSpeed.
extern int32_t gRotaryFactor;

// Display units of parameter EINH: 0 mm and mm/s, 1 mm and mm/min, 2 inch and
// inch/min. Speeds convert to and from mm/s, lengths to and from mm.
double SpeedFromDisplay(double displaySpeed);
double SpeedToDisplay(double speed_mm_per_s);
double LengthFromDisplay(double displayLength);
double LengthToDisplay(double length_mm);
// A speed in inches per the display unit's time base (the F word of an inch
// program, G20) in the display unit: 25.4 times as much where the display
// length is the millimetre (EINH 0 and 1), the same in inches (EINH 2).
double InchSpeedToDisplay(double inchesPerTimeBase);

// Rounds half away from zero: 2.5 -> 3, -2.5 -> -3. Results beyond the 32-bit
// range saturate; NaN gives 0. Inline: every arc chord point is rounded.
inline int32_t RoundHalfAway(double x) { return x > 0 ? TruncateToInt32(x + 0.5) : TruncateToInt32(x - 0.5); }

// Motor steps for a distance on axis 0..3 (X, Y, Z, 4th) from the axis's
// resolution pair (AZX steps per ANX micrometres, ... X4AZ per X4AN).
// Another axis number, or a pair without micrometres, gives 0 steps.
int32_t LengthToSteps(int32_t value_um, int32_t axis);

// With Z clipping (ZCL) on, Z no higher than the working area's top MZ.
int32_t LimitZ(int32_t z_um);

// Axis 0..2 limited to the machine table [ABN?, ABM?] when the machine is
// referenced, online, homed and table monitoring (MBC) is on; otherwise, and
// for any other axis, the value unchanged.
int32_t ClampToWorkArea(int32_t axis, int32_t value_um);

// gToolLengthBase := length of reference tool WLENR, or 0 when WLENR names no
// tool 1..10.
void SetToolLengthBase();
// Z compensated by the length of the tool shown in the status bar (or of the
// running job's active tool) relative to the reference tool, when a
// tool-length sensor exists, compensation (WLENA) is on and both the tool and
// the reference tool WLENR are tools 1..10; otherwise Z unchanged.
int32_t CorrectZForJobTool(int32_t z_um);
int32_t CorrectZForCurrentTool(int32_t z_um);

// With the rotary axis on (RAENA): gRotaryFactor from the radius RARAD and the
// 4th-axis units per turn X4AN; a factor of 0 becomes 1000.
void SpindleSurfaceSpeed();
// The tool-length base and the rotary factor at 0.
void ResetUnits();

// Hexadecimal text to integer: each character shifts the result by 4 bits;
// characters other than 0-9, A-F, a-f add nothing. Null or "" gives 0.
int32_t HexToInt(const char* text);
