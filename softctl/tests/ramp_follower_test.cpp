// The ramp follower and the braking rules on a queued ring: acceleration
// along the table, the look-back rewrites (also across a change of the ramp
// class), corner braking, fast stop and trim.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <vector>

#include "base/controller_params.h"
#include "base/speed_rows.h"
#include "planning/contour_inputs.h"
#include "planning/move_planner.h"
#include "planning/queued_braking.h"
#include "planning/ramp_follower.h"
#include "planning/ramp_tables.h"
#include "planning_fixture.h"
#include "steps/ring_output.h"
#include "steps/step_queue.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace tvlink_test {
namespace {

class TvlinkRampFollowerTest : public PlanningTest {
 protected:
  // X: 24000 steps/s top, 1000 start, 10 ms: 117 entries from 24 to 248.
  // Row 0 at 6000 steps/s: target interval 99.
  void SetUp() override {
    PlanningTest::SetUp();
    SetAllRamps(24000, 1000, 10);
    tvlink::speed_row(0).speed = 6000;
  }
  void Move(tvlink::MoveDeltas deltas) {
    tvlink::plan_move(deltas, true);
    ASSERT_EQ(deltas, (tvlink::MoveDeltas{0, 0, 0, 0}));
  }
  static const tvlink::AxisRamp& X() { return tvlink::axis_ramp(0); }
};

TEST_F(TvlinkRampFollowerTest, AccelerationFollowsTheTableAfterOneDirectionEntry) {
  Move({200, 0, 0, 0});
  const std::vector<TakenEntry> entries = Queued();
  ASSERT_EQ(entries.size(), 201u);
  EXPECT_EQ(entries[0].interval, tvlink::kSpecialDirection);
  int32_t directions = 0;
  for (const TakenEntry& entry : entries) directions += entry.interval == tvlink::kSpecialDirection ? 1 : 0;
  EXPECT_EQ(directions, 1);
  // From the table's slow end up to the target, ramp steps; then cruise.
  int32_t position = X().ramp - 1;
  std::size_t i = 1;
  for (; X().table[position] > 99; ++i, --position) {
    EXPECT_EQ(entries[i].interval, X().table[position]) << i;
    EXPECT_EQ(entries[i].param, 1) << i;
  }
  EXPECT_EQ(entries[i].interval, 99u);  // the step that would overshoot runs at the target
  EXPECT_EQ(entries[i].param, 1);
  for (++i; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].interval, 99u);
    EXPECT_EQ(entries[i].param, 0);
  }
  EXPECT_FALSE(tvlink::get_drained());
}

// The output can run the ring empty before the cycle ramps the motion to a
// stop (a short move, a late cycle): the machine stood still, so the next
// move must not go on at the speed the last one ended with.
TEST_F(TvlinkRampFollowerTest, MoveAfterTheOutputRanTheRingEmptyStartsFromRest) {
  Move({200, 0, 0, 0});
  TakenEntry entry;
  while (take_entry(*step_, &entry)) {
  }
  ASSERT_TRUE(tvlink::get_drained());
  Move({200, 0, 0, 0});
  const std::vector<TakenEntry> entries = Queued();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0].interval, tvlink::kSpecialDirection);
  EXPECT_EQ(entries[1].interval, X().table[X().ramp - 1]);
  EXPECT_EQ(entries[1].param, 1);
}

// The rest rule takes both halves: the ring marked drained and no step
// queued. Each alone restarts or continues a move wrongly.
TEST_F(TvlinkRampFollowerTest, AMoveQueuedWhileTheLastStepRunsGoesOnAtSpeed) {
  Move({200, 0, 0, 0});
  TakenEntry entry;
  // Every entry out, but no tick has found the ring empty yet: the last
  // step's interval still runs, the motor turns at the target speed.
  for (std::size_t i = Queued().size(); i > 0; --i) ASSERT_TRUE(take_entry(*step_, &entry));
  ASSERT_EQ(tvlink::step_queue_steps(), 0);
  ASSERT_FALSE(tvlink::get_drained());
  Move({200, 0, 0, 0});
  EXPECT_EQ(QueuedStepIntervals(), std::vector<uint32_t>(200, 99));
}

