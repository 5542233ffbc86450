// The step ring: the exact entries appended, its capacity, the flush and the
// moved-back end against a callback tick in flight, the history readers and
// the block contents.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "controller_fixture.h"
#include "planning/queued_braking.h"
#include "step_output.h"
#include "steps/queued_entries.h"
#include "steps/step_queue.h"

namespace tvlink_test {
namespace {

class TvlinkStepQueueTest : public ControllerTest {
 protected:
  // An open controller with an empty ring; RES12 1 keeps the 4th axis's
  // direction line as appended.
  void OpenEmpty() {
    tvlink::set_param(tvlink::Param::RES12, 1);
    Open();
    memory_ = tvlink::step_memory();
    ASSERT_NE(memory_, nullptr);
    ASSERT_EQ(tvlink::step_queue_fill(), 0u);
  }
  TakenEntry Take() {
    TakenEntry entry;
    EXPECT_TRUE(take_entry(*memory_, &entry));
    return entry;
  }
  tvlink::StepMemory* memory_ = nullptr;
};

TEST_F(TvlinkStepQueueTest, AppendedEntriesCarryTheExactBytes) {
  OpenEmpty();
  const struct {
    bool special;
    uint32_t kind_or_interval;
    uint8_t argument;  // parameter of a special, step/direction byte of a step
    uint32_t interval;
    uint8_t stepdir;
    uint8_t param;
  } cases[] = {
      {true, 7, 0x15, 7, 0x15, 0},      {true, 4, 5, 4, 0x55, 5},  {true, 0, 2, 0, 0x55, 2},
      {true, 10, 0, 10, 0x55, 0},       {false, 11, 0x03, 11, 0x03, 0},
  };
  for (const auto& c : cases) {
    if (c.special) {
      ASSERT_TRUE(tvlink::step_queue_put_special(c.kind_or_interval, c.argument));
    } else {
      ASSERT_TRUE(tvlink::step_queue_put(c.argument, c.kind_or_interval, 0));
    }
    const TakenEntry entry = Take();
    EXPECT_EQ(entry.interval, c.interval);
    EXPECT_EQ(entry.stepdir, c.stepdir) << c.kind_or_interval;
    EXPECT_EQ(entry.param, c.param) << c.kind_or_interval;
  }
}

TEST_F(TvlinkStepQueueTest, RestingAxesKeepTheDirectionOfTheirLastStep) {
  OpenEmpty();
  const struct {
    uint8_t appended;
    uint8_t written;
    int8_t x_increment;
    int8_t y_increment;
  } cases[] = {
      {0x03, 0x03, 1, 0},   // X plus
      {0x0C, 0x0D, 0, 1},   // Y plus; X keeps its direction line
      {0x02, 0x06, -1, 0},  // X minus; Y keeps its direction line
      {0x08, 0x08, 0, -1},  // Y minus; X rests with direction 0
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(tvlink::step_queue_put(c.appended, 100, 0));
    const TakenEntry entry = Take();
    EXPECT_EQ(entry.stepdir, c.written) << int{c.appended};
    EXPECT_EQ(entry.increments[0], c.x_increment) << int{c.appended};
    EXPECT_EQ(entry.increments[1], c.y_increment) << int{c.appended};
  }
  EXPECT_EQ(tvlink::get_axis_position(0), 0);
  EXPECT_EQ(tvlink::get_axis_position(1), 0);
}

TEST_F(TvlinkStepQueueTest, InvertedDirectionLogicSwapsTheIncrements) {
  OpenEmpty();
  tvlink::axis_setup(0).direction_logic = 1;
  tvlink::set_direction_patterns(0);
  ASSERT_TRUE(tvlink::step_queue_put(0x03, 100, 0));
  EXPECT_EQ(Take().increments[0], -1);
  tvlink::axis_setup(0).direction_logic = 0;
  tvlink::set_direction_patterns(0);
}

TEST_F(TvlinkStepQueueTest, FourthAxisRules) {
  tvlink::set_param(tvlink::Param::RES12, 0);
  Open();
  memory_ = tvlink::step_memory();
  Take();  // the start-up's wait entry
  ASSERT_TRUE(tvlink::step_queue_put(0x03, 100, 0));
  EXPECT_EQ(Take().stepdir, 0x43);  // direction line of the 4th axis held set

  AssignInput(220, 0);  // the 4th axis becomes the slave of X
  ASSERT_TRUE(tvlink::step_queue_put(0x03, 100, 0));
  EXPECT_EQ(Take().stepdir, 0xC3);
  tvlink::set_slave_only_stepping(true);
  ASSERT_TRUE(tvlink::step_queue_put(0x03, 100, 0));
  EXPECT_EQ(Take().stepdir, 0xC0);
  tvlink::set_slave_only_stepping(false);
}

TEST_F(TvlinkStepQueueTest, FillCountsAcrossTheWrap) {
  OpenEmpty();
  memory_->write_index = 3;
  memory_->read_index = 16380;
  EXPECT_EQ(tvlink::step_queue_fill(), 7u);
  memory_->write_index = memory_->read_index = 0;
}

TEST_F(TvlinkStepQueueTest, RingHolds16383EntriesAndTheNextWaitsForTheOutput) {
  OpenEmpty();
  for (uint32_t i = 0; i < tvlink::kStepRingSlots - 1; ++i) ASSERT_TRUE(tvlink::step_queue_put(0x03, 100, 0));
  EXPECT_EQ(tvlink::step_queue_fill(), 16383u);

  std::atomic<bool> taken{false};
  std::thread output_side([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    taken = true;
    TakenEntry entry;
    take_entry(*memory_, &entry);
  });
  ASSERT_TRUE(tvlink::step_queue_put(0x03, 100, 0));
  EXPECT_TRUE(taken.load());
  output_side.join();
  EXPECT_EQ(tvlink::step_queue_fill(), 16383u);
}

TEST_F(TvlinkStepQueueTest, FlushWinsOverATickThatBeganBeforeIt) {
  OpenEmpty();
  ASSERT_EQ(Command("@@\r"), "\r");
  QueueSteps(3);
  memory_->waiting = 1;
  const uint32_t read_at_tick_start = memory_->read_index;
  tvlink::step_queue_flush();
  EXPECT_FALSE(tvlink::step_ring_commit_read(*memory_, read_at_tick_start, read_at_tick_start + 1));
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  EXPECT_EQ(tvlink::step_queue_steps(), 0);
  EXPECT_TRUE(tvlink::get_drained());
  EXPECT_FALSE(tvlink::get_waiting());
  EXPECT_FALSE(tvlink::controller_state().machine_referenced);
}

// A tick that took a step just before the flush counts it down only after
// the flush and the next move's appends: the count stays that of the steps
// in the ring.
TEST_F(TvlinkStepQueueTest, AStepTakenBeforeTheFlushIsCountedDownOnlyOnce) {
  OpenEmpty();
  QueueSteps(3);
  const uint32_t read_at_tick_start = memory_->read_index;
  ASSERT_TRUE(tvlink::step_ring_commit_read(*memory_, read_at_tick_start, read_at_tick_start + 1));
  tvlink::step_queue_flush();
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  QueueSteps(2);
  tvlink::step_ring_count_step_output(*memory_);  // the tick in flight
  EXPECT_EQ(tvlink::step_queue_steps(), 2);
  Take();
  Take();
  EXPECT_EQ(tvlink::step_queue_steps(), 0);
}

// A fast stop moves the end back while the output runs on: a tick that read
// the old end may commit only an entry the ring keeps, and the read index
// never passes the write index (the output would run on around the ring).
TEST_F(TvlinkStepQueueTest, ATickThatBeganBeforeTheEndMovedBackCannotPassIt) {
  constexpr int32_t kQueued = 10;
  constexpr uint32_t kKept = 5;
  const struct {
    uint32_t output_before_the_end_moves;
    bool tick_commits;
    uint32_t fill_after_the_tick;
  } cases[] = {{3, true, 1}, {kKept, false, 0}, {7, false, 0}};
  for (const auto& c : cases) {
    OpenEmpty();
    QueueSteps(kQueued);
    const tvlink::QueuedEntries queued = tvlink::QueuedEntries::snapshot();
    for (uint32_t i = 0; i < c.output_before_the_end_moves; ++i) Take();
    const uint32_t read_at_tick_start = memory_->read_index;

    queued.truncate_after((queued.read_index() + kKept) & tvlink::kStepRingMask);
    EXPECT_EQ(tvlink::step_queue_steps(), static_cast<int32_t>(tvlink::step_queue_fill()));
    EXPECT_EQ(tvlink::step_ring_commit_read(*memory_, read_at_tick_start,
                                            (read_at_tick_start + 1) & tvlink::kStepRingMask),
              c.tick_commits)
        << c.output_before_the_end_moves;
    EXPECT_EQ(tvlink::step_queue_fill(), c.fill_after_the_tick) << c.output_before_the_end_moves;
    Close();
  }
}

TEST_F(TvlinkStepQueueTest, HistoryReadersGiveTheLastConsumedEntriesNewestFirst) {
  OpenEmpty();
  for (uint32_t interval : {100u, 200u, 300u}) {
    ASSERT_TRUE(tvlink::step_queue_put(static_cast<uint8_t>(interval / 100), interval, 0));
  }
  Take();
  Take();
  EXPECT_EQ(tvlink::step_history_interval(true), 200u);
  EXPECT_EQ(tvlink::step_history_stepdir(true), 0x02);
  EXPECT_EQ(tvlink::step_history_interval(false), 100u);
  EXPECT_EQ(tvlink::step_history_stepdir(false), 0x01);
  EXPECT_EQ(tvlink::step_history_interval(true), 200u);
}

TEST_F(TvlinkStepQueueTest, FreshBlocksStartFromTheParameters) {
  tvlink::set_param(tvlink::Param::TZ, 120);
  tvlink::set_param(tvlink::Param::SPORT, 0x378);
  Open();
  const tvlink::StepMemory& memory = *tvlink::step_memory();
  EXPECT_EQ(memory.first_step_mask, 0x55);
  EXPECT_EQ(memory.second_step_mask, 0xFF);
  EXPECT_EQ(memory.pulse_delay_100ns, 110u);
  EXPECT_EQ(memory.step_port, 0x378u);
  EXPECT_EQ(memory.class_min_delay_100ns[3], 10000);
  EXPECT_EQ(memory.phase_patterns[0], 0x27);
  EXPECT_EQ(memory.phase_patterns[7], 0x29);
  EXPECT_EQ(tvlink::toggle_memory()->pwm_duty_slots, 40u);
  EXPECT_EQ(tvlink::toggle_memory()->rearm_delay_100ns, 1000u);
  tvlink::set_class_min_delay(2, 100);
  EXPECT_EQ(memory.class_min_delay_100ns[2], 1700);
}

}  // namespace
}  // namespace tvlink_test
