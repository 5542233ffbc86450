// Controller mode 1 (homing and positioning): state and resets.
#include "mode1_homing.h"

#include "command_line.h"
#include "controller_state.h"
#include "signal_table.h"
#include "step_queue.h"

namespace tvlink {
namespace {

constexpr int32_t kFirstStageXOutput = 232;

struct Mode1State {
  int32_t state = 0;  // 0..11
  CommandLine line;
  bool first_call = true;
  bool second_x_stage = false;
  bool slave_only = false;
  HomingRecord homing;
};

Mode1State g_mode1;

}  // namespace

void mode1_enter() {
  g_mode1.first_call = true;
  g_mode1.state = 0;
  g_mode1.line.clear();
  set_drained(true);
  controller_state().reference_run_active = false;
  g_mode1.second_x_stage = false;
  output_clear(kFirstStageXOutput);
}

// The counters' persistent store is empty in this controller, so leaving
// flushes nothing beyond the enter resets.
void mode1_leave() { mode1_enter(); }

int32_t mode1_state() { return g_mode1.state; }

bool mode1_slave_only() { return g_mode1.slave_only; }

void set_mode1_slave_only(bool slave_only) { g_mode1.slave_only = slave_only; }

HomingRecord& homing_record() { return g_mode1.homing; }

}  // namespace tvlink
