// The controller modes: one table, indexed by controller_mode, that holds each
// mode's line interpreter, its enter and leave resets and its state getter.
// Every mode lives in its own file named after it; a new interpreter is one
// more file and its entry here, the cycle stays as it is.
#pragma once

#include <cstdint>

namespace tvlink {

using ModeFunction = void (*)();
using ModeStateFunction = int32_t (*)();

struct ControllerModeHandlers {
  ModeFunction interpret = nullptr;  // reads the command ring; nullptr: no lines taken
  ModeFunction enter = nullptr;
  ModeFunction leave = nullptr;
  ModeStateFunction state = nullptr;
};

// The cycle dispatches on the modes 0..9; "@M" selects 0, 1, 2 or 4.
inline constexpr int32_t kModeTableSize = 10;

// The entry of a mode 0..9, nullptr outside. Change entries only while no
// cycle runs.
ControllerModeHandlers* controller_mode_handlers(int32_t mode);

void run_mode_interpreter(int32_t mode);
void run_mode_enter(int32_t mode);
void run_mode_leave(int32_t mode);
// The interpreter state of a mode, 0 for a mode without one.
int32_t mode_state(int32_t mode);

}  // namespace tvlink
