// The whole controller through its exports on the real-time module of the
// driver library, in virtual time: the cycle runs on the driver's callback
// thread, the steps of a move reach the simulated parallel port.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "base/axis_setup.h"
#include "base/cycle_gate.h"
#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "base/rt_module.h"
#include "controller/driver_rt_module.h"
#include "driver_rt_fixture.h"
#include "files/library_files.h"
#include "io/signal_table.h"
#include "library/bvcust_driver.h"
#include "platform/parallel_port.h"
#include "platform/tests/scripted_parallel_port.h"
#include "modes/homing/mode1_homing.h"
#include "modes/job/mode2_job.h"
#include "simkernel/sim_kernel.h"
#include "steps/step_queue.h"
#include "support/temp_folder.h"
#include "tvlink/tv_comm.h"
#include "vemrel/vemrel.h"

namespace tvlink_test {
namespace {

// What the controller has for the host now.
std::string TakeReplies() {
  std::string replies;
  while (tv_comm_avail() != 0) replies.push_back(static_cast<char>(tv_comm_getc()));
  return replies;
}

// The controller on a real parallel port (a scripted one in place of the
// host's device) for as long as the object lives.
class ScriptedRealPort {
 public:
  ScriptedRealPort() {
    platform::ScriptedParallelPort::Reset();
    platform::SetParallelPortOpener(&platform::ScriptedParallelPort::Open);
    setenv("TORVIK_PARPORT", "/dev/parport-fake", 1);
  }
  ~ScriptedRealPort() {
    unsetenv("TORVIK_PARPORT");
    platform::SetParallelPortOpener(nullptr);
  }
  ScriptedRealPort(const ScriptedRealPort&) = delete;
  ScriptedRealPort& operator=(const ScriptedRealPort&) = delete;
};

class DriverControllerTest : public DriverTest {
 protected:
  DriverControllerTest() {
    tvlink::set_library_folder(folder_.path().string() + "/");
    tvlink::restore_builtin_parameters();
    tvlink::set_param(tvlink::Param::PZEIT, 0);
    tvlink::controller_state() = tvlink::ControllerState{};
    tvlink::set_rt_module(&module_);
    tvlink::set_controller_display(&display_);
  }
  ~DriverControllerTest() override {
    tv_comm_close();
    tvlink::set_rt_module(nullptr);
    tvlink::set_controller_display(nullptr);
    tvlink::set_library_folder("");
  }
  // Sends the line and lets a millisecond of virtual time pass per turn until
  // a reply came or the limit passed.
  std::string Command(const std::string& line, int turns = 1000) {
    tv_comm_puts(line.c_str());
    std::string replies;
    for (int turn = 0; turn < turns && replies.empty(); ++turn) {
      Advance(10000, module_.cycle_callback_handle());
      replies += TakeReplies();
    }
    return replies;
  }
  // How often the controller's log holds the line.
  std::ptrdiff_t Logged(const std::string& line) const {
    const auto lines = display_.log_lines();
    return std::count(lines.begin(), lines.end(), line);
  }
  // After the start-up's wait, the step port set as the configuration would
  // set it, no start wait, the machine referenced, and job mode (2) on.
  void EnterJobModeOnTheStepPort() {
    Advance(1'000'000, module_.cycle_callback_handle());  // the start-up's wait entry goes out
    tvlink::set_param(tvlink::Param::SPORT, kStepPort);
    tvlink::rt_apply_step_settings();
    tvlink::controller_state().machine_referenced = true;
    tvlink::set_param(tvlink::Param::M2TZ, 0);
    ASSERT_EQ(Command("@M2\r"), "\r");
  }

