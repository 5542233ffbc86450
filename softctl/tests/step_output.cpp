// The step callback's reading of the ring as the tests drive and record it.
#include "step_output.h"

#include <cstdio>

#include "steps/ring_output.h"
#include "steps/shared_field.h"
#include "steps/step_queue.h"

namespace tvlink_test {

// Passes over a 50-ms wait until it stops waiting, then copies the slot's fields out. When it
// returns false, the caller's entry is left untouched.
bool take_entry(tvlink::StepMemory& memory, TakenEntry* entry) {
  // A 50-ms wait counts its parameter down, one tick each: the ticks it
  // held are the parameter it was queued with.
  uint8_t wait_ticks = 0;
  tvlink::RingEntry taken;
  for (;;) {
    tvlink::RingRead at = tvlink::begin_ring_read(memory);
    taken = tvlink::take_ring_entry(memory, at, true);
    // Only the 50-ms wait is repeated, as its own countdown ends it; any other wait leaves the
    // loop and makes the call return false.
    if (taken.outcome != tvlink::RingEntryOutcome::kWaiting || taken.interval != tvlink::kSpecialWait50ms) break;
    ++wait_ticks;
  }
  if (taken.outcome != tvlink::RingEntryOutcome::kSpecial && taken.outcome != tvlink::RingEntryOutcome::kStep) {
    return false;
  }
  const uint32_t slot = taken.slot;
  entry->slot = slot;
  entry->interval = taken.interval;
  entry->stepdir = memory.stepdir[slot];
  // By now the countdown has used up the wait's parameter in the ring, so the counted ticks stand
  // in for it.
  entry->param = taken.interval == tvlink::kSpecialWait50ms ? wait_ticks : tvlink::load_shared(memory.params[slot]);
  entry->ramp_class = memory.ramp_classes[slot];
  for (int axis = 0; axis < tvlink::kAxisCount; ++axis) entry->increments[axis] = memory.increments[axis][slot];
  if (taken.outcome == tvlink::RingEntryOutcome::kStep) tvlink::apply_step_entry(memory, slot, taken.interval);
  return true;
}

std::vector<TakenEntry> queued_entries(const tvlink::StepMemory& memory) {
  std::vector<TakenEntry> entries;
  const uint32_t write = memory.write_index;
  // The read index names the slot consumed last, so the walk advances before it reads, and equal
  // indices mean an empty ring. With read 16380 and write 3 it visits 16381 to 16383, then 0 to 3:
  // seven entries.
  for (uint32_t slot = memory.read_index; slot != write;) {
    slot = (slot + 1) & tvlink::kStepRingMask;
    TakenEntry entry;
    entry.slot = slot;
    entry.interval = memory.intervals[slot];
    entry.stepdir = memory.stepdir[slot];
    entry.param = memory.params[slot];
    entry.ramp_class = memory.ramp_classes[slot];
    for (int axis = 0; axis < tvlink::kAxisCount; ++axis) entry.increments[axis] = memory.increments[axis][slot];
    entries.push_back(entry);
  }
  return entries;
}

std::string queued_text(const tvlink::StepMemory& memory) {
  std::string text;
  char line[64];
  for (const TakenEntry& entry : queued_entries(memory)) {
    // The interval field holds either a special kind or a step's delay, told apart by value. A
    // step of interval 100 with stepdir 0x03 prints as "100 0 c0 03" when its parameter and class
    // are 0.
    if (entry.interval > tvlink::kLastSpecialKind) {
      std::snprintf(line, sizeof line, "%u %u c%d %02X\n", static_cast<unsigned>(entry.interval),
                    static_cast<unsigned>(entry.param), static_cast<int>(entry.ramp_class),
                    static_cast<unsigned>(entry.stepdir));
    } else {
      // A direction entry carries its argument in the step/direction byte, not in the parameter.
      std::snprintf(line, sizeof line, "%s %02X\n", tvlink::special_kind_name(entry.interval),
                    static_cast<unsigned>(entry.interval == tvlink::kSpecialDirection ? entry.stepdir : entry.param));
    }
    text += line;
  }
  return text;
}

// The slot must be a valid index of input_values; it is not checked here.
void set_port_input(tvlink::StepMemory& memory, int slot, uint8_t value) {
  tvlink::store_shared(memory.input_values[slot], value);
}

}  // namespace tvlink_test
