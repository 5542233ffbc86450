// The host thread and a running cycle thread share the rings: no byte is
// lost, the flow-control bytes alternate, and closing stops the cycle safely.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "controller/controller_modes.h"
#include "controller_fixture.h"
#include "link/host_link.h"
#include "steps/step_queue.h"
#include "tvlink/tv_comm.h"

namespace tvlink_test {
namespace {

// Owned by the cycle thread while the link is open; read after the close.
std::vector<uint8_t> g_received;
bool g_draining = false;
std::atomic<uint32_t> g_received_count{0};
std::atomic<bool> g_host_done{false};
constexpr uint32_t kBytesPerCycle = 1500;

// A consumer that holds back until the host has run into the stop mark and
// then drains in chunks below the resume mark, so that every round of the
// test passes through a stop and a resume whatever the threads' speeds.
void ConsumeInRounds() {
  const bool host_done = g_host_done.load();
  if (!g_draining) {
    if (!host_done && tvlink::command_ring_fill() <= tvlink::kFlowStopAboveBytes) return;
    g_draining = true;
  }
  for (uint32_t i = 0; i < kBytesPerCycle && tvlink::command_ring_avail(); ++i) {
    g_received.push_back(tvlink::command_ring_get());
  }
  if (!host_done && tvlink::command_ring_fill() < tvlink::kFlowResumeBelowBytes) g_draining = false;
  g_received_count.store(static_cast<uint32_t>(g_received.size()));
}

class TvlinkLinkStressTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    mode0_ = tvlink::controller_mode_handlers(0);
    saved_interpret_ = mode0_->interpret;
    module_.use_cycle_thread(true);
  }
  void TearDown() override {
    ControllerTest::TearDown();
    mode0_->interpret = saved_interpret_;
  }

  tvlink::ControllerModeHandlers* mode0_ = nullptr;
  tvlink::ModeFunction saved_interpret_ = nullptr;
};

TEST_F(TvlinkLinkStressTest, HostAndCycleThreadsLoseNoByte) {
  g_received.clear();
  g_draining = false;
  g_received_count = 0;
  g_host_done = false;
  mode0_->interpret = ConsumeInRounds;
  const tvlink::LinkDropCounts drops_before = tvlink::link_drop_counts();
  Open();

  constexpr uint32_t kTotalBytes = 600000;
  constexpr uint32_t kQueryEvery = 4000;
  constexpr int32_t kMaxOpenQueries = 20;
  std::vector<uint8_t> sent;
  sent.reserve(kTotalBytes);
  std::string replies;
  bool stopped = false;
  int32_t queries_sent = 0;
  int32_t answers = 0;
  std::string flow_bytes;
  auto read_replies = [&] {
    while (tv_comm_avail() != 0) {
      const char byte = static_cast<char>(tv_comm_getc());
      if (byte == '\x03' || byte == '\x02') {
        flow_bytes.push_back(byte);
        stopped = byte == '\x03';
      } else {
        replies.push_back(byte);
        if (byte == '\r') ++answers;
      }
    }
  };

  uint32_t next = 0;
  while (next < kTotalBytes) {
    read_replies();
    if (stopped || queries_sent - answers >= kMaxOpenQueries) {
      std::this_thread::yield();
      continue;
    }
    for (int i = 0; i < 64 && next < kTotalBytes; ++i, ++next) {
      // Every byte value but "@", which opens a priority line.
      uint8_t byte = static_cast<uint8_t>((next * 131u + next / 256u) & 0xFF);
      if (byte == '@') byte = 0;
      sent.push_back(byte);
      tv_comm_putc(static_cast<char>(byte));
      if (next % kQueryEvery == 0) {
        tv_comm_puts("@H\r");
        ++queries_sent;
      }
    }
  }
  g_host_done = true;
  while (g_received_count.load() < kTotalBytes || answers < queries_sent) {
    read_replies();
    std::this_thread::yield();
  }
  Close();
  read_replies();

  EXPECT_EQ(g_received, sent);
  std::string expected_answers;
  for (int32_t i = 0; i < queries_sent; ++i) expected_answers += "@H50\r";
  EXPECT_EQ(replies, expected_answers);
  EXPECT_GE(flow_bytes.size(), 2 * (kTotalBytes / 70000));
  for (std::size_t i = 0; i < flow_bytes.size(); ++i) {
    EXPECT_EQ(flow_bytes[i], i % 2 == 0 ? '\x03' : '\x02') << "flow byte " << i;
  }
  EXPECT_EQ(flow_bytes.size() % 2, 0u);
  const tvlink::LinkDropCounts drops_after = tvlink::link_drop_counts();
  EXPECT_EQ(drops_after.command, drops_before.command);
  EXPECT_EQ(drops_after.priority, drops_before.priority);
  EXPECT_EQ(drops_after.reply, drops_before.reply);
}

std::atomic<bool> g_stream_gave_up{false};
std::atomic<bool> g_stream_started{false};

// A job that never ends: it keeps appending while nothing drains the ring.
void StreamForever() {
  g_stream_started = true;
  while (tvlink::step_queue_put(0x03, 100, 0)) tvlink::step_queue_count_queued_step();
  g_stream_gave_up = true;
}

TEST_F(TvlinkLinkStressTest, CloseDuringAStreamingJobReturnsPromptly) {
  g_stream_gave_up = false;
  g_stream_started = false;
  mode0_->interpret = StreamForever;
  Open();
  while (!g_stream_started.load() || tvlink::step_queue_fill() < tvlink::kStepRingSlots - 1) {
    std::this_thread::yield();
  }
  Close();
  EXPECT_TRUE(g_stream_gave_up.load());
  EXPECT_FALSE(module_.blocks_alive());
  const int32_t fired = module_.callbacks_fired();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(module_.callbacks_fired(), fired) << "the cycle re-armed after the close";
}

std::atomic<bool> g_slow_cycle_started{false};
std::atomic<bool> g_slow_cycle_finished{false};

// A cycle that takes long and touches the step memory at its very end.
void SlowCycleTouchingStepMemory() {
  if (g_slow_cycle_started.exchange(true)) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  tvlink::set_command_counter(7);
  g_slow_cycle_finished = true;
}

TEST_F(TvlinkLinkStressTest, CloseWaitsForTheCycleInFlight) {
  g_slow_cycle_started = false;
  g_slow_cycle_finished = false;
  mode0_->interpret = SlowCycleTouchingStepMemory;
  Open();
  while (!g_slow_cycle_started.load()) std::this_thread::yield();
  Close();
  EXPECT_TRUE(g_slow_cycle_finished.load());
}

}  // namespace
}  // namespace tvlink_test
