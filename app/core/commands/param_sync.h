// The parameter synchronisation (command 3): after the parameter dialog's OK,
// the values the controller keeps are sent to it as "#" lines and stored there.
#pragma once

#include <cstdint>

// Set by the parameter dialog when a value the controller holds changed (and
// by the joystick calibration); cleared when the lines are built.
extern uint8_t gParamsToSync;
// Set by the dialog when a machine-function check box changed; cleared likewise.
extern uint8_t gOptionsToSync;

// Extra lines of the synchronisation, opened by this bare name (in the
// working folder) as a file of the program's own (platform::OpenOwnFile).
inline constexpr const char* kExtraSyncLinesFile = "torvik.dfl";

// Builds the synchronisation's line list in gCommandLines.
void BuildSyncLines();

// Both flags clear; for tests and start.
void ResetParamSync();
