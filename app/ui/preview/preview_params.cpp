// Parameters and job values as the preview reads them.
#include "ui/preview/preview_params.h"

#include <cmath>

#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/params/units.h"
#include "job/model/element_builder.h"
#include "job/model/job_extents.h"

double DisplayFromMicrometres(double value_um) { return LengthToDisplay(value_um * 0.001); }

// The integer division drops the fraction toward zero before the conversion: 1999 gives 1 mm,
// -1999 gives -1 mm.
double DisplayFromWholeMillimetres(int64_t value_um) { return LengthToDisplay(static_cast<double>(value_um / 1000)); }

int32_t MicrometresFromDisplay(double value, double bias) {
  // The bias is added in micrometres before truncation toward zero: with 0.5, 2.6 becomes 3, but
  // -2.0 becomes -1.
  return TruncateToInt32(LengthFromDisplay(value) * 1000.0 + bias);
}

namespace {

int32_t ToolIndex(int32_t tool) { return tool >= 1 && tool <= kMaxTool ? tool - 1 : 0; }

}  // namespace

TColor ToolColor(int32_t tool) { return static_cast<TColor>(Param(param::WF1 + ToolIndex(tool))); }

bool ToolSwitchedOn(int32_t tool) {
  // Returning first keeps the index below inside the switches: tool 0 would read the parameter
  // before WA1.
  if (tool < 1 || tool > kMaxTool) return true;
  return Param(param::WA1 + tool - 1) != 0;
}

bool ZeroOffsetsDefined() {
  const TJobExtents& e = gJobExtents;
  // One non-zero limit in X or Y is enough.
  return e.offsetMinX != 0 || e.offsetMaxX != 0 || e.offsetMinY != 0 || e.offsetMaxY != 0;
}
