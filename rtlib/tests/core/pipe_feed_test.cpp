// A kernel timer routine feeds a data pipe and a message pipe; a user thread
// takes a million items from both, in order, none lost. The timer runs in
// virtual time, moved on by the test's thread until the reader is done.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "driver/pipe_mgr.h"
#include "driver_fixture.h"
#include "simkernel/sim_kernel.h"

namespace vemrel::test {
namespace {

constexpr std::uint32_t kItems = 1'000'000;

// The timer routine's state: the next item, and whether its message still
// has to follow an item that went into the data pipe.
struct Feeder {
  void* data = nullptr;
  void* messages = nullptr;
  std::uint32_t next = 0;
  bool message_pending = false;
};

int messageOf(std::uint32_t item, char (&text)[16]) { return std::snprintf(text, sizeof text, "m%u", item); }

// Puts items until a pipe is full.
uint32_t feedPipes(void* argument, void*) {
  auto& feeder = *static_cast<Feeder*>(argument);
  char text[16];
  while (feeder.next < kItems) {
    if (!feeder.message_pending) {
      if (BV_putPipe(feeder.data, &feeder.next, 1, nullptr, 0) != 0) break;
      feeder.message_pending = true;
    }
    const int length = messageOf(feeder.next, text);
    if (BV_putPipe(feeder.messages, text, static_cast<std::uint32_t>(length), nullptr, 0) != 0) break;
    feeder.message_pending = false;
    ++feeder.next;
  }
  return 0;
}

class PipeFeedTest : public DriverFixture {
 protected:
  PipeFeedTest() {
    putKernelFile();
    EXPECT_TRUE(SimKernel::instance().timers().useVirtualTime(true));
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
  }
  ~PipeFeedTest() override {
    BV_closeDriver();
    SimKernel::instance().timers().useVirtualTime(false);
  }
};

TEST_F(PipeFeedTest, KernelTimerRoutineFeedsAUserThreadAMillionItemsInOrder) {
  Feeder feeder;
  ASSERT_EQ(BV_createPipe(&feeder.data, "feed-data", 4, 1000, nullptr, 0), 0u);
  ASSERT_EQ(BV_createPipe(&feeder.messages, "feed-messages", 16, 1000, nullptr, kMessagePipeFlag), 0u);
  std::uint32_t callback = 0;
  ASSERT_EQ(BV_createCallBack(&callback, reinterpret_cast<void*>(&feedPipes), &feeder, 0x100004, 0), 0u);
  std::uint32_t timer = 0;
  ASSERT_EQ(BV_createTimer(&timer, 1000, callback, 0x100), 0u);  // every 100 us

  std::atomic<std::uint32_t> taken{0};
  std::atomic<bool> stop{false};
  std::uint32_t wrong_items = 0;
  std::uint32_t wrong_messages = 0;
  std::thread reader([&] {
    char text[16];
    char expected[16];
    for (std::uint32_t item = 0; taken.load() < kItems && !stop.load();) {
      if (BV_getPipe(feeder.data, &item, 1, nullptr, 0) != 0) {
        std::this_thread::yield();
        continue;
      }
      std::uint32_t length = 0;
      while (BV_getPipe(feeder.messages, text, sizeof text, &length, 0) != 0 && !stop.load()) {
        std::this_thread::yield();
      }
      const std::uint32_t index = taken.load();
      const int expected_length = messageOf(index, expected);
      if (item != index) ++wrong_items;
      if (length != static_cast<std::uint32_t>(expected_length) || std::memcmp(text, expected, length) != 0) {
        ++wrong_messages;
      }
      taken.fetch_add(1);
    }
  });
  // Generous: the machine is shared; the loop ends as soon as the reader is done.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (taken.load() < kItems && std::chrono::steady_clock::now() < deadline) {
    SimKernel::instance().timers().engine().advance(10'000);  // 1 ms: ten runs of the routine
    std::this_thread::yield();
  }
  stop.store(true);
  reader.join();
  EXPECT_EQ(taken.load(), kItems);
  EXPECT_EQ(wrong_items, 0u);
  EXPECT_EQ(wrong_messages, 0u);
  EXPECT_EQ(feeder.next, kItems);
  EXPECT_EQ(BV_removeTimer(timer), 0u);
  EXPECT_EQ(BV_removeCallBack(callback), 0u);
  EXPECT_EQ(BV_removePipe(feeder.messages), 0u);
  EXPECT_EQ(BV_removePipe(feeder.data), 0u);
}

}  // namespace
}  // namespace vemrel::test