TEST_F(TvlinkRampFollowerTest, AStaleDrainedMarkWithStepsQueuedKeepsTheSpeed) {
  Move({200, 0, 0, 0});
  TakenEntry entry;
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(take_entry(*step_, &entry));
  ASSERT_GT(tvlink::step_queue_steps(), 0);
  tvlink::set_drained(true);  // what a tick's stale finding of an empty ring left
  const std::size_t queued_before = Queued().size();
  Move({200, 0, 0, 0});
  const std::vector<TakenEntry> entries = Queued();
  ASSERT_EQ(entries.size(), queued_before + 200);
  EXPECT_EQ(entries[queued_before].interval, 99u);
}

// A tick that read the indexes of an empty ring just before the ramp
// follower published a move must not mark the ring drained after it: the
// stop would take the mark for a motion at rest and the move would end at
// speed.
TEST_F(TvlinkRampFollowerTest, ATickThatSawTheRingEmptyBeforeAMoveLeavesItUndrained) {
  Move({200, 0, 0, 0});
  TakenEntry entry;
  while (take_entry(*step_, &entry)) {
  }
  tvlink::RingRead tick = tvlink::begin_ring_read(*step_);
  Move({200, 0, 0, 0});
  const tvlink::RingEntry taken = tvlink::take_ring_entry(*step_, tick, true);
  EXPECT_EQ(taken.outcome, tvlink::RingEntryOutcome::kNone);
  EXPECT_FALSE(tvlink::get_drained());
  tvlink::ramp_to_stop();
  EXPECT_EQ(QueuedStepIntervals().back(), X().table[X().ramp - 1]);
}

// The harmful moment itself: the last step's interval still runs (no tick
// has found the ring empty, the mark is clear) when a tick reads the ring
// empty and the ramp follower publishes a move before the tick marks the
// ring drained. The tick reads the drained word before the indexes, so a
// move published between the two is in the indexes it reads; every clear
// counts itself in the word, so a move published after both makes the
// tick's mark fail.
TEST_F(TvlinkRampFollowerTest, ATickRacingAMoveWhileTheLastStepRunsLeavesTheRingUndrained) {
  const struct {
    const char* when;
    bool between_the_reads;
  } cases[] = {{"between the tick's reads", true}, {"after the tick's reads", false}};
  for (const auto& c : cases) {
    Move({200, 0, 0, 0});
    TakenEntry entry;
    for (std::size_t i = Queued().size(); i > 0; --i) ASSERT_TRUE(take_entry(*step_, &entry));
    ASSERT_FALSE(tvlink::get_drained()) << c.when;
    tvlink::RingRead tick = c.between_the_reads
                                ? tvlink::begin_ring_read(*step_, [this] { Move({200, 0, 0, 0}); })
                                : tvlink::begin_ring_read(*step_);
    if (!c.between_the_reads) Move({200, 0, 0, 0});
    const tvlink::RingEntry taken = tvlink::take_ring_entry(*step_, tick, true);
    if (taken.outcome == tvlink::RingEntryOutcome::kStep) tvlink::apply_step_entry(*step_, taken.slot, taken.interval);
    EXPECT_FALSE(tvlink::get_drained()) << c.when;
    // The stop ramps the motion down from its speed.
    tvlink::ramp_to_stop();
    EXPECT_EQ(QueuedStepIntervals().back(), X().table[X().ramp - 1]) << c.when;
    while (take_entry(*step_, &entry)) {
    }
  }
}

TEST_F(TvlinkRampFollowerTest, EmptyTableRunsAtTheTargetFromTheFirstStep) {
  SetAllRamps(6000, 6000, 10);
  Move({20, 0, 0, 0});
  const std::vector<uint32_t> intervals = QueuedStepIntervals();
  EXPECT_EQ(intervals, std::vector<uint32_t>(20, 99));
}

TEST_F(TvlinkRampFollowerTest, RampToStopRewritesTheQueuedEnd) {
  Move({200, 0, 0, 0});
  const std::vector<uint32_t> before = QueuedStepIntervals();
  tvlink::ramp_to_stop();
  const std::vector<uint32_t> after = QueuedStepIntervals();
  // The end mirrors the start: the newest step at the table's slow end.
  std::vector<uint32_t> start(before.begin(), before.begin() + 5);
  std::vector<uint32_t> end(after.end() - 5, after.end());
  std::reverse(end.begin(), end.end());
  EXPECT_EQ(end, start);
  EXPECT_EQ(after.back(), X().table[X().ramp - 1]);
  EXPECT_TRUE(tvlink::get_drained());
  EXPECT_EQ(tvlink::ramp_follower().current, 0u);
  // A second stop on a drained ring changes nothing.
  tvlink::ramp_to_stop();
  EXPECT_EQ(QueuedStepIntervals(), after);
}

