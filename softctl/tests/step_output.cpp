// The tests' stand-in for the step callback's reading of the ring.
#include "step_output.h"

#include "shared_field.h"
#include "step_queue.h"

namespace tvlink_test {

bool take_entry(tvlink::StepMemory& memory, TakenEntry* entry) {
  const uint32_t read = tvlink::load_acquire(memory.read_index);
  if (read == tvlink::load_acquire(memory.write_index)) return false;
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

void set_port_input(tvlink::StepMemory& memory, int slot, uint8_t value) {
  tvlink::store_shared(memory.input_values[slot], value);
}

}  // namespace tvlink_test
