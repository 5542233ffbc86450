// Controller mode 2 (job): state and resets.
#include "mode2_job.h"

#include "command_line.h"
#include "controller_state.h"
#include "host_link.h"
#include "step_memory.h"
#include "step_queue.h"

namespace tvlink {
namespace {

// Holds the job mode's state and returns it to the start both on entering and on leaving, so
// nothing of one stay reaches the next.
struct Mode2State {
  int32_t state = 0;  // 0..7
  CommandLine line;
  bool first_call = true;
};

Mode2State g_mode2;

void reset_mode2() {
  set_drained(true);
  g_mode2.first_call = true;
  g_mode2.state = 0;
  g_mode2.line.clear();
}

}  // namespace

void mode2_enter() {
  reset_mode2();
  ControllerState& state = controller_state();
  for (int axis = 0; axis < kAxisCount; ++axis) state.commanded_steps[axis] = get_axis_position(axis);
}

void mode2_leave() {
  reset_mode2();
  // Bytes are taken singly, so a host stopped by 0x03 still gets its 0x02.
  command_ring_discard();
}

int32_t mode2_state() { return g_mode2.state; }

}  // namespace tvlink
