// The main cycle's duties beyond the commands: spindle output, status
// outputs, watched inputs, input-change lines and the status window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/controller_params.h"
#include "base/controller_state.h"
#include "controller_fixture.h"
#include "files/parameter_load.h"
#include "io/signal_table.h"
#include "io/status_window.h"
#include "steps/step_queue.h"

namespace tvlink_test {
namespace {

using TvlinkControllerCycleTest = ControllerTest;

TEST_F(TvlinkControllerCycleTest, SpindleOverrideScalesAndCapsTheSpindleValue) {
  // DP is set before Open, and the spindle output is already active right after it.
  tvlink::set_param(tvlink::Param::DP, 1);
  Open();
  ASSERT_TRUE(tvlink::controller_state().spindle_output_active);
  tvlink::set_spindle_value(200);
  EXPECT_EQ(Command("@OS200\r"), "\r");
  // 200 percent is held as 256. The value 200 scaled up by it would pass 255, so the output stops
  // at 255, which is all 50 PWM slots.
  EXPECT_EQ(tvlink::spindle_override(), 256);
  Cycle();
  EXPECT_EQ(tvlink::controller_state().last_spindle_output, 255);
  EXPECT_EQ(tvlink::toggle_memory()->pwm_duty_slots, 50u);
  // With DP set only the PWM duty follows; the spindle outputs stay off.
  for (int32_t n = 234; n <= 241; ++n) EXPECT_FALSE(tvlink::output_is_on(n)) << n;
}

TEST_F(TvlinkControllerCycleTest, SpindleValueDrivesTheEightOutputsWithoutDp) {
  Open();
  for (int32_t bit = 0; bit < 8; ++bit) ASSERT_EQ(tvlink::define_output(234 + bit, 0x378, bit, false), 0);
  // The eight outputs were assigned after Open, so the option flags are derived again before the
  // cycle relies on them.
  tvlink::derive_option_flags();
  tvlink::set_spindle_value(0xA5);
  Cycle();
  for (int32_t bit = 0; bit < 8; ++bit) {
    EXPECT_EQ(tvlink::output_is_on(234 + bit), ((0xA5 >> bit) & 1) != 0) << bit;
  }
  // 0xA5 is 165, and 165 x 50 / 255 = 32.35, cut to 32 slots.
  EXPECT_EQ(tvlink::toggle_memory()->pwm_duty_slots, 0xA5u * 50 / 255);
  Cycle();
  // Outputs 234 to 241 lie on bits 0 to 7 of one port, so its shadow byte equals the spindle
  // value. It is read after a further cycle.
  EXPECT_EQ(tvlink::step_memory()->output_values[0], 0xA5);
}

// Slips of the step output's schedule reach the log once each, with the lag
// of the last in microseconds and the count so far.
TEST_F(TvlinkControllerCycleTest, ScheduleSlipsOfTheStepOutputAreLogged) {
  Open();
  tvlink::StepMemory& memory = *tvlink::step_memory();
  // The test writes the counters into the shared block itself, in place of the step callback. The
  // lag is in units of 100 ns: 760040 / 10 = 76004 us.
  memory.schedule_slips = 1;
  memory.last_slip_100ns = 760'040;
  Cycle();
  EXPECT_TRUE(Logged("Warning - step output 76004 us late, schedule moved on (1)"));
  // From 1 to 3 are two new slips, yet they give one line with the total 3 and the last lag, 5000
  // / 10 = 500 us. The second cycle finds nothing new and must not repeat it.
  memory.schedule_slips = 3;
  memory.last_slip_100ns = 5'000;
  Cycle();
  Cycle();
  const auto lines = display_.log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Warning - step output 500 us late, schedule moved on (3)"), 1);
}

// A stall the motor cannot ride through: on a real machine the motion stops
// at once and the machine must be referenced again (error 18, 1460); on the
// simulated machine it stays the slip's warning.
TEST_F(TvlinkControllerCycleTest, AStallStopsARealMachineAndStaysAWarningOnTheSimulatedOne) {
  // The log keeps the lines of both passes of the loop, so each pass compares its counts with
  // those taken before its own stall.
  const auto count = [this](const std::string& line) {
    const std::vector<std::string> lines = LogLines();
    return std::count(lines.begin(), lines.end(), line);
  };
  const std::string error_line = "Error - RTModul step output stalled 12000 us, machine not referenced";
  for (const bool real_machine : {true, false}) {
    // The kind of machine is chosen before Open in each pass, and Close at the end lets the next
    // pass start with a new controller.
    module_.set_steps_drive_motors(real_machine);
    Open();
    const auto errors_before = count("RT-Modul Fehler, 1460");
    const auto stop_lines_before = count(error_line);
    const auto warnings_before = count("Warning - step output 12000 us late, schedule moved on (1)");
    tvlink::controller_state().machine_referenced = true;
    QueueSteps(3);
    tvlink::StepMemory& memory = *tvlink::step_memory();
    // A stall is also a slip, so both counters rise together. The lag of 120000 x 100 ns is the
    // 12000 us in both lines.
    memory.schedule_slips = 1;
    memory.last_slip_100ns = 120'000;
    memory.schedule_stalls = 1;
    memory.last_stall_100ns = 120'000;
    Cycle();
    Cycle();  // reported once
    EXPECT_EQ(count("Warning - step output 12000 us late, schedule moved on (1)"), warnings_before + 1) << real_machine;
    EXPECT_EQ(count("RT-Modul Fehler, 1460"), errors_before + (real_machine ? 1 : 0)) << real_machine;
    EXPECT_EQ(count(error_line), stop_lines_before + (real_machine ? 1 : 0));
    EXPECT_EQ(TakeReplies().find("*018\r") != std::string::npos, real_machine);
    // On the real machine the three queued steps are discarded and the reference is lost; on the
    // simulated one both survive.
    EXPECT_EQ(tvlink::steps_queued(), !real_machine);
    EXPECT_EQ(tvlink::controller_state().machine_referenced, !real_machine);
    Close();
  }
}

TEST_F(TvlinkControllerCycleTest, MotionEndSendsByte01OnlyInModesOneThreeAndFour) {
  Open();
  // Motion state 2 followed by 0 stands for a move and its end. Output 251 is on during the move
  // and output 231 after it.
  tvlink::set_motion_state(2);
  Cycle();
  EXPECT_TRUE(tvlink::output_is_on(251));
  EXPECT_FALSE(tvlink::output_is_on(231));
  tvlink::set_motion_state(0);
  Cycle();
  EXPECT_EQ(TakeReplies(), "");
  EXPECT_TRUE(tvlink::output_is_on(231));

  // The same change from 2 to 0 was silent in the mode after Open; in mode 1 it sends the byte
  // 0x01, which is logged as hex text.
  ASSERT_EQ(Command("@M1\r"), "\r");
  tvlink::set_motion_state(2);
  Cycle();
  tvlink::set_motion_state(0);
  Cycle();
  EXPECT_EQ(TakeReplies(), "\x01");
  EXPECT_TRUE(Logged("    01"));
}

TEST_F(TvlinkControllerCycleTest, RampStepDrivesOutput250) {
  Open();
  // Output 250 mirrors the shared ramp_step word in both directions, each time within one cycle.
  tvlink::step_memory()->ramp_step = 1;
  Cycle();
  EXPECT_TRUE(tvlink::output_is_on(250));
  tvlink::step_memory()->ramp_step = 0;
  Cycle();
  EXPECT_FALSE(tvlink::output_is_on(250));
}

TEST_F(TvlinkControllerCycleTest, WatchedInputsSendTheirEventBytes) {
  Open();
  AssignInput(221, 0);
  AssignInput(222, 1);
  SetInput(221, true);
  Cycle();
  EXPECT_EQ(TakeReplies(), "\x06");
  EXPECT_TRUE(Logged("    06"));
  // Two changes within one cycle give two bytes in a fixed order, although 221 is switched last.
  SetInput(222, true);
  SetInput(221, false);
  Cycle();
  EXPECT_EQ(TakeReplies(), "\x07\x08");
  // With SQ set, the change of input 222 is not reported.
  tvlink::set_param(tvlink::Param::SQ, 1);
  SetInput(222, false);
  Cycle();
  EXPECT_EQ(TakeReplies(), "");
}

TEST_F(TvlinkControllerCycleTest, InputChangeLinesInTheirOrder) {
  tvlink::set_param(tvlink::Param::KBSIG, 1);
  Open();
  const int32_t inputs[] = {177, 179, 181, 200, 250, 251};
  for (int32_t i = 0; i < 6; ++i) AssignInput(inputs[i], i);
  for (int32_t n : inputs) SetInput(n, true);
  Cycle();
  EXPECT_EQ(TakeReplies(), "=551\r=550\r=481\r=500\r=552\r=554\r");
  for (int32_t n : inputs) SetInput(n, false);
  Cycle();
  // The line for switching off carries the number for switching on plus 256: 551 becomes 807, 481
  // becomes 737.
  EXPECT_EQ(TakeReplies(), "=807\r=806\r=737\r=756\r=808\r=810\r");
  EXPECT_TRUE(Logged("    =481\r"));

  tvlink::set_param(tvlink::Param::KBSIG, 0);
  for (int32_t n : inputs) SetInput(n, true);
  Cycle();
  EXPECT_EQ(TakeReplies(), "=552\r=554\r");
}

// The time base counts in hundredths: "more than 10 ms" is 20 ms on it.
TEST_F(TvlinkControllerCycleTest, PositionLabelsShowChangedAxesAtMostEvery11Ms) {
  Open();
  module_.set_time_ms(40000000);
  // This cycle lets the labels settle, so that the write counts below are relative to a display at
  // rest.
  Cycle(0);
  const int32_t writes_at_rest = display_.status_label_writes();
  tvlink::set_axis_position(0, 12345);
  tvlink::relative_display_offsets_units()[0] = 2000;
  Cycle(20);
  // Positions are shown in thousandths: 12345 gives 12.345, and the relative label takes off the
  // offset, (12345 - 2000) / 1000 = 10.345. Only these two labels are written.
  EXPECT_EQ(display_.status_label(tvlink::StatusLabel::kAbsoluteX), "12.345");
  EXPECT_EQ(display_.status_label(tvlink::StatusLabel::kRelativeX), "10.345");
  EXPECT_EQ(display_.status_label_writes(), writes_at_rest + 2);

  tvlink::set_axis_position(1, -5);
  // After the last update at 20 ms the cycles run at 30, 31 and 40 ms. In hundredths 31 ms still
  // counts as 30, a difference of 10 ms, which is not more than 10; at 40 ms it is 20, and Y is
  // written.
  Cycle(10);
  Cycle(1);
  EXPECT_EQ(display_.status_label(tvlink::StatusLabel::kAbsoluteY), "0.000");
  Cycle(9);
  EXPECT_EQ(display_.status_label(tvlink::StatusLabel::kAbsoluteY), "-0.005");
  EXPECT_EQ(display_.status_label_writes(), writes_at_rest + 4);
  Cycle(20);
  // Enough time has passed, but no position changed, so nothing is written.
  EXPECT_EQ(display_.status_label_writes(), writes_at_rest + 4);
  tvlink::relative_display_offsets_units()[0] = 0;
}

TEST_F(TvlinkControllerCycleTest, SignalBoxesFollowTheirSignalsWithRes21) {
  tvlink::set_param(tvlink::Param::RES21, 1);
  Open();
  AssignInput(235, 0);
  AssignInput(229, 1);
  SetInput(235, true);
  Cycle();
  // Box 1: input 235; boxes 2 and 3: X limits or 229; box 22: output 255.
  EXPECT_EQ(display_.signal_boxes(), (1u << 0) | (1u << 21));
  SetInput(229, true);
  Cycle();
  // Input 229 stands for both X limits at once and therefore lights boxes 2 and 3 together.
  EXPECT_EQ(display_.signal_boxes(), (1u << 0) | (1u << 1) | (1u << 2) | (1u << 21));
}

TEST(TvlinkPositionLabelTest, FormatsLikeSixPointThreeF) {
  const struct {
    double value;
    // The width of 6 is a minimum: 0.0 gets a leading blank, 1234.5 grows to eight characters, and
    // -12.3456 is rounded to -12.346.
    const char* text;
  } cases[] = {{0.0, " 0.000"}, {12.345, "12.345"}, {-0.005, "-0.005"}, {1234.5, "1234.500"}, {-12.3456, "-12.346"}};
  for (const auto& c : cases) EXPECT_EQ(tvlink::format_position_label(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace tvlink_test
