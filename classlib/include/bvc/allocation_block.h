// Raw memory blocks on one process-wide chain, from which the node
// allocators of the containers cut their nodes. freeAll gives them all back.
#pragma once

#include <atomic>
#include <cstddef>

namespace BVC {

// Records are made with new and belong to the chain from then on: only
// freeAll destroys them, which is why the destructor is not public.
class AllocationBlock {
 public:
  // Takes a heap block of the given size and pushes this record at the head of the chain.
  explicit AllocationBlock(std::size_t bytes);
  AllocationBlock(const AllocationBlock&) = delete;
  AllocationBlock& operator=(const AllocationBlock&) = delete;

  void* memory() const { return memory_; }
  std::size_t bytes() const { return bytes_; }

  // Destroys every block of the chain, newest first. Only when no node of
  // any container is in use any more (the driver library calls it when the
  // process detaches); allocators then start afresh on their next use.
  static void freeAll();

 protected:
  virtual ~AllocationBlock();  // frees the heap block

 private:
  void* memory_;
  std::size_t bytes_;
  AllocationBlock* next_ = nullptr;

  // Blocks of different node types may be created by different threads at once.
  static std::atomic<AllocationBlock*> chain_head_;
};

}  // namespace BVC
