// The jog mode: "!" lines and their replies, continuous jogging, new jog
// vectors cutting the look-ahead, stops with braking, and limit switches.
#include <gtest/gtest.h>

#include <string>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "io/signal_table.h"
#include "mode_fixture.h"
#include "modes/jog/mode4_jog.h"
#include "steps/step_queue.h"

namespace tvlink_test {
namespace {

// Drives the jog interpreter of mode 4 by host lines and checks its replies as well as the motion
// it queues. A test sends "!" lines with Command and then lets Jog or RunUntil alternate
// controller cycles with a limited number of ring entries taken as output, so the axes advance
// only as far as the test allows. Progress is read from mode4_state: 0 at rest, 2 while jogging, 4
// in the braking after the last value went to zero. Idle asks for state 0 and an empty ring, so a
// position compared after it has no step still to come.
class TvlinkJogModeTest : public ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    tvlink::set_param(tvlink::Param::PS, 0);
  }
  bool Idle() const { return tvlink::mode4_state() == 0 && tvlink::step_queue_fill() == 0; }
  // Output stops early on an empty ring, so the product is an upper bound: Jog(400, 100) takes at
  // most 40000 entries.
  void Jog(int32_t cycles, int32_t per_cycle = 50) {
    for (int32_t i = 0; i < cycles; ++i) {
      Cycle();
      Output(per_cycle);
    }
  }
};

TEST_F(TvlinkJogModeTest, LinesAndReplies) {
  OpenInMode(4);
  // The row number is probed at both ends: 0 and 101 answer *002, 5 is accepted. None of the
  // accepted lines carries an axis value, so the state is still 0 after the last one.
  ExpectTranscript({{"!Q5\r", "*031\r"}, {"!\r", "*031\r"},    {"#X\r", "*001\r"},  {"$B\r", "*001\r"},
                    {"!X+\r", "*067\r"}, {"!Xa12\r", "*067\r"}, {"!X\r", "*067\r"}, {"!X5,Q5\r", "*012\r"},
                    {"!G\r", "*003\r"},  {"!G0\r", "*002\r"},   {"!G101\r", "*002\r"}, {"!G5\r", "\r"},
                    {"!A0\r", "*046\r"}, {"!A81\r", "\r"},      {"!B\r", "\r"},     {"!S\r", "\r"}});
  EXPECT_TRUE(tvlink::output_is_on(242));
  EXPECT_TRUE(tvlink::output_is_on(249));
  EXPECT_EQ(tvlink::mode4_state(), 0);
}

TEST_F(TvlinkJogModeTest, JogRunsOnUntilTheValuesAreZero) {
  OpenInMode(4);
  ASSERT_EQ(Command("!G1\r"), "\r");
  // Digits count up to the first other character: "12a" jogs at 12, while "a12" above has no
  // leading digit and is refused.
  EXPECT_EQ(Command("!X12a\r"), "\r");
  EXPECT_EQ(tvlink::mode4_state(), 2);
  EXPECT_EQ(tvlink::speed_row(0).speed, 12);
  EXPECT_EQ(Command("!X1000\r"), "\r");
  // Several jog moves of 1000 length units follow each other.
  Jog(400, 100);
  EXPECT_GT(tvlink::get_axis_position(0), 3 * tvlink::units_to_steps(1000, 0));
  EXPECT_EQ(tvlink::mode4_state(), 2);

  EXPECT_EQ(Command("!Y500\r"), "\r");
  // Y joins the running X jog, and the row takes the larger of the two values, 1000 rather than
  // 500. Once X is zero it falls to 500.
  EXPECT_EQ(tvlink::speed_row(0).speed, 1000);
  const int32_t y_before = tvlink::get_axis_position(1);
  Jog(50);
  EXPECT_GT(tvlink::get_axis_position(1), y_before);

  EXPECT_EQ(Command("!X0\r"), "\r");
  EXPECT_EQ(tvlink::speed_row(0).speed, 500);
  const int32_t x_after = tvlink::get_axis_position(0);
  Jog(200);
  // X may still finish a few steps while it slows down, but fewer than 200. Y keeps the jog in
  // state 2.
  EXPECT_LT(tvlink::get_axis_position(0) - x_after, 200);
  EXPECT_EQ(tvlink::mode4_state(), 2);

  // Stopped in the same cycle: state 1 has run and the ring ends in the ramp.
  EXPECT_EQ(Command("!Y0\r"), "\r");
  EXPECT_EQ(tvlink::mode4_state(), 4);
  RunUntil([this] { return Idle(); });
  const tvlink::ControllerState& state = tvlink::controller_state();
  EXPECT_EQ(state.commanded_steps[0], tvlink::get_axis_position(0));
  EXPECT_EQ(state.commanded_units[1], tvlink::steps_to_units(tvlink::get_axis_position(1), 1));
}

TEST_F(TvlinkJogModeTest, NewVectorCutsTheQueuedLookAhead) {
  OpenInMode(4);
  EXPECT_EQ(Command("!X5000\r"), "\r");
  for (int i = 0; i < 20; ++i) Cycle();
  // No output is taken during the 20 cycles, so the look-ahead piles up in the ring. The reversal
  // must then shorten it instead of queueing behind it.
  const int32_t queued = tvlink::step_queue_steps();
  ASSERT_GT(queued, 5000);
  EXPECT_EQ(Command("!X-5000\r"), "\r");
  EXPECT_LT(tvlink::step_queue_steps(), queued);
  RunUntil([this] { return tvlink::get_axis_position(0) < 0; }, 500);
}

TEST_F(TvlinkJogModeTest, StopBrakesAndEnds) {
  for (const char* stop : {"!B\r", "@B\r", "!S\r"}) {
    OpenInMode(4);
    EXPECT_EQ(Command("!Y2000\r"), "\r");
    Jog(100);
    EXPECT_EQ(Command(stop), "\r") << stop;
    RunUntil([this] { return Idle(); });
    EXPECT_EQ(tvlink::controller_state().commanded_steps[1], tvlink::get_axis_position(1)) << stop;
    // The jog values are gone: a later vector for another axis moves it alone.
    EXPECT_EQ(Command("!X300\r"), "\r");
    Jog(100);
    // Y is sampled only after X has been jogging for 100 cycles, so any later change would come
    // from a Y value that survived the stop.
    const int32_t y = tvlink::get_axis_position(1);
    Jog(100);
    EXPECT_EQ(tvlink::get_axis_position(1), y) << stop;
    Close();
  }
}

TEST_F(TvlinkJogModeTest, JogTowardsAnActiveLimitSwitchIsRefused) {
  OpenInMode(4);
  AssignInput(239, 0);
  SetInput(239, true);
  Cycle();
  // Drops whatever the switch change has sent, so that the next Command returns its own reply
  // alone.
  TakeReplies();
  EXPECT_EQ(Command("!X-100\r"), "*032\r");
  EXPECT_EQ(tvlink::mode4_state(), 0);
  EXPECT_EQ(Command("!Y-100\r"), "\r");
  EXPECT_EQ(tvlink::mode4_state(), 2);
}

TEST_F(TvlinkJogModeTest, SpeedRowOfJogLines) {
  OpenInMode(4);
  EXPECT_EQ(Command("!G5\r"), "\r");
  EXPECT_EQ(Command("!X700,Y-900\r"), "\r");
  // Row 5 has index 4, and its speed is the largest magnitude on the line: 900 from Y-900, without
  // the sign.
  EXPECT_EQ(tvlink::speed_row(4).speed, 900);
  EXPECT_EQ(tvlink::planner_speed_row(), 4);
}

}  // namespace
}  // namespace tvlink_test
