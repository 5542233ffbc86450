// Block storage of the job elements.
#include "job/model/element_pool.h"

#include <new>

TJobElement* TElementPool::Allocate() {
  if (limit_ != 0 && live_ >= limit_) return nullptr;
  TJobElement* element = nullptr;
  if (freeList_ != nullptr) {
    element = freeList_;
    freeList_ = element->next;
  } else {
    if (usedInBlock_ == kBlockElements) {
      if (nextBlock_ == blocks_.size()) {
        std::unique_ptr<TJobElement[]> block(new (std::nothrow) TJobElement[kBlockElements]);
        if (!block) return nullptr;
        try {
          blocks_.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
          return nullptr;
        }
      }
      ++nextBlock_;
      usedInBlock_ = 0;
    }
    element = &blocks_[nextBlock_ - 1][usedInBlock_++];
  }
  ++live_;
  return element;
}

void TElementPool::Release(TJobElement* element) {
  if (element == nullptr) return;
  element->next = freeList_;
  freeList_ = element;
  --live_;
}

void TElementPool::ReleaseAll() {
  nextBlock_ = 0;
  usedInBlock_ = kBlockElements;
  freeList_ = nullptr;
  live_ = 0;
}

void TElementPool::FreeMemory() {
  ReleaseAll();
  blocks_.clear();
  blocks_.shrink_to_fit();
}

TElementPool& JobElementPool() {
  static TElementPool pool;
  return pool;
}
