// Controller mode 4 (jog): state and resets.
#include "mode4_jog.h"

#include <array>

#include "command_line.h"
#include "step_memory.h"
#include "step_queue.h"

namespace tvlink {
namespace {

struct Mode4State {
  int32_t state = 0;  // 0..4
  CommandLine line;
  std::array<int32_t, kAxisCount> jog_values_units{};  // velocity and jog distance
};

Mode4State g_mode4;

}  // namespace

void mode4_enter() {
  g_mode4.line.clear();
  g_mode4.state = 0;
  set_drained(true);
}

void mode4_leave() {
  mode4_enter();
  g_mode4.jog_values_units.fill(0);
}

int32_t mode4_state() { return g_mode4.state; }

}  // namespace tvlink
