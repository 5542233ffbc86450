// The toggle callback: charge pump, PWM and the output ports' shadows.
#include "steps/toggle_callback.h"

#include "steps/shared_field.h"
#include "steps/step_callback.h"
#include "steps/step_memory.h"
#include "vemrel/vemrel.h"

namespace tvlink {
namespace {

uint8_t with_bits(uint8_t value, uint8_t mask, bool set) {
  return static_cast<uint8_t>(set ? value | mask : value & ~mask);
}

// The controller is the only writer of the shadow values (set_output_value):
// the tick lays the pump and PWM bits over a copy and never stores it back,
// so a switch-off the controller writes meanwhile is never undone.
uint8_t port_value(ToggleMemory& shared, int slot, int16_t port) {
  uint8_t value = load_shared(shared.output_shadow[slot]);
  if (port == load_shared(shared.charge_pump_port)) {
    value = with_bits(value, load_shared(shared.charge_pump_mask), load_shared(shared.charge_pump_phase) != 0);
  }
  if (port == load_shared(shared.pwm_port)) {
    const bool pwm_high = (load_shared(shared.pwm_state) != 0) != (load_shared(shared.pwm_inverted) != 0);
    value = with_bits(value, load_shared(shared.pwm_mask), pwm_high);
  }
  return value;
}

// A value the controller hands over while the tick writes the port (its
// last one at close among them) is written again before the tick ends, so
// the port never keeps an older byte than the shadow. Bounded: the next
// tick takes what is left.
constexpr int kPortWriteRetries = 4;

void toggle_outputs(ToggleMemory& memory) {
  const int16_t charge_pump_port = load_shared(memory.charge_pump_port);
  const int16_t pwm_port = load_shared(memory.pwm_port);
  if (charge_pump_port != 0 || pwm_port != 0) {
    store_shared(memory.charge_pump_phase, load_shared(memory.charge_pump_phase) == 0 ? 1u : 0u);
    const uint32_t slot = (load_shared(memory.pwm_slot_counter) + 1) % kPwmSlots;
    store_shared(memory.pwm_slot_counter, slot);
    store_shared(memory.pwm_state, slot < load_shared(memory.pwm_duty_slots) ? 1u : 0u);
  }
  for (int slot = 0; slot < kPortSlots; ++slot) {
    const int16_t port = load_shared(memory.output_ports[slot]);
    if (port == 0) break;
    uint8_t value = port_value(memory, slot, port);
    for (int retry = 0; retry <= kPortWriteRetries; ++retry) {
      BV_outpb(static_cast<uint16_t>(port), value);
      const uint8_t now = port_value(memory, slot, port);
      if (now == value) break;
      value = now;
    }
  }
}

}  // namespace

uint32_t toggle_callback(void* block, void* context) {
  ToggleMemory& memory = *static_cast<ToggleMemory*>(block);
  const uint32_t timer = timer_of_callback(context);
  BV_stopTimer(timer);
  const uint32_t ticks = load_shared(memory.start_counter);
  if (ticks < kToggleQuietTicks) {
    store_shared(memory.start_counter, ticks + 1);
  } else {
    toggle_outputs(memory);
  }
  BV_startTimer(timer, 0, load_shared(memory.rearm_delay_100ns));
  return 0;
}

}  // namespace tvlink
