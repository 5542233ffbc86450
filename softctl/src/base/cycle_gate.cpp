// The cycle gate: a phase and a count of cycles in flight.
#include "base/cycle_gate.h"

#include <atomic>
#include <thread>

namespace tvlink {
namespace {

enum Phase { kStarting, kRunning, kStopping };

// Sequentially consistent on purpose: a cycle announces itself before it
// reads the phase, the shutdown changes the phase before it reads the count,
// so one of the two always sees the other.
std::atomic<int> g_phase{kStopping};
std::atomic<int> g_cycles_in_flight{0};

}  // namespace

void cycle_gate_reset() { g_phase.store(kStarting); }

void cycle_gate_open() { g_phase.store(kRunning); }

void cycle_gate_close() {
  g_phase.store(kStopping);
  while (g_cycles_in_flight.load() != 0) std::this_thread::yield();
}

void cycle_gate_close_abandoned() {
  g_phase.store(kStopping);
  g_cycles_in_flight.store(0);
}

bool cycle_gate_enter() {
  g_cycles_in_flight.fetch_add(1);
  if (g_phase.load() == kRunning) return true;
  g_cycles_in_flight.fetch_sub(1);
  return false;
}

void cycle_gate_leave() { g_cycles_in_flight.fetch_sub(1); }

bool controller_stopping() { return g_phase.load() == kStopping; }

}  // namespace tvlink
