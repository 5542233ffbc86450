// The job mode: refused lines, the entries each job line queues, moves and
// arcs as step entries, the pacing of the command ring, and stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "link/host_link.h"
#include "mode_fixture.h"
#include "modes/job/job_state.h"
#include "modes/job/mode2_job.h"
#include "modes/usage_counters.h"
#include "planning/queued_braking.h"
#include "planning/ramp_tables.h"
#include "planning_fixture.h"
#include "step_output.h"
#include "steps/step_queue.h"
#include "support/golden_file.h"
#include "support/test_data.h"
#include "tvlink/tv_comm.h"

namespace tvlink_test {
namespace {

class TvlinkJobModeTest : public ModeTest {
 protected:
  // Sends a line and runs cycles until every move it started is queued.
  std::string Feed(const std::string& line) {
    // The loop runs a cycle before it looks at the state. Tested first, the state could still be 0
    // from before the line was read, and the loop would end with nothing queued.
    tv_comm_puts(line.c_str());
    std::string replies;
    do {
      Cycle();
      replies += TakeReplies();
    } while (tvlink::mode2_state() != 0 && tvlink::mode2_state() != 2);
    return replies;
  }
  // State 0 alone is not enough: the last move may be interpreted while its entries still wait in
  // the queue, and the axis positions are final once those are taken.
  bool Idle() const { return tvlink::mode2_state() == 0 && tvlink::step_queue_fill() == 0; }
};

TEST_F(TvlinkJobModeTest, RefusedLinesQueueNothing) {
  OpenInMode(2);
  // Many lines sit just outside a limit: V0 and V101, D-1 and D256, I-256 and I256, W1000001, G1
  // with 10000001. Others lack a value or name an unknown axis or command.
  ExpectTranscript({{"V0,X5\r", "*002\r"},      {"V101,X5\r", "*002\r"},   {"x10\r", "*002\r"},
                    {"V1\r", "*003\r"},         {"V\r", "*003\r"},         {"v1,X10\r", "*031\r"},
                    {"\r", "*031\r"},           {"T5\r", "*031\r"},        {"K1,x100,p0\r", "*003\r"},
                    {"K1,u100,p1000\r", "*003\r"}, {"K1,x100\r", "*003\r"}, {"K1\r", "*003\r"},
                    {"K1,x5,q5,p1\r", "*012\r"}, {"K0,x5,p1\r", "*002\r"}, {"G1,5\r", "*004\r"},
                    {"G1,10000001\r", "*004\r"}, {"G0,100\r", "*002\r"},  {"G1\r", "*003\r"},
                    {"D256\r", "*043\r"},       {"D-1\r", "*043\r"},       {"D\r", "*003\r"},
                    {"Q128,1\r", "*009\r"},     {"Q3,2\r", "*011\r"},      {"Q3\r", "*011\r"},
                    {"Q\r", "*003\r"},          {"W1000001\r", "*045\r"},  {"W-1\r", "*045\r"},
                    {"W\r", "*003\r"},          {"I256\r", "*066\r"},      {"I-256\r", "*066\r"},
                    {"A1G\r", "*046\r"},        {"A1\r", "*046\r"},        {"C0\r", "*003\r"},
                    {"CZZ\r", "*003\r"}});
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  EXPECT_EQ(tvlink::mode2_state(), 0);
  EXPECT_TRUE(Logged("v1,X10"));
  // \xFC is the Latin-1 u-umlaut. The escape ends there because the 'l' after it is not a hex
  // digit.
  EXPECT_TRUE(Logged("Kommando ung\xFCltig"));
}

TEST_F(TvlinkJobModeTest, EntriesQueuedByTheLines) {
  struct Case {
    int32_t inccm;
    const char* line;
    const char* queued;
  };
  const Case cases[] = {
      {1, "W49\r", "Warte50ms 00\n"},
      {1, "W20000\r", "Warte50ms FF\nWarte50ms 91\n"},
      {1, "Q3,1\r", "SetOutput 03\n"},
      {1, "Q3,0\r", "SetOutput FD\n"},
      {0, "Q3,1\r", "SetOutput 03\nBefehlInc 00\n"},
      {1, "C48\r", "Override 01\nOverride 02\n"},
      {1, "C10\r", "Override 00\n"},
      {1, "D200\r", "Drehzahl C8\n"},
      {1, "E\r", "BefehlInc 00\n"},
      {0, "E\r", ""},
      {1, "A03\r", "Signal 03\n"},
      {1, "I-7\r", "WarteNegEing 07\n"},
      {1, "I7\r", "WarteEing 07\n"},
      {1, "I5\r", ""},
      {0, "I5\r", "BefehlInc 00\n"},
      {1, "G7,5000\r", ""},
  };
  OpenInMode(2);
  // I7 and I-7 find this input and queue a wait. Input 5 gets no assignment here, and I5 queues
  // none.
  AssignInput(7, 2);
  for (const Case& c : cases) {
    tvlink::set_param(tvlink::Param::INCCM, c.inccm);
    EXPECT_EQ(Command(c.line), "") << c.line;
    EXPECT_EQ(Queued(), c.queued) << c.line << " INCCM " << c.inccm;
    // Empties the queue so that the next case is compared with its own entries alone.
    tvlink::step_queue_flush();
  }
  // G numbers its rows from 1, the table from 0: G7 sets row 6. It queues nothing, so its effect
  // is checked here.
  EXPECT_EQ(tvlink::speed_row(6).speed, 5000);
}

TEST_F(TvlinkJobModeTest, SignalBytesCountUsageOfOutputs242And243) {
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::BSZ, 1);
  // The counters are compared with their values before the line, so counts from elsewhere don't
  // matter.
  const int32_t before_1 = tvlink::controller_counter(1);
  const int32_t before_2 = tvlink::controller_counter(2);
  EXPECT_EQ(Command("A03\r"), "");
  EXPECT_EQ(tvlink::controller_counter(1), before_1 + 1);
  EXPECT_EQ(tvlink::controller_counter(2), before_2);
}

TEST_F(TvlinkJobModeTest, MoveFromIdleWaitsAndCountsBeforeItsSteps) {
  struct Case {
    int32_t inccm;
    int32_t m2tz;
    const char* first_entries;
  };
  // M2TZ is rounded up to units of 50 ms: 200 gives 4 and 201 gives 5, unlike the W line, which
  // rounds down. 0 leaves the wait out.
  const Case cases[] = {
      {1, 200, "Warte50ms 04\nRichtung"},
      {0, 200, "BefehlInc 00\nWarte50ms 04\nRichtung"},
      {1, 0, "Richtung"},
      {1, 201, "Warte50ms 05\nRichtung"},
  };
  OpenInMode(2);
  for (const Case& c : cases) {
    tvlink::set_param(tvlink::Param::INCCM, c.inccm);
    tvlink::set_param(tvlink::Param::M2TZ, c.m2tz);
    // A small x is relative, so each case really moves. An absolute X100 would already be reached
    // in the second case.
    Feed("V1,x100\r");
    const std::string queued = Queued();
    EXPECT_EQ(queued.substr(0, std::string(c.first_entries).size()), c.first_entries) << c.m2tz;
    // The wait belongs to a move from idle, so the next case must not start before this one has
    // been played out.
    RunUntil([this] { return Idle(); });
  }
}

TEST_F(TvlinkJobModeTest, UnknownAxisStillMovesTheAxesBeforeIt) {
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  // The line is refused at Q5, but X100 before it is carried out. Y7 after it is not, which the
  // zeros on axis 1 show.
  EXPECT_EQ(Feed("V1,X100,Q5,Y7\r"), "*012\r");
  RunUntil([this] { return Idle(); });
  EXPECT_EQ(tvlink::get_axis_position(0), tvlink::units_to_steps(100, 0));
  EXPECT_EQ(tvlink::get_axis_position(1), 0);
  EXPECT_EQ(tvlink::controller_state().commanded_units[1], 0);
}

TEST_F(TvlinkJobModeTest, FarTargetsSaturateInsteadOfWrapping) {
  OpenInMode(0);
  ASSERT_EQ(Command("#LX,2000000000\r"), "\r");
  // Set directly instead of homing first, as job mode needs a referenced machine.
  tvlink::controller_state().machine_referenced = true;
  ASSERT_EQ(Command("@M2\r"), "\r");
  // Command() rather than Feed(), which would keep cycling until the whole huge move is queued.
  EXPECT_EQ(Command("L1,x2000000000\r"), "");
  // The largest int32_t: the target in steps lies beyond it and is clamped. A wrapped value could
  // turn the move around, so the queued steps must also be positive.
  EXPECT_EQ(tvlink::controller_state().commanded_steps[0], 2147483647);
  EXPECT_GT(tvlink::step_queue_steps(), 0);
}

TEST_F(TvlinkJobModeTest, MovesContinuationsAndArcAsStepEntries) {
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  ASSERT_EQ(Command("G1,500\r"), "");
  EXPECT_EQ(Feed("V1,X200,Y50\r"), "");
  // A line without V or L continues the move before it. The small y is relative: 50 - 20 = 30.
  EXPECT_EQ(Feed("y-20\r"), "");
  EXPECT_EQ(Feed("L1,x10\r"), "");
  // p is the angle in millionths of a radian, here a quarter turn. x and y give the centre
  // relative to the current point.
  EXPECT_EQ(Feed("K1,x0,y100,p1570796\r"), "");
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_moves_and_arc.txt"), Queued());

  // The arc starts at (210, 30) around (210, 130) and ends a quarter turn
  // later at (310, 130).
  const tvlink::ControllerState& state = tvlink::controller_state();
  EXPECT_EQ(state.commanded_units[0], 310);
  EXPECT_EQ(state.commanded_units[1], 130);
  // The queue was compared before this, because playing the steps empties it.
  RunUntil([this] { return Idle(); });
  EXPECT_EQ(tvlink::get_axis_position(0), state.commanded_steps[0]);
  EXPECT_EQ(tvlink::get_axis_position(1), state.commanded_steps[1]);
}

TEST_F(TvlinkJobModeTest, FullCircleIsCutIntoSegmentsAndReturnsToItsStart) {
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  // 6283185 millionths of a radian are a full turn, with the centre 1000 above the start.
  EXPECT_EQ(Feed("K1,x0,y1000,p6283185\r"), "");
  RunUntil([this] { return Idle(); }, 5000);
  // Exactly 0 in steps: the rounding of the single segments must not add up over the circle.
  EXPECT_EQ(tvlink::get_axis_position(0), 0);
  EXPECT_EQ(tvlink::get_axis_position(1), 0);
  EXPECT_EQ(tvlink::controller_state().commanded_units[1], 0);
}

TEST_F(TvlinkJobModeTest, ArcInTheXzPlane) {
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  // Only Z given: X becomes 0, so the centre lies 50 above on Z.
  EXPECT_EQ(Feed("K1,Z50,p3141593\r"), "");
  RunUntil([this] { return Idle(); });
  EXPECT_EQ(tvlink::get_axis_position(0), 0);
  EXPECT_EQ(tvlink::get_axis_position(1), 0);
  // Half a turn around a centre 50 above the start ends at twice that height.
  EXPECT_EQ(tvlink::get_axis_position(2), tvlink::units_to_steps(100, 2));
}

// KF scales the segment count of an arc: divided by -KF below -1,
// multiplied by KF above 1. A full circle of radius 1000 has 111 segments.
TEST_F(TvlinkJobModeTest, ArcSegmentFactorScalesTheSegmentCount) {
  const struct {
    int32_t kf;
    // The division drops the remainder: 111 / 2 gives 55 and 111 / 10 gives 11. KF 0, 1 and -1
    // leave the count alone.
    int32_t segments;
  } cases[] = {{0, 111}, {1, 111}, {-1, 111}, {2, 222}, {10, 1110}, {-2, 55}, {-10, 11}};
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  for (const auto& c : cases) {
    tvlink::set_param(tvlink::Param::KF, c.kf);
    EXPECT_EQ(Command("K1,x0,y1000,p6283185\r"), "");
    EXPECT_EQ(tvlink::job_state().segment_count, c.segments) << "KF " << c.kf;
    // Breaks the arc off once its count has been read. The next arc starts wherever this one
    // stopped, but its radius stays 1000 because the centre is given relative to the start.
    ASSERT_EQ(Command("@B\r"), "\r");
    RunUntil([this] { return Idle(); });
  }
}

// A dwell stops the machine: the steps queued before it ramp down to the
// slow end of the table instead of stopping at full speed.
TEST_F(TvlinkJobModeTest, DwellRampsTheQueuedMotionDownFirst) {
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  ASSERT_EQ(Command("G1,5000\r"), "");
  EXPECT_EQ(Feed("L1,X3000\r"), "");
  EXPECT_EQ(Feed("W100\r"), "");
  const std::vector<TakenEntry> entries = queued_entries(*tvlink::step_memory());
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries.back().interval, uint32_t{tvlink::kSpecialWait50ms});
  // 100 ms are two units of 50 ms.
  EXPECT_EQ(entries.back().param, 2);
  const TakenEntry& last_step = entries[entries.size() - 2];
  const tvlink::AxisRamp& ramp = tvlink::axis_ramp(0);
  // Must hold before the table is read below: with a ramp of 0 the index would be -1, turned into
  // a huge std::size_t.
  ASSERT_GT(ramp.ramp, 0);
  EXPECT_EQ(last_step.param, tvlink::kRampStepParam);
  // The last table entry in use is the slow end, so the axis has ramped down fully when the dwell
  // begins.
  EXPECT_EQ(last_step.interval, ramp.table[static_cast<std::size_t>(ramp.ramp - 1)]);
}

