// The process-wide chain of raw memory blocks.
#include <bvc/allocation_block.h>

#include <new>

namespace BVC {

// Every block pushes itself onto one process-wide chain with a lock-free exchange loop as it is
// constructed. freeAll() takes the whole chain in one exchange before deleting it, so blocks added
// meanwhile go onto a fresh chain.
std::atomic<AllocationBlock*> AllocationBlock::chain_head_{nullptr};

AllocationBlock::AllocationBlock(std::size_t bytes) : memory_(::operator new(bytes)), bytes_(bytes) {
  next_ = chain_head_.load(std::memory_order_relaxed);
  while (!chain_head_.compare_exchange_weak(next_, this, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

AllocationBlock::~AllocationBlock() { ::operator delete(memory_); }

void AllocationBlock::freeAll() {
  AllocationBlock* block = chain_head_.exchange(nullptr, std::memory_order_acquire);
  while (block != nullptr) {
    // Read first, because the delete ends the life of next_ as well.
    AllocationBlock* next = block->next_;
    delete block;
    block = next;
  }
}

}  // namespace BVC
