// The table of controller modes.
#include "controller/controller_modes.h"

#include <array>

#include "modes/config/mode0_config.h"
#include "modes/homing/mode1_homing.h"
#include "modes/job/mode2_job.h"
#include "modes/jog/mode4_jog.h"

namespace tvlink {
namespace {

// Routes a mode number to that mode's functions. An entry's position is its mode number, so the
// order must not change, and a null pointer means the mode has nothing to do for that call.
// Entries can be changed through the pointer that controller_mode_handlers returns.
std::array<ControllerModeHandlers, kModeTableSize> g_modes = {{
    /* 0 configuration */ {interpret_mode0, nullptr, mode0_leave, nullptr},
    /* 1 homing and positioning */ {interpret_mode1, mode1_enter, mode1_leave, mode1_state},
    /* 2 job */ {interpret_mode2, mode2_enter, mode2_leave, mode2_state},
    /* 3 */ {},
    /* 4 jog */ {interpret_mode4, mode4_enter, mode4_leave, mode4_state},
    /* 5..9 */ {}, {}, {}, {}, {},
}};

}  // namespace

ControllerModeHandlers* controller_mode_handlers(int32_t mode) {
  // Mode 10 gives nullptr, while mode 3 gives an entry whose pointers are all null, so the callers
  // below test both.
  return mode >= 0 && mode < kModeTableSize ? &g_modes[mode] : nullptr;
}

void run_mode_interpreter(int32_t mode) {
  const ControllerModeHandlers* handlers = controller_mode_handlers(mode);
  if (handlers != nullptr && handlers->interpret != nullptr) handlers->interpret();
}

void run_mode_enter(int32_t mode) {
  const ControllerModeHandlers* handlers = controller_mode_handlers(mode);
  if (handlers != nullptr && handlers->enter != nullptr) handlers->enter();
}

// controller_init calls this for modes that may never have been entered, so a leave function must
// not rely on its enter having run.
void run_mode_leave(int32_t mode) {
  const ControllerModeHandlers* handlers = controller_mode_handlers(mode);
  if (handlers != nullptr && handlers->leave != nullptr) handlers->leave();
}

int32_t mode_state(int32_t mode) {
  const ControllerModeHandlers* handlers = controller_mode_handlers(mode);
  return handlers != nullptr && handlers->state != nullptr ? handlers->state() : 0;
}

}  // namespace tvlink
