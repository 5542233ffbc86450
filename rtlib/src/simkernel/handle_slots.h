// HandleSlots: a fixed table of the kernel's records (callbacks, timers),
// found by their handle without a lock, so that the timer thread never waits
// for a thread of normal priority that creates, removes or reads one.
//
// Slot i holds the handle first + step * (i + capacity * k), k counting the
// slot's uses, so a handle names its slot and a removed handle never names
// the record that takes its slot next. A slot's handle word is 0 while it
// is free. Finding pins the slot first and reads its handle second: the
// record is used only when the handle matches, and a slot is taken for a
// new record only while it is free and unpinned. Whatever a pinned user
// reads stays valid until it lets go, also after the handle is removed.
//
//   insert (one thread at a time: its caller's lock)   find (any thread)
//   ----------------------------------------------     ----------------------------
//   slot free (handle 0) and pins 0                    pins + 1
//   fill the record                                     handle == wanted? else pins - 1
//   handle = new handle (release)                       ... use the record ...
//                                                       pins - 1 (release)
//
// The fields a record's filler writes are read by users after the handle
// (acquire); fields that change while the record lives are atomics.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "simkernel/kernel_device.h"

namespace vemrel {

template <class Record, std::size_t kCapacity>
class HandleSlots {
 public:
  struct Slot {
    std::atomic<KernelHandle> handle{0};
    std::atomic<std::uint32_t> pins{0};
    std::uint32_t uses = 0;  // the inserter's alone
    Record record;
  };

  // A pinned slot: the record of the handle asked for, or nothing.
  class Pin {
   public:
    Pin() = default;
    explicit Pin(Slot* slot) : slot_(slot) {}
    Pin(Pin&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
    Pin& operator=(Pin&& other) noexcept {
      release();
      slot_ = std::exchange(other.slot_, nullptr);
      return *this;
    }
    ~Pin() { release(); }
    explicit operator bool() const { return slot_ != nullptr; }
    Record* operator->() const { return &slot_->record; }
    Record& operator*() const { return slot_->record; }
    // The handle still names this record (not removed since).
    bool current(KernelHandle handle) const { return slot_->handle.load(std::memory_order_acquire) == handle; }

   private:
    friend class HandleSlots;
    void release() {
      if (slot_ != nullptr) slot_->pins.fetch_sub(1, std::memory_order_release);
      slot_ = nullptr;
    }
    Slot* slot_ = nullptr;
  };

  HandleSlots(KernelHandle first, KernelHandle step) : first_(first), step_(step) {}
  HandleSlots(const HandleSlots&) = delete;
  HandleSlots& operator=(const HandleSlots&) = delete;

  // Any thread, real-time included: a few atomic operations, no lock, no
  // allocation.
  Pin find(KernelHandle handle) {
    Slot* slot = slotOf(handle);
    if (slot == nullptr) return {};
    slot->pins.fetch_add(1, std::memory_order_seq_cst);
    if (slot->handle.load(std::memory_order_seq_cst) != handle) {
      slot->pins.fetch_sub(1, std::memory_order_release);
      return {};
    }
    return Pin(slot);
  }

  // One thread at a time (the caller's lock), never the timer thread: fill
  // gets the record and its handle before the handle is published; 0 when
  // every slot is taken. The lowest free slot is taken, which keeps the
  // used slots together at the front (hence the timer thread's scans short).
  template <class Fill>
  KernelHandle insert(Fill&& fill) {
    for (std::size_t index = 0; index < kCapacity; ++index) {
      Slot& slot = slots_[index];
      if (slot.handle.load(std::memory_order_acquire) != 0) continue;
      if (slot.pins.load(std::memory_order_seq_cst) != 0) continue;  // a user of the record before
      KernelHandle handle = 0;
      while (handle == 0) handle = handleOf(index, slot.uses++);
      fill(slot.record, handle);
      slot.handle.store(handle, std::memory_order_seq_cst);
      raiseUsed(index + 1);
      return handle;
    }
    return 0;
  }

  // Ends the record's handle: finds fail from now on; users that hold it
  // keep it until they let go.
  void remove(Pin& pin) { pin.slot_->handle.store(0, std::memory_order_seq_cst); }

  // The slots that ever held a record, from the front: a scan reads no
  // further.
  std::size_t used() const { return used_.load(std::memory_order_acquire); }
  // The slot at index for a scan: its handle, 0 when free.
  KernelHandle handleAt(std::size_t index) const { return slots_[index].handle.load(std::memory_order_acquire); }
  Record& recordAt(std::size_t index) { return slots_[index].record; }

 private:
  KernelHandle handleOf(std::size_t index, std::uint32_t uses) const {
    // Wraps as the handles of a counter would, long after any handle of
    // the slot's earlier uses was given up.
    const std::uint64_t sequence = index + std::uint64_t{kCapacity} * uses;
    return static_cast<KernelHandle>(first_ + step_ * sequence);
  }
  Slot* slotOf(KernelHandle handle) {
    const KernelHandle offset = handle - first_;
    if (handle == 0 || offset % step_ != 0) return nullptr;
    return &slots_[(offset / step_) % kCapacity];
  }
  void raiseUsed(std::size_t count) {
    std::size_t used = used_.load(std::memory_order_relaxed);
    while (used < count && !used_.compare_exchange_weak(used, count, std::memory_order_release)) {
    }
  }

  const KernelHandle first_;
  const KernelHandle step_;
  std::atomic<std::size_t> used_{0};
  std::array<Slot, kCapacity> slots_{};
};

}  // namespace vemrel
