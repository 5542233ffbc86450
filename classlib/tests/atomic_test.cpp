// Tests of the atomic operations: results, chaining, masks and contention.
#include <bvc/atomic.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace BVC {
namespace {

// Pins down the results of the atomic functions. The Fetch forms and atomicExchange return the
// value from before the change, while the plain forms return the cell's address so that calls can
// be nested. Within a test the steps share one cell, so each expected value depends on the steps
// before it. The last test lets eight threads change the same cells and checks that no update is
// lost.
TEST(BvcAtomic, ThirtyTwoBitOperations) {
  std::int32_t cell = 7;
  EXPECT_EQ(atomicFetchIncrement(&cell), 7);
  EXPECT_EQ(cell, 8);
  EXPECT_EQ(atomicIncrement(&cell), &cell);
  // The cell is 9 here; the inner call makes it 8 and hands its address to the outer one, which
  // makes it 7.
  EXPECT_EQ(*atomicDecrement(atomicDecrement(&cell)), 7);
  EXPECT_EQ(atomicFetchDecrement(&cell), 7);
  EXPECT_EQ(*atomicAdd(&cell, 10), 16);
  EXPECT_EQ(*atomicSubtract(&cell, 6), 10);
  EXPECT_EQ(atomicFetchAdd(&cell, 5), 10);
  EXPECT_EQ(atomicExchange(&cell, 3), 15);

  std::uint32_t bits = 0xF0;
  EXPECT_EQ(*atomicOr(&bits, 0x0F), 0xFFu);
  EXPECT_EQ(*atomicAnd(&bits, 0x3C), 0x3Cu);
  EXPECT_EQ(atomicFetchOr(&bits, 0x100), 0x3Cu);
  EXPECT_EQ(atomicFetchAnd(&bits, 0x10F), 0x13Cu);
  // Sets the first mask and clears the second in one step: 0x10C loses 0x0C and gains 0x20, which
  // leaves 0x120.
  EXPECT_EQ(atomicFetchSetClear(&bits, 0x20, 0x0C), 0x10Cu);
  EXPECT_EQ(bits, 0x120u);
}

TEST(BvcAtomic, CompareExchangeReportsTheValueFound) {
  std::int32_t cell = 5;
  std::int32_t expected = 4;
  EXPECT_FALSE(atomicCompareExchange(&cell, &expected, 9));
  // A failed exchange stores the value found in expected, so the second call can succeed without a
  // fresh load.
  EXPECT_EQ(expected, 5);
  EXPECT_EQ(cell, 5);
  EXPECT_TRUE(atomicCompareExchange(&cell, &expected, 9));
  EXPECT_EQ(cell, 9);
}

TEST(BvcAtomic, SetIfMasked) {
  const struct {
    std::uint32_t before;
    bool set;
    std::uint32_t after;
  } cases[] = {{0x21, false, 0x21}, {0x20, true, 0x30}};
  for (const auto& c : cases) {
    // 0x21 has a bit under the mask 0x0F and stays as it is; 0x20 has none there and gains 0x10.
    std::uint32_t cell = c.before;
    EXPECT_EQ(atomicSetIfMasked(&cell, 0x0F, 0, 0x10), c.set);
    EXPECT_EQ(cell, c.after);
  }
  std::uint64_t wide = 0x100000000ull;
  EXPECT_TRUE(atomicSetIfMasked64(&wide, 0xFFFFFFFF, 0, 1));
  EXPECT_EQ(wide, 0x100000001ull);
}

TEST(BvcAtomic, SixtyFourBitOperations) {
  // The low half is all ones, so adding 1 must carry into the upper half.
  std::int64_t cell = 0x00000000FFFFFFFF;
  EXPECT_EQ(*atomicAdd64(&cell, 1), 0x0000000100000000);
  EXPECT_EQ(atomicFetchIncrement64(&cell), 0x0000000100000000);
  EXPECT_EQ(atomicFetchDecrement64(&cell), 0x0000000100000001);
  EXPECT_EQ(*atomicSubtract64(atomicIncrement64(atomicDecrement64(&cell)), 1), 0x00000000FFFFFFFF);
  EXPECT_EQ(atomicFetchAdd64(&cell, 1), 0x00000000FFFFFFFF);
  EXPECT_EQ(*atomicOr64(&cell, 0xF), 0x000000010000000F);
  EXPECT_EQ(*atomicAnd64(&cell, 0x1000000FF), 0x000000010000000F);
  EXPECT_EQ(atomicFetchOr64(&cell, 0x10), 0x000000010000000F);
  EXPECT_EQ(atomicFetchAnd64(&cell, 0xFF), 0x000000010000001F);
  EXPECT_EQ(atomicFetchSetClear64(&cell, 0x100000000, 0x1), 0x1F);
  EXPECT_EQ(atomicLoad64(&cell), 0x10000001E);
  std::int64_t expected = 1;
  EXPECT_FALSE(atomicCompareExchange64(&cell, &expected, 2));
  EXPECT_EQ(expected, 0x10000001E);
  std::int64_t other = -1;
  EXPECT_EQ(*atomicAssign64(atomicStore64(&cell, 5), &other), -1);
  std::int64_t plain = 0;
  EXPECT_EQ(*atomicCopy64(&plain, &cell), -1);
}

TEST(BvcAtomic, CountsStayExactUnderContention) {
  std::int32_t counter = 0;
  std::int64_t wide = 0;
  std::uint32_t flags = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing it. The counters
    // are captured by reference and read only after every thread has been joined.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10000; ++i) {
        atomicIncrement(&counter);
        atomicAdd64(&wide, std::int64_t{3});
      }
      atomicOr(&flags, 1u << t);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
  EXPECT_EQ(wide, 240000);
  EXPECT_EQ(flags, 0xFFu);
}

}  // namespace
}  // namespace BVC
