// Tests of the kernel-pipe exports: argument checks, result codes of data
// and message pipes, reopening by name, and kernel code on the kernel address.
#include <cstring>
#include <string>
#include <thread>

#include "base/kernel_mode.h"
#include "driver/pipe_mgr.h"
#include "driver_fixture.h"

namespace vemrel::test {
namespace {

class PipeTest : public DriverFixture {
 protected:
  PipeTest() {
    putKernelFile();
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
  }
  ~PipeTest() override { BV_closeDriver(); }
};

TEST_F(PipeTest, CreateChecksArgumentsInOrder) {
  void* pipe = reinterpret_cast<void*>(1);
  const std::string long_name(64, 'p');
  EXPECT_EQ(BV_createPipe(nullptr, "p", 4, 4, nullptr, 0), 0x10061000u);
  EXPECT_EQ(BV_createPipe(&pipe, long_name.c_str(), 4, 4, nullptr, 0), 0x10062000u);
  EXPECT_EQ(pipe, nullptr);
  EXPECT_EQ(BV_createPipe(&pipe, "p", 0, 4, nullptr, 0), 0x10063000u);
  EXPECT_EQ(BV_createPipe(&pipe, "p", 4, 0, nullptr, 0), 0x10064000u);
  EXPECT_EQ(BV_removePipe(nullptr), 0x10061000u);
  std::uint32_t length = 7;
  EXPECT_EQ(BV_getPipe(nullptr, nullptr, 0, &length, 0), 0x10061000u);
  EXPECT_EQ(BV_putPipe(&length, nullptr, 1, &length, 0), 0x10062000u);
  EXPECT_EQ(BV_getPipe(&length, nullptr, 0, &length, 0), 0x10110000u);  // never created: unknown
  EXPECT_EQ(length, 0u);
}

TEST_F(PipeTest, DataPipeResults) {
  void* pipe = nullptr;
  ASSERT_EQ(BV_createPipe(&pipe, nullptr, 4, 4, nullptr, 0), 0u);
  std::uint32_t items[8] = {10, 11, 12, 13, 14};
  std::uint32_t moved = 0;
  EXPECT_EQ(BV_getPipe(pipe, items, 1, &moved, kPeekPipe), 0x10210000u);
  EXPECT_EQ(BV_getPipe(pipe, items, 1, &moved, 0), 0x170b0000u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(BV_putPipe(pipe, &items[i], 1, &moved, 0), 0u);
    EXPECT_EQ(moved, 1u);
  }
  EXPECT_EQ(BV_putPipe(pipe, &items[4], 1, &moved, 0), 0x100c0000u);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(BV_getPipe(pipe, nullptr, 0, &moved, 0), 0u);
  EXPECT_EQ(moved, 4u);
  std::uint32_t out[8] = {};
  EXPECT_EQ(BV_getPipe(pipe, out, 8, &moved, 0), 0x10210000u);  // fewer than asked, all delivered
  EXPECT_EQ(moved, 4u);
  EXPECT_EQ(out[3], 13u);
  EXPECT_EQ(BV_putPipe(pipe, items, 5, &moved, 0), 0x10210000u);
  EXPECT_EQ(moved, 4u);
  EXPECT_EQ(BV_removePipe(pipe), 0u);
  EXPECT_EQ(BV_getPipe(pipe, out, 1, &moved, 0), 0x10110000u);
}

TEST_F(PipeTest, MessagePipeKeepsAMessageTooLargeForTheBuffer) {
  void* pipe = nullptr;
  ASSERT_EQ(BV_createPipe(&pipe, "messages", 16, 2, nullptr, kMessagePipeFlag | kNotifyOnPut), 0u);
  std::uint32_t length = 0;
  EXPECT_EQ(BV_putPipe(pipe, "hello", 5, &length, 0), 0u);
  EXPECT_EQ(PipeMgr::_getInstance().PipeMap.at(reinterpret_cast<std::uintptr_t>(pipe))->last_access, 64u);
  char out[8] = {};
  EXPECT_EQ(BV_getPipe(pipe, out, 4, &length, 0), 0x100c0000u);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(BV_getPipe(pipe, out, 5, &length, 0), 0u);
  EXPECT_EQ(std::string(out, 5), "hello");
  const std::string big(40, 'b');
  EXPECT_EQ(BV_putPipe(pipe, big.data(), 40, &length, 0), 0x100c0000u);
  EXPECT_EQ(length, 23u);  // the free space behind the write offset
  EXPECT_EQ(BV_removePipe(pipe), 0u);
}

// A second creation of a name in this process is the same pipe: the same
// handle, and the block lives until the last creation is removed, so the
// header's kernel address never outlives its block.
TEST_F(PipeTest, ReopeningByNameSharesTheRingAndRefusesASmallerView) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(BV_createPipe(&first, "shared", 4, 100, nullptr, 0), 0u);
  const std::uint32_t item = 42;
  ASSERT_EQ(BV_putPipe(first, &item, 1, nullptr, 0), 0u);
  ASSERT_EQ(BV_createPipe(&second, "shared", 4, 100, nullptr, 0), 0u);
  EXPECT_EQ(second, first);
  const KrnlPipeBase* block = PipeMgr::_getInstance().PipeMap.at(reinterpret_cast<std::uintptr_t>(first));
  EXPECT_EQ(block->handle, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(first)));
  // The second view of the same block: its ring, not reset.
  std::uint32_t waiting = 0;
  EXPECT_EQ(BV_getPipe(second, nullptr, 0, &waiting, 0), 0u);
  EXPECT_EQ(waiting, 1u);

