// Parameter values set by the job code.
#include "job/load/param_change.h"

#include "core/base/param_table.h"
#include "core/params/param_change_log.h"

void SetParamLogged(int32_t number, int32_t value) {
  if (number < 0 || number >= kParamCount) return;
  LogParamChange(number, 0, value);
  gParamTable[number].value = value;
  // The dialog commits its working copy on OK; a stale one would undo this change.
  gParamTable[number].dialogValue = value;
}
