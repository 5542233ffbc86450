// Walking and rewriting the queued entries of the step ring.
#include "steps/queued_entries.h"

#include <atomic>

#include "steps/shared_field.h"
#include "steps/step_queue.h"

namespace tvlink {

QueuedEntries QueuedEntries::snapshot() {
  QueuedEntries entries;
  entries.memory_ = step_memory();
  if (entries.memory_ != nullptr) {
    entries.write_ = load_shared(entries.memory_->write_index);
    entries.read_ = load_acquire(entries.memory_->read_index);
  }
  return entries;
}

bool QueuedEntries::is_step(uint32_t slot) const { return interval(slot) > kLastSpecialKind; }

uint32_t QueuedEntries::interval(uint32_t slot) const { return memory_->intervals[slot]; }

int8_t QueuedEntries::ramp_class(uint32_t slot) const { return memory_->ramp_classes[slot]; }

void QueuedEntries::rewrite(uint32_t slot, uint32_t new_interval, uint8_t param) const {
  store_shared(memory_->intervals[slot], new_interval);
  store_shared(memory_->params[slot], param);
}

std::optional<uint32_t> QueuedEntries::newest_step() const {
  if (empty()) return std::nullopt;
  for (uint32_t slot = write_; slot != read_; slot = previous(slot)) {
    if (is_step(slot)) return slot;
  }
  return std::nullopt;
}

int32_t QueuedEntries::count_steps(uint32_t after, uint32_t last) const {
  int32_t count = 0;
  for (uint32_t slot = after; slot != last;) {
    slot = next(slot);
    if (is_step(slot)) ++count;
  }
  return count;
}

void QueuedEntries::truncate_after(uint32_t last) const {
  if (memory_ == nullptr || last == write_) return;
  auto distance = [this](uint32_t slot) { return (slot - read_) & kStepRingMask; };
  // The output may run on while the end moves back: it is held where it
  // stands meanwhile, so that it can neither pass the new end nor find the
  // write index behind its read index.
  std::atomic_ref<uint32_t> read_index(memory_->read_index);
  uint32_t read = read_index.load(std::memory_order_acquire);
  while (!read_index.compare_exchange_weak(read, read | kStepRingHeld, std::memory_order_acq_rel)) {
  }
  uint32_t end = last;
  if (distance(read) < distance(last)) {
    store_release(memory_->write_index, last);
    // A tick that began before the hold takes at most the entry after read,
    // which the ring keeps.
    store_release(memory_->read_index, read);
  } else {
    // The output has reached the new end: the ring ends where it stands. The
    // rest is discarded from the read side, as by a flush, so that a tick
    // that began before the hold cannot commit.
    end = read;
    store_release(memory_->read_index, write_);
  }
  const int32_t dropped = count_steps(end, write_);
  std::atomic_ref<int32_t> queued(memory_->queued_steps);
  int32_t current = queued.load();
  while (!queued.compare_exchange_weak(current, current > dropped ? current - dropped : 0)) {
  }
}

}  // namespace tvlink
