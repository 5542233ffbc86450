// The slots of handler_thread_slots.h: blocks of slots chained without a
// lock, a block added when every slot is taken and never freed, so that a
// handler walks them while other threads take and give back theirs.
#include "process/handler_thread_slots.h"

#include <pthread.h>
#include <unistd.h>

#include "base/load_registrations.h"

namespace platform::process {
namespace {

constexpr int kSlotsPerBlock = 256;

struct SlotBlock {
  HandlerThreadSlot slots[kSlotsPerBlock];
  std::atomic<SlotBlock*> next{nullptr};
};

constinit SlotBlock g_first_block;

thread_local HandlerThreadSlot* t_slot = nullptr;

void Clear(HandlerThreadSlot& slot) {
  slot.fault_guard.store(nullptr, std::memory_order_relaxed);
  slot.port_accesses.store(0, std::memory_order_relaxed);
  slot.system_thread.store(nullptr, std::memory_order_relaxed);
  slot.parkable.store(false, std::memory_order_relaxed);
}

// Gives the slot back as the thread ends.
struct SlotRelease {
  bool armed = false;
  ~SlotRelease() {
    if (t_slot == nullptr) return;
    Clear(*t_slot);
    t_slot->thread.store(0);
    t_slot = nullptr;
  }
};
thread_local SlotRelease t_release;

template <class Visit>
HandlerThreadSlot* FirstSlot(Visit visit) {
  for (SlotBlock* block = &g_first_block; block != nullptr; block = block->next.load()) {
    for (HandlerThreadSlot& slot : block->slots) {
      if (visit(slot)) return &slot;
    }
  }
  return nullptr;
}

HandlerThreadSlot& TakeSlot(pid_t thread) {
  // A slot still under this id is one a thread of the same id left without
  // its end (ids are used again): this thread's now, so that a handler
  // finds one slot for it.
  if (HandlerThreadSlot* left = FirstSlot([thread](HandlerThreadSlot& slot) { return slot.thread.load() == thread; })) {
    Clear(*left);
    return *left;
  }
  for (;;) {
    HandlerThreadSlot* free = FirstSlot([thread](HandlerThreadSlot& slot) {
      pid_t none = 0;
      return slot.thread.load() == 0 && slot.thread.compare_exchange_strong(none, thread);
    });
    if (free != nullptr) return *free;
    SlotBlock* last = &g_first_block;
    while (SlotBlock* next = last->next.load()) last = next;
    auto* added = new SlotBlock;
    added->slots[0].thread.store(thread);
    SlotBlock* none = nullptr;
    if (last->next.compare_exchange_strong(none, added)) return added->slots[0];
    delete added;  // another thread added one first: its slots are free to take
  }
}

// A child of fork has its forking thread alone, under an id of its own.
__attribute__((constructor(kLoadRegistrationPriority))) void RegisterForkHandler() {
  pthread_atfork(nullptr, nullptr, [] {
    const pid_t child_thread = gettid();
    FirstSlot([child_thread](HandlerThreadSlot& slot) {
      if (&slot == t_slot) {
        slot.thread.store(child_thread);
      } else if (slot.thread.load() != 0) {
        Clear(slot);
        slot.thread.store(0);
      }
      return false;
    });
  });
}

}  // namespace

HandlerThreadSlot& OwnHandlerSlot() {
  if (t_slot != nullptr) return *t_slot;
  t_release.armed = true;  // its end gives the slot back
  t_slot = &TakeSlot(gettid());
  return *t_slot;
}

HandlerThreadSlot* FindHandlerSlot() {
  const pid_t thread = gettid();
  return FirstSlot([thread](HandlerThreadSlot& slot) { return slot.thread.load() == thread; });
}

}  // namespace platform::process
