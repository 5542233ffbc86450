// The tests' stand-in for the step callback's reading of the ring.
#include "step_output.h"

#include <cstdio>

#include "steps/shared_field.h"
#include "steps/step_queue.h"

namespace tvlink_test {

bool take_entry(tvlink::StepMemory& memory, TakenEntry* entry) {
  const uint32_t read = tvlink::load_acquire(memory.read_index);
  if ((read & tvlink::kStepRingHeld) != 0 || read == tvlink::load_acquire(memory.write_index)) return false;
  const uint32_t slot = (read + 1) & tvlink::kStepRingMask;
  entry->slot = slot;
  // The planner may rewrite a queued interval and parameter at any time.
  entry->interval = tvlink::load_shared(memory.intervals[slot]);
  entry->stepdir = memory.stepdir[slot];
  entry->param = tvlink::load_shared(memory.params[slot]);
  entry->ramp_class = memory.ramp_classes[slot];
  for (int axis = 0; axis < tvlink::kAxisCount; ++axis) entry->increments[axis] = memory.increments[axis][slot];
  if (!tvlink::step_ring_commit_read(memory, read, slot)) return false;
  if (entry->interval > tvlink::kLastSpecialKind) {
    for (int axis = 0; axis < tvlink::kAxisCount; ++axis) {
      tvlink::store_shared(memory.positions_steps[axis],
                           tvlink::load_shared(memory.positions_steps[axis]) + entry->increments[axis]);
    }
    tvlink::step_ring_count_step_output(memory);
  }
  return true;
}

std::vector<TakenEntry> queued_entries(const tvlink::StepMemory& memory) {
  std::vector<TakenEntry> entries;
  const uint32_t write = memory.write_index;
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
    if (entry.interval > tvlink::kLastSpecialKind) {
      std::snprintf(line, sizeof line, "%u %u c%d %02X\n", static_cast<unsigned>(entry.interval),
                    static_cast<unsigned>(entry.param), static_cast<int>(entry.ramp_class),
                    static_cast<unsigned>(entry.stepdir));
    } else {
      std::snprintf(line, sizeof line, "%s %02X\n", tvlink::special_kind_name(entry.interval),
                    static_cast<unsigned>(entry.interval == tvlink::kSpecialDirection ? entry.stepdir : entry.param));
    }
    text += line;
  }
  return text;
}

void set_port_input(tvlink::StepMemory& memory, int slot, uint8_t value) {
  tvlink::store_shared(memory.input_values[slot], value);
}

}  // namespace tvlink_test