TEST_F(TvlinkRampFollowerTest, LookBackCrossesIntoTheStepsOfAnotherRampClass) {
  // Y ramps over 40 ms to 12000 steps/s: a longer table than X's.
  SetRamp(1, 12000, 1000, 40);
  tvlink::speed_row(0).speed = 12000;
  Move({300, 0, 0, 0});
  Move({0, 30, 0, 0});
  ASSERT_GT(tvlink::axis_ramp(1).ramp, 30);
  tvlink::ramp_to_stop();
  EXPECT_GOLDEN(torvik_test::TestData("golden/look_back_across_classes.txt"), QueuedText());
  // The rewrite reaches back into the X steps, and the motion never gets
  // faster towards its end.
  const std::vector<TakenEntry> entries = Queued();
  uint32_t previous = 0;
  bool rewrote_x = false;
  for (auto entry = entries.rbegin(); entry != entries.rend() && entry->param == 1; ++entry) {
    if (entry->interval <= tvlink::kLastSpecialKind) continue;
    if (previous != 0) {
      EXPECT_LE(entry->interval, previous);
    }
    previous = entry->interval;
    rewrote_x = rewrote_x || entry->ramp_class == 0;
  }
  EXPECT_TRUE(rewrote_x);
}

TEST_F(TvlinkRampFollowerTest, SlowerTargetDeceleratesTheQueuedSteps) {
  tvlink::speed_row(0).speed = 24000;
  Move({400, 0, 0, 0});
  ASSERT_EQ(QueuedStepIntervals().back(), 24u);
  tvlink::ramp_follower().target = 200;
  tvlink::step_queue_put_ramped(0x03, true);
  const std::vector<uint32_t> intervals = QueuedStepIntervals();
  EXPECT_EQ(intervals.back(), 200u);
  // The queued end climbs to the new target without a jump in the table.
  const auto tail_start = intervals.end() - 20;
  EXPECT_TRUE(std::is_sorted(tail_start, intervals.end()));
  EXPECT_GT(*(intervals.end() - 2), 150u);
  EXPECT_EQ(tvlink::ramp_follower().current, 200u);
}

TEST_F(TvlinkRampFollowerTest, StoppingDistanceCountsTheRestOfTheTable) {
  tvlink::build_ramp_table(0, 0);
  const struct {
    int32_t position;
    int32_t distance;
  } cases[] = {{0, 127}, {100, 27}, {116, 11}};
  for (const auto& c : cases) {
    tvlink::ramp_follower().position = c.position;
    EXPECT_EQ(tvlink::stopping_distance(), c.distance) << c.position;
  }
}

TEST_F(TvlinkRampFollowerTest, FindLooksUpLongerAndShorterIntervals) {
  tvlink::build_ramp_table(0, 0);
  const auto& table = X().table;
  const int32_t n = X().ramp;
  for (int32_t i = 1; i + 1 < n; ++i) {
    const uint32_t v = table[i];
    const int32_t longer = tvlink::ramp_find(v, 0, tvlink::RampSearch::kLonger);
    ASSERT_LT(longer, n);
    EXPECT_GT(table[longer], v) << i;
    EXPECT_LE(table[longer - 1], v) << i;
    const int32_t shorter = tvlink::ramp_find(v, 0, tvlink::RampSearch::kShorter);
    if (v == table[0]) {
      EXPECT_EQ(shorter, -1) << i;
      continue;
    }
    ASSERT_GE(shorter, 0);
    EXPECT_LT(table[shorter], v) << i;
    EXPECT_GE(table[shorter + 1], v) << i;
  }
  EXPECT_EQ(tvlink::ramp_find(60000, 0, tvlink::RampSearch::kLonger), n);
  EXPECT_EQ(tvlink::ramp_find(60000, 0, tvlink::RampSearch::kShorter), n - 1);
  EXPECT_EQ(tvlink::ramp_find(10, 0, tvlink::RampSearch::kShorter), -1);
}

