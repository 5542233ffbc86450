// Lock-free node allocators: one pre-cut block of fixed-size nodes per node
// type, shared by every container of the process. Lists and ordered
// containers take their nodes from here and fall back to the heap when the
// block is used up, so a container never fails for want of nodes.
#pragma once

#include <bvc/allocation_block.h>
#include <bvc/build_variant.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

namespace BVC {

// A block cut into equal nodes with a free list.
//
// Free list: head_ packs a 32-bit change counter (high half) and the index of
// the first free node (low half; kNoNode when the block is exhausted).
// links_[i] holds the index of the node after free node i. Every successful
// change of the head bumps the counter, so a node taken and returned by
// another thread between our read of the head and our exchange makes the
// exchange fail (no ABA). The links live beside the nodes, not inside them,
// so reading a link never races with the owner writing into its node.
// Any thread may allocate and deallocate at any time.
class NodeBlock : public AllocationBlock {
 public:
  static constexpr std::uint32_t kNoNode = 0xFFFFFFFF;

  // Cuts block_bytes / node_bytes nodes (at least one); owner is the
  // allocator's slot that points at this block, emptied when it is destroyed.
  NodeBlock(std::size_t block_bytes, std::size_t node_bytes, std::atomic<NodeBlock*>* owner);

  void* allocate();  // null when the block is exhausted
  void deallocate(void* node);
  bool owns(const void* node) const;

  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t available() const { return available_.load(std::memory_order_relaxed); }

 protected:
  ~NodeBlock() override;

 private:
  void* nodeAt(std::uint32_t index) const;

  std::size_t node_bytes_;
  std::uint32_t capacity_;
  std::atomic<std::uint32_t>* links_;
  alignas(8) std::int64_t head_;
  std::atomic<std::uint32_t> available_;
  std::atomic<NodeBlock*>* owner_;
};

template <class Node>
class _AllocationBlock : public NodeBlock {
 public:
  static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "nodes must fit the heap block's alignment");
  _AllocationBlock(std::size_t block_bytes, std::atomic<NodeBlock*>* owner)
      : NodeBlock(block_bytes, sizeof(Node), owner) {}
  Node* allocate() { return static_cast<Node*>(NodeBlock::allocate()); }
  void deallocate(Node* node) { NodeBlock::deallocate(node); }

 protected:
  ~_AllocationBlock() override = default;
};

// The process-wide allocator of one node type: exactly one block, created on
// first use with the build's default size and never replaced or extended.
template <class Node, std::size_t BlockBytes = kDefaultNodeBlockBytes>
class _SimpleBlockAllocator {
 public:
  static _AllocationBlock<Node>& block() {
    NodeBlock* existing = block_.load(std::memory_order_acquire);
    if (existing == nullptr) existing = create(BlockBytes, nullptr);
    return static_cast<_AllocationBlock<Node>&>(*existing);
  }
  static Node* allocate() { return block().allocate(); }
  // False when the node is not one of the block's (it came from the heap).
  static bool deallocate(Node* node) {
    NodeBlock* existing = block_.load(std::memory_order_acquire);
    if (existing == nullptr || !existing->owns(node)) return false;
    existing->deallocate(node);
    return true;
  }

  // The driver library sizes the block before first use: true when it made
  // the block with that size, false (and nothing changes) when one exists.
  static bool _reserve(std::size_t bytes)
    requires kDriverLibraryBuild
  {
    bool created = false;
    create(bytes, &created);
    return created;
  }

 private:
  static NodeBlock* create(std::size_t bytes, bool* created) {
    const std::lock_guard<std::mutex> lock(creation_);
    NodeBlock* existing = block_.load(std::memory_order_acquire);
    if (existing != nullptr) return existing;
    // The block goes on the process-wide chain and lives until freeAll.
    auto* block = new _AllocationBlock<Node>(bytes, &block_);
    block_.store(block, std::memory_order_release);
    if (created != nullptr) *created = true;
    return block;
  }

  static inline std::atomic<NodeBlock*> block_{nullptr};
  static inline std::mutex creation_;
};

// Standard allocator for the containers: single nodes from the node type's
// block, everything else (and nodes once the block is used up) from the heap.
template <class T>
class NodeAllocator {
 public:
  using value_type = T;

  NodeAllocator() = default;
  template <class U>
  NodeAllocator(const NodeAllocator<U>&) {}  // NOLINT: rebinding between node types

  T* allocate(std::size_t n) {
    if (n == 1) {
      if (T* node = _SimpleBlockAllocator<T>::allocate()) return node;
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) {
    if (n == 1 && _SimpleBlockAllocator<T>::deallocate(p)) return;
    ::operator delete(p);
  }

  template <class U>
  friend bool operator==(const NodeAllocator&, const NodeAllocator<U>&) {
    return true;
  }
};

}  // namespace BVC
