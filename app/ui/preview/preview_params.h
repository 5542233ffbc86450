// The parameters and job values as the preview reads them: lengths in
// display units (millimetres, or inches with EINH 2), the tools' colours and
// switches, and whether the job defines zero-point offsets.
#pragma once

#include <cstdint>

#include "ui/preview/canvas.h"

// Micrometres x 0.001 in display units.
double DisplayFromMicrometres(double value_um);
// Micrometres / 1000 as an integer division (whole millimetres) in display units.
double DisplayFromWholeMillimetres(int64_t value_um);
// A logical coordinate of the preview in micrometres: trunc(mm x 1000 + bias), saturated.
int32_t MicrometresFromDisplay(double value, double bias);

// Tool 1..10; elements without a tool (0) are drawn as tool 1 and never switched off.
TColor ToolColor(int32_t tool);
bool ToolSwitchedOn(int32_t tool);

// The job defines zero-point offsets (DIN/ISO): their extents are not all 0.
bool ZeroOffsetsDefined();
