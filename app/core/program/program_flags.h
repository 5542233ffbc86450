// Program-wide flags of the main window that several parts read and set.
#pragma once

#include <cstdint>

// Set when a parameter was changed and not saved yet; the open, exit and
// close commands ask to save while it is set.
extern uint8_t gParamsChanged;
// The toolpath preview's view mode, kept in the registry between runs.
extern int32_t gViewMode;

// Nothing changed, the first view mode.
void ResetProgramFlags();
