// Parameter values set by the job code.
#include "param_change.h"

#include "param_change_log.h"
#include "param_table.h"

void SetParamLogged(int32_t number, int32_t value) {
  if (number < 0 || number >= kParamCount) return;
  LogParamChange(number, 0, value);
  gParamTable[number].value = value;
  // The dialog commits its working copy on OK; a stale one would undo this change.
  gParamTable[number].dialogValue = value;
}
