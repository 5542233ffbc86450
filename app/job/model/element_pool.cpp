// Block storage of the job elements.
#include "job/model/element_pool.h"

#include <algorithm>
#include <memory>
#include <new>

#include "job/model/block_prefetch.h"

// Hands out job elements from large blocks, taking released ones first, then the rest of the
// current block, then the next block. ReleaseAll only rewinds to the first block, so a later job
// refills the same memory; FreeMemory returns it. Past the first blocks, new ones come from helper
// threads when one is ready.
constinit TElementPool gJobElementPool;

TElementPool::~TElementPool() { FreeMemory(); }

TJobElement* TElementPool::AllocateSlow() {
  if (limit_ != 0 && live_ >= limit_) return nullptr;
  TJobElement* element = nullptr;
  if (freeList_ != nullptr) {
    element = freeList_;
    freeList_ = element->next;
  } else {
    if (usedInBlock_ == kBlockElements && !OpenNextBlock()) return nullptr;
    element = &blocks_[nextBlock_ - 1][usedInBlock_++];
  }
  ++live_;
  return element;
}

TJobElement* TElementPool::AllocateRun(std::size_t wanted, std::size_t& got) {
  got = 0;
  // A run bypasses the per-element limit check and the free list, so either one in use sends the
  // caller to Allocate.
  if (limit_ != 0 || freeList_ != nullptr || wanted == 0) return nullptr;
  if (usedInBlock_ == kBlockElements && !OpenNextBlock()) return nullptr;
  got = std::min(wanted, kBlockElements - usedInBlock_);
  TJobElement* const first = &blocks_[nextBlock_ - 1][usedInBlock_];
  usedInBlock_ += got;
  live_ += got;
  return first;
}

bool TElementPool::OpenNextBlock() {
  // After ReleaseAll, nextBlock_ is below the block count and kept blocks are reused without an
  // allocation.
  if (nextBlock_ == blocks_.size()) {
    void* memory = FreshBlock();
    if (memory == nullptr) return false;
    auto* block = static_cast<TJobElement*>(memory);
    // The elements are trivial: this writes nothing, so no page is touched before its use.
    std::uninitialized_default_construct_n(block, kBlockElements);
    try {
      blocks_.push_back(block);
    } catch (const std::bad_alloc&) {
      // Not yet in blocks_, this block would be out of FreeMemory's reach.
      platform::FreeBulkMemory(memory, platform::kBulkBlockBytes);
      return false;
    }
  }
  ++nextBlock_;
  usedInBlock_ = 0;
  return true;
}

void* TElementPool::FreshBlock() {
  if (blocks_.size() >= kBlocksBeforePrefetch) {
    if (prefetch_ == nullptr) {
      try {
        prefetch_ = std::make_unique<TBlockPrefetch>(kPrefetchHelpers, kPrefetchAhead);
      } catch (const std::bad_alloc&) {
        // The blocks are made one by one as they are needed.
      }
    }
    if (prefetch_ != nullptr) {
      if (void* ready = prefetch_->Take()) return ready;
    }
  }
  return platform::AllocateBulkMemory(platform::kBulkBlockBytes);
}

void TElementPool::Release(TJobElement* element) {
  if (element == nullptr) return;
  // Overwrites the list link, so a caller walking a list must read next before releasing.
  element->next = freeList_;
  freeList_ = element;
  --live_;
}

void TElementPool::ReleaseAll() {
  nextBlock_ = 0;
  // Marks the current block as full, which makes the next allocation open block 0 before indexing
  // blocks_.
  usedInBlock_ = kBlockElements;
  freeList_ = nullptr;
  live_ = 0;
}

void TElementPool::FreeMemory() {
  ReleaseAll();
  for (TJobElement* block : blocks_) platform::FreeBulkMemory(block, platform::kBulkBlockBytes);
  blocks_.clear();
  blocks_.shrink_to_fit();
  prefetch_.reset();
}

std::size_t TElementPool::ReservedBytes() const { return blocks_.size() * platform::kBulkBlockBytes; }
