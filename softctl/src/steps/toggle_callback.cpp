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

void toggle_outputs(ToggleMemory& memory) {
  const int16_t charge_pump_port = load_shared(memory.charge_pump_port);
  const int16_t pwm_port = load_shared(memory.pwm_port);
  if (charge_pump_port != 0 || pwm_port != 0) {
    store_shared(memory.charge_pump_phase, load_shared(memory.charge_pump_phase) == 0 ? 1u : 0u);
    const uint32_t slot = (load_shared(memory.pwm_slot_counter) + 1) % kPwmSlots;
    store_shared(memory.pwm_slot_counter, slot);
    store_shared(memory.pwm_state, slot < load_shared(memory.pwm_duty_slots) ? 1u : 0u);
  }
  const bool pump_high = load_shared(memory.charge_pump_phase) != 0;
  const bool pwm_high = (load_shared(memory.pwm_state) != 0) != (load_shared(memory.pwm_inverted) != 0);
  for (int slot = 0; slot < kPortSlots; ++slot) {
    const int16_t port = load_shared(memory.output_ports[slot]);
    if (port == 0) break;
    uint8_t value = load_shared(memory.output_shadow[slot]);
    if (port == charge_pump_port) value = with_bits(value, load_shared(memory.charge_pump_mask), pump_high);
    if (port == pwm_port) value = with_bits(value, load_shared(memory.pwm_mask), pwm_high);
    store_shared(memory.output_shadow[slot], value);
    BV_outpb(static_cast<uint16_t>(port), value);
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
