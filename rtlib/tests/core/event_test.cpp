// Tests of the kernel events with their timed waits, the quick mutexes in
// both forms, and posted messages: directly in user mode, and from kernel
// mode through the message ring and its watcher, in order.
#include <bvc/system_info.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/kernel_mode.h"
#include "driver/event_mgr.h"
#include "driver_fixture.h"
#include "platform/window_messages.h"

namespace vemrel::test {
namespace {

constexpr int32_t k50Ms = 500000;
constexpr uint32_t kTimedOut = 0x10230000;

class EventTest : public DriverFixture {
 protected:
  EventTest() {
    putKernelFile();
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
    platform::SetWindowMessageSink(&sink_);
  }
  ~EventTest() override {
    BV_closeDriver();
    platform::SetWindowMessageSink(nullptr);
  }
  static uint32_t createEvent(uint32_t flags, const char* name = nullptr) {
    uint32_t event = 0;
    EXPECT_EQ(BV_createEvent(&event, name, flags), 0u);
    EXPECT_NE(event, 0u);
    return event;
  }
  // Repeats action until done is set (at most 10 s): a pulse reaches only
  // the threads that wait at that moment.
  static void repeatUntil(const std::atomic<bool>& done, const std::function<void()>& action) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end) {
      action();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  platform::RecordingMessageSink sink_;
};

TEST_F(EventTest, AutoAndManualEventsWithTimedWaits) {
  struct Case {
    uint32_t flags;
    const char* step;  // s set, r reset, p pulse, w wait 50 ms that succeeds, t wait that times out
  };
  const Case cases[] = {
      {0, "swt"},     {0x400000, "swt"},  // auto-reset, also when only the no-trace flag is given
      {1, "swwrt"},   {0, "pt"},          // manual-reset; a pulse without waiters leaves it reset
      {1, "spt"},     {0, "sswt"},
  };
  for (const Case& test : cases) {
    const uint32_t event = createEvent(test.flags);
    for (const char* step = test.step; *step != '\0'; ++step) {
      switch (*step) {
        case 's': EXPECT_EQ(BV_setEvent(event), 0u); break;
        case 'r': EXPECT_EQ(BV_resetEvent(event), 0u); break;
        case 'p': EXPECT_EQ(BV_pulseEvent(event), 0u); break;
        case 'w': EXPECT_EQ(BV_waitForEvent(event, 0, k50Ms), 0u) << test.step; break;
        case 't': EXPECT_EQ(BV_waitForEvent(event, 0, k50Ms), kTimedOut) << test.step; break;
      }
    }
    EXPECT_EQ(BV_closeEvent(event), 0u);
  }
}

TEST_F(EventTest, SetAndPulseWakeAWaiterWithoutLimit) {
  for (const bool pulse : {false, true}) {
    const uint32_t event = createEvent(0);
    std::atomic<bool> done{false};
    std::atomic<uint32_t> result{1};
    std::thread waiter([&] {
      result = BV_waitForEvent(event, 0, 0);
      done = true;
    });
    repeatUntil(done, [&] { pulse ? BV_pulseEvent(event) : BV_setEvent(event); });
    waiter.join();
    EXPECT_EQ(result, 0u) << pulse;
    EXPECT_EQ(BV_closeEvent(event), 0u);
  }
}

TEST_F(EventTest, ClosingTheDriverEndsAWaitOnItsEvent) {
  const uint32_t event = createEvent(0);
  std::atomic<uint32_t> result{0};
  std::thread waiter([&] { result = BV_waitForEvent(event, 0, 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(BV_closeDriver(), 0u);
  waiter.join();  // a wait that had not begun finds no device, one that had finds its event closed
  EXPECT_NE(result, 0u);
  EXPECT_EQ(BV_openDriver(nullptr), 0u);
}

TEST_F(EventTest, EventStateAndArguments) {
  const uint32_t event = createEvent(1, "Named");
  uint32_t state = 7;
  EXPECT_EQ(BV_getEventState(event, &state), 0u);
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(BV_getEventState(event, nullptr), 0x17090000u);
  const uint32_t same = createEvent(0, "Named");  // opens the live event of the name
  EXPECT_NE(same, event);
  EXPECT_EQ(BV_setEvent(same), 0u);
  EXPECT_EQ(BV_getEventState(event, &state), 0u);
  EXPECT_EQ(state, 1u);
  EXPECT_EQ(BV_getEventState(event, nullptr), 1u);

  uint32_t made = 5;
  EXPECT_EQ(BV_createEvent(nullptr, nullptr, 0), 0x10061000u);
  EXPECT_EQ(BV_createEvent(&made, std::string(64, 'e').c_str(), 0), 0x10062000u);
  EXPECT_EQ(made, 0u);
  for (auto* function : {BV_closeEvent, BV_setEvent, BV_resetEvent, BV_pulseEvent}) EXPECT_EQ(function(0), 0x10061000u);
  EXPECT_EQ(BV_waitForEvent(0, 0, 1), 0x10061000u);
  EXPECT_EQ(BV_getEventState(0, &state), 0x10061000u);
  EXPECT_EQ(BV_closeEvent(event), 0u);
  EXPECT_EQ(BV_closeEvent(event), 0x10110000u);
}

TEST_F(EventTest, UserModeQuickMutexesBlockOtherThreadsAndSendNothing) {
  uintptr_t mutex = 0;
  clearRequestLog();
  ASSERT_EQ(BV_createQuickMutex(&mutex, 0, 0x84), 0u);  // 0x80 wins
  EXPECT_GE(mutex, BVC::systemRecord().lowest_application_address);
  EXPECT_LE(mutex, BVC::systemRecord().highest_application_address);
  EXPECT_EQ(BV_requestQuickMutex(mutex), 0u);
  EXPECT_EQ(BV_requestQuickMutex(mutex), 0u);  // its holder may enter again
  std::atomic<bool> entered{false};
  std::thread other([&] {
    BV_requestQuickMutex(mutex);
    entered = true;
    BV_releaseQuickMutex(mutex);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(entered);
  EXPECT_EQ(BV_releaseQuickMutex(mutex), 0u);
  EXPECT_EQ(BV_releaseQuickMutex(mutex), 0u);
  other.join();
  EXPECT_TRUE(entered);
  EXPECT_EQ(BV_removeQuickMutex(mutex), 0u);
  EXPECT_EQ(requestLog().count, 0u);
  EXPECT_EQ(BV_requestQuickMutex(mutex), 0x10110000u);  // gone: no longer taken as a mutex
  EXPECT_EQ(BV_removeQuickMutex(mutex), 0x10110000u);
}

TEST_F(EventTest, KernelQuickMutexesAndArguments) {
  uintptr_t mutex = 9;
  EXPECT_EQ(BV_createQuickMutex(nullptr, 0, 0x80), 0x10061000u);
  EXPECT_EQ(BV_createQuickMutex(&mutex, 4, 0x80), 0x10062000u);
  EXPECT_EQ(mutex, 0u);
  EXPECT_EQ(BV_createQuickMutex(&mutex, 0, 0x8), 0x10063000u);
  ASSERT_EQ(BV_createQuickMutex(&mutex, 3, 0x4), 0u);
  EXPECT_NE(mutex, 0u);
  EXPECT_EQ(BV_requestQuickMutex(mutex), 0x10110000u);  // user mode serves user-mode mutexes only
  EXPECT_EQ(BV_releaseQuickMutex(mutex), 0x10110000u);
  EXPECT_EQ(BV_requestQuickMutex(0), 0x10061000u);
  EXPECT_EQ(BV_removeQuickMutex(mutex), 0u);
  EXPECT_EQ(BV_removeQuickMutex(mutex), 0x10110000u);
  EXPECT_EQ(BV_removeQuickMutex(0), 0x10061000u);
}

// Kernel-mode code takes kernel mutexes: its holder may take one again,
// another thread waits until the last release or the mutex's removal.
TEST_F(EventTest, KernelModeCodeRequestsAndReleasesKernelMutexes) {
  uintptr_t mutex = 0;
  ASSERT_EQ(BV_createQuickMutex(&mutex, 0, 0x4), 0u);
  const auto other_request = [mutex](std::atomic<uint32_t>& result) {
    return std::thread([mutex, &result] {
      const KernelModeScope kernel;
      result = BV_requestQuickMutex(mutex);
      if (result == 0) BV_releaseQuickMutex(mutex);
    });
  };
  std::atomic<uint32_t> result{99};
  {
    const KernelModeScope kernel;
    EXPECT_EQ(BV_requestQuickMutex(mutex), 0u);
    EXPECT_EQ(BV_requestQuickMutex(mutex), 0u);
    std::thread other = other_request(result);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result, 99u);
    EXPECT_EQ(BV_releaseQuickMutex(mutex), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result, 99u);  // still held once
    EXPECT_EQ(BV_releaseQuickMutex(mutex), 0u);
    other.join();
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(BV_releaseQuickMutex(mutex), 0x10160000u);  // not held
    EXPECT_EQ(BV_requestQuickMutex(mutex), 0u);
  }
  result = 99;
  std::thread waiting = other_request(result);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(BV_removeQuickMutex(mutex), 0u);  // wakes the waiter
  waiting.join();
  EXPECT_EQ(result, 0x10110000u);
  const KernelModeScope kernel;
  EXPECT_EQ(BV_requestQuickMutex(mutex), 0x10110000u);
  EXPECT_EQ(BV_releaseQuickMutex(mutex), 0x10110000u);
}

TEST_F(EventTest, UserModePostMessageGoesToTheWindowSystem) {
  EXPECT_EQ(BV_postMessage(0x1234, 0x400, 1, 2), 0u);
  ASSERT_EQ(sink_.Messages().size(), 1u);
  EXPECT_EQ(sink_.Messages()[0], (platform::WindowMessage{0x1234, 0x400, 1, 2}));
  platform::SetWindowMessageSink(nullptr);
  EXPECT_EQ(BV_postMessage(0x1234, 0x400, 1, 2), 0x17040000u | 1400u);
}

// Kernel-mode code posts through the ring; the watcher hands the messages on
// in order, and wraps its read position at the ring's capacity, which it
// holds to the 256 entries the ring has room for whatever the kernel wrote.
TEST_F(EventTest, KernelPostedMessagesReachTheWindowSystemInOrder) {
  for (const uint32_t capacity : {256u, 0xFFFFFFFFu}) {
    auto& events = OldEventMgr::_getInstance();
    events.startWatcher();
    ASSERT_NE(events.watcher(), nullptr);
    *reinterpret_cast<uint32_t*>(events.messageRing() + kRingCapacityOffset) = capacity;
    const auto post = [](uint32_t first, uint32_t count) {
      const KernelModeScope kernel;
      for (uint32_t i = first; i < first + count; ++i) EXPECT_EQ(BV_postMessage(7, 0x401, i, ~i), 0u);
    };
    post(0, 256);
    ASSERT_TRUE(sink_.WaitForCount(256, 10000));
    EXPECT_EQ(events.watcher()->readPosition(), 0u);
    post(256, 44);
    ASSERT_TRUE(sink_.WaitForCount(300, 10000));
    const std::vector<platform::WindowMessage> messages = sink_.Messages();
    ASSERT_EQ(messages.size(), 300u);
    for (uint32_t i = 0; i < 300; ++i) EXPECT_EQ(messages[i], (platform::WindowMessage{7, 0x401, i, ~i})) << i;
    EXPECT_EQ(events.watcher()->readPosition(), 44u);
    EXPECT_EQ(BV_closeDriver(), 0u);  // ends the watcher and frees the ring
    ASSERT_EQ(BV_openDriver(nullptr), 0u);
    sink_.Clear();
  }
}

}  // namespace
}  // namespace vemrel::test