TEST_F(TvlinkJobModeTest, HugeArcIsClampedToTheSegmentTable) {
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  tvlink::set_param(tvlink::Param::KF, 10);
  // 2000 radians are about 318 turns, and KF 10 multiplies the segment count further.
  EXPECT_EQ(Command("K1,x0,y1000000,p2000000000\r"), "");
  // The arc is accepted and under way, not refused. It is then stopped instead of being played to
  // its end.
  EXPECT_EQ(tvlink::mode2_state(), 6);
  ASSERT_EQ(Command("@B\r"), "\r");
  RunUntil([this] { return Idle(); }, 20000);
}

TEST_F(TvlinkJobModeTest, LongLineKeepsItsFirst97Characters) {
  OpenInMode(2);
  // 7 characters and 113 nines make 120, so the cut at 97 falls within the nines and the speed 700
  // before them is still read.
  const std::string line = "G2,700," + std::string(113, '9');
  EXPECT_EQ(Command(line + "\r"), "");
  EXPECT_TRUE(Logged(line.substr(0, 97)));
  EXPECT_EQ(tvlink::speed_row(1).speed, 700);
}

TEST_F(TvlinkJobModeTest, LinePartsWaitForTheirCr) {
  OpenInMode(2);
  tv_comm_puts("G3,");
  // This cycle sees "G3," without a CR. It must neither run it nor lose it, or the "800" that
  // follows would be no valid line.
  Cycle();
  EXPECT_FALSE(Logged("G3,800"));
  tv_comm_puts("800\r");
  Cycle();
  EXPECT_TRUE(Logged("G3,800"));
  EXPECT_EQ(tvlink::speed_row(2).speed, 800);
}

