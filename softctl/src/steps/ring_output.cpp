// Taking entries from the step ring and carrying them out (kernel mode).
#include "steps/ring_output.h"

#include <algorithm>
#include <atomic>

#include "steps/shared_field.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

constexpr uint32_t kWait50msDelay_100ns = 500000;
constexpr uint64_t kFullOverride = 128;
constexpr int kFirstSignalOutput = 242;
constexpr int kSignalOutputCount = 8;
// The longest delay between two ticks (about 107 s): the re-arm works on
// signed 32-bit differences of the machine time, which a delay near 2^31
// units would wrap into the past (a tick at once instead of minutes later).
constexpr uint64_t kLongestTickDelay_100ns = uint64_t{1} << 30;

// The queued-steps count is left as it is: the ramp follower counts a step
// before it publishes it, and a tick between the two would wipe that count,
// so the cycle thread would see no step queued while one still waits in the
// ring. Every side keeps the count exact instead (step_queue.h). The
// drained mark is set against the word the tick read before the indexes,
// for the same reason.
void ring_ran_empty(StepMemory& memory, uint32_t drained_at_tick_start) {
  store_shared(memory.waiting, uint8_t{0});
  step_ring_mark_drained(memory, drained_at_tick_start);
  uint32_t stepping = 2;
  std::atomic_ref<uint32_t>(memory.motion_state).compare_exchange_strong(stepping, 0);
  store_shared(memory.ramp_step, 0u);
}

// A wait entry that still holds: it stays in the ring and ends the tick
// with *delay. Counting down a 50-ms wait is part of its holding.
bool wait_holds(StepMemory& memory, uint32_t slot, uint32_t kind, uint32_t* delay) {
  const uint8_t param = load_shared(memory.params[slot]);
  bool holds = false;
  if (kind == kSpecialWait50ms && param != 0) {
    store_shared(memory.params[slot], static_cast<uint8_t>(param - 1));
    *delay = kWait50msDelay_100ns;
    holds = true;
  } else if (kind == kSpecialWaitInput || kind == kSpecialWaitInputNegated) {
    const bool active = load_shared(memory.input_states[param]) != 0;
    holds = kind == kSpecialWaitInput ? !active : active;
    *delay = kIdleTickDelay_100ns;
  }
  if (holds) store_shared(memory.waiting, uint8_t{1});
  return holds;
}

// A special entry taken from the ring; true when it ends the tick (with *delay).
bool run_special(StepMemory& memory, uint32_t slot, uint32_t kind, uint32_t* delay) {
  const uint8_t param = load_shared(memory.params[slot]);
  switch (kind) {
    case kSpecialOverride:
      store_shared(memory.override_mode, uint32_t{param});
      return false;
    case kSpecialSpindle:
      store_shared(memory.spindle_value, uint32_t{param});
      return false;
    case kSpecialCommandIncrement:
      std::atomic_ref<uint32_t>(memory.command_counter).fetch_add(1);
      return false;
    case kSpecialSetOutput: {
      const auto output = static_cast<int8_t>(param);
      if (output >= 0) {
        store_shared(memory.output_states[output], uint8_t{1});
      } else {
        store_shared(memory.output_states[-output], uint8_t{0});
      }
      return false;
    }
    case kSpecialSignal:
      for (int bit = 0; bit < kSignalOutputCount; ++bit) {
        store_shared(memory.output_states[kFirstSignalOutput + bit], static_cast<uint8_t>((param >> bit) & 1));
      }
      return false;
    case kSpecialWait50ms:
    case kSpecialWaitInput:
    case kSpecialWaitInputNegated:
      store_shared(memory.waiting, uint8_t{0});
      return false;
    case kSpecialDirection:
      store_shared(memory.motion_state, 1u);
      *delay = kShortTickDelay_100ns;
      return true;
    default:  // BremsRel, Sonder
      return false;
  }
}

uint32_t step_delay(const StepMemory& memory, uint32_t slot, uint32_t interval) {
  uint64_t delay = uint64_t{interval} * kIntervalUnit_100ns;
  const uint32_t override_value = load_shared(memory.override_value);
  if (load_shared(memory.override_mode) == 1 && override_value != 0) {
    delay = delay * kFullOverride / override_value;
    const int ramp_class = std::clamp<int>(memory.ramp_classes[slot], 0, kAxisCount - 1);
    const int32_t minimum = load_shared(memory.class_min_delay_100ns[ramp_class]);
    delay = std::max<uint64_t>(delay, static_cast<uint64_t>(std::max(minimum, 0)));
  }
  return static_cast<uint32_t>(std::min(delay, kLongestTickDelay_100ns));
}

}  // namespace

RingEntry take_ring_entry(StepMemory& memory, RingRead& at, bool may_step) {
  if ((at.read & kStepRingHeld) != 0) return {.delay = kShortTickDelay_100ns};
  if (at.read == at.write) {
    if (!at.took_entry) ring_ran_empty(memory, at.drained);
    return {.delay = kIdleTickDelay_100ns};
  }
  const uint32_t slot = (at.read + 1) & kStepRingMask;
  const uint32_t interval = load_shared(memory.intervals[slot]);
  RingEntry entry{.slot = slot, .interval = interval, .delay = kIdleTickDelay_100ns};
  const bool step = interval > kLastSpecialKind;
  if (!step && wait_holds(memory, slot, interval, &entry.delay)) {
    entry.outcome = RingEntryOutcome::kWaiting;
    return entry;
  }
  if (step && !may_step) {
    entry.outcome = RingEntryOutcome::kTooEarly;
    return entry;
  }
  if (!step_ring_commit_read(memory, at.read, slot)) {
    entry.delay = kShortTickDelay_100ns;
    return entry;
  }
  at.read = slot;
  at.took_entry = true;
  if (step) {
    entry.outcome = RingEntryOutcome::kStep;
    return entry;
  }
  entry.outcome = RingEntryOutcome::kSpecial;
  entry.ends_tick = run_special(memory, slot, interval, &entry.delay);
  return entry;
}

uint32_t apply_step_entry(StepMemory& memory, uint32_t slot, uint32_t interval) {
  const uint32_t delay = step_delay(memory, slot, interval);
  for (int axis = 0; axis < kAxisCount; ++axis) {
    store_shared(memory.positions_steps[axis],
                 load_shared(memory.positions_steps[axis]) + memory.increments[axis][slot]);
  }
  step_ring_count_step_output(memory);
  store_shared(memory.motion_state, 2u);
  store_shared(memory.ramp_step, load_shared(memory.params[slot]) != 0 ? 1u : 0u);
  return delay;
}

}  // namespace tvlink
