// The output side's reading of the step ring: takes one entry at a time and
// carries it out on the block (a special's effect; a step's positions, count
// and state words). The step callback runs every entry of its ticks through
// it and adds only the port writes and the timing; the controller's tests
// drive the output with the same functions.
//
// Kernel mode, any instant: constant time, no allocation, no lock; a few
// loads and stores of the block per entry.
#pragma once

#include <cstdint>

#include "steps/shared_field.h"
#include "steps/step_memory.h"

namespace tvlink {

// Delays of a tick without a step: an empty ring, or a run of specials
// that reached the ring's end; a held ring or a direction change.
inline constexpr uint32_t kIdleTickDelay_100ns = 10000;
inline constexpr uint32_t kShortTickDelay_100ns = 1000;

// The ring's indexes as a tick found them; take_ring_entry moves read on.
// Every entry is committed against the read index the tick last stored, so
// a flush or a hold of the cycle thread in between wins.
struct RingRead {
  uint32_t read;
  uint32_t write;
  uint32_t drained;  // the drained word, read before the indexes
  bool took_entry = false;
};

// The drained word first: a ramp follower's clear seen there brings the step
// it published before it into the indexes read next, and a clear after it
// makes the tick's drained mark fail (step_ring_mark_drained). between_reads
// runs between the two: the tests publish a move there.
template <typename BetweenReads>
RingRead begin_ring_read(StepMemory& memory, BetweenReads&& between_reads) {
  const uint32_t drained = load_acquire(memory.drained);
  between_reads();
  const uint32_t read = load_acquire(memory.read_index);
  return {read, load_acquire(memory.write_index), drained};
}
inline RingRead begin_ring_read(StepMemory& memory) {
  return begin_ring_read(memory, [] {});
}

enum class RingEntryOutcome : uint8_t {
  kNone,      // nothing taken: the ring is held, empty or at its end, or a flush won
  kWaiting,   // a wait entry that still holds; it stays in the ring
  kTooEarly,  // a step entry the caller may not take yet; it stays in the ring
  kSpecial,   // a special entry taken and carried out
  kStep,      // a step entry taken; the caller outputs it, then apply_step_entry
};

// Sixteen bytes, so that it comes back in registers.
struct RingEntry {
  RingEntryOutcome outcome = RingEntryOutcome::kNone;
  // A special that does not end the tick leaves it to take the next entry.
  bool ends_tick = false;
  uint32_t slot = 0;      // of the entry taken or left in the ring
  uint32_t interval = 0;  // a step's interval, a special's kind
  // kNone, kWaiting and a special that ends the tick: the delay to the next tick.
  uint32_t delay = 0;
};
static_assert(sizeof(RingEntry) == 16);

// Takes the entry after at.read. A tick that may not step leaves a step
// entry in the ring. A tick that finds the ring empty before it took
// anything marks it drained and the motion idle.
RingEntry take_ring_entry(StepMemory& memory, RingRead& at, bool may_step);

// Carries out the step entry take_ring_entry took at slot, once it is on the
// port: the axis positions move by its increments, it counts as output and
// the motion state reads stepping. Returns the delay to the next tick.
uint32_t apply_step_entry(StepMemory& memory, uint32_t slot, uint32_t interval);

}  // namespace tvlink