TEST_F(TvlinkJobModeTest, NextLineWaitsInTheRingWhileAMoveIsFed) {
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  tv_comm_puts("V1,X50000\rG4,900\r");
  // Five cycles are too few to queue the long move, so the state is still 3.
  for (int i = 0; i < 5; ++i) Cycle();
  EXPECT_EQ(tvlink::mode2_state(), 3);
  // The 7 bytes are "G4,900" and its CR, still unread.
  EXPECT_EQ(tvlink::command_ring_fill(), 7u);
  EXPECT_FALSE(Logged("G4,900"));
  RunUntil([this] { return tvlink::mode2_state() != 3; }, 2000);
  // The cycle that finished the move need not have read the next line, so one more follows.
  Cycle();
  EXPECT_TRUE(Logged("G4,900"));
}

TEST_F(TvlinkJobModeTest, HostIsStoppedByByte03AndResumedByByte02) {
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  tv_comm_puts("V1,X20000\r");
  Cycle();
  std::string job;
  while (job.size() <= 64600) job += "V1,x1\r";
  // 10767 lines of 6 bytes make 64602, past the stop limit of 64500. No cycle runs before the
  // check, so none of them is read meanwhile.
  tv_comm_puts(job.c_str());
  EXPECT_EQ(TakeReplies(), "\x03");
  const std::string replies = RunUntil([this] { return tvlink::command_ring_fill() < 50000; }, 20000);
  // The interpreter's own reading releases the host. A refused line would show up here as an extra
  // reply.
  EXPECT_EQ(replies, "\x02");
}

