// Port tables, signal definitions, states, edges and the port transfer.
#include "io/signal_table.h"

#include <array>
#include <bit>

#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/rt_module.h"
#include "base/time_base.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

constexpr int32_t kChargePumpOutput = 219;
constexpr int32_t kPwmOutput = 218;
constexpr int32_t kSignalOutputFirst = 242;

struct SignalEntry {
  uint8_t slot = 0;  // 1..16, 0 = not assigned
  uint8_t mask = 0;
  uint8_t inversion_mask = 0;
  uint8_t state = 0;  // outputs: 1 while on, also without a port bit
};

struct PortTables {
  std::array<uint32_t, kPortSlots> input_ports{};
  std::array<uint8_t, kPortSlots> input_values{};
  std::array<uint8_t, kPortSlots> last_raw_values{};
  std::array<uint32_t, kPortSlots> change_times_ms{};  // machine milliseconds
  std::array<uint32_t, kPortSlots> output_ports{};
  std::array<uint8_t, kPortSlots> output_values{};
  bool active = false;
};

struct SignalTables {
  PortTables ports;
  std::array<SignalEntry, kSignalCount> inputs{};
  std::array<SignalEntry, kSignalCount> outputs{};
  std::array<uint8_t, kSignalCount> rising_memory{};
  std::array<uint8_t, kSignalCount> falling_memory{};
};

SignalTables g_signals;

bool valid_signal(int32_t n) { return n >= 0 && n < kSignalCount; }

// The first slot holding port or free, 1-based; 0 when all hold others.
int32_t port_slot(std::array<uint32_t, kPortSlots>& ports, uint32_t port) {
  for (int32_t i = 0; i < kPortSlots; ++i) {
    if (ports[i] == port || ports[i] == 0) {
      ports[i] = port;
      return i + 1;
    }
  }
  return 0;
}

int32_t define_signal(SignalEntry& entry, std::array<uint32_t, kPortSlots>& ports, uint32_t port,
                      int32_t bit, bool inverted) {
  if (port == 0) {
    entry.slot = entry.mask = entry.inversion_mask = 0;
    return 0;
  }
  const int32_t slot = port_slot(ports, port);
  if (slot == 0) return 1;
  entry.slot = static_cast<uint8_t>(slot);
  entry.mask = static_cast<uint8_t>(1u << (bit & 7));
  entry.inversion_mask = inverted ? entry.mask : 0;
  return 0;
}

bool get_definition(const SignalEntry& entry, const std::array<uint32_t, kPortSlots>& ports,
                    SignalDefinition* definition) {
  *definition = {};
  if (entry.slot == 0) return false;
  definition->port = ports[entry.slot - 1];
  definition->bit = entry.mask != 0 ? std::countr_zero(entry.mask) : 0;
  definition->inverted = entry.inversion_mask != 0;
  return true;
}

// Every output of a port at its off level (its inversion bit), the port's
// other bits as the controller holds them: the bytes all_outputs_off and
// the close write, declared to the module for a close that does not come
// from here.
void declare_outputs_off() {
  const PortTables& ports = g_signals.ports;
  std::array<OutputOffByte, kPortSlots> bytes{};
  int count = 0;
  for (; count < kPortSlots && ports.output_ports[count] != 0; ++count) {
    bytes[count] = {ports.output_ports[count], ports.output_values[count]};
  }
  for (const SignalEntry& entry : g_signals.outputs) {
    if (entry.slot == 0 || entry.slot > count) continue;
    uint8_t& value = bytes[entry.slot - 1].value;
    value = static_cast<uint8_t>((value & ~entry.mask) | entry.inversion_mask);
  }
  if (!rt_module().declare_outputs_off(bytes.data(), count)) log_line("Error - RTModul off state not declared");
}

