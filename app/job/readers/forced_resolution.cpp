// The resolution MA forced by the PostScript and NCP readers.
#include "job/readers/forced_resolution.h"

#include "core/base/param_table.h"
#include "core/params/param_change_log.h"

void ForceJobResolution(int32_t resolution) {
  TParamEntry& ma = gParamTable[param::MA];
  LogParamChange(param::MA, ma.value, resolution);
  ma.value = resolution;
  // The dialog commits its working copy on OK; a stale one would undo this change.
  ma.dialogValue = resolution;
}