  void* smaller = nullptr;
  EXPECT_EQ(BV_createPipe(&smaller, "shared", 4, 2, nullptr, 0), kPipeSizeMismatch);
  EXPECT_EQ(smaller, nullptr);
  EXPECT_EQ(BV_getPipe(first, nullptr, 0, &waiting, 0), 0u);
  EXPECT_EQ(waiting, 1u);
  EXPECT_EQ(BV_removePipe(second), 0u);
  std::uint32_t out = 0;
  EXPECT_EQ(BV_getPipe(first, &out, 1, &waiting, 0), 0u);  // the other creation still holds it
  EXPECT_EQ(out, 42u);
  EXPECT_EQ(BV_removePipe(first), 0u);
  EXPECT_EQ(BV_getPipe(first, &out, 1, &waiting, 0), 0x10110000u);
  EXPECT_EQ(BV_removePipe(first), 0x10110000u);
}

TEST_F(PipeTest, KernelCodeFeedsAUserThreadThroughTheKernelAddress) {
  void* pipe = nullptr;
  ASSERT_EQ(BV_createPipe(&pipe, "feed", 4, 64, nullptr, 0), 0u);
  constexpr std::uint32_t kItems = 100000;
  std::thread kernel([pipe] {
    KernelModeScope kernel_mode;
    for (std::uint32_t i = 0; i < kItems;) {
      if (BV_putPipe(pipe, &i, 1, nullptr, 0) == 0) {
        ++i;
      } else {
        std::this_thread::yield();
      }
    }
  });
  std::uint32_t wrong = 0;
  for (std::uint32_t expected = 0; expected < kItems;) {
    std::uint32_t item = 0;
    if (BV_getPipe(pipe, &item, 1, nullptr, 0) != 0) {
      std::this_thread::yield();
      continue;
    }
    wrong += item != expected ? 1 : 0;
    ++expected;
  }
  kernel.join();
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(BV_removePipe(pipe), 0u);
}

// Item size times item count beyond what a block can hold is refused, not
// wrapped to a small block that the first put overruns.
TEST_F(PipeTest, DimensionsBeyondAnyBlockAreRefused) {
  const struct {
    std::int32_t item_size;
    std::int32_t item_count;
    std::uint32_t flags;
  } cases[] = {
      {0x10000, 0x10001, 0},                // 2^32 + 2^16 bytes: wrapped, 64 KiB
      {0x7FFFFFFF, 2, 0},                   // just below 2^32 bytes, still no block
      {0x7FFFFFFF, 1, kMessagePipeFlag},    // the length word takes it past 2^31
      {0x10000, 0x10000, kMessagePipeFlag},
  };
  for (const auto& test : cases) {
    void* pipe = reinterpret_cast<void*>(1);
    EXPECT_EQ(BV_createPipe(&pipe, "huge", test.item_size, test.item_count, nullptr, test.flags), 0x10064000u)
        << test.item_size << " x " << test.item_count;
    EXPECT_EQ(pipe, nullptr);
  }
}