// After an output's definition changed: its old pin goes to its off level,
// unless an output (itself, its move refused or to the same pin, or
// another) still drives it. Left as it was, a pin that was on would stay on
// for good (no entry switches it off any more) and be part of the declared
// off state.
void release_output_pin(const SignalEntry& entry) {
  if (entry.slot == 0) return;
  for (const SignalEntry& other : g_signals.outputs) {
    if (other.slot == entry.slot && (other.mask & entry.mask) != 0) return;
  }
  uint8_t& value = g_signals.ports.output_values[entry.slot - 1];
  value = static_cast<uint8_t>((value & ~entry.mask) | entry.inversion_mask);
}

void hand_over_output_values() {
  const PortTables& ports = g_signals.ports;
  for (int32_t slot = 0; slot < kPortSlots && ports.output_ports[slot] != 0; ++slot) {
    set_output_value(slot, ports.output_values[slot]);
  }
}

}  // namespace

int32_t define_input(int32_t n, uint32_t port, int32_t bit, bool inverted) {
  if (!valid_signal(n)) return 1;
  const int32_t result = define_signal(g_signals.inputs[n], g_signals.ports.input_ports, port, bit, inverted);
  set_slave_axis_follows_x(input_configured(kSlaveReferenceInput));
  if (result == 0 && g_signals.ports.active) push_port_tables();
  return result;
}

int32_t define_output(int32_t n, uint32_t port, int32_t bit, bool inverted) {
  if (!valid_signal(n)) return 1;
  const SignalEntry before = g_signals.outputs[n];
  const int32_t result =
      define_signal(g_signals.outputs[n], g_signals.ports.output_ports, port, bit, inverted);
  release_output_pin(before);
  if (result == 0 && g_signals.ports.active) {
    if (g_signals.outputs[n].state != 0) {
      output_set(n);
    } else {
      output_clear(n);
    }
    push_port_tables();
    write_outputs();
  }
  return result;
}

bool get_input_definition(int32_t n, SignalDefinition* definition) {
  return valid_signal(n) && get_definition(g_signals.inputs[n], g_signals.ports.input_ports, definition);
}

bool get_output_definition(int32_t n, SignalDefinition* definition) {
  return valid_signal(n) && get_definition(g_signals.outputs[n], g_signals.ports.output_ports, definition);
}

bool input_configured(int32_t n) { return valid_signal(n) && g_signals.inputs[n].slot != 0; }

bool output_configured(int32_t n) { return valid_signal(n) && g_signals.outputs[n].slot != 0; }

void clear_signal_tables() {
  g_signals = SignalTables{};
  set_slave_axis_follows_x(false);
}

bool input_active(int32_t n) {
  if (!valid_signal(n)) return false;
  const SignalEntry& entry = g_signals.inputs[n];
  if (entry.slot == 0) return false;
  const uint8_t value = g_signals.ports.input_values[entry.slot - 1];
  return ((value & entry.mask) ^ entry.inversion_mask) != 0;
}

bool output_is_on(int32_t n) { return valid_signal(n) && g_signals.outputs[n].state != 0; }

void output_set(int32_t n) {
  if (!valid_signal(n)) return;
  SignalEntry& entry = g_signals.outputs[n];
  if (entry.slot != 0) {
    uint8_t& value = g_signals.ports.output_values[entry.slot - 1];
    value = static_cast<uint8_t>((value | entry.mask) ^ entry.inversion_mask);
  }
  entry.state = 1;
}

void output_clear(int32_t n) {
  if (!valid_signal(n)) return;
  SignalEntry& entry = g_signals.outputs[n];
  if (entry.slot != 0) {
    uint8_t& value = g_signals.ports.output_values[entry.slot - 1];
    value = static_cast<uint8_t>((value & ~entry.mask) ^ entry.inversion_mask);
  }
  entry.state = 0;
}

