// The parameters that setting a point and probing store.
#include "modes/points/point_params.h"

#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/link/controller_caps.h"
#include "core/params/param_change_log.h"
#include "job/runner/job_terms.h"

// StoreToolDepth stores through StorePointParam, which logs the old value before overwriting it
// and sets changed even for an equal value.
void StorePointParam(int32_t number, int32_t value) {
  TParamEntry& entry = gParamTable[number];
  LogParamChange(number, entry.value, value);
  entry.value = value;
  entry.changed = 1;
}

bool StoreToolDepth(int64_t depth_um, const char* note) {
  const int32_t tool = GetDisplayedTool();
  if (tool < 1 || tool > 10) return false;
  if (note != nullptr) ProtocolNote(note);
  // Tool 1 goes to WT1, tool 10 to WT1 + 9; Saturate32 limits the depth.
  StorePointParam(param::WT1 + tool - 1, Saturate32(depth_um));
  return true;
}
