// The element pool: blocks of a large job, made ready ahead by helper
// threads, keep every element apart and are reused by the next job.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <set>
#include <unordered_set>
#include <vector>

#include "job/model/block_prefetch.h"
#include "job/model/element_pool.h"

namespace {

constexpr std::size_t kElementsPerBlock = platform::kBulkBlockBytes / sizeof(TJobElement);

// Allocates count elements, each marked with its number; false when one was
// refused, handed out twice or found changed after all were made.
bool FillAndCheck(TElementPool& pool, std::size_t count) {
  std::vector<TJobElement*> elements;
  std::unordered_set<TJobElement*> seen;
  for (std::size_t i = 0; i < count; ++i) {
    TJobElement* e = pool.Allocate();
    if (e == nullptr || !seen.insert(e).second) return false;
    e->line = static_cast<int32_t>(i);
    e->value1 = static_cast<double>(i);
    elements.push_back(e);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (elements[i]->line != static_cast<int32_t>(i) || elements[i]->value1 != static_cast<double>(i)) return false;
  }
  return true;
}

TEST(ElementPoolTest, ALargeJobKeepsEveryElementAndTheNextJobReusesItsBlocks) {
  TElementPool pool;
  const std::size_t count = 6 * kElementsPerBlock + 5;
  ASSERT_TRUE(FillAndCheck(pool, count));
  EXPECT_EQ(pool.LiveCount(), count);
  EXPECT_EQ(pool.ReservedBytes(), 7 * platform::kBulkBlockBytes);

  pool.ReleaseAll();
  ASSERT_TRUE(FillAndCheck(pool, count));
  EXPECT_EQ(pool.ReservedBytes(), 7 * platform::kBulkBlockBytes);

  pool.FreeMemory();
  EXPECT_EQ(pool.ReservedBytes(), 0u);
  ASSERT_TRUE(FillAndCheck(pool, 3 * kElementsPerBlock));
}

// A run never crosses a block; single elements go on after it, and runs are
// refused wherever elements must come one by one.
TEST(ElementPoolTest, RunsAreConsecutiveElementsOfOneBlock) {
  TElementPool pool;
  std::size_t got = 0;
  TJobElement* first = pool.AllocateRun(kElementsPerBlock - 3, got);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(got, kElementsPerBlock - 3);
  EXPECT_EQ(pool.Allocate(), first + got);

  TJobElement* rest = pool.AllocateRun(10, got);
  EXPECT_EQ(rest, first + kElementsPerBlock - 2);
  EXPECT_EQ(got, 2u);
  TJobElement* fresh = pool.AllocateRun(10, got);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(pool.LiveCount(), kElementsPerBlock + 10);
  EXPECT_EQ(pool.ReservedBytes(), 2 * platform::kBulkBlockBytes);

  pool.Release(fresh);
  EXPECT_EQ(pool.AllocateRun(10, got), nullptr);
  EXPECT_EQ(got, 0u);
  pool.ReleaseAll();
  pool.SetLimit(100);
  EXPECT_EQ(pool.AllocateRun(10, got), nullptr);
  pool.SetLimit(0);
  EXPECT_EQ(pool.AllocateRun(10, got), first);
}

TEST(ElementPoolTest, HelpersMakeBlocksReadyThatBelongToTheTaker) {
  TBlockPrefetch prefetch(2, 3);
  std::vector<void*> taken;
  // Generous: on a busy machine the helpers may start late.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (taken.size() < 5 && std::chrono::steady_clock::now() < deadline) {
    if (void* block = prefetch.Take()) {
      taken.push_back(block);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ASSERT_EQ(taken.size(), 5u);
  for (void* block : taken) {
    // Fresh memory reads as zero and takes a whole block of writing.
    EXPECT_EQ(static_cast<const char*>(block)[platform::kBulkBlockBytes - 1], 0);
    std::memset(block, 0x5A, platform::kBulkBlockBytes);
  }
  EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), 5u);
  for (void* block : taken) platform::FreeBulkMemory(block, platform::kBulkBlockBytes);
  prefetch.FreeReady();
  // The destructor stops the helpers and gives back what they made since.
}

}  // namespace
