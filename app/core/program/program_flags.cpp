// Program-wide flags of the main window.
#include "core/program/program_flags.h"

uint8_t gParamsChanged = 0;
int32_t gViewMode = 0;

void ResetProgramFlags() {
  gParamsChanged = 0;
  gViewMode = 0;
}
