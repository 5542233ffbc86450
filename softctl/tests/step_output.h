// The output side of the step ring as the tests drive it: entries are taken
// and carried out by the step callback's own code (steps/ring_output.h) and
// recorded for the test; the port bytes the callback would have read are set
// by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "steps/step_memory.h"

namespace tvlink_test {

struct TakenEntry {
  uint32_t slot = 0;
  uint32_t interval = 0;
  uint8_t stepdir = 0;
  uint8_t param = 0;
  int8_t ramp_class = 0;
  int8_t increments[tvlink::kAxisCount] = {};
};

// Takes the next entry as a tick of the step callback does, port writes
// aside; false when nothing was taken (the ring is empty or held, or a wait
// for an input holds). A 50-ms wait runs out at once: the ticks it holds for
// follow one another without time passing.
bool take_entry(tvlink::StepMemory& memory, TakenEntry* entry);
// Entries after the read index, oldest first; the ring is left as it is.
std::vector<TakenEntry> queued_entries(const tvlink::StepMemory& memory);
// One line per queued entry: step entries "interval param class stepdir",
// special entries their name and parameter.
std::string queued_text(const tvlink::StepMemory& memory);
// The byte the step callback read from input port slot.
void set_port_input(tvlink::StepMemory& memory, int slot, uint8_t value);

}  // namespace tvlink_test
