// The homing and positioning mode: "$" lines and their replies, position
// moves with stops and limit switches, and reference runs against a
// simulated machine whose switches follow the axis positions.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/homing_settings.h"
#include "io/signal_table.h"
#include "mode_fixture.h"
#include "modes/homing/mode1_homing.h"
#include "planning/queued_braking.h"
#include "steps/step_queue.h"
#include "tvlink/tv_comm.h"

namespace tvlink_test {
namespace {

// Drives the homing mode with command lines and checks the replies, the controller's state and the
// axis positions. Where a test needs switches, it installs a machine_ function that sets the
// inputs from the positions, so the switches react to the steps the mode puts out.
// HomeXOnLatchingSwitch and SimulateSwitches build such functions, and both keep what they have
// seen in members of the fixture. Idle() is the usual condition on which RunUntil ends a move or
// run.
class TvlinkHomingModeTest : public ModeTest {
 protected:
  static constexpr int32_t kReleaseState = 8;
  // Starts homing X on input 235; its switch comes on at step -400 and stays
  // on until the axis is back at released_at_steps or above.
  void HomeXOnLatchingSwitch(int32_t released_at_steps) {
    OpenInMode(1);
    tvlink::set_param(tvlink::Param::PS, 0);
    AssignInput(235, 0);
    switch_reached_ = false;
    machine_ = [this, released_at_steps] {
      // The latch is set at -400 and stays set for the run. With released_at_steps at -300,
      // position -350 reads off on the way down but on during the way back, and -300 reads off
      // again.
      switch_reached_ = switch_reached_ || tvlink::get_axis_position(0) <= -400;
      SetInput(235, switch_reached_ && tvlink::get_axis_position(0) < released_at_steps);
    };
    EXPECT_EQ(Command("$HX\r"), "\r");
  }
  bool switch_reached_ = false;
  // Both parts are needed: the queue can be empty in the middle of a run, for instance on entering
  // the release, and state 0 alone does not show that the queued steps are out.
  bool Idle() const { return tvlink::mode1_state() == 0 && tvlink::step_queue_fill() == 0; }
  // The reference switch of each axis is on while the axis stands at or
  // below switch_at_steps; the states the run passes are recorded.
  // The second X switch (220) sits on the slave axis, which steps as the
  // 4th axis, at slave_switch_at_steps.
  void SimulateSwitches(std::vector<int32_t> inputs, int32_t switch_at_steps, int32_t slave_switch_at_steps = 0) {
    // The function runs long after this call has returned, so it holds copies of the arguments.
    machine_ = [this, inputs, switch_at_steps, slave_switch_at_steps] {
      for (int32_t input : inputs) {
        // From 235 on, the input number less 235 is the axis, so 237 is axis 2. Input 220 would
        // give -15 and needs its own branch.
        if (input == 220) {
          SetInput(input, tvlink::get_axis_position(3) <= slave_switch_at_steps);
        } else {
          SetInput(input, tvlink::get_axis_position(input - 235) <= switch_at_steps);
        }
      }
      // Only changes are recorded: calls that see 5, 5, 7, 7 leave 5, 7. The list is not emptied
      // here, so a test that compares it clears it before the run.
      if (states_.empty() || states_.back() != tvlink::mode1_state()) states_.push_back(tvlink::mode1_state());
    };
  }
  std::vector<int32_t> states_;
};

TEST_F(TvlinkHomingModeTest, LinesAndReplies) {
  OpenInMode(1);
  // The lines run in one session, in this order. An accepted line answers with a bare carriage
  // return, a refused one with a star and a number; the checks below look at what the accepted
  // lines left behind.
  ExpectTranscript({{"$E1\r", "*003\r"},     {"$E\r", "*003\r"},       {"$E0,X5\r", "*002\r"},
                    {"$E101,X5\r", "*002\r"}, {"$E1,Q5\r", "*012\r"},   {"$L1,X5,Q5\r", "*012\r"},
                    {"$D256\r", "*043\r"},    {"$D\r", "*003\r"},       {"$D100\r", "\r"},
                    {"$A1\r", "*046\r"},      {"$A03\r", "\r"},         {"$Q\r", "*031\r"},
                    {"$\r", "*031\r"},        {"#G1,100\r", "*001\r"},  {"V1,X5\r", "*001\r"},
                    {"$CQ\r", "*012\r"},      {"$C\r", "\r"},           {"$CY\r", "\r"},
                    {"$HXX\r", "*012\r"},     {"$B\r", "\r"},           {"$S\r", "\r"},
                    {"$W20\r", "\r"},         {"$W\r", "*003\r"}});
  EXPECT_EQ(tvlink::get_spindle_value(), 100u);
  EXPECT_TRUE(tvlink::output_is_on(242));
  EXPECT_TRUE(tvlink::output_is_on(243));
  EXPECT_FALSE(tvlink::output_is_on(244));
  EXPECT_EQ(tvlink::mode1_state(), 0);
  EXPECT_EQ(tvlink::controller_state().commanded_units[0], 0);
}

TEST_F(TvlinkHomingModeTest, WaitHoldsTheCycleForItsTime) {
  OpenInMode(1);
  // The time is read on both sides of Command, so the difference covers the whole wait. The bound
  // is 240 and not 250 because one count of the time base, 10 ms, may be missing.
  const int32_t before = module_.time_ms();
  EXPECT_EQ(Command("$W250\r"), "\r");
  // The time base counts in hundredths of a second.
  EXPECT_GE(module_.time_ms() - before, 240);
}

TEST_F(TvlinkHomingModeTest, WaitAcrossMidnightEnds) {
  // From 100 ms before the day's end, a wait of 300 ms ends about 200 ms into the next day. A
  // final time below 1000 therefore shows that the clock wrapped and the wait did not hang on it.
  module_.set_time_ms(tvlink::kMsPerDay - 100);
  OpenInMode(1);
  EXPECT_EQ(Command("$W300\r"), "\r");
  EXPECT_LT(module_.time_ms(), 1000);
}

// The longest wait, with the time base read every 10 s: its last
// millisecond falls between two reads, and the wait still ends.
TEST_F(TvlinkHomingModeTest, TheLongestWaitEnds) {
  OpenInMode(1);
  // Steps of 10 s also keep the test short: about 100,000 of them cover the wait, which is more
  // than eleven days long and so passes midnight several times.
  module_.set_host_wait_step_ms(10000);
  EXPECT_EQ(Command("$W999999999\r"), "\r");
}

TEST_F(TvlinkHomingModeTest, ZeroLengthMoveAnswersWithByte01) {
  OpenInMode(1);
  EXPECT_EQ(Command("$E1,X0\r"), "\r\x01");
  EXPECT_TRUE(Logged("    01"));
  // With PS at 0 a move of no length gives just the line's own reply, without the 01 byte.
  tvlink::set_param(tvlink::Param::PS, 0);
  EXPECT_EQ(Command("$L1,y0\r"), "\r");
}

TEST_F(TvlinkHomingModeTest, MoveTowardsAnActiveLimitSwitchIsRefused) {
  struct Case {
    bool plus_active;
    bool minus_active;
    const char* line;
    const char* reply;
  };
  // Only a switch on the side of travel refuses a move: with plus on, x100 gets *033 while x-100
  // goes through. With both on, the move is accepted.
  const Case cases[] = {
      {true, false, "$E1,x100\r", "*033\r"}, {true, false, "$E1,x-100\r", "\r"},
      {false, true, "$E1,x-100\r", "*032\r"}, {true, true, "$E1,x100\r", "\r"},
      {false, false, "$L1,x100\r", "\r"},
  };
  OpenInMode(1);
  AssignInput(243, 0);
  AssignInput(239, 1);
  for (const Case& c : cases) {
    SetInput(243, c.plus_active);
    SetInput(239, c.minus_active);
    const int32_t units_before = tvlink::controller_state().commanded_units[0];
    const std::string reply = Command(c.line);
    EXPECT_EQ(reply, c.reply) << c.line << " plus " << c.plus_active << " minus " << c.minus_active;
    // A refused move leaves the commanded position as it was.
    if (reply != "\r") {
      EXPECT_EQ(tvlink::controller_state().commanded_units[0], units_before);
    }
    // An accepted move is thrown away here, and the resync brings the commanded position back to
    // the axis. A move still under way would get the next case's line refused as busy, whatever
    // its switches say.
    tvlink::step_queue_flush();
    tvlink::controller_state().resync_request = true;
    Cycle();
    Cycle();
    TakeReplies();
    ASSERT_EQ(tvlink::mode1_state(), 0);
  }
}

TEST_F(TvlinkHomingModeTest, SecondMoveInTheSameCycleIsRefused) {
  OpenInMode(1);
  // Both lines are put in before the cycle, so the second is read while the first move is already
  // pending.
  tv_comm_puts("$E1,X100\r$E1,X200\r");
  Cycle();
  EXPECT_EQ(TakeReplies(), "\r*030\r");
  EXPECT_EQ(tvlink::controller_state().commanded_units[0], 100);
}

TEST_F(TvlinkHomingModeTest, PositionMoveEndsWithByte01AndTakesThePositionsBack) {
  OpenInMode(1);
  EXPECT_EQ(Command("$E1,X300,y-40\r"), "\r");
  EXPECT_NE(tvlink::mode1_state(), 0);
  const std::string replies = RunUntil([this] { return Idle(); });
  EXPECT_EQ(replies, "\x01");
  const tvlink::ControllerState& state = tvlink::controller_state();
  EXPECT_EQ(tvlink::get_axis_position(0), tvlink::units_to_steps(300, 0));
  EXPECT_EQ(state.commanded_steps[0], tvlink::get_axis_position(0));
  EXPECT_EQ(state.commanded_steps[1], tvlink::units_to_steps(-40, 1));
  // The lower-case x adds to the position reached, and $L counts in steps, where $E counts in
  // units: the axis ends exactly 25 steps further on.
  EXPECT_EQ(Command("$L1,x25\r"), "\r");
  RunUntil([this] { return Idle(); });
  EXPECT_EQ(tvlink::get_axis_position(0), tvlink::units_to_steps(300, 0) + 25);
}

TEST_F(TvlinkHomingModeTest, StopRampsDownAndTakesBothPositionsBack) {
  OpenInMode(1);
  EXPECT_EQ(Command("$E1,X50000\r"), "\r");
  Output(500);
  EXPECT_EQ(Command("$B\r"), "\r");
  EXPECT_EQ(tvlink::mode1_state(), 1);
  Cycle();
  EXPECT_EQ(tvlink::mode1_state(), 2);
  RunUntil([this] { return Idle(); });
  const tvlink::ControllerState& state = tvlink::controller_state();
  // The axis stops short of its target, so the commanded steps and units must be taken from where
  // it stands. Left at 50000, they would give the next move a wrong start.
  EXPECT_LT(tvlink::get_axis_position(0), tvlink::units_to_steps(50000, 0));
  EXPECT_EQ(state.commanded_steps[0], tvlink::get_axis_position(0));
  EXPECT_EQ(state.commanded_units[0], tvlink::steps_to_units(tvlink::get_axis_position(0), 0));
}

TEST_F(TvlinkHomingModeTest, ResyncEmptiesTheRingAtOnce) {
  OpenInMode(1);
  EXPECT_EQ(Command("$E1,X50000\r"), "\r");
  Output(300);
  EXPECT_EQ(Command("$S\r"), "\r");
  // Unlike $B, which ramps down through states 1 and 2, $S has emptied the queue by the time
  // Command returns.
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  Cycle();
  EXPECT_EQ(tvlink::mode1_state(), 0);
  EXPECT_EQ(tvlink::controller_state().commanded_units[0], tvlink::steps_to_units(tvlink::get_axis_position(0), 0));
}

TEST_F(TvlinkHomingModeTest, StopInputStopsAPositionMove) {
  OpenInMode(1);
  AssignInput(253, 3);
  EXPECT_EQ(Command("$E1,X50000\r"), "\r");
  SetInput(253, true);
  Cycle();
  EXPECT_EQ(tvlink::mode1_state(), 1);
  RunUntil([this] { return Idle(); });
}

TEST_F(TvlinkHomingModeTest, ClearSetsTheStepOutputPositionsToZero) {
  OpenInMode(1);
  EXPECT_EQ(Command("$E1,X30,Y20\r"), "\r");
  RunUntil([this] { return Idle(); });
  EXPECT_EQ(Command("$C\r"), "\r");
  // The positions are asked for in mode 0, so the zero must also outlast the change of mode.
  ASSERT_EQ(Command("@M0\r"), "\r");
  EXPECT_EQ(Command("&LX\r"), "&LX,0\r");
  EXPECT_EQ(Command("&LY\r"), "&LY,0\r");
}

TEST_F(TvlinkHomingModeTest, ReferenceRunPassesItsStatesAndEndsWithByte04) {
  struct Case {
    int32_t rr;
    int32_t offset;
    std::vector<int32_t> states;
  };
  // Each later row changes one thing against the first: RR 1 puts state 6 between 5 and 7, and an
  // offset adds states 10 and 11 after 9.
  const Case cases[] = {
      {0, 0, {5, 7, 8, 9, 4, 0}},
      {1, 0, {5, 6, 7, 8, 9, 4, 0}},
      {0, 100, {5, 7, 8, 9, 10, 11, 4, 0}},
  };
  for (const Case& c : cases) {
    OpenInMode(0);
    tvlink::set_param(tvlink::Param::RR, c.rr);
    ASSERT_EQ(Command("#OX," + std::to_string(c.offset) + "\r"), "\r");
    ASSERT_EQ(Command("@M1\r"), "\r");
    tvlink::set_param(tvlink::Param::PS, 0);
    AssignInput(235, 0);
    SimulateSwitches({235}, -400);
    // Drops the states the previous case recorded, and any seen before the run starts.
    states_.clear();
    EXPECT_EQ(Command("$HX\r"), "\r");
    EXPECT_TRUE(tvlink::output_is_on(252));
    EXPECT_TRUE(tvlink::controller_state().reference_run_active);
    const std::string replies = RunUntil([this] { return Idle(); });
    EXPECT_EQ(replies, "\x04") << "RR " << c.rr;
    EXPECT_TRUE(Logged("    04"));
    EXPECT_EQ(states_, c.states) << "RR " << c.rr << " offset " << c.offset;
    // Idle switches the run's output off.
    Cycle();
    EXPECT_TRUE(tvlink::controller_state().machine_referenced);
    EXPECT_FALSE(tvlink::controller_state().reference_run_active);
    EXPECT_FALSE(tvlink::output_is_on(252));
    EXPECT_EQ(tvlink::get_axis_position(0), 0);
    EXPECT_EQ(tvlink::controller_state().commanded_units[0], 0);
    EXPECT_EQ(tvlink::homing_record().run_counter, 1);
    // The record holds where the axis stood when it became 0: past the
    // switch's edge, plus the offset.
    const int32_t offset_steps = tvlink::units_to_steps(c.offset, 0);
    // The switch is still on at -400 itself, so the axis must stand above that when it is
    // released. Without an offset the record lies between -399 and 199.
    EXPECT_GT(tvlink::homing_record().positions_steps[0], -400 + offset_steps);
    EXPECT_LT(tvlink::homing_record().positions_steps[0], -400 + offset_steps + 600);
    Close();
    // Otherwise this case's function would go on setting the switch and recording states while the
    // next case opens.
    machine_ = nullptr;
  }
}

// The release backs off the switch by 500 steps: a switch that stays on
// holds the axis there.
TEST_F(TvlinkHomingModeTest, ReleaseBacksOffTheSwitchBy500StepsAtMost) {
  // No position reaches INT32_MAX, so once on, the switch never goes off.
  HomeXOnLatchingSwitch(INT32_MAX);
  // The empty queue matters: released_from is then the position before any step of the release is
  // out.
  RunUntil([] { return tvlink::mode1_state() == kReleaseState && tvlink::step_queue_fill() == 0; });
  const int32_t released_from = tvlink::get_axis_position(0);
  RunUntil([&] { return tvlink::get_axis_position(0) - released_from >= 500; });
  // RunUntil ends at 500 steps or more. These further rounds give the axis every chance to go on,
  // so that the exact 500 below is a limit and not just a point it passed.
  for (int i = 0; i < 100; ++i) {
    Cycle();
    Output(200);
  }
  EXPECT_EQ(tvlink::get_axis_position(0) - released_from, 500);
  EXPECT_EQ(tvlink::mode1_state(), kReleaseState);
}

// Steps of the release that never reach the port (the ring emptied under
// them) are planned again: the axis still backs off the switch and the run
// goes on instead of waiting in the release for good.
TEST_F(TvlinkHomingModeTest, ReleaseStepsTakenFromTheRingArePlannedAgain) {
  HomeXOnLatchingSwitch(-300);
  // Here the release must already have steps queued, or the discard would have nothing to take
  // away.
  RunUntil([] { return tvlink::mode1_state() == kReleaseState && tvlink::step_queue_steps() > 0; });
  const int32_t released_from = tvlink::get_axis_position(0);
  tvlink::step_ring_discard();
  RunUntil([] { return tvlink::mode1_state() != kReleaseState; });
  EXPECT_NE(tvlink::mode1_state(), kReleaseState);
  EXPECT_GT(tvlink::get_axis_position(0) - released_from, 0);
}

TEST_F(TvlinkHomingModeTest, AxesAreHomedInTheOrderGiven) {
  OpenInMode(1);
  // With RQ at 0 the run ends without the 04 byte, which is why the replies collected below are
  // empty.
  tvlink::set_param(tvlink::Param::RQ, 0);
  tvlink::set_param(tvlink::Param::PS, 0);
  for (int32_t input : {235, 236, 237}) AssignInput(input, input - 235);
  std::vector<int32_t> hit_order;
  machine_ = [this, &hit_order] {
    for (int axis = 0; axis < 3; ++axis) {
      const bool on = tvlink::get_axis_position(axis) <= -300;
      // input_active still gives the state from the previous call, so an axis is noted only as its
      // switch goes from off to on. This has to come before SetInput.
      if (on && !tvlink::input_active(235 + axis)) hit_order.push_back(axis);
      SetInput(235 + axis, on);
    }
  };
  EXPECT_EQ(Command("$HZXY\r"), "\r");
  EXPECT_EQ(RunUntil([this] { return Idle(); }), "");
  EXPECT_EQ(hit_order, (std::vector<int32_t>{2, 0, 1}));
  EXPECT_TRUE(tvlink::controller_state().machine_referenced);
}

TEST_F(TvlinkHomingModeTest, TwoStageXHomesOnTheSecondSwitchWithOutput232) {
  OpenInMode(1);
  tvlink::set_param(tvlink::Param::PS, 0);
  AssignInput(235, 0);
  AssignInput(220, 1);
  bool slave_only_seen = false;
  bool output_232_in_first_stage = false;
  SimulateSwitches({235, 220}, -400, -700);
  // The wrapper needs a copy of the first function: calling machine_ from inside the new one would
  // call itself without end.
  const auto simulate = machine_;
  machine_ = [&, simulate] {
    simulate();
    // Both signs are off again when the run ends, so they are caught while it is going on.
    if (tvlink::slave_only_stepping()) slave_only_seen = true;
    if (!tvlink::slave_only_stepping() && tvlink::output_is_on(232)) output_232_in_first_stage = true;
  };
  EXPECT_EQ(Command("$HX\r"), "\r");
  EXPECT_EQ(RunUntil([this] { return Idle(); }), "\x04");
  EXPECT_TRUE(output_232_in_first_stage);
  EXPECT_TRUE(slave_only_seen);
  EXPECT_FALSE(tvlink::output_is_on(232));
  EXPECT_FALSE(tvlink::slave_only_stepping());
}

TEST_F(TvlinkHomingModeTest, ReferenceRunLineChecks) {
  OpenInMode(1);
  tvlink::set_param(tvlink::Param::RQ, 0);
  // Q is refused, the run starts and ends after X (which has no switch).
  EXPECT_EQ(Command("$HXQ\r"), "*012\r\r");
  RunUntil([this] { return Idle(); });
  EXPECT_TRUE(tvlink::controller_state().machine_referenced);

  // An active reference switch on an axis with a combined limit input.
  AssignInput(235, 0);
  AssignInput(229, 1);
  SetInput(235, true);
  // The line itself is accepted, hence the first carriage return; *063 follows when the run finds
  // the switch already on, and the mode stays idle.
  EXPECT_EQ(Command("$HX\r"), "\r*063\r");
  EXPECT_EQ(tvlink::mode1_state(), 0);

  // The move is long enough to be still under way at the next line, which is refused without
  // disturbing state 3.
  EXPECT_EQ(Command("$E1,X90000\r"), "\r");
  EXPECT_EQ(Command("$HY\r"), "*030\r");
  EXPECT_EQ(tvlink::mode1_state(), 3);
}

TEST_F(TvlinkHomingModeTest, StopAbortsAReferenceRun) {
  OpenInMode(1);
  // The input is assigned but never set, so the run is still looking for its switch when the stop
  // arrives.
  AssignInput(235, 0);
  EXPECT_EQ(Command("$HX\r"), "\r");
  Cycle();
  Output(200);
  EXPECT_EQ(Command("@B\r"), "\r");
  EXPECT_EQ(tvlink::mode1_state(), 1);
  RunUntil([this] { return Idle(); });
  Cycle();
  EXPECT_FALSE(tvlink::output_is_on(252));
  EXPECT_FALSE(tvlink::controller_state().reference_run_active);
  EXPECT_FALSE(tvlink::controller_state().machine_referenced);
}

}  // namespace
}  // namespace tvlink_test
