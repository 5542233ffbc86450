// Tests of the node allocators and lists: exhaustion and return, heap
// fallback of the containers, and eight threads taking and returning nodes.
#include <bvc/list.h>
#include <bvc/node_allocator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace BVC {
namespace {

// Each test uses its own node type, so each gets a block of its own.
template <int Tag, std::size_t Bytes = 16>
struct TestNode {
  unsigned char bytes[Bytes];
};

TEST(BvcNodeAllocator, TakingEveryNodeEmptiesTheBlock) {
  using Node = TestNode<1>;
  using Allocator = _SimpleBlockAllocator<Node>;
  const std::uint32_t capacity = Allocator::block().capacity();
  EXPECT_EQ(capacity, kDefaultNodeBlockBytes / 16);  // 1024 in the setup program's build
  std::vector<Node*> taken;
  for (std::uint32_t i = 0; i < capacity; ++i) {
    Node* node = Allocator::allocate();
    ASSERT_NE(node, nullptr);
    taken.push_back(node);
  }
  EXPECT_EQ(Allocator::allocate(), nullptr);
  EXPECT_EQ(Allocator::block().available(), 0u);
  EXPECT_TRUE(Allocator::deallocate(taken.back()));
  EXPECT_EQ(Allocator::block().available(), 1u);
  EXPECT_EQ(Allocator::allocate(), taken.back());
  EXPECT_EQ(Allocator::allocate(), nullptr);
  for (Node* node : taken) Allocator::deallocate(node);
  EXPECT_EQ(Allocator::block().available(), capacity);
  Node outside;
  EXPECT_FALSE(Allocator::deallocate(&outside));
}

TEST(BvcNodeAllocator, NodesAreCutInAddressOrder) {
  using Allocator = _SimpleBlockAllocator<TestNode<2, 24>, 100>;
  EXPECT_EQ(Allocator::block().capacity(), 4u);
  auto* first = Allocator::allocate();
  auto* second = Allocator::allocate();
  EXPECT_EQ(reinterpret_cast<char*>(second) - reinterpret_cast<char*>(first), 24);
  EXPECT_EQ(first, Allocator::block().memory());
  Allocator::deallocate(first);
  Allocator::deallocate(second);
  using Tiny = _SimpleBlockAllocator<TestNode<3, 64>, 10>;
  EXPECT_EQ(Tiny::block().capacity(), 1u);  // a block smaller than a node still holds one
}

TEST(BvcList, InsertEraseAndPositions) {
  _List<int> list;
  EXPECT_TRUE(list.empty());
  list.pushBack(2);
  const auto first = list.insert(list.begin(), 1);
  EXPECT_EQ(first, list.begin());
  list.pushBack(3);
  list.pushFront(0);
  EXPECT_EQ(list.count(), 4u);
  auto next = list.erase(first);
  EXPECT_EQ(*next, 2);
  next = list.eraseRange(next, list.end());
  EXPECT_EQ(next, list.end());
  EXPECT_EQ(list.count(), 1u);
  EXPECT_EQ(list.front(), 0);
}

TEST(BvcList, OutgrowsTheNodeBlock) {
  // More elements than one block holds: the rest come from the heap.
  _List<long> list;
  const long count = kDefaultNodeBlockBytes;  // far more nodes than fit in the block
  for (long i = 0; i < count; ++i) list.pushBack(i);
  long expected = 0;
  for (const long value : list) EXPECT_EQ(value, expected++);
  EXPECT_EQ(list.count(), static_cast<std::uint32_t>(count));
  for (auto it = list.begin(); it != list.end();) it = list.erase(it);
  EXPECT_TRUE(list.empty());
}

TEST(BvcNodeAllocator, EightThreadsTakeAndReturnNodes) {
  using Node = TestNode<4, 32>;
  using Allocator = _SimpleBlockAllocator<Node, 256 * sizeof(Node)>;
  const std::uint32_t capacity = Allocator::block().capacity();
  std::atomic<bool> corrupted{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::vector<Node*> held;
      for (int round = 0; round < 2000; ++round) {
        // Take a few, mark them as ours, check nobody else got them, return them.
        for (int i = 0; i < 1 + (round + t) % 48; ++i) {
          Node* node = Allocator::allocate();
          if (node == nullptr) break;  // all 256 taken by the others for the moment
          std::memset(node->bytes, t + 1, sizeof node->bytes);
          held.push_back(node);
        }
        for (Node* node : held) {
          for (const unsigned char byte : node->bytes) {
            if (byte != t + 1) corrupted = true;
          }
        }
        // Return in the taking order or against it, so the free list gets mixed.
        if (round % 2 == 0) std::reverse(held.begin(), held.end());
        for (Node* node : held) Allocator::deallocate(node);
        held.clear();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(corrupted);
  EXPECT_EQ(Allocator::block().available(), capacity);
  // Every node is on the free list exactly once.
  std::vector<Node*> all;
  while (Node* node = Allocator::allocate()) all.push_back(node);
  EXPECT_EQ(all.size(), capacity);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  for (Node* node : all) Allocator::deallocate(node);
}

TEST(BvcList, ListsInEightThreadsShareTheAllocator) {
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        _List<int> list;
        for (int i = 0; i < 500; ++i) list.pushBack(t * 1000 + i);
        int expected = t * 1000;
        for (const int value : list) {
          if (value != expected++) wrong = true;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(wrong);
}

}  // namespace
}  // namespace BVC
