// Block storage of the job elements: one allocation per block of elements,
// not per element, with released elements kept on a free list for reuse.
// Blocks outlive a conversion: the next job is built in the memory of the
// last one, so a reload of a large file does not fault in fresh pages again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "job/model/job_element.h"

class TElementPool {
 public:
  // A fresh element (contents undefined), or nullptr when memory ran out or
  // the limit is reached.
  TJobElement* Allocate();
  // Gives one element back for reuse; it must come from this pool.
  void Release(TJobElement* element);
  // Every element handed out so far becomes invalid; the blocks are kept.
  void ReleaseAll();
  // ReleaseAll, and the blocks go back to the system.
  void FreeMemory();

  // Elements handed out and not released.
  std::size_t LiveCount() const { return live_; }
  // Bytes held in blocks.
  std::size_t ReservedBytes() const { return blocks_.size() * kBlockElements * sizeof(TJobElement); }

  // Caps the number of live elements (0 = no cap), so tests can run out of memory.
  void SetLimit(std::size_t maxElements) { limit_ = maxElements; }

 private:
  // 16384 elements of 64 bytes: 1 MiB per block.
  static constexpr std::size_t kBlockElements = 16384;

  std::vector<std::unique_ptr<TJobElement[]>> blocks_;
  std::size_t nextBlock_ = 0;                   // block to take fresh elements from next
  std::size_t usedInBlock_ = kBlockElements;    // elements taken from block nextBlock_ - 1
  TJobElement* freeList_ = nullptr;             // linked through next
  std::size_t live_ = 0;
  std::size_t limit_ = 0;
};

// The pool of the job model.
TElementPool& JobElementPool();