TEST_F(TvlinkRampFollowerTest, CornerBrakeSlowsByTheDirectionChange) {
  tvlink::set_param(tvlink::Param::DY, 0x10);
  tvlink::speed_row(0).speed = 24000;
  const uint32_t start = 596;  // 1000 steps/s
  const struct {
    double degrees;
    uint32_t target;  // 0: stopped
  } cases[] = {{0, 24}, {30, 24 + (start - 24) / 3}, {60, start}, {75, start}, {90, 0}, {120, 0}};
  for (const auto& c : cases) {
    tvlink::step_queue_flush();
    tvlink::ramp_follower_rest();
    Move({400, 0, 0, 0});
    tvlink::contour_inputs().xy_change_radians = c.degrees * std::numbers::pi / 180;
    tvlink::corner_brake(tvlink::CornerKind::kXyDirection);
    if (c.target == 0) {
      EXPECT_TRUE(tvlink::get_drained()) << c.degrees;
      EXPECT_EQ(QueuedStepIntervals().back(), X().table[X().ramp - 1]) << c.degrees;
    } else {
      EXPECT_NEAR(tvlink::ramp_follower().target, c.target, 1) << c.degrees;
      EXPECT_FALSE(tvlink::get_drained()) << c.degrees;
    }
  }
}

TEST_F(TvlinkRampFollowerTest, CornerBrakeWithoutTheOptionStops) {
  Move({100, 0, 0, 0});
  tvlink::contour_inputs().xy_change_radians = 0.1;
  tvlink::corner_brake(tvlink::CornerKind::kXyDirection);
  EXPECT_TRUE(tvlink::get_drained());
}

TEST_F(TvlinkRampFollowerTest, FastStopLeavesShortQueuesAlone) {
  Move({3, 0, 0, 0});  // a direction entry and three steps
  const std::string before = QueuedText();
  tvlink::fast_stop();
  EXPECT_EQ(QueuedText(), before);
}

TEST_F(TvlinkRampFollowerTest, FastStopRampsDownBehindTheNextFourEntries) {
  tvlink::speed_row(0).speed = 24000;
  Move({2000, 0, 0, 0});
  Consume(600);
  const std::vector<TakenEntry> before = Queued();
  tvlink::fast_stop();
  const std::vector<TakenEntry> after = Queued();
  EXPECT_GOLDEN(torvik_test::TestData("golden/fast_stop.txt"), QueuedText());
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(after[i].interval, before[i].interval) << i;
  // From the fifth on the steps climb the table to its slow end, where the
  // ring ends.
  ASSERT_GT(after.size(), 5u);
  for (std::size_t i = 5; i < after.size(); ++i) {
    EXPECT_GE(after[i].interval, after[i - 1].interval) << i;
    EXPECT_EQ(after[i].param, 1) << i;
  }
  EXPECT_EQ(after.back().interval, X().table[X().ramp - 1]);
  EXPECT_EQ(tvlink::step_queue_steps(), static_cast<int32_t>(after.size()));
  EXPECT_TRUE(tvlink::get_drained());
  EXPECT_EQ(tvlink::ramp_follower().current, 0u);
}

TEST_F(TvlinkRampFollowerTest, FastStopDiscardsARingHeldByAWait) {
  tvlink::step_queue_put_special(tvlink::kSpecialWaitInput, 5);
  Move({50, 0, 0, 0});
  TakenEntry entry;
  EXPECT_FALSE(take_entry(*step_, &entry));  // input 5 is off: the wait holds the ring
  EXPECT_TRUE(tvlink::get_waiting());
  tvlink::fast_stop();
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  EXPECT_EQ(tvlink::step_queue_steps(), 0);
  EXPECT_FALSE(tvlink::get_waiting());
}

TEST_F(TvlinkRampFollowerTest, TrimKeepsAbout32MillisecondsOfSteps) {
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(tvlink::step_queue_put(0x03, 100, 0));
    tvlink::step_queue_count_queued_step();
  }
  Consume(10);
  tvlink::step_queue_trim();
  EXPECT_EQ(tvlink::step_queue_fill(), 201u);
  EXPECT_EQ(tvlink::step_queue_steps(), 201);
  // A short queue stays whole.
  tvlink::step_queue_trim();
  EXPECT_EQ(tvlink::step_queue_fill(), 201u);
}

}  // namespace
}  // namespace tvlink_test
