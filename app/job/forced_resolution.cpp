// The resolution MA forced by the PostScript and NCP readers.
#include "forced_resolution.h"

#include "param_change_log.h"
#include "param_table.h"

void ForceJobResolution(int32_t resolution) {
  TParamEntry& ma = gParamTable[param::MA];
  LogParamChange(param::MA, ma.value, resolution);
  ma.value = resolution;
  // The dialog commits its working copy on OK; a stale one would undo this change.
  ma.dialogValue = resolution;
}