void all_outputs_off() {
  // What the output entries changed meanwhile is taken first, so that none
  // of it switches an output on again.
  if (g_signals.ports.active) sync_output_states();
  for (int32_t n = 0; n < kSignalCount; ++n) output_clear(n);
  for (int32_t n = 0; n < kSignalCount; ++n) input_rising(n);
  if (!g_signals.ports.active) return;
  // The toggle callback pumps and modulates its ports whatever their
  // outputs' states: it gets neither port, so it writes their off bits.
  set_toggle_output(0, 0, 0, false);
  set_toggle_output(1, 0, 0, false);
  set_toggle_output(2, 0, 0, false);
  hand_over_output_values();
}

void set_signal_outputs(uint8_t value) {
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t n = kSignalOutputFirst + k;
    const bool on = (value >> k) & 1;
    if (on == output_is_on(n)) continue;
    if (on) {
      output_set(n);
    } else {
      output_clear(n);
    }
  }
}

bool input_rising(int32_t n) {
  if (!input_configured(n)) return false;
  const uint8_t active = input_active(n) ? 1 : 0;
  const bool edge = g_signals.rising_memory[n] == 0 && active == 1;
  g_signals.rising_memory[n] = active;
  return edge;
}

bool input_falling(int32_t n) {
  if (!input_configured(n)) return false;
  const uint8_t active = input_active(n) ? 1 : 0;
  const bool edge = g_signals.falling_memory[n] == 1 && active == 0;
  g_signals.falling_memory[n] = active;
  return edge;
}

void push_port_tables() {
  for (int32_t slot = 0; slot < kPortSlots; ++slot) {
    set_input_port(slot, g_signals.ports.input_ports[slot]);
    set_output_port(slot, g_signals.ports.output_ports[slot]);
  }
  SignalDefinition definition;
  if (get_output_definition(kChargePumpOutput, &definition)) {
    set_toggle_output(0, definition.port, g_signals.outputs[kChargePumpOutput].mask, false);
  } else {
    set_toggle_output(0, 0, 0, false);
  }
  if (get_output_definition(kPwmOutput, &definition)) {
    set_toggle_output(1, definition.port, g_signals.outputs[kPwmOutput].mask, definition.inverted);
  } else {
    set_toggle_output(1, 0, 0, false);
  }
  g_signals.ports.active = true;
  declare_outputs_off();
}

void read_inputs() {
  PortTables& ports = g_signals.ports;
  const int32_t debounce_ms = param(Param::PZEIT);
  // Timed on the steps' own clock at 1 ms, not on the wall clock's
  // hundredths: a switch is taken the same distance into its travel at every
  // run, and a debounce of 2 ms does not last 10 to 20.
  const uint32_t now_ms = rt_module().machine_ms();
  for (int32_t slot = 0; slot < kPortSlots && ports.input_ports[slot] != 0; ++slot) {
    const uint8_t raw = get_input_value(slot);
    if (raw != ports.last_raw_values[slot]) {
      ports.change_times_ms[slot] = now_ms;
      ports.last_raw_values[slot] = raw;
      if (debounce_ms == 0) ports.input_values[slot] = raw;
    } else if (now_ms - ports.change_times_ms[slot] >= static_cast<uint32_t>(debounce_ms)) {
      ports.input_values[slot] = raw;
    }
  }
}

void sync_output_states() {
  for (int32_t n = 0; n < kSignalCount; ++n) {
    bool on = false;
    if (!take_output_state_change(n, &on)) continue;
    if (on) {
      output_set(n);
    } else {
      output_clear(n);
    }
  }
  for (int32_t n = 0; n < kSignalCount; ++n) set_input_state(n, input_active(n));
}

void write_outputs() {
  sync_output_states();
  hand_over_output_values();
}

bool write_output_bytes_to_ports() {
  const PortTables& ports = g_signals.ports;
  bool written = true;
  for (int32_t slot = 0; slot < kPortSlots && ports.output_ports[slot] != 0; ++slot) {
    written = rt_module().write_port(ports.output_ports[slot], ports.output_values[slot]) && written;
  }
  return written;
}

}  // namespace tvlink

