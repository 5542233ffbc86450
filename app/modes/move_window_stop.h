// The Stop button and the Esc key of a mode's movement window TFahrMeldung:
// they abort the mode whose window it is (also while one of its macros runs
// on top of it).
#pragma once

#include "modes/shared/mode_windows.h"

void StopMoveWindow(TModeWindow window);
