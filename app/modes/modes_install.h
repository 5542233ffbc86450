// Installs the machine modes into the program: the steps of psHoming,
// psManual, psPositionMove, psToolChange, psSpecial and the joystick modes into the dispatcher, and the mode control
// that the core calls (core/seams/mode_control.h).
#pragma once

// The program calls it once at start; tests that run the modes call it after
// resetting the program state.
void InstallModes();