// A peek of length 0 reports whether an item waits and copies nothing: its
// buffer may be null.
TEST_F(PipeTest, APeekOfLengthZeroCopiesNothing) {
  void* pipe = nullptr;
  ASSERT_EQ(BV_createPipe(&pipe, nullptr, 4, 4, nullptr, 0), 0u);
  std::uint32_t moved = 7;
  EXPECT_EQ(BV_getPipe(pipe, nullptr, 0, &moved, kPeekPipe), 0x10210000u);
  EXPECT_EQ(moved, 0u);
  const std::uint32_t item = 5;
  ASSERT_EQ(BV_putPipe(pipe, &item, 1, nullptr, 0), 0u);
  EXPECT_EQ(BV_getPipe(pipe, nullptr, 0, &moved, kPeekPipe), 0u);
  EXPECT_EQ(moved, 1u);
  std::uint32_t out = 0;
  EXPECT_EQ(BV_getPipe(pipe, &out, 1, &moved, 0), 0u);  // the item is still there
  EXPECT_EQ(out, 5u);
  EXPECT_EQ(BV_removePipe(pipe), 0u);
}

// After a get the last-access field holds 65 when the pipe or the call asks
// for notification on get; a put leaves it alone then, and a get of length 0
// writes nothing.
TEST_F(PipeTest, AGetOnANotifyOnGetPipeLeavesSixtyFive) {
  void* notified = nullptr;
  void* plain = nullptr;
  ASSERT_EQ(BV_createPipe(&notified, "notified", 4, 4, nullptr, kNotifyOnGet), 0u);
  ASSERT_EQ(BV_createPipe(&plain, "plain", 4, 4, nullptr, 0), 0u);
  const auto& blocks = PipeMgr::_getInstance().PipeMap;
  const KrnlPipeBase* notified_block = blocks.at(reinterpret_cast<std::uintptr_t>(notified));
  const KrnlPipeBase* plain_block = blocks.at(reinterpret_cast<std::uintptr_t>(plain));
  const std::uint32_t items[2] = {1, 2};
  ASSERT_EQ(BV_putPipe(notified, items, 2, nullptr, 0), 0u);
  ASSERT_EQ(BV_putPipe(plain, items, 2, nullptr, 0), 0u);
  EXPECT_EQ(notified_block->last_access, 0u);
  std::uint32_t out = 0;
  std::uint32_t moved = 0;
  ASSERT_EQ(BV_getPipe(notified, nullptr, 0, &moved, 0), 0u);
  EXPECT_EQ(notified_block->last_access, 0u);
  ASSERT_EQ(BV_getPipe(notified, &out, 1, &moved, 0), 0u);
  EXPECT_EQ(notified_block->last_access, 65u);
  ASSERT_EQ(BV_getPipe(plain, &out, 1, &moved, 0), 0u);
  EXPECT_EQ(plain_block->last_access, 0u);
  ASSERT_EQ(BV_getPipe(plain, &out, 1, &moved, kNotifyOnGet), 0u);
  EXPECT_EQ(plain_block->last_access, 65u);
  EXPECT_EQ(BV_removePipe(notified), 0u);
  EXPECT_EQ(BV_removePipe(plain), 0u);
}

// The last close takes the pipes' blocks with the shared memory: a handle
// of before names no pipe after the next open.
TEST_F(PipeTest, AReopenedDriverKnowsNoPipeOfBefore) {
  void* pipe = nullptr;
  ASSERT_EQ(BV_createPipe(&pipe, "before", 4, 4, nullptr, 0), 0u);
  ASSERT_EQ(BV_closeDriver(), 0u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  std::uint32_t moved = 7;
  EXPECT_EQ(BV_getPipe(pipe, nullptr, 0, &moved, 0), 0x10110000u);
  void* again = nullptr;
  ASSERT_EQ(BV_createPipe(&again, "before", 4, 4, nullptr, 0), 0u);
  EXPECT_EQ(BV_getPipe(again, nullptr, 0, &moved, 0), 0x170b0000u);  // a new, empty ring
  EXPECT_EQ(BV_removePipe(again), 0u);
}

}  // namespace
}  // namespace vemrel::test
