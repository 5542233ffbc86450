// The lock-free free list of a node block, on the library's atomic operations.
#include <bvc/atomic.h>
#include <bvc/node_allocator.h>

#include <algorithm>

namespace BVC {
namespace {

constexpr std::int64_t packHead(std::uint32_t counter, std::uint32_t index) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(counter) << 32) | index);
}
constexpr std::uint32_t headIndex(std::int64_t head) { return static_cast<std::uint32_t>(head); }
constexpr std::uint32_t headCounter(std::int64_t head) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(head) >> 32);
}

}  // namespace

NodeBlock::NodeBlock(std::size_t block_bytes, std::size_t node_bytes, std::atomic<NodeBlock*>* owner)
    : AllocationBlock(std::max(block_bytes, node_bytes)),
      node_bytes_(node_bytes),
      capacity_(static_cast<std::uint32_t>(std::max<std::size_t>(block_bytes / node_bytes, 1))),
      links_(new std::atomic<std::uint32_t>[capacity_]),
      head_(packHead(0, 0)),
      available_(capacity_),
      owner_(owner) {
  // Chained in address order: the first node is the head, the last has no successor.
  for (std::uint32_t i = 0; i < capacity_; ++i) {
    links_[i].store(i + 1 < capacity_ ? i + 1 : kNoNode, std::memory_order_relaxed);
  }
}

NodeBlock::~NodeBlock() {
  if (owner_ != nullptr) {
    NodeBlock* self = this;
    owner_->compare_exchange_strong(self, nullptr);
  }
  delete[] links_;
}

void* NodeBlock::nodeAt(std::uint32_t index) const {
  return static_cast<char*>(memory()) + static_cast<std::size_t>(index) * node_bytes_;
}

bool NodeBlock::owns(const void* node) const {
  const auto at = reinterpret_cast<std::uintptr_t>(node);
  const auto begin = reinterpret_cast<std::uintptr_t>(memory());
  return at >= begin && at < begin + static_cast<std::uintptr_t>(capacity_) * node_bytes_;
}

void* NodeBlock::allocate() {
  std::int64_t head = atomicLoad64(&head_);
  for (;;) {
    const std::uint32_t index = headIndex(head);
    if (index == kNoNode) return nullptr;
    // May be stale when another thread took this node meanwhile; the counter
    // then makes the exchange fail and we retry with the head it found.
    const std::uint32_t next = links_[index].load(std::memory_order_relaxed);
    if (atomicCompareExchange64(&head_, &head, packHead(headCounter(head) + 1, next))) {
      available_.fetch_sub(1, std::memory_order_relaxed);
      return nodeAt(index);
    }
  }
}

void NodeBlock::deallocate(void* node) {
  const auto index = static_cast<std::uint32_t>(
      (reinterpret_cast<std::uintptr_t>(node) - reinterpret_cast<std::uintptr_t>(memory())) / node_bytes_);
  std::int64_t head = atomicLoad64(&head_);
  do {
    links_[index].store(headIndex(head), std::memory_order_relaxed);
  } while (!atomicCompareExchange64(&head_, &head, packHead(headCounter(head) + 1, index)));
  available_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace BVC
