// Block storage of the job elements: one allocation per block of elements,
// not per element, with released elements kept on a free list for reuse.
// Blocks are large pages where the system has them: a job of millions of
// elements fills them without stopping at every small page. Blocks outlive a
// conversion: the next job is built in the memory of the last one, so a
// reload of a large file touches no fresh memory. Once a job has grown past
// a few blocks, helper threads make the next blocks ready ahead of need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "job/model/job_element.h"
#include "platform/bulk_memory.h"

class TBlockPrefetch;

class TElementPool {
 public:
  constexpr TElementPool() = default;
  TElementPool(const TElementPool&) = delete;
  TElementPool& operator=(const TElementPool&) = delete;
  ~TElementPool();

  // A fresh element (contents undefined), or nullptr when memory ran out or
  // the limit is reached.
  TJobElement* Allocate() {
    if (freeList_ == nullptr && usedInBlock_ < kBlockElements && (limit_ == 0 || live_ < limit_)) {
      ++live_;
      return &blocks_[nextBlock_ - 1][usedInBlock_++];
    }
    return AllocateSlow();
  }
  // Up to wanted consecutive fresh elements (contents undefined): the rest of
  // the current block, or the start of a fresh one; got tells how many.
  // nullptr when a limit is set, released elements wait for reuse, or memory
  // ran out: the caller then takes its elements one by one with Allocate.
  TJobElement* AllocateRun(std::size_t wanted, std::size_t& got);
  // Gives one element back for reuse; it must come from this pool.
  void Release(TJobElement* element);
  // Every element handed out so far becomes invalid; the blocks are kept.
  void ReleaseAll();
  // ReleaseAll, and the blocks go back to the system.
  void FreeMemory();

  // Elements handed out and not released.
  std::size_t LiveCount() const { return live_; }
  // Bytes held in blocks.
  std::size_t ReservedBytes() const;

  // Caps the number of live elements (0 = no cap), so tests can run out of memory.
  void SetLimit(std::size_t maxElements) { limit_ = maxElements; }

 private:
  static constexpr std::size_t kBlockElements = platform::kBulkBlockBytes / sizeof(TJobElement);

  // Blocks a job fills before the next ones are made ready ahead, and how
  // many helper threads keep how many blocks ready then.
  static constexpr std::size_t kBlocksBeforePrefetch = 2;
  static constexpr std::size_t kPrefetchHelpers = 3;
  static constexpr std::size_t kPrefetchAhead = 6;

  TJobElement* AllocateSlow();
  // Makes the next block current; false when memory ran out.
  bool OpenNextBlock();
  void* FreshBlock();

  std::vector<TJobElement*> blocks_;
  std::size_t nextBlock_ = 0;                 // block to take fresh elements from next
  std::size_t usedInBlock_ = kBlockElements;  // elements taken from block nextBlock_ - 1
  TJobElement* freeList_ = nullptr;           // linked through next
  std::size_t live_ = 0;
  std::size_t limit_ = 0;
  std::unique_ptr<TBlockPrefetch> prefetch_;  // made when a job first grows large
};

// The pool of the job model; constant-initialised, so it exists before any
// other static is made, and reached without a call for every element.
extern TElementPool gJobElementPool;
inline TElementPool& JobElementPool() { return gJobElementPool; }