TEST_F(TvlinkJobModeTest, LimitSwitchEmptiesTheRingAndResynchronises) {
  OpenInMode(2);
  AssignInput(243, 1);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  tv_comm_puts("V1,X20000\rV1,X30000\r");
  for (int i = 0; i < 3; ++i) Cycle();
  // Plays part of the move, so the axis stands between start and target when the switch is hit.
  Output(100);
  SetInput(243, true);
  Cycle();
  EXPECT_EQ(TakeReplies(), "*033\r");
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  // The first cycle reports the switch and empties the queue. This one clears the waiting line and
  // returns to state 0.
  Cycle();
  EXPECT_EQ(tvlink::mode2_state(), 0);
  EXPECT_EQ(tvlink::command_ring_fill(), 0u);
  // The flushed steps were never played. If the commanded position kept them, a following relative
  // move would start from a point the axis never reached.
  EXPECT_EQ(tvlink::controller_state().commanded_steps[0], tvlink::get_axis_position(0));
}

TEST_F(TvlinkJobModeTest, StopRampsDownAndDropsTheWaitingLines) {
  OpenInMode(2);
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  tv_comm_puts("V1,X20000\rV1,X5\r");
  for (int i = 0; i < 3; ++i) Cycle();
  Output(300);
  EXPECT_EQ(Command("@B\r"), "\r");
  // @B only requests the stop. The next cycle shortens the queued motion and goes to state 5, in
  // which the ramp is played out.
  EXPECT_EQ(tvlink::mode2_state(), 1);
  Cycle();
  EXPECT_EQ(tvlink::mode2_state(), 5);
  // Far less than the full move remains, but the queue is not simply cut off.
  EXPECT_LT(tvlink::step_queue_steps(), 5000);
  RunUntil([this] { return Idle(); });
  const tvlink::ControllerState& state = tvlink::controller_state();
  EXPECT_EQ(state.commanded_steps[0], tvlink::get_axis_position(0));
  // Steps and units are both taken from where the axis really stopped, so later relative and
  // absolute moves agree.
  EXPECT_EQ(state.commanded_units[0], tvlink::steps_to_units(tvlink::get_axis_position(0), 0));
  EXPECT_EQ(tvlink::command_ring_fill(), 0u);
  EXPECT_FALSE(Logged("V1,X5"));
}

TEST_F(TvlinkJobModeTest, WatchedInputSendsBytes06And07DuringAJob) {
  OpenInMode(2);
  AssignInput(221, 0);
  Cycle();
  // Lets the controller see the input at rest and drops whatever that sends, so that the checks
  // below cover the changes alone.
  TakeReplies();
  SetInput(221, true);
  Cycle();
  EXPECT_EQ(TakeReplies(), "\x06");
  SetInput(221, false);
  Cycle();
  EXPECT_EQ(TakeReplies(), "\x07");
}

TEST_F(TvlinkJobModeTest, LeavingTheModeDiscardsWaitingLines) {
  OpenInMode(2);
  // The mode switch runs ahead of the mode's lines in the same cycle.
  tv_comm_puts("G5,800\r");
  // Sent after the G line but carried out before it, as @ lines go through the priority ring.
  tv_comm_puts("@M0\r");
  Cycle();
  EXPECT_EQ(TakeReplies(), "\r");
  EXPECT_EQ(tvlink::command_ring_fill(), 0u);
  // The line was dropped unread and not handed on to mode 0's interpreter.
  EXPECT_FALSE(Logged("G5,800"));
}

}  // namespace
}  // namespace tvlink_test
