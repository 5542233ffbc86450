// The controller's start-up, shutdown and reopening, and a failed start of
// the real-time module.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/time_base.h"
#include "controller_fixture.h"
#include "io/signal_table.h"
#include "step_output.h"
#include "steps/step_queue.h"
#include "tvlink/tv_comm.h"

namespace tvlink_test {
namespace {

using TvlinkControllerLifecycleTest = ControllerTest;

void ExpectFreshStartup(const tvlink::HeadlessDisplay& display) {
  const auto lines = display.log_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Korvane-Control");
  EXPECT_EQ(lines[1], "Version 1.60/40L");
  EXPECT_EQ(lines[2], " ");
  EXPECT_EQ(lines[3], " ");
  EXPECT_EQ(tvlink::controller_state().controller_mode, 0);
  EXPECT_FALSE(tvlink::controller_state().machine_referenced);
  EXPECT_TRUE(tvlink::output_is_on(255));
  EXPECT_TRUE(display.log_window_minimised());
  // The start-up's 50 ms wait entry is the only one in the ring.
  ASSERT_EQ(tvlink::step_queue_fill(), 1u);
  TakenEntry entry;
  ASSERT_TRUE(take_entry(*tvlink::step_memory(), &entry));
  EXPECT_EQ(entry.interval, uint32_t{tvlink::kSpecialWait50ms});
  EXPECT_EQ(entry.param, 1);
  EXPECT_EQ(entry.stepdir, 0x55);
}

TEST_F(TvlinkControllerLifecycleTest, StartupLeavesTheControllerReady) {
  Open();
  ExpectFreshStartup(display_);
  EXPECT_EQ(module_.starts(), 1);
  EXPECT_EQ(display_.status_label(tvlink::StatusLabel::kVersion), "Version 1.60/40L");
  EXPECT_EQ(display_.status_label(tvlink::StatusLabel::kDriverMode), "T/R");
  EXPECT_EQ(display_.status_height(), 484);
  EXPECT_FALSE(display_.signal_boxes_shown());
  EXPECT_FALSE(display_.fourth_axis_shown());
  EXPECT_FALSE(display_.log_window_shown());
}

TEST_F(TvlinkControllerLifecycleTest, StartupFollowsTheWindowAndAxisOptions) {
  tvlink::set_param(tvlink::Param::RES21, 1);
  tvlink::set_param(tvlink::Param::RES12, 1);
  tvlink::set_param(tvlink::Param::RES16, 1);
  tvlink::set_param(tvlink::Param::PR, 1);
  Open();
  EXPECT_EQ(display_.status_height(), 524);
  EXPECT_TRUE(display_.signal_boxes_shown());
  EXPECT_TRUE(display_.fourth_axis_shown());
  EXPECT_TRUE(display_.log_window_shown());
  EXPECT_TRUE(display_.log_window_minimised());
  EXPECT_EQ(display_.status_label(tvlink::StatusLabel::kDriverMode), "PHS");
  // With the 4th-axis option and no slave reference input: no wait entry.
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
}

TEST_F(TvlinkControllerLifecycleTest, ReopenRepeatsTheFullStartup) {
  Open();
  EXPECT_EQ(Command("@@\r"), "\r");
  EXPECT_EQ(Command("@M1\r"), "\r");
  tvlink::set_axis_position(0, 1234);
  Close();
  EXPECT_EQ(module_.stops(), 1);
  EXPECT_FALSE(module_.blocks_alive());
  EXPECT_EQ(tvlink::step_memory(), nullptr);
  EXPECT_FALSE(tvlink::output_is_on(255));

  Open();
  EXPECT_EQ(module_.starts(), 2);
  ExpectFreshStartup(display_);
  EXPECT_EQ(tvlink::get_axis_position(0), 0);
  EXPECT_EQ(Command("@M\r"), "@M00\r");
  EXPECT_EQ(Command("@X\r"), "@X00\r");
}

// The bytes the step and toggle callbacks would write to the ports once the
// link closes: every output off, also one that an output entry switched on
// after the last cycle, and the charge pump and the spindle's PWM quiet.
TEST_F(TvlinkControllerLifecycleTest, ClosingLeavesEveryOutputOffInTheBlocks) {
  constexpr uint32_t kOutputPort = 0x378;
  tvlink::set_param(tvlink::Param::DP, 1);  // the spindle value drives the PWM output
  Open();
  ASSERT_EQ(tvlink::define_output(5, kOutputPort, 0, false), 0);
  ASSERT_EQ(tvlink::define_output(6, kOutputPort, 1, true), 0);
  ASSERT_EQ(tvlink::define_output(218, kOutputPort, 2, false), 0);  // PWM
  ASSERT_EQ(tvlink::define_output(219, kOutputPort, 3, false), 0);  // charge pump
  ASSERT_EQ(tvlink::define_output(7, kOutputPort, 4, false), 0);
  EXPECT_EQ(Command("@Q5,1\r"), "\r");
  EXPECT_EQ(Command("@Q6,1\r"), "\r");
  EXPECT_EQ(Command("@M1\r"), "\r");
  EXPECT_EQ(Command("$D200\r"), "\r");
  Cycle();
  ASSERT_GT(tvlink::toggle_memory()->pwm_duty_slots, 0u);
  // An output entry the step callback runs after the last cycle.
  tvlink::step_memory()->output_states[7] = 1;
  Close();

  const tvlink::StepMemory* step = module_.step_at_stop();
  const tvlink::ToggleMemory* toggle = module_.toggle_at_stop();
  ASSERT_NE(step, nullptr);
  ASSERT_EQ(static_cast<uint16_t>(step->output_ports[0]), kOutputPort);
  EXPECT_EQ(step->output_values[0], 0x02);  // only the inverted output's bit: off
  EXPECT_EQ(toggle->output_shadow[0], 0x02);
  EXPECT_EQ(toggle->pwm_port, 0);
  EXPECT_EQ(toggle->charge_pump_port, 0);
  EXPECT_EQ(toggle->pwm_duty_slots, 0u);
}

// The callbacks stop at the close, maybe before their next tick would have
// written the off bytes: those go to the data and control registers at once.
TEST_F(TvlinkControllerLifecycleTest, ClosingWritesTheOffBytesToThePorts) {
  constexpr uint32_t kDataRegister = 0x378;
  constexpr uint32_t kControlRegister = 0x37A;
  Open();
  ASSERT_EQ(tvlink::define_output(5, kDataRegister, 0, false), 0);
  ASSERT_EQ(tvlink::define_output(6, kControlRegister, 0, false), 0);
  ASSERT_EQ(tvlink::define_output(7, kControlRegister, 1, true), 0);
  for (const char* line : {"@Q5,1\r", "@Q6,1\r", "@Q7,1\r"}) EXPECT_EQ(Command(line), "\r") << line;
  Close();

  const std::map<uint32_t, uint8_t> off{{kDataRegister, 0x00}, {kControlRegister, 0x02}};
  EXPECT_EQ(module_.written_ports(), off);
}

// The blocks the last stop found stay as it found them while the module runs
// again, stops again and fails to start: a start never takes them for its
// own, and each stop's blocks are the ones that ran.
TEST_F(TvlinkControllerLifecycleTest, TheBlocksAtTheLastStopStayAsItFoundThem) {
  const auto bytes = [](const auto* block) {
    return std::string(reinterpret_cast<const char*>(block), sizeof *block);
  };
  Open();
  for (int run = 2; run <= 4; ++run) {
    SCOPED_TRACE(run);
    const tvlink::StepMemory* ran = tvlink::step_memory();
    const tvlink::ToggleMemory* ranToggle = tvlink::toggle_memory();
    tvlink::step_memory()->output_states[7] = static_cast<uint8_t>(run);  // what this run left
    Close();
    const tvlink::StepMemory* step = module_.step_at_stop();
    const tvlink::ToggleMemory* toggle = module_.toggle_at_stop();
    ASSERT_EQ(step, ran);
    ASSERT_EQ(toggle, ranToggle);
    ASSERT_EQ(step->output_states[7], run);
    const std::string stepBytes = bytes(step);
    const std::string toggleBytes = bytes(toggle);

    if (run == 3) {
      module_.fail_next_start(570490885, "Error - RTModul CreateTimer");
      tv_comm_open();
      open_ = true;
      Close();
    }
    Open();
    ExpectFreshStartup(display_);
    EXPECT_EQ(module_.step_at_stop(), step);
    EXPECT_EQ(module_.toggle_at_stop(), toggle);
    EXPECT_EQ(bytes(step), stepBytes);
    EXPECT_EQ(bytes(toggle), toggleBytes);
  }
  Close();
}

TEST_F(TvlinkControllerLifecycleTest, FailedRealTimeStartRaisesError18AndRunsNothing) {
  module_.fail_next_start(570490885, "Error - RTModul CreateTimer");
  tv_comm_open();
  open_ = true;
  EXPECT_EQ(TakeReplies(), "*018\r");
  EXPECT_TRUE(Logged("Error - RTModul CreateTimer"));
  EXPECT_TRUE(Logged("RT-Modul Fehler, 570490885"));
  EXPECT_FALSE(module_.blocks_alive());
  // Zero-filled stand-in blocks keep the accessors working.
  ASSERT_NE(tvlink::step_memory(), nullptr);
  EXPECT_EQ(tvlink::step_memory()->pulse_delay_100ns, 0u);
  // Bytes are still taken, but no cycle runs to answer them.
  EXPECT_EQ(tv_comm_puts("#G1\r"), 1);
  EXPECT_EQ(TakeReplies(), "");
  Close();
  EXPECT_EQ(module_.stops(), 0);
  EXPECT_EQ(tvlink::step_memory(), nullptr);
}

// A start the driver refused for a lock another process held (the services'
// lock, given up after its wait): each line of the host tries the driver
// again; while it does not open nothing starts, nothing is said and nothing
// answers. Once it opens, the line starts the controller as the link's open
// does, the driver held open from the try to the start's own open, and is
// answered by it. A start refused for anything else (the machine another
// program claimed, a failed step) is not tried again.
TEST_F(TvlinkControllerLifecycleTest, OnlyAStartRefusedForAHeldLockStartsAtAHostsLineOnceTheDriverOpens) {
  struct Refusal {
    int32_t driver_error;
    bool held_lock;
  };
  for (const Refusal refusal : {Refusal{0x101415b4, true}, Refusal{0x10190000, false}, Refusal{570490885, false}}) {
    SCOPED_TRACE(refusal.driver_error);
    module_.set_driver_opens(false);
    module_.fail_next_start(refusal.driver_error, "Error - RTModul refused", refusal.held_lock);
    tv_comm_open();
    open_ = true;
    const int32_t starts = module_.starts();
    const int32_t tries = module_.hold_tries();
    EXPECT_EQ(TakeReplies(), "*018\r");
    const std::vector<std::string> logged = LogLines();
    for (int poll = 1; poll <= 3; ++poll) {
      EXPECT_EQ(tv_comm_puts("@M\r"), 1);
      EXPECT_EQ(TakeReplies(), "");
    }
    EXPECT_EQ(module_.hold_tries(), tries + (refusal.held_lock ? 3 : 0));
    EXPECT_EQ(module_.starts(), starts);
    EXPECT_EQ(LogLines(), logged);

    module_.set_driver_opens(true);
    if (refusal.held_lock) {
      EXPECT_EQ(Command("@M\r"), "@M00\r");
      EXPECT_EQ(module_.starts(), starts + 1);
      EXPECT_EQ(module_.holds(), module_.releases());
      EXPECT_TRUE(module_.blocks_alive());
      EXPECT_EQ(Command("@X\r"), "@X00\r");
      EXPECT_EQ(module_.hold_tries(), tries + 4);  // started: not tried again
    } else {
      EXPECT_EQ(tv_comm_puts("@M\r"), 1);
      EXPECT_EQ(TakeReplies(), "");
      EXPECT_EQ(module_.hold_tries(), tries);
      EXPECT_EQ(module_.starts(), starts);
    }
    Close();
  }
}

// The refusal is its session's: a later session whose module never starts
// (its set-up refused) tries no driver at the host's lines, whatever the
// session before it was refused for.
TEST_F(TvlinkControllerLifecycleTest, AHeldLockRefusalEndsWithItsSession) {
  module_.set_driver_opens(false);
  module_.fail_next_start(0x101415b4, "Error - RTModul refused", true);
  Open();
  Close();
  std::filesystem::create_directory(folder_ + "TVLINK.SYS");  // no file the controller can read
  Open();
  module_.set_driver_opens(true);
  const int32_t tries = module_.hold_tries();
  const int32_t starts = module_.starts();
  EXPECT_EQ(tv_comm_puts("@M\r"), 1);
  TakeReplies();
  EXPECT_EQ(module_.hold_tries(), tries);
  EXPECT_EQ(module_.starts(), starts);
}

TEST_F(TvlinkControllerLifecycleTest, StartupWaitsFinishAcrossMidnight) {
  module_.set_time_ms(tvlink::kMsPerDay - 5);
  Open();
  EXPECT_LT(module_.time_ms(), 1000);
}

TEST_F(TvlinkControllerLifecycleTest, InputsActiveAtOpenReportNothingUntilTheyChange) {
  module_.on_start([](tvlink::StepMemory& memory) {
    tvlink::define_input(179, kTestInputPort, 0, false);
    tvlink::define_input(181, kTestInputPort, 1, false);
    set_port_input(memory, 0, 0x03);
  });
  tvlink::set_param(tvlink::Param::KBSIG, 1);
  Open();
  port_bytes_[kTestInputPort] = 0x03;
  for (int i = 0; i < 5; ++i) Cycle();
  EXPECT_EQ(TakeReplies(), "");
  SetInput(179, false);
  Cycle();
  EXPECT_EQ(TakeReplies(), "=808\r");
  SetInput(181, false);
  Cycle();
  EXPECT_EQ(TakeReplies(), "=737\r");
}

}  // namespace
}  // namespace tvlink_test
