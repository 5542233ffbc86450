// The real toggle callback against the controller's hand-over of output
// bytes: the callback runs in kernel mode on a thread of its own, as fast as
// it can, while the test switches an output on and off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "base/kernel_mode.h"
#include "simkernel/port_backend.h"
#include "simkernel/sim_kernel.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"
#include "steps/toggle_callback.h"

namespace tvlink_test {
namespace {

constexpr uint16_t kOutputPort = 0x278;
constexpr uint8_t kChargePumpMask = 0x01;
constexpr uint8_t kSpindleBit = 0x80;
constexpr uint8_t kOtherBits = 0x12;

// Keeps the last byte written to the output port and counts the writes.
class LastWritePorts final : public vemrel::PortBackend {
 public:
  std::uint32_t read(std::uint16_t, unsigned) override { return 0xFF; }
  void write(std::uint16_t port, std::uint32_t value, unsigned) override {
    if (port != kOutputPort) return;
    last_.store(static_cast<uint8_t>(value));
    writes_.fetch_add(1);
  }
  uint8_t last() const { return last_.load(); }
  uint64_t writes() const { return writes_.load(); }

 private:
  std::atomic<uint8_t> last_{0};
  std::atomic<uint64_t> writes_{0};
};

// Holds the first write to the output port until the test lets it go, as a
// tick preempted inside its port write.
class HeldWritePorts final : public vemrel::PortBackend {
 public:
  std::uint32_t read(std::uint16_t, unsigned) override { return 0xFF; }
  void write(std::uint16_t port, std::uint32_t value, unsigned) override {
    if (port != kOutputPort) return;
    if (!entered_.exchange(true)) {
      while (!released_.load()) std::this_thread::yield();
    }
    last_.store(static_cast<uint8_t>(value));
  }
  void WaitUntilHeld() const {
    while (!entered_.load()) std::this_thread::yield();
  }
  void Release() { released_.store(true); }
  uint8_t last() const { return last_.load(); }

 private:
  std::atomic<bool> entered_{false};
  std::atomic<bool> released_{false};
  std::atomic<uint8_t> last_{0};
};

class ToggleCallbackTest : public ::testing::Test {
 protected:
  ToggleCallbackTest() {
    tvlink::init_toggle_memory(toggle_);
    toggle_.start_counter = tvlink::kToggleQuietTicks;
    tvlink::attach_step_blocks(step_.get(), &toggle_);
    tvlink::set_output_port(0, kOutputPort);
    tvlink::set_toggle_output(0, kOutputPort, kChargePumpMask, false);
    vemrel::SimKernel::instance().setPortBackend(&ports_);
  }
  ~ToggleCallbackTest() override {
    running_ = false;
    if (ticks_.joinable()) ticks_.join();
    vemrel::SimKernel::instance().setPortBackend(nullptr);
    tvlink::detach_step_blocks();
  }
  void RunTicks() {
    ticks_ = std::thread([this] {
      const vemrel::KernelModeScope kernel;
      uint32_t context[3] = {1, 0, 0};  // no timer of that handle: its stop and start do nothing
      while (running_.load()) tvlink::toggle_callback(&toggle_, context);
    });
  }
  // Until a tick that began after now has written the port. The fence keeps
  // the count from being read before the value just handed over is visible
  // to the tick's thread (a store may wait in the processor's buffer while a
  // later load goes ahead): without it three ticks could still see the old
  // value, about once in a few thousand rounds on a loaded host.
  void WaitForFreshTick() const {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const uint64_t seen = ports_.writes();
    while (ports_.writes() < seen + 3) std::this_thread::yield();
  }

  std::unique_ptr<tvlink::StepMemory> step_ = std::make_unique<tvlink::StepMemory>();
  tvlink::ToggleMemory toggle_{};
  LastWritePorts ports_;
  std::atomic<bool> running_{true};
  std::thread ticks_;
};

// The callback pumps its bit on the same port byte whose other bits the
// controller hands over: a switch-off (or on) handed over in the middle of a
// tick is neither undone in the shadow nor kept off the port. The old
// read-modify-write of the shadow lost one within a few hundred rounds.
TEST_F(ToggleCallbackTest, NoSwitchOffIsLostWhileTheCallbackRuns) {
  RunTicks();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int round = 0; round < 20000 && std::chrono::steady_clock::now() < limit; ++round) {
    tvlink::set_output_value(0, kSpindleBit | kOtherBits);
    WaitForFreshTick();
    ASSERT_EQ(toggle_.output_shadow[0] & ~kChargePumpMask, kSpindleBit | kOtherBits) << "round " << round;
    ASSERT_EQ(ports_.last() & ~kChargePumpMask, kSpindleBit | kOtherBits) << "round " << round;
    tvlink::set_output_value(0, kOtherBits);
    WaitForFreshTick();
    ASSERT_EQ(toggle_.output_shadow[0] & ~kChargePumpMask, kOtherBits) << "round " << round;
    ASSERT_EQ(ports_.last() & ~kChargePumpMask, kOtherBits) << "round " << round;
  }
}

// The last tick before the timer stops (the close) is held inside its port
// write while the controller switches the spindle off: no later tick will
// write the port, so that tick itself must leave the switch-off on it.
TEST_F(ToggleCallbackTest, ASwitchOffDuringTheLastTicksPortWriteReachesThePort) {
  HeldWritePorts held;
  vemrel::SimKernel::instance().setPortBackend(&held);
  tvlink::set_output_value(0, kSpindleBit | kOtherBits);
  std::thread last_tick([this] {
    const vemrel::KernelModeScope kernel;
    uint32_t context[3] = {1, 0, 0};
    tvlink::toggle_callback(&toggle_, context);
  });
  held.WaitUntilHeld();
  tvlink::set_output_value(0, kOtherBits);
  held.Release();
  last_tick.join();
  EXPECT_EQ(held.last() & ~kChargePumpMask, kOtherBits);
}

// The charge pump's bit is laid over the byte on the port, not into the
// controller's shadow of it.
TEST_F(ToggleCallbackTest, ThePumpBitReachesThePortButNotTheShadow) {
  tvlink::set_output_value(0, kOtherBits);
  uint32_t context[3] = {1, 0, 0};
  const vemrel::KernelModeScope kernel;
  uint8_t pump = 0;
  for (int tick = 0; tick < 4; ++tick) {
    tvlink::toggle_callback(&toggle_, context);
    EXPECT_EQ(ports_.last() & ~kChargePumpMask, kOtherBits);
    EXPECT_NE(ports_.last() & kChargePumpMask, pump) << tick;
    pump = ports_.last() & kChargePumpMask;
    EXPECT_EQ(toggle_.output_shadow[0], kOtherBits);
  }
}

}  // namespace
}  // namespace tvlink_test
