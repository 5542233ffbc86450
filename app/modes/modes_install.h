// Installs the machine modes into the program: the steps of psHoming,
// psManual, psPositionMove, psToolChange, psSpecial and the joystick modes into the dispatcher, and the mode control
// that the core calls (core/seams/mode_control.h).
#pragma once

#include <cstdint>
#include <span>

#include "modes/shared/mode_steps.h"

// The program calls it once at start; tests that run the modes call it after
// resetting the program state.
void InstallModes();

// A machine mode's program state and its sub-step machinery.
struct TModeTable {
  int32_t state;
  TModeSteps& (*steps)();
};
// Every machine mode that answers whether a motion may run, by the standing
// table of its sub-step machinery.
std::span<const TModeTable> ModeTables();
