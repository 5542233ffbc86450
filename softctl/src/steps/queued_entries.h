// The entries of the step ring that are queued and not yet output, as the
// ramp follower and the braking rules walk and rewrite them (cycle thread).
// A rewrite changes one interval and one parameter byte with single stores,
// so the step callback sees the old or the new value of each, never a mix.
#pragma once

#include <cstdint>
#include <optional>

#include "steps/step_memory.h"

namespace tvlink {

class QueuedEntries {
 public:
  // The ring as it is now; empty while no block exists.
  static QueuedEntries snapshot();

  bool empty() const { return memory_ == nullptr || read_ == write_; }
  uint32_t read_index() const { return read_; }
  uint32_t write_index() const { return write_; }
  static uint32_t next(uint32_t slot) { return (slot + 1) & kStepRingMask; }
  static uint32_t previous(uint32_t slot) { return (slot - 1) & kStepRingMask; }

  bool is_step(uint32_t slot) const;
  uint32_t interval(uint32_t slot) const;
  int8_t ramp_class(uint32_t slot) const;
  void rewrite(uint32_t slot, uint32_t interval, uint8_t param) const;
  // The newest queued step entry (walking back from the write index over
  // special entries), if any.
  std::optional<uint32_t> newest_step() const;
  // Step entries in the slots after `after` up to and including `last`.
  int32_t count_steps(uint32_t after, uint32_t last) const;
  // Ends the ring at last (or where the output already stands, if it has
  // reached last): the entries behind it are dropped, and the queued steps
  // lose the step entries among them. The output is held meanwhile.
  void truncate_after(uint32_t last) const;

 private:
  StepMemory* memory_ = nullptr;
  uint32_t read_ = 0;
  uint32_t write_ = 0;
};

}  // namespace tvlink
