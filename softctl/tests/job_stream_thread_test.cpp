// A job streamed by the host thread while the cycle thread interprets it and
// a third thread plays the step output, as in the running system: the host
// honours the flow-control bytes, and every line arrives as motion.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/axis_setup.h"
#include "controller_fixture.h"
#include "step_output.h"
#include "steps/step_queue.h"
#include "tvlink/tv_comm.h"

namespace tvlink_test {
namespace {

using Clock = std::chrono::steady_clock;

class TvlinkJobStreamThreadTest : public ControllerTest {
 protected:
  // Reads replies until one ends with expected; false on time-out.
  bool AwaitReply(const std::string& expected) {
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < give_up) {
      replies_ += TakeReplies();
      if (replies_.ends_with(expected)) return true;
      std::this_thread::yield();
    }
    return false;
  }
  // Reads replies until the last 0x03 has its 0x02; other replies may
  // follow the 0x02 before the host looks. False on time-out.
  bool AwaitRelease() {
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < give_up) {
      replies_ += TakeReplies();
      if (!held_back()) return true;
      std::this_thread::yield();
    }
    return false;
  }
  // Sends a job line like the main program: while the controller holds the
  // host back (0x03), wait for 0x02 first.
  void SendJobLine(const std::string& line) {
    replies_ += TakeReplies();
    if (held_back()) {
      ++hold_backs_;
      held_once_ = true;
      ASSERT_TRUE(AwaitRelease());
    }
    tv_comm_puts(line.c_str());
  }
  bool held_back() const {
    const std::size_t stop = replies_.rfind('\x03');
    return stop != std::string::npos && replies_.find('\x02', stop) == std::string::npos;
  }

  std::string replies_;
  int32_t hold_backs_ = 0;
  std::atomic<bool> held_once_{false};
};

TEST_F(TvlinkJobStreamThreadTest, EveryLineReachesTheStepOutput) {
  constexpr int32_t kLines = 12000;
  constexpr int32_t kLinesPerMark = 10;
  constexpr int32_t kStepUnits = 7;
  module_.use_cycle_thread(true);
  Open();
  tvlink::StepMemory* memory = tvlink::step_memory();
  ASSERT_NE(memory, nullptr);
  std::atomic<bool> stop_output{false};
  std::atomic<int32_t> marks{0};
  int64_t x_steps = 0;
  std::thread output([&] {
    // The output starts once the host was held back: with nothing taken,
    // the step ring and then the controller's line buffer fill, whatever
    // pace a busy machine gives the threads, so the flow control is met.
    while (!held_once_.load() && !stop_output.load()) std::this_thread::yield();
    TakenEntry entry;
    while (!stop_output.load()) {
      if (!take_entry(*memory, &entry)) {
        std::this_thread::yield();
        continue;
      }
      if (entry.interval == tvlink::kSpecialCommandIncrement) marks.fetch_add(1);
      if (entry.interval > tvlink::kLastSpecialKind) x_steps += entry.increments[0];
    }
  });

  // Homing with no reference switch assigned ends at once and marks the
  // machine referenced, which the job mode needs.
  tv_comm_puts("@M1\r");
  ASSERT_TRUE(AwaitReply("\r"));
  tv_comm_puts("$HX\r");
  ASSERT_TRUE(AwaitReply("\r\x04"));
  tv_comm_puts("@M2\r");
  ASSERT_TRUE(AwaitReply("\r"));
  replies_.clear();
  for (int32_t i = 1; i <= kLines; ++i) {
    SendJobLine("V1,x" + std::to_string(kStepUnits) + "\r");
    if (i % kLinesPerMark == 0) SendJobLine("E\r");
  }
  // The marks keep coming while every line arrives, however slowly a busy
  // machine runs the three threads: only a lost line stops them for good.
  int32_t seen = -1;
  for (auto last_mark = Clock::now(); marks.load() < kLines / kLinesPerMark;) {
    if (const int32_t now = marks.load(); now != seen) {
      seen = now;
      last_mark = Clock::now();
    } else if (Clock::now() - last_mark > std::chrono::seconds(60)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Each mark follows the steps of the lines before it in the ring.
  stop_output = true;
  output.join();
  replies_ += TakeReplies();
  Close();

  EXPECT_EQ(marks.load(), kLines / kLinesPerMark);
  EXPECT_EQ(x_steps, static_cast<int64_t>(kLines) * tvlink::units_to_steps(kStepUnits, 0));
  EXPECT_EQ(replies_.find('*'), std::string::npos) << "error replies";
  EXPECT_GT(hold_backs_, 0);
}

}  // namespace
}  // namespace tvlink_test