  torvik_test::TempFolder folder_{"tvlink-driver"};
  tvlink::HeadlessDisplay display_;
  tvlink::DriverRtModule module_;
};

TEST_F(DriverControllerTest, AMoveReachesThePortStepByStep) {
  ASSERT_EQ(tv_comm_open(), 1);
  const std::string replies = TakeReplies();
  EXPECT_EQ(replies.find("*018"), std::string::npos) << replies;
  EXPECT_EQ(Command("@@\r"), "\r");

  ASSERT_NO_FATAL_FAILURE(EnterJobModeOnTheStepPort());
  const int32_t start = tvlink::get_axis_position(0);
  const std::size_t writes_before = PortWrites().size();
  tv_comm_puts("V1,X100\r");
  const int32_t steps = tvlink::units_to_steps(100, 0);
  for (int turn = 0; turn < 2000 && tvlink::get_axis_position(0) - start != steps; ++turn) {
    Advance(100'000, module_.cycle_callback_handle());
  }
  Advance(100'000, module_.cycle_callback_handle());
  EXPECT_EQ(tvlink::get_axis_position(0) - start, steps);
  EXPECT_EQ(tvlink::mode2_state(), 0);

  // Every step is a pulse of two writes with X's step line changing.
  int pulses = 0;
  const auto writes = PortWrites();
  for (std::size_t i = writes_before; i < writes.size(); ++i) {
    if (writes[i].port == kStepPort && (writes[i].value & 0x02) == 0) ++pulses;
  }
  EXPECT_EQ(pulses, steps);
}

// The machine on a real port whose writes start to fail during a move: the
// move stops at once, every output goes off, the log says why and the host
// gets error 18; a move started while the fault stays is stopped the same way.
TEST_F(DriverControllerTest, AFailingPortWriteStopsTheMoveLikeALimit) {
  const ScriptedRealPort port;
  ASSERT_EQ(tv_comm_open(), 1);
  std::string replies = TakeReplies();
  EXPECT_EQ(replies.find("*018"), std::string::npos) << replies;
  EXPECT_EQ(Logged("Warning - RTModul step timing without real-time priority"), 1);

  ASSERT_NO_FATAL_FAILURE(EnterJobModeOnTheStepPort());
  ASSERT_TRUE(tvlink::output_is_on(255)) << "running";
  tv_comm_puts("V1,X100000\r");
  for (int turn = 0; turn < 100 && platform::ScriptedParallelPort::state().writes < 20; ++turn) {
    Advance(10'000, module_.cycle_callback_handle());
  }
  ASSERT_TRUE(tvlink::steps_queued());
  platform::ScriptedParallelPort::state().write_error = EIO;
  replies.clear();
  for (int turn = 0; turn < 100 && replies.find("*018") == std::string::npos; ++turn) {
    Advance(10'000, module_.cycle_callback_handle());
    replies += TakeReplies();
  }
  EXPECT_NE(replies.find("*018\r"), std::string::npos) << replies;
  EXPECT_FALSE(tvlink::steps_queued());
  EXPECT_FALSE(tvlink::controller_state().machine_referenced);
  EXPECT_FALSE(tvlink::output_is_on(255));
  EXPECT_EQ(Logged("Error - RTModul port write failed"), 1);
  EXPECT_EQ(Logged("RT-Modul Fehler, 1117"), 1);
  const int32_t stopped_at = tvlink::get_axis_position(0);
  Advance(100'000, module_.cycle_callback_handle());
  EXPECT_EQ(tvlink::get_axis_position(0), stopped_at);

  // The port stays suspect: the next move is stopped as well.
  platform::ScriptedParallelPort::state().write_error = 0;
  tvlink::controller_state().machine_referenced = true;
  Command("@M0\r");
  ASSERT_EQ(Command("@M2\r"), "\r");
  replies = Command("V1,X100000\r", 100);
  for (int turn = 0; turn < 100 && replies.find("*018") == std::string::npos; ++turn) {
    Advance(10'000, module_.cycle_callback_handle());
    replies += TakeReplies();
  }
  EXPECT_NE(replies.find("*018\r"), std::string::npos) << replies;
  EXPECT_FALSE(tvlink::steps_queued());
  EXPECT_EQ(Logged("Error - RTModul port write failed"), 2);

  tv_comm_close();
}

// The driver's last close under the running controller, as the developer
// tray's "Close Driver" does it: the host's next poll gets error 18, the
// machine counts as no longer referenced, the log says why, and the link's
// close that follows touches none of the freed blocks. The next open starts
// afresh.
TEST_F(DriverControllerTest, ADriverClosedUnderTheControllerIsAnErrorNotACrash) {
  ASSERT_EQ(tv_comm_open(), 1);
  while (tv_comm_avail() != 0) tv_comm_getc();
  Advance(1'000'000, module_.cycle_callback_handle());
  tvlink::controller_state().machine_referenced = true;
  ASSERT_EQ(Command("@M2\r"), "\r");

  EXPECT_EQ(BV_closeDriver(), 0u);
  std::string replies = TakeReplies();
  EXPECT_NE(replies.find("*018\r"), std::string::npos) << replies;
  EXPECT_FALSE(tvlink::controller_state().machine_referenced);
  EXPECT_EQ(Logged("Error - RTModul driver closed"), 1);
  // The zero-filled blocks' port tables are nothing to declare to a closed driver.
  EXPECT_EQ(Logged("Error - RTModul off state not declared"), 0);
  EXPECT_EQ(tv_comm_close(), 1);

  ASSERT_EQ(tv_comm_open(), 1);
  replies = TakeReplies();
  EXPECT_EQ(replies.find("*018"), std::string::npos) << replies;
  EXPECT_EQ(Command("@@\r"), "\r");
  EXPECT_EQ(tv_comm_close(), 1);
}

// Opens the controller, starts a move of X at ten times its start speed
// and, once it is up to speed, holds the step timing up for 50 ms (the
// timer thread throttled); returns the replies of the next second.
std::string StallAMoveAtSpeed(tvlink::DriverRtModule& module) {
  EXPECT_EQ(tv_comm_open(), 1);
  while (tv_comm_avail() != 0) tv_comm_getc();  // a note on the real-time priority
  VirtualTimeDriver::Advance(1'000'000, module.cycle_callback_handle());
  tvlink::set_param(tvlink::Param::SPORT, kStepPort);
  tvlink::rt_apply_step_settings();
  tvlink::controller_state().machine_referenced = true;
  tvlink::set_param(tvlink::Param::M2TZ, 0);
  tv_comm_puts("@M2\r");
  VirtualTimeDriver::Advance(10'000, module.cycle_callback_handle());
  tvlink::speed_row(0).speed = 10000;
  tv_comm_puts("V1,X100000\r");
  VirtualTimeDriver::Advance(3'000'000, module.cycle_callback_handle());
  EXPECT_TRUE(tvlink::steps_queued());
  vemrel::SimTimerEngine& engine = vemrel::SimKernel::instance().timers().engine();
  engine.hold(true);
  VirtualTimeDriver::Advance(500'000);
  engine.hold(false);
  std::string replies;
  for (int turn = 0; turn < 100; ++turn) {
    VirtualTimeDriver::Advance(10'000, module.cycle_callback_handle());
    replies += TakeReplies();
  }
  return replies;
}

// On a real port the motors may have lost steps in the stall: the move stops
// at once, the machine must be referenced again and the host gets error 18
// with the timing's code 1460.
TEST_F(DriverControllerTest, AStallAtSpeedOnARealPortStopsTheMoveAndTheReference) {
  const ScriptedRealPort port;
  const std::string replies = StallAMoveAtSpeed(module_);
  EXPECT_NE(replies.find("*018\r"), std::string::npos) << replies;
  EXPECT_FALSE(tvlink::steps_queued());
  EXPECT_FALSE(tvlink::controller_state().machine_referenced);
  EXPECT_EQ(Logged("RT-Modul Fehler, 1460"), 1);
  const int32_t stopped_at = tvlink::get_axis_position(0);
  Advance(100'000, module_.cycle_callback_handle());
  EXPECT_EQ(tvlink::get_axis_position(0), stopped_at);
  tv_comm_close();
}

// The same stall on the simulated machine: no motor to lose steps, the
// move goes on and the log warns of the slip.
TEST_F(DriverControllerTest, AStallOnTheSimulatedMachineStaysAWarning) {
  const std::string replies = StallAMoveAtSpeed(module_);
  EXPECT_EQ(replies.find("*018"), std::string::npos) << replies;
  EXPECT_TRUE(tvlink::steps_queued());
  EXPECT_TRUE(tvlink::controller_state().machine_referenced);
  const auto lines = display_.log_lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("Warning - step output ") && line.find("us late, schedule moved on") != std::string::npos;
  }));
}

// The controller's cycle, which once held stays inside the controller (past
// the gate) for good, as a cycle caught in an endless loop would.
std::atomic<bool> g_stick_cycle{false};
std::atomic<bool> g_cycle_stuck{false};
std::atomic<uint64_t> g_stuck_spins{0};
bool StickingCycle() {
  if (g_stick_cycle && tvlink::cycle_gate_enter()) {
    g_cycle_stuck = true;
    for (;;) g_stuck_spins.fetch_add(1, std::memory_order_relaxed);
  }
  return tvlink::run_cycle_callback();
}

// The tray's "Close Driver" while a cycle is stuck inside the controller:
// the close stops it where it stands, and says so; it never leaves the
// gate, and the link's close that follows comes back all the same.
TEST_F(DriverControllerTest, ACycleStuckInsideWhenTheDriverClosesDoesNotHoldTheLinksClose) {
  tvlink::DriverRtModule module{StickingCycle};
  tvlink::set_rt_module(&module);
  ASSERT_EQ(tv_comm_open(), 1);
  while (tv_comm_avail() != 0) tv_comm_getc();
  Advance(100'000, module.cycle_callback_handle());
  g_cycle_stuck = false;
  g_stick_cycle = true;
  std::thread ticks([&module] { Advance(20'000, module.cycle_callback_handle()); });
  while (!g_cycle_stuck) std::this_thread::yield();
  EXPECT_EQ(BV_closeDriver(), 0x10221000u);
  ticks.join();
  g_stick_cycle = false;
  std::atomic<bool> closed{false};
  std::thread link_close([&closed] {
    tv_comm_close();
    closed = true;
  });
  for (int i = 0; i < 10'000 && !closed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(closed) << "the link's close waits for the stuck cycle";
  if (!closed) tvlink::cycle_gate_close_abandoned();  // lets the test end
  link_close.join();
  EXPECT_EQ(Logged("Error - RTModul driver closed"), 1);
  const uint64_t spins = g_stuck_spins;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(g_stuck_spins.load(), spins);  // stopped where it stood
  tvlink::set_rt_module(&module_);
}

// A close that does not come from the controller, with the spindle output
// on: the tray's "Close Driver" under the running controller, or the
// program's end without the link's close. The real port ends with every
// output at its off level (the inverted one high), not with the bytes the
// claim found there, which a crashed run before had left on.
TEST_F(DriverControllerTest, AClosedUnderTheControllerLeavesItsOutputsOff) {
  for (const bool process_end : {false, true}) {
    const ScriptedRealPort port;
    platform::ScriptedParallelPort::state().control = 0x01;  // both outputs on from a crashed run
    ASSERT_EQ(tv_comm_open(), 1);
    while (tv_comm_avail() != 0) tv_comm_getc();  // the note on the real-time priority
    Advance(1'000'000, module_.cycle_callback_handle());
    ASSERT_EQ(tvlink::define_output(5, kStepPort + 2, 0, false), 0);
    ASSERT_EQ(tvlink::define_output(6, kStepPort + 2, 3, true), 0);
    ASSERT_EQ(Command("@Q5,1\r"), "\r");
    ASSERT_EQ(Command("@Q6,1\r"), "\r");
    // What the toggle callback writes once its quiet start is over.
    platform::ScriptedParallelPort::state().control = 0x01;
    if (process_end) {
      vemrel::BvcustDriver::destroyInstance();
    } else {
      EXPECT_EQ(BV_closeDriver(), 0u);
    }
    EXPECT_EQ(platform::ScriptedParallelPort::state().control.load() & 0x09, 0x08) << process_end;
    tv_comm_close();
  }
}

// The link closed while the cycle thread works through lines and a move,
// with "@" lines and the starts of lines sent after the last cycle: the
// next session answers its own first line and nothing else (the open
// empties what the closed session's threads left).
TEST_F(DriverControllerTest, ASessionClosedWithLinesInFlightLeavesTheNextOneClean) {
  ASSERT_EQ(tv_comm_open(), 1);
  while (tv_comm_avail() != 0) tv_comm_getc();
  ASSERT_EQ(Command("@@\r"), "\r");
  tvlink::controller_state().machine_referenced = true;
  tv_comm_puts("@M1\r$E1,X50000\r@H\r@H\r#X");
  Advance(30'000, module_.cycle_callback_handle());
  tv_comm_puts("@LX\r@V\r@Y\r@P");
  ASSERT_EQ(tv_comm_close(), 1);
  ASSERT_EQ(tv_comm_open(), 1);
  std::string replies;
  for (int turn = 0; turn < 100; ++turn) {
    Advance(10'000, module_.cycle_callback_handle());
    replies += TakeReplies();
  }
  EXPECT_EQ(replies, "");
  EXPECT_EQ(Command("@@\r"), "\r");
  EXPECT_EQ(Command("#X\r"), "\r");
}

// The close writes every output's off byte to the ports from user mode,
// after the callbacks stopped: on a real port whose device failed, the log
// says that the outputs may have stayed on.
TEST_F(DriverControllerTest, AFailingPortWriteAtTheCloseIsLogged) {
  const ScriptedRealPort port;
  ASSERT_EQ(tv_comm_open(), 1);
  while (tv_comm_avail() != 0) tv_comm_getc();  // the note on the real-time priority
  Advance(1'000'000, module_.cycle_callback_handle());
  ASSERT_EQ(tvlink::define_output(5, kStepPort + 2, 0, false), 0);
  ASSERT_EQ(Command("@Q5,1\r"), "\r");
  ASSERT_EQ(Logged("Error - RTModul port write failed"), 0);
  const int failed_before_close = platform::ScriptedParallelPort::state().failed_writes;
  platform::ScriptedParallelPort::state().write_error = EIO;
  tv_comm_close();
  EXPECT_GT(platform::ScriptedParallelPort::state().failed_writes, failed_before_close);
  EXPECT_EQ(Logged("Error - RTModul port write failed"), 1);
}

// One reference run of X on the simulated machine, on a driver of its own
// from virtual time 0: the switch is on at machine step 0 and below, the
// axis starts at 2000 and approaches at 10,000 steps/s (TVLINK.SYS homes on
// speed row 99, "#G100").
struct HomingRun {
  int32_t overrun_steps = 0;  // past the switch's edge when the release began
  uint32_t lost_steps = 0;
  bool ended = false;
};

HomingRun HomeXOnAFreshDriver() {
  VirtualTimeDriver driver;
  torvik_test::TempFolder folder("tvlink-homing");
  std::filesystem::copy_file(TORVIK_SIM_MACHINE_PARAMETERS, folder.path() / "TVLINK.SYS");
  tvlink::set_library_folder(folder.path().string() + "/");
  tvlink::restore_builtin_parameters();
  tvlink::controller_state() = tvlink::ControllerState{};
  tvlink::HeadlessDisplay display;
  tvlink::DriverRtModule module;
  tvlink::set_rt_module(&module);
  tvlink::set_controller_display(&display);
  const auto command = [&module](const std::string& line) {
    tv_comm_puts(line.c_str());
    std::string replies;
    for (int turn = 0; turn < 1000 && replies.empty(); ++turn) {
      VirtualTimeDriver::Advance(10000, module.cycle_callback_handle());
      replies += TakeReplies();
    }
    return replies;
  };

  HomingRun run;
  tv_comm_open();
  while (tv_comm_avail() != 0) tv_comm_getc();
  if (command("@@\r") == "\r" && command("@M0\r") == "\r" && command("#MX,100000\r") == "\r" &&
      command("#G100,100000\r") == "\r" &&
      command("@M1\r") == "\r") {
    const vemrel::SimPortSpace& machine = vemrel::SimKernel::instance().portSpace();
    tv_comm_puts("$HX\r");
    bool releasing = false;
    for (int turn = 0; turn < 20'000 && !run.ended; ++turn) {
      VirtualTimeDriver::Advance(1000, module.cycle_callback_handle());
      const int32_t state = tvlink::mode1_state();
      if (!releasing && state >= 7) {
        releasing = true;
        run.overrun_steps = -machine.machineState().position[0];
      }
      run.ended = releasing && state == 0;
    }
    run.lost_steps = machine.machineState().lost_steps[0];
  }
  tv_comm_close();
  tvlink::set_rt_module(nullptr);
  tvlink::set_controller_display(nullptr);
  tvlink::set_library_folder("");
  return run;
}

// The switch is taken the same distance into its travel in every run: the
// input debounce keeps the steps' clock, not the wall clock's hundredths,
// and virtual time waits for the cycle. Several runs in a row, also under
// the load of a parallel test run.
TEST(DriverHomingTest, TheReferenceSwitchOverrunIsTheSameInEveryRun) {
  const HomingRun first = HomeXOnAFreshDriver();
  ASSERT_TRUE(first.ended);
  // The 2 ms debounce on a clock of whole milliseconds and the cycle that
  // takes it, at 10 steps a millisecond.
  EXPECT_GT(first.overrun_steps, 10);
  EXPECT_LE(first.overrun_steps, 60);
  EXPECT_EQ(first.lost_steps, 0u);
  for (int run = 1; run < 5; ++run) {
    const HomingRun again = HomeXOnAFreshDriver();
    ASSERT_TRUE(again.ended) << "run " << run;
    EXPECT_EQ(again.overrun_steps, first.overrun_steps) << "run " << run;
    EXPECT_EQ(again.lost_steps, 0u) << "run " << run;
  }
}

}  // namespace
}  // namespace tvlink_test
