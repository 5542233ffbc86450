// The step/direction and phase-pattern callbacks: one tick each.
#include "steps/step_callback.h"

#include <algorithm>

#include "steps/ring_output.h"
#include "steps/shared_field.h"
#include "vemrel/vemrel.h"

namespace tvlink {
namespace {

constexpr int32_t kMachineTimeClock = 11;
constexpr uint32_t kControlRegisterOffset = 2;
constexpr uint32_t kPhaseStrobeWait_100ns = 10;
constexpr uint32_t kPhaseCount = 8;

enum class OutputMode { kStepDirection, kPhasePattern };

// The phase-pattern output's axes X, Y and Z; the 4th axis has none.
struct PhaseAxis {
  uint8_t step_bit;
  uint8_t direction_bit;
  uint8_t code;
};
constexpr PhaseAxis kPhaseAxes[] = {{0x02, 0x01, 0x00}, {0x08, 0x04, 0x40}, {0x20, 0x10, 0x80}};

void read_input_ports(StepMemory& memory) {
  for (int slot = 0; slot < kPortSlots; ++slot) {
    const int16_t port = load_shared(memory.input_ports[slot]);
    if (port == 0) break;
    store_shared(memory.input_values[slot], static_cast<uint8_t>(BV_inpb(static_cast<uint16_t>(port))));
  }
}

// Writes every output port from the block; returns the control value: that
// of the step port's control register with the strobe bit cleared, else 0.
uint8_t write_output_ports(StepMemory& memory) {
  const uint32_t control_port = load_shared(memory.step_port) + kControlRegisterOffset;
  uint8_t control = 0;
  for (int slot = 0; slot < kPortSlots; ++slot) {
    const int16_t port = load_shared(memory.output_ports[slot]);
    if (port == 0) break;
    const uint8_t value = load_shared(memory.output_values[slot]);
    BV_outpb(static_cast<uint16_t>(port), value);
    if (static_cast<uint16_t>(port) == control_port) control = static_cast<uint8_t>(value & ~1u);
  }
  return control;
}

// One step of X, Y and Z each through their phase patterns, every pattern
// latched by a strobe on the control register.
void output_phase_patterns(StepMemory& memory, uint8_t stepdir, uint32_t port, uint8_t control) {
  for (int axis = 0; axis < static_cast<int>(std::size(kPhaseAxes)); ++axis) {
    const PhaseAxis& phase = kPhaseAxes[axis];
    if ((stepdir & phase.step_bit) == 0) continue;
    uint32_t index = load_shared(memory.phase_index[axis]);
    index = ((stepdir & phase.direction_bit) != 0 ? index + 1 : index - 1) % kPhaseCount;
    store_shared(memory.phase_index[axis], index);
    BV_outpb(port, static_cast<uint8_t>(memory.phase_patterns[index] + phase.code));
    BV_microDelay(kPhaseStrobeWait_100ns);
    BV_outpb(port + kControlRegisterOffset, static_cast<uint8_t>(control + 1));
    BV_microDelay(kPhaseStrobeWait_100ns);
    BV_outpb(port + kControlRegisterOffset, control);
    BV_microDelay(kPhaseStrobeWait_100ns);
  }
}

// Outputs the committed step entry at slot; returns the delay to the next
// tick. *written_at: the machine time as the step reached the port.
uint32_t output_step(StepMemory& memory, uint32_t slot, uint32_t interval, OutputMode mode, uint8_t control,
                     uint32_t* written_at) {
  const uint8_t stepdir = memory.stepdir[slot];
  const uint32_t port = load_shared(memory.step_port);
  if (mode == OutputMode::kStepDirection) {
    BV_outpb(port, stepdir & memory.first_step_mask);
    *written_at = machine_time_100ns();
    const uint32_t pulse = load_shared(memory.pulse_delay_100ns);
    if (pulse > 0) BV_microDelay(pulse);
  } else {
    *written_at = machine_time_100ns();
    output_phase_patterns(memory, stepdir, port, control);
  }
  const uint32_t delay = apply_step_entry(memory, slot, interval);
  if (mode == OutputMode::kStepDirection) BV_outpb(port, stepdir & memory.second_step_mask);
  return delay;
}

// What a tick did: output a step, ended without one, or found a step at the
// front that it was too early for (nothing taken, the schedule unchanged).
enum class TickOutcome { kStep, kNoStep, kTooEarly };

struct TickResult {
  TickOutcome outcome;
  uint32_t delay;
  uint32_t written_at = 0;  // a step's: when it reached the port
  uint32_t slot = 0;        // a step's
};

// Takes entries from the ring up to the first that ends the tick
// (ring_output.h); a step among them goes to the port.
TickResult output_next_entry(StepMemory& memory, OutputMode mode, uint8_t control, bool may_step) {
  RingRead at = begin_ring_read(memory);
  for (;;) {
    const RingEntry entry = take_ring_entry(memory, at, may_step);
    switch (entry.outcome) {
      case RingEntryOutcome::kSpecial:
        if (!entry.ends_tick) continue;
        return {TickOutcome::kNoStep, entry.delay};
      case RingEntryOutcome::kStep: {
        TickResult result{TickOutcome::kStep, 0};
        result.slot = entry.slot;
        result.delay = output_step(memory, entry.slot, entry.interval, mode, control, &result.written_at);
        return result;
      }
      case RingEntryOutcome::kTooEarly:
        return {TickOutcome::kTooEarly, 0};
      case RingEntryOutcome::kNone:
      case RingEntryOutcome::kWaiting:
        return {TickOutcome::kNoStep, entry.delay};
    }
  }
}

// The output never catches up: a tick that ran late counts its delay from
// when it ran, and a step held up between the tick's start and its port
// write for longer than a tick's own work counts it from that write, so no
// two steps come closer than the delay the first of them asked for (its
// interval, or under override its class's minimum) less that work. A step that fell behind by more
// than a few of its delays is counted as a slip of the schedule, for the
// cycle to report.
constexpr uint32_t kSlipDelays = 4;
constexpr uint32_t kTickWork_100ns = 100;

// A stall a motor cannot ride through (step_callback.h): the step came more
// than kStallLimitSteps of its own delays after it was due, while its ramp
// class stepped faster than its start speed. Such a stall is counted for the
// cycle apart from the slips (it is one of them too).
void count_lag(StepMemory& memory, uint32_t slot, uint32_t delay, uint32_t behind) {
  const int ramp_class = std::clamp<int>(memory.ramp_classes[slot], 0, kAxisCount - 1);
  const auto start = static_cast<uint32_t>(std::max(load_shared(memory.class_start_delay_100ns[ramp_class]), 0));
  // An unknown start interval (0) counts none.
  const bool stall = delay < start && behind > uint64_t{kStallLimitSteps} * delay;
  if (stall) {
    std::atomic_ref<uint32_t>(memory.schedule_stalls).fetch_add(1);
    store_shared(memory.last_stall_100ns, behind);
  }
  if (stall || behind > uint64_t{kSlipDelays} * delay) {
    std::atomic_ref<uint32_t>(memory.schedule_slips).fetch_add(1);
    store_shared(memory.last_slip_100ns, behind);
  }
}

uint32_t run_tick(void* block, void* context, OutputMode mode) {
  StepMemory& memory = *static_cast<StepMemory*>(block);
  const uint32_t timer = timer_of_callback(context);
  BV_stopTimer(timer);
  // Wrap-safe: only 32-bit differences of the machine time count.
  const uint32_t target = load_shared(memory.next_tick_target_100ns);
  const uint32_t now = machine_time_100ns();
  const auto ahead = static_cast<int32_t>(target - now);
  // A target further ahead than the delay that set it is stale: the clock's
  // low 32 bits came round past it (the machine slept for minutes). The
  // tick counts as late rather than waiting for the wrap.
  const bool stale = ahead > 0 && static_cast<uint32_t>(ahead) > load_shared(memory.last_delay_100ns);
  const bool late = ahead < 0 || stale;
  if (ahead >= 1 && ahead < static_cast<int32_t>(kStepBusyWaitLimit_100ns)) BV_microDelay(static_cast<uint32_t>(ahead));
  read_input_ports(memory);
  const uint8_t control = mode == OutputMode::kPhasePattern ? write_output_ports(memory) : 0;
  // Far early (the first tick after the start, a timer that fired early):
  // the specials go on, a step waits for its time.
  const bool far_early = !late && ahead >= static_cast<int32_t>(kStepBusyWaitLimit_100ns);
  const TickResult tick = output_next_entry(memory, mode, control, !far_early);
  uint32_t next_target = target;
  if (tick.outcome != TickOutcome::kTooEarly) {
    store_shared(memory.last_delay_100ns, tick.delay);
    uint32_t ran_at = late ? now : target;
    if (tick.outcome == TickOutcome::kStep &&
        static_cast<int32_t>(tick.written_at - ran_at) > static_cast<int32_t>(kTickWork_100ns)) {
      ran_at = tick.written_at;
    }
    const uint32_t behind = ran_at - target;
    if (tick.outcome == TickOutcome::kStep) count_lag(memory, tick.slot, tick.delay, behind);
    next_target = ran_at + tick.delay;
    store_shared(memory.next_tick_target_100ns, next_target);
  }
  const auto until = static_cast<int32_t>(next_target - machine_time_100ns());
  const int32_t lead = static_cast<int32_t>(kStepTimerLead_100ns);
  BV_startTimer(timer, 0, static_cast<uint32_t>(std::max(until, lead + kStepTimerMinimum_100ns) - lead));
  return 0;
}

}  // namespace

uint64_t machine_clock_100ns() {
  uint64_t now = 0;
  BV_getClock(&now, kMachineTimeClock);
  return now;
}

uint32_t machine_time_100ns() { return static_cast<uint32_t>(machine_clock_100ns()); }

uint32_t step_direction_callback(void* block, void* context) {
  return run_tick(block, context, OutputMode::kStepDirection);
}

uint32_t phase_pattern_callback(void* block, void* context) {
  return run_tick(block, context, OutputMode::kPhasePattern);
}

}  // namespace tvlink
