// The whole control in one process, in virtual time: the main program's core
// and machine modes drive the software controller through its exports, whose
// real-time module writes the driver library's simulated parallel port, behind
// which the simulated machine moves. Connect, home on the machine's reference
// switches, run a small HPGL job; the machine ends where the job does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/axis_setup.h"
#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/rt_module.h"
#include "controller/driver_rt_module.h"
#include "core/base/controller_status.h"
#include "core/base/ms_clock.h"
#include "core/base/session_log.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/commands/command_progress.h"
#include "core/commands/command_sequencer.h"
#include "core/params/param_files.h"
#include "core/link/serial_link.h"
#include "core/link/reply_parser.h"
#include "core/link/tv_comm_binding.h"
#include "core/program/core_reset.h"
#include "core/program/dispatcher.h"
#include "core/program/window_timers.h"
#include "core/seams/mode_control.h"
#include "softctl/tests/driver_rt_fixture.h"
#include "files/library_files.h"
#include "io/signal_table.h"
#include "io/status_window.h"
#include "job/job_install.h"
#include "job/job_reset.h"
#include "job/load/job_loader.h"
#include "job/runner/job_limits.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_windows.h"
#include "job/tests/job_file.h"
#include "modes/modes_install.h"
#include "modes/modes_reset.h"
#include "modes/special/special.h"
#include "modes/special/special_windows.h"
#include "platform/message_box.h"
#include "platform/parallel_port.h"
#include "platform/system_thread.h"
#include "program/tvlink_binding.h"
#include "platform/tests/scripted_parallel_port.h"
#include "simkernel/sim_kernel.h"
#include "steps/step_queue.h"
#include "support/golden_file.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "testing/recording_seams.h"
#include "testing/test_program.h"
#include "tvlink/tv_comm.h"

namespace {

constexpr int32_t kTick_ms = 5;
// The controller's time units (100 ns) in one tick of the program.
constexpr uint64_t kTickUnits = kTick_ms * 10000;
constexpr int kAxes = 3;

// What one step of the axis covers, rounded up to whole micrometres: the
// most a position read back may differ by.
int32_t OneStep_um(int axis) { return (std::abs(tvlink::steps_to_units(1000, axis)) + 999) / 1000; }

SimMachineState Machine() { return vemrel::SimKernel::instance().portSpace().machineState(); }
SimMachineConfig MachineConfig() { return vemrel::SimKernel::instance().portSpace().machineConfig(); }

// Where the machine stood homed, in its own steps and in the controller's
// count: one place in both.
struct THomedAt {
  SimMachineState machine;
  std::array<int32_t, kAxes> count{};
};

// The bytes the program hands the controller library, as they pass.
std::string gSentToController;
int RecordingPutc(char c) {
  gSentToController += c;
  return tv_comm_putc(c);
}
int RecordingPuts(const char* text) {
  gSentToController += text;
  return tv_comm_puts(text);
}
constexpr TvCommApi kRecordingTvComm{tv_comm_open, tv_comm_close, RecordingPutc, RecordingPuts,
                                     tv_comm_getc, tv_comm_avail, tv_comm_loop};

// The lines sent since the record was cleared, one a line, without the
// queries and master commands ("@"), whose number follows the timing.
std::string SentMotionLines() {
  std::string lines;
  std::istringstream sent(gSentToController);
  for (std::string line; std::getline(sent, line, '\r');) {
    if (!line.empty() && line[0] != '@') lines += line + "\n";
  }
  return lines;
}

// The core fixture's program set-up without its fake library: the program
// here is bound to the real exports.
class StackEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCoreState();
    program_.emplace("torvik-stack", boxes_);
    programDir_ = program_->Dir();
    seams_.Install();
    gSessionLogFile = programDir_ + "TORVIK.LOG";
    // The driver's Windows system after the program's: its registry and
    // message boxes serve both.
    driver_.emplace();
    ResetJobState();
    ResetModesState();
    InitProgramFileNames();
    InstallJob();
    InstallModes();

    std::filesystem::copy_file(TORVIK_SIM_MACHINE_PARAMETERS, library_.path() / "TVLINK.SYS");
    tvlink::set_library_folder(library_.path().string());
    tvlink::controller_state() = tvlink::ControllerState{};
    tvlink::set_rt_module(&module_);
    tvlink::set_controller_display(&display_);
    std::ofstream(programDir_ + kTvLinkLibraryFile) << "";
    BindLinkedTvLink();
  }
  void TearDown() override {
    tv_comm_close();
    tvlink::set_rt_module(nullptr);
    tvlink::set_controller_display(nullptr);
    tvlink::set_library_folder("");
    driver_.reset();
    ResetModesState();
    ResetJobState();
    ResetCoreState();
    program_.reset();
  }

  // One tick of the program after a tick's time of the controller, and every
  // 100 ms the display timers' companions, as the main window runs them.
  void Step() {
    tvlink_test::VirtualTimeDriver::Advance(kTickUnits, module_.cycle_callback_handle());
    AdvanceMsClock(kTick_ms);
    PollController();
    RunStateStep();
    if (onStep_) onStep_();
    sinceDisplay_ms_ += kTick_ms;
    if (sinceDisplay_ms_ >= 100) {
      sinceDisplay_ms_ -= 100;
      ShowCommandProgress();
      ShowTimerW1Timer();
      ShowTimerW2Timer();
      ShowPendingMoveMessage();
      ShowPendingJobDialog();
    }
  }
  static bool OnStack(int32_t state) {
    if (gProgramState == state) return true;
    for (int32_t i = 0; i < gStateDepth; ++i) {
      if (gStateStack[i] == state) return true;
    }
    return false;
  }
  // Steps until the state is neither current nor waiting; false when
  // limit_ms of program time passed first.
  bool RunUntilGone(int32_t state, int32_t limit_ms = 120000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += kTick_ms) {
      Step();
      if (!OnStack(state)) return true;
    }
    return false;
  }
  // Sends a line and steps until its answer has arrived.
  void Ask(const char* line) {
    gReplyArrived = 0;
    SendCommand(Link(), line);
    for (int32_t elapsed = 0; elapsed < 2000 && !gReplyArrived; elapsed += kTick_ms) Step();
    ASSERT_TRUE(gReplyArrived) << line;
  }
  // Per axis what the controller reports ("@P") beside what its status
  // window shows. The window shows the step output's position, the report at
  // rest the commanded length (a position set in micrometres reads back as
  // set): they may differ by the rounding to whole steps, never by more.
  void ExpectStatusWindowShowsTheReportedPositions() {
    // The window follows at most every 10 ms of the controller's time base,
    // which is the wall clock's also here.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Ask("@X\r");  // a cycle now refreshes the window
    for (int32_t axis = 0; axis < 4; ++axis) {
      const std::string query = std::string("@P") + "XYZU"[axis] + "\r";
      Ask(query.c_str());
      const auto label = static_cast<tvlink::StatusLabel>(static_cast<int32_t>(tvlink::StatusLabel::kAbsoluteX) + axis);
      const std::string shown = display_.status_label(label);
      const std::size_t first = shown.find_first_not_of(' ');
      double shown_mm = 0;
      ASSERT_EQ(std::from_chars(shown.data() + first, shown.data() + shown.size(), shown_mm).ec, std::errc{}) << shown;
      const int32_t shown_um = static_cast<int32_t>(std::lround(shown_mm * 1000));
      EXPECT_LE(std::abs(shown_um - gMachinePos[axis]), OneStep_um(axis))
          << "axis " << axis << " shows " << shown << ", reported " << LastReply();
    }
  }
  // Opens the link and runs the connect sequence; the controller answers.
  void Connect() {
    InitCOMPort();
    ASSERT_TRUE(RunUntilGone(psCommand)) << "the connect sequence did not end";
    ASSERT_EQ(gOffline, 0);
  }
  // Connects and homes on the simulated machine's reference switches.
  void ConnectAndHome() {
    Connect();
    if (HasFatalFailure()) return;
    // The approach speed of the machine's short travel behind its switches:
    // the controller empties its ring when the switch answers, and what the
    // axis covers until then stays well within the 500 steps it backs off.
    for (int32_t axis = 0; axis < kAxes; ++axis) gParamTable[param::GR1X + axis].value = 1000;
    StateStackOp(soPush, psHoming);
    ASSERT_TRUE(RunUntilGone(psHoming));
    ASSERT_TRUE(RunUntilGone(psCommand));
    ASSERT_EQ(gMachineReferenced, 1);
  }
  // The special functions' motor test, opened: its window waits for the move.
  void OpenMotorTest() {
    gSpecialRequest = 3;
    StateStackOp(soPush, psSpecial);
    for (int32_t elapsed = 0; elapsed < 5000 && gSpecialStep != 61; elapsed += kTick_ms) Step();
    ASSERT_EQ(gSpecialStep, 61);
  }
  // Starts the motor test's move of its window's fields, stops it after
  // run_ms, and ends the motor test once the machine stands.
  void RunMotorTestMove(int32_t run_ms) {
    StartMotorTestMove();
    for (int32_t elapsed = 0; elapsed < 2000 && gSpecialStep == 62; elapsed += kTick_ms) Step();
    for (int32_t elapsed = 0; elapsed < run_ms; elapsed += kTick_ms) Step();
    StopMotorTest();
    for (int32_t elapsed = 0; elapsed < 20000 && gSpecialStep != 61; elapsed += kTick_ms) Step();
    ASSERT_EQ(gSpecialStep, 61);
    EndMotorTest();
    ASSERT_TRUE(RunUntilGone(psSpecial));
  }
  // The program's parameter file of the default run, read as the program
  // reads it at its start.
  void UseShippedProgramParameters() {
    std::filesystem::copy_file(TORVIK_SIM_MACHINE_PROGRAM_PARAMETERS, programDir_ + "TORVIK.TPI");
    GetParameters();
    ASSERT_EQ(gParamFile, programDir_ + "TORVIK.TPI");
  }
  // The shipped machine: its program parameters read, connected and homed.
  void HomeTheShippedMachine() {
    UseShippedProgramParameters();
    if (!HasFatalFailure()) ConnectAndHome();
  }
  void LoadHpgl(const std::string& text) { LoadJob("job.plt", text); }
  void LoadJob(const std::string& name, const std::string& text) { LoadJobFile(programDir_ + name, text); }

  // Runs the loaded job once, to its end, the operator taking every tool
  // change with OK (the shipped machine asks at each); false when 600 s of
  // program time passed first.
  bool RunJobOnce() {
    gJobCopies = 0;  // no further run
    StateStackOp(soPush, psJob);
    const auto take = onStep_;
    onStep_ = [&take] {
      TRecordingJobWindows& windows = RecordingJobWindows();
      if (windows.MessageShown() && windows.ToolChangeMessageResult() == 0) windows.OperatorClosesMessage(1);
      if (take) take();
    };
    const bool ended = RunUntilGone(psJob, 600000);
    onStep_ = take;
    return ended;
  }
  // The shipped machine homed, then a job 350 mm wide on its 300 mm table,
  // started although the start asked: the limit switch stops it.
  void RunTheWideJobIntoTheLimitSwitch(THomedAt* homed) {
    HomeTheShippedMachine();
    if (HasFatalFailure()) return;
    homed->machine = Machine();
    for (int axis = 0; axis < kAxes; ++axis) homed->count[axis] = tvlink::get_axis_position(axis);
    LoadJob("wide.ngc", "G21 G90\nG0 Z5\nG0 X0 Y10\nG1 Z-1 F600\nG1 X350 F3000\nG0 Z5\nM30\n");
    ASSERT_EQ(CheckJobLimits(), 2) << "the start asks \"Trotzdem starten ?\"";
    // The program's boxes: the driver's environment took the service over.
    platform::SetMessageBoxService(&boxes_);
    boxes_.Clear();
    ASSERT_TRUE(RunJobOnce());
  }
  // Runs the loaded job once; the fastest speed of Z going down and of X,
  // each below the workpiece surface, in um/s over 500 ms of virtual time.
  struct TCutSpeeds {
    int32_t plunge_um_per_s = 0;
    int32_t cut_um_per_s = 0;
  };
  TCutSpeeds RunJobMeasuringCuts(const SimMachineState& homed) {
    const auto um = [&](const SimMachineState& m, int axis) {
      return tvlink::steps_to_units(m.position[axis] - homed.position[axis], axis);
    };
    const int32_t surface_um = gParamTable[param::UZ].value;
    std::vector<SimMachineState> samples;
    int32_t ticks = 0;
    onStep_ = [&] {
      if (ticks++ % 100 == 0) samples.push_back(Machine());
    };
    const bool ended = RunJobOnce();
    onStep_ = nullptr;
    EXPECT_TRUE(ended);
    TCutSpeeds speeds;
    for (std::size_t i = 1; i < samples.size(); ++i) {
      const int32_t dz = um(samples[i], 2) - um(samples[i - 1], 2);
      const int32_t dx = um(samples[i], 0) - um(samples[i - 1], 0);
      if (um(samples[i], 2) <= surface_um) continue;
      if (dz > 0) speeds.plunge_um_per_s = std::max(speeds.plunge_um_per_s, dz * 2);
      if (dx > 0) speeds.cut_um_per_s = std::max(speeds.cut_um_per_s, dx * 2);
    }
    return speeds;
  }

  platform::ScriptedMessageBoxes boxes_;
  std::optional<TTestProgram> program_;
  std::string programDir_;
  TRecordingSeams seams_;
  std::optional<tvlink_test::VirtualTimeDriver> driver_;
  torvik_test::TempFolder library_{"tvlink-stack"};
  tvlink::HeadlessDisplay display_;
  tvlink::DriverRtModule module_;
  int32_t sinceDisplay_ms_ = 0;
  std::function<void()> onStep_;
};

TEST_F(StackEndToEndTest, ConnectsHomesOnTheSwitchesAndRunsAJobToItsLastPoint) {
  ConnectAndHome();
  if (HasFatalFailure()) return;
  // Homing drove every axis onto its reference switch and off it again.
  const SimMachineState homed = Machine();
  for (int axis = 0; axis < kAxes; ++axis) {
    // The switch is pressed at step 0 and below.
    EXPECT_GT(homed.position[axis], 0) << "axis " << axis;
    EXPECT_LT(homed.position[axis], 2000) << "axis " << axis;
    EXPECT_EQ(homed.lost_steps[axis], 0u) << "axis " << axis;
    // The controller's position 0 is where the machine stands now.
    EXPECT_EQ(tvlink::get_axis_position(axis), 0) << "axis " << axis;
  }
  ExpectStatusWindowShowsTheReportedPositions();

  // A square of 10 mm (HPGL units of 25 um), ending at its corner (400, 400).
  LoadHpgl("IN;PU0,0;PD400,0;PD400,400;PD0,400;PD0,0;PU400,400;\n");
  ASSERT_TRUE(RunJobOnce());

  const SimMachineState done = Machine();
  const int32_t last_point_um[2] = {10000, 10000};
  for (int axis = 0; axis < 2; ++axis) {
    const int32_t expected = tvlink::units_to_steps(last_point_um[axis], axis);
    EXPECT_EQ(done.position[axis] - homed.position[axis], expected) << "axis " << axis;
    // Out along the square's four sides and the way back to its corner.
    EXPECT_EQ(done.steps[axis] - homed.steps[axis], 3u * static_cast<uint32_t>(expected)) << "axis " << axis;
    EXPECT_EQ(done.lost_steps[axis], 0u) << "axis " << axis;
  }
  EXPECT_EQ(done.position[2], homed.position[2]) << "the tool is up again";
  for (int axis = 0; axis < kAxes; ++axis) {
    EXPECT_EQ(done.position[axis] - homed.position[axis], tvlink::get_axis_position(axis)) << "axis " << axis;
  }
  ExpectStatusWindowShowsTheReportedPositions();
}

// The program's parameter file that scripts/run.sh installs beside it, read
// as the program reads it at its start: on that machine a DIN/ISO program
// runs as a CAM system writes it, Z+ away from the work and X0 Y0 on the
// workpiece zero point.
TEST_F(StackEndToEndTest, AGCodeProgramOnTheShippedMachineLiftsAtZPlusAndCutsAroundTheZeroPoint) {
  HomeTheShippedMachine();
  if (HasFatalFailure()) return;
  const SimMachineState homed = Machine();

  LoadJob("job.ngc", "G90\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F100\nG1 X20\nG0 Z5\nM30\n");
  // Machine positions in micrometres from the reference point; Z counts down
  // from the switch at the top.
  const auto um = [&](const SimMachineState& m, int axis) {
    return tvlink::steps_to_units(m.position[axis] - homed.position[axis], axis);
  };
  int32_t deepest_um = INT32_MIN;
  int32_t zAtFirstTraverse_um = INT32_MIN;
  std::vector<std::array<int32_t, 2>> belowSurface;
  const int32_t surface_um = gParamTable[param::UZ].value;
  onStep_ = [&] {
    const SimMachineState m = Machine();
    const int32_t z = um(m, 2);
    if (zAtFirstTraverse_um == INT32_MIN && (um(m, 0) != 0 || um(m, 1) != 0)) zAtFirstTraverse_um = z;
    deepest_um = std::max(deepest_um, z);
    if (z > surface_um) belowSurface.push_back({um(m, 0), um(m, 1)});
  };
  ASSERT_TRUE(RunJobOnce());
  onStep_ = nullptr;

  // The rapid to the cut's start runs 5 mm above the surface; only the cut
  // goes below it, 1 mm deep, along Y 10 from X 10 to X 20 of the program.
  const int32_t zeroX_um = gParamTable[param::UX].value;
  const int32_t zeroY_um = gParamTable[param::UY].value;
  EXPECT_EQ(zAtFirstTraverse_um, surface_um - 5000);
  EXPECT_EQ(deepest_um, surface_um + 1000);
  ASSERT_FALSE(belowSurface.empty());
  const auto [leftmost, rightmost] = std::minmax_element(
      belowSurface.begin(), belowSurface.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
  const auto [lowest, highest] = std::minmax_element(
      belowSurface.begin(), belowSurface.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
  EXPECT_EQ((*leftmost)[0], zeroX_um + 10000);
  EXPECT_EQ((*rightmost)[0], zeroX_um + 20000);
  EXPECT_EQ((*lowest)[1], zeroY_um + 10000);
  EXPECT_EQ((*highest)[1], zeroY_um + 10000);
  for (int axis = 0; axis < kAxes; ++axis) EXPECT_EQ(Machine().lost_steps[axis], 0u) << "axis " << axis;
}

// The first job of a session on the shipped machine, whose display unit is
// mm and mm/min: a CAM program's F150 and F600 reach the controller as 2.5
// and 10 mm/s before the moves that use them, the plunge's feed too although
// no tool was known as it came; the machine moves at those speeds. An inch
// program's F6 and F24 are inch/min: 2.54 and 10.16 mm/s.
struct TCamFeedCase {
  const char* name;
  const char* program;
  const char* golden;
  int32_t plunge_um_per_s;
  int32_t cut_um_per_s;
};
const TCamFeedCase kCamFeedCases[] = {
    {"millimetres", "G21 G90\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F150\nG1 X40 F600\nG0 Z5\nM30\n",
     "golden/stack_cam_feeds.txt", 2500, 10000},
    {"inches", "G20 G90\nG0 Z0.2\nG0 X0.4 Y0.4\nG1 Z-0.04 F6\nG1 X1.6 F24\nG0 Z0.2\nM30\n",
     "golden/stack_cam_feeds_inch.txt", 2540, 10160},
};

void PrintTo(const TCamFeedCase& c, std::ostream* out) { *out << c.name; }

class CamFeedsTest : public StackEndToEndTest, public testing::WithParamInterface<TCamFeedCase> {};

TEST_P(CamFeedsTest, ACamProgramsFeedsRunTheMovesThatFollowThem) {
  const TCamFeedCase& c = GetParam();
  SetTvCommApi(&kRecordingTvComm);
  HomeTheShippedMachine();
  if (HasFatalFailure()) return;
  const SimMachineState homed = Machine();
  gSentToController.clear();
  LoadJob("pocket.ngc", c.program);
  const TCutSpeeds speeds = RunJobMeasuringCuts(homed);
  EXPECT_GOLDEN(torvik_test::TestData(c.golden), SentMotionLines());
  EXPECT_NE(SentMotionLines().find("G21," + std::to_string(c.plunge_um_per_s) + "\n"), std::string::npos);
  EXPECT_NE(SentMotionLines().find("G21," + std::to_string(c.cut_um_per_s) + "\n"), std::string::npos);
  EXPECT_NEAR(speeds.plunge_um_per_s, c.plunge_um_per_s, c.plunge_um_per_s / 10);
  EXPECT_NEAR(speeds.cut_um_per_s, c.cut_um_per_s, c.cut_um_per_s / 10);
}

INSTANTIATE_TEST_SUITE_P(ShippedMachine, CamFeedsTest, testing::ValuesIn(kCamFeedCases),
                         [](const testing::TestParamInfo<TCamFeedCase>& feed) { return std::string(feed.param.name); });

// The display unit mm/min changes no other speed on the shipped machine: an
// HPGL job cuts at its tool's feed (10 mm/s), an ISEL NCP program at its
// VEL in um/s.
TEST_F(StackEndToEndTest, OnTheShippedMachineOtherFormatsKeepTheirSpeeds) {
  HomeTheShippedMachine();
  if (HasFatalFailure()) return;
  const SimMachineState homed = Machine();
  struct Case {
    const char* file;
    const char* text;
    int32_t cut_um_per_s;
  } const cases[] = {
      {"line.plt", "IN;SP1;PU0,0;PD1600,0;PU;SP0;\n", 10000},
      {"line.ncp", "IMF_PBL_V10\nFASTVEL 20000\nFASTABS X0 Y0 Z5000\nVEL 5000\nMOVEABS X0 Y0 Z-1000\n"
                   "MOVEABS X40000 Y0 Z-1000\nFASTABS X40000 Y0 Z5000\nPROGEND\n", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LoadJob(c.file, c.text);
    EXPECT_NEAR(RunJobMeasuringCuts(homed).cut_um_per_s, c.cut_um_per_s, c.cut_um_per_s / 10);
  }
}

// The simulated machine ends where the shipped machine's table ends: each
// axis's plus limit switch lies just past the working area, the end stop
// past the switch, and homing finds the reference switches.
TEST_F(StackEndToEndTest, TheSimulatedMachinesSwitchesLieJustPastTheShippedTable) {
  HomeTheShippedMachine();
  if (HasFatalFailure()) return;
  const SimMachineState homed = Machine();
  const SimMachineConfig machine = MachineConfig();
  for (int axis = 0; axis < kAxes; ++axis) {
    SCOPED_TRACE(testing::Message() << "axis " << axis);
    const int32_t tableEnd = homed.position[axis] + tvlink::units_to_steps(gParamTable[param::MX + axis].value, axis);
    const int32_t switchPast_um = tvlink::steps_to_units(machine.axes[axis].plus_limit - tableEnd, axis);
    EXPECT_GT(switchPast_um, 0);
    EXPECT_LE(switchPast_um, 10000);
    EXPECT_GE(machine.axes[axis].travel_max - machine.axes[axis].plus_limit, tvlink::units_to_steps(2000, axis));
  }
}

// A job past the table's end, started although the limit check asked: the
// machine stops at its limit switch with the limit error, as a real one
// would, and not at the job's end 70 mm further.
TEST_F(StackEndToEndTest, AJobPastTheTablesEndStopsAtTheLimitSwitchWithTheLimitError) {
  THomedAt homedAt;
  RunTheWideJobIntoTheLimitSwitch(&homedAt);
  if (HasFatalFailure()) return;
  const SimMachineState& homed = homedAt.machine;
  const SimMachineConfig machine = MachineConfig();

  const SimMachineState stopped = Machine();
  const int32_t x = stopped.position[0];
  EXPECT_GE(x, machine.axes[0].plus_limit) << "stopped by the switch";
  EXPECT_LT(x, machine.axes[0].travel_max) << "before the end stop";
  EXPECT_EQ(stopped.lost_steps[0], 0u);
  const int32_t jobEnd = homed.position[0] + tvlink::units_to_steps(gParamTable[param::UX].value + 350000, 0);
  EXPECT_LT(x, jobEnd);
  EXPECT_EQ(gMachineReferenced, 0);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Endschalter angefahren");
  // The program read where the machine stopped: its position window and
  // the next move start from there.
  for (int axis = 0; axis < kAxes; ++axis) {
    EXPECT_LE(std::abs(gMachinePos[axis] - tvlink::steps_to_units(tvlink::get_axis_position(axis), axis)),
              OneStep_um(axis))
        << "axis " << axis;
  }
}

// A Stop on the shipped machine, as the operator meets it: during the
// second tool's park move (up to Z 0, over to X 0 Y 0; the spindle turns
// until the machine stands there) and during a long rapid after "M5" the
// spindle's relay is never switched on and Z never goes below where the
// machine stood at the Stop; a Stop while the tool cuts at its depth lifts
// it out of the work to the safe height, and the spindle ends off.
struct TStopCase {
  const char* name;
  const char* program;
  // Whether the job stands where the Stop is to come, the Z (micrometres
  // down from the top) and X of the machine given.
  bool (*stopHere)(int32_t z_um, int32_t x_um);
};
constexpr char kTwoToolsProgram[] =
    "G21 G90\nT1 M6\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\n"
    "T2 M6\nG0 X10 Y30\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\nM30\n";
// The shipped machine's surface lies at Z 40 mm, its safe height at 35 mm.
constexpr int32_t kSurface_um = 40000;
constexpr int32_t kSafeHeight_um = 35000;
int32_t gChangesSeen = 0;
const TStopCase kStopCases[] = {
    {"park move", kTwoToolsProgram,
     [](int32_t z_um, int32_t) { return gChangesSeen == 2 && z_um < kSafeHeight_um - 5000; }},
    {"rapid after M5",
     "G21 G90\nT1 M6\nM3\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\nM5\nG0 X250 Y150\nM30\n",
     [](int32_t, int32_t x_um) { return x_um > 120000; }},
    {"cut", kTwoToolsProgram, [](int32_t z_um, int32_t) { return z_um >= kSurface_um + 1000; }},
};

void PrintTo(const TStopCase& c, std::ostream* out) { *out << c.name; }

class StopOnTheShippedMachineTest : public StackEndToEndTest, public testing::WithParamInterface<TStopCase> {};

TEST_P(StopOnTheShippedMachineTest, SwitchesTheSpindleNeverOnAndLiftsOnlyOutOfTheWork) {
  const TStopCase& c = GetParam();
  HomeTheShippedMachine();
  if (HasFatalFailure()) return;
  const SimMachineState homed = Machine();
  const auto um = [&](int axis) { return tvlink::steps_to_units(Machine().position[axis] - homed.position[axis], axis); };
  const auto spindleOn = [] { return tvlink::output_is_on(242); };
  LoadJob("job.ngc", c.program);
  gJobCopies = 0;
  StateStackOp(soPush, psJob);
  gChangesSeen = 0;
  bool stopped = false;
  bool wasAtChange = false;
  int32_t zAtStop = 0;
  int32_t lowest = 0;
  int32_t switchedOnAfterStop = 0;
  bool spindleWas = false;
  onStep_ = [&] {
    TRecordingJobWindows& windows = RecordingJobWindows();
    if (windows.MessageShown() && windows.ToolChangeMessageResult() == 0) windows.OperatorClosesMessage(1);
    const bool atChange = gJobState == 401;
    if (atChange && !wasAtChange) ++gChangesSeen;
    wasAtChange = atChange;
    if (!stopped && c.stopHere(um(2), um(0))) {
      CancelJob();
      stopped = true;
      zAtStop = lowest = um(2);
      spindleWas = spindleOn();
      return;
    }
    if (!stopped) return;
    lowest = std::max(lowest, um(2));
    if (spindleOn() && !spindleWas) ++switchedOnAfterStop;
    spindleWas = spindleOn();
  };
  ASSERT_TRUE(RunUntilGone(psJob, 600000));
  onStep_ = nullptr;
  ASSERT_TRUE(stopped) << "the job never came where the Stop was to come";
  EXPECT_GT(GetJobResumePoint(), 0) << "the job ended as stopped";
  EXPECT_EQ(switchedOnAfterStop, 0) << "the spindle's relay switched on after the Stop";
  EXPECT_LE(lowest, zAtStop) << "Z went down after the Stop";
  EXPECT_FALSE(spindleOn()) << "the spindle runs after the job's end";
  if (zAtStop > kSafeHeight_um) {
    EXPECT_EQ(um(2), kSafeHeight_um) << "the tool stays in the work";
  } else {
    EXPECT_LE(um(2), zAtStop);
  }
  for (int axis = 0; axis < kAxes; ++axis) EXPECT_EQ(Machine().lost_steps[axis], 0u) << "axis " << axis;
}

INSTANTIATE_TEST_SUITE_P(Stops, StopOnTheShippedMachineTest, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<TStopCase>& test) {
                           std::string name = test.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// After the limit switch's stop the operator starts without homing (No to
// the homing question: the manual panel, a job start, a tool change run the
// take-over). The positions the program holds for its display are
// where the simulated machine stands, in the coordinates its homing gave
// (the homed machine step and the controller's count then are one place),
// and the controller's count is left as it was: never the zero point's X 20
// at the switch past X 300.
TEST_F(StackEndToEndTest, AfterTheLimitSwitchsStopTheStartWithoutHomingShowsWhereTheMachineStands) {
  THomedAt homed;
  RunTheWideJobIntoTheLimitSwitch(&homed);
  if (HasFatalFailure()) return;
  std::array<int32_t, kAxes> countAtStop{};
  for (int axis = 0; axis < kAxes; ++axis) countAtStop[axis] = tvlink::get_axis_position(axis);
  gCommandNumber = cmdTakeOverPositions;
  StateStackOp(soPush, psCommand);
  ASSERT_TRUE(RunUntilGone(psCommand));
  EXPECT_EQ(gMachineReferenced, 1);
  const SimMachineState stands = Machine();
  for (int axis = 0; axis < kAxes; ++axis) {
    const int32_t machineSteps = stands.position[axis] - homed.machine.position[axis] + homed.count[axis];
    const int32_t machine_um = tvlink::steps_to_units(machineSteps, axis);
    EXPECT_LE(std::abs(gMachinePos[axis] - machine_um), OneStep_um(axis))
        << "axis " << axis << " shows " << gMachinePos[axis] << ", the machine stands at " << machine_um;
    EXPECT_EQ(tvlink::get_axis_position(axis), countAtStop[axis]) << "axis " << axis;
  }
  EXPECT_GT(gMachinePos[0], 300000) << "X stands past the table's end";
}

// The program's position window shows where the machine stands after a job
// and after a motor test: the last position it was given for each axis is
// the one the controller reports at rest (to the step).
TEST_F(StackEndToEndTest, ThePositionWindowShowsWhereTheMachineStandsAfterAJobAndAMotorTest) {
  ConnectAndHome();
  if (HasFatalFailure()) return;
  gPositionWindowOpen = 1;  // as ShowPositionWindow leaves it
  const auto expectWindowShowsMachine = [this](const char* after) {
    SCOPED_TRACE(after);
    for (int axis = 0; axis < kAxes; ++axis) {
      const std::string prefix = "UpdatePositionWindow " + std::to_string(axis) + " ";
      const TCallLog updates = seams_.CallsStartingWith(prefix);
      ASSERT_FALSE(updates.empty()) << "axis " << axis;
      const int32_t shown_um = std::stoi(updates.back().substr(prefix.size()));
      const int32_t machine_um = tvlink::steps_to_units(tvlink::get_axis_position(axis), axis);
      EXPECT_LE(std::abs(shown_um - machine_um), OneStep_um(axis)) << "axis " << axis << " shows " << shown_um;
    }
  };

  seams_.calls.clear();
  LoadHpgl("IN;PU0,0;PD480,0;PD480,800;PU480,800;\n");  // ends at 12 mm, 20 mm
  ASSERT_TRUE(RunJobOnce());
  ASSERT_NE(tvlink::get_axis_position(0), 0);
  expectWindowShowsMachine("after the job");

  seams_.calls.clear();
  ASSERT_NO_FATAL_FAILURE(OpenMotorTest());
  RecordingSpecialWindows().motorFields = {20.0, 100, 7.5, 50, 0};
  // Forward and back, then forward again: it stops 7.5 mm from where it began.
  ASSERT_NO_FATAL_FAILURE(RunMotorTestMove(1500));
  expectWindowShowsMachine("after the motor test");
}

// The signal test on the simulated machine: an axis put on its reference
// switch or its limit switch lights that switch's LED, and the LED goes out
// again when the axis leaves the switch.
TEST_F(StackEndToEndTest, TheSignalTestShowsTheSimulatedMachinesSwitches) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  gSpecialRequest = 2;
  StateStackOp(soPush, psSpecial);
  // Past the pin queries, the LEDs follow the polls.
  for (int32_t elapsed = 0; elapsed < 5000 && gSpecialStep < 35; elapsed += kTick_ms) Step();
  ASSERT_GE(gSpecialStep, 35);
  const auto led = [](int32_t n) { return RecordingSpecialWindows().SignalLed(n).Value(); };
  const auto place = [this](std::array<int32_t, 4> steps) {
    int32_t positions[4] = {steps[0], steps[1], steps[2], steps[3]};
    vemrel::SimKernel::instance().portSpace().placeMachine(positions);
    for (int32_t ms = 0; ms < 200; ms += kTick_ms) Step();
  };
  // LEDs 7, 8, 9: the reference switches of X, Y, Z (pressed at step 0 and
  // below); 1 to 6 the limit switches, which share one input.
  struct Case {
    const char* name;
    std::array<int32_t, 4> steps;
    bool reference[3];
    bool limit;
  } const cases[] = {
      {"every axis free", {2000, 2000, 2000, 2000}, {false, false, false}, false},
      {"X on its reference switch", {-10, 2000, 2000, 2000}, {true, false, false}, false},
      {"Y and Z on theirs", {2000, 0, -100, 2000}, {false, true, true}, false},
      {"Z on its plus limit switch", {2000, 2000, 1000001, 2000}, {false, false, false}, true},
      {"free again", {2000, 2000, 2000, 2000}, {false, false, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place(c.steps);
    for (int32_t axis = 0; axis < kAxes; ++axis) EXPECT_EQ(led(7 + axis), c.reference[axis]) << "axis " << axis;
    for (int32_t n = 1; n <= 6; ++n) EXPECT_EQ(led(n), c.limit) << "LED " << n;
  }
  EndSignalTest();
  ASSERT_TRUE(RunUntilGone(psSpecial));
}

std::string RefusingProbe() { return "refused for the test"; }

// The controller on a real parallel port (a scripted one in place of the
// host's device), with the host refusing real-time priority, for as long as
// the object lives.
class RealPortWithoutRealTime {
 public:
  explicit RealPortWithoutRealTime(bool real_port, bool real_time_asked) {
    platform::ScriptedParallelPort::Reset();
    platform::SetParallelPortOpener(&platform::ScriptedParallelPort::Open);
    platform::SetRealTimeProbe(&RefusingProbe);
    if (real_port) setenv("TORVIK_PARPORT", "/dev/parport-test", 1);
    if (real_time_asked) setenv("TORVIK_REALTIME", "1", 1);
  }
  ~RealPortWithoutRealTime() {
    unsetenv("TORVIK_PARPORT");
    unsetenv("TORVIK_REALTIME");
    platform::SetRealTimeProbe(nullptr);
    platform::SetParallelPortOpener(nullptr);
  }
  RealPortWithoutRealTime(const RealPortWithoutRealTime&) = delete;
  RealPortWithoutRealTime& operator=(const RealPortWithoutRealTime&) = delete;
};

// The operator learns from the session log when the step timing of a real
// port runs without real-time priority; the simulated port has nothing to
// say; asked for real-time priority and refused, the driver does not open
// (the controller logs error 18 and runs nothing; the link stays offline).
TEST_F(StackEndToEndTest, ARealPortWithoutRealTimePriorityIsWrittenToTheSessionLog) {
  const std::string note = "Controller: Warning - RTModul step timing without real-time priority";
  struct Case {
    const char* name;
    bool real_port;
    bool real_time_asked;
    bool noted;
    bool driver_open;
  } cases[] = {
      {"simulated port", false, false, false, true},
      {"real port", true, false, true, true},
      {"real port, real-time priority asked for and refused", true, true, false, false},
  };
  gParamTable[param::LOG].value = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(gSessionLogFile);
    const RealPortWithoutRealTime port(c.real_port, c.real_time_asked);
    InitCOMPort();
    ASSERT_TRUE(RunUntilGone(psCommand)) << "the connect sequence did not end";
    // Without its real-time module the controller runs no cycle and answers nothing.
    EXPECT_EQ(gOffline != 0, !c.driver_open);
    std::ifstream file(gSessionLogFile);
    std::stringstream log;
    log << file.rdbuf();
    EXPECT_EQ(log.str().find(note) != std::string::npos, c.noted) << log.str();
    EXPECT_EQ(tvlink_test::VirtualTimeDriver::OpenDevices() != 0, c.driver_open);
    const auto lines = display_.log_lines();
    const bool rt_error = std::any_of(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.starts_with("RT-Modul Fehler"); });
    EXPECT_EQ(rt_error, !c.driver_open);
    CloseLink();
  }
}

// The controller's status window shows what the controller reports, for
// every axis: after a position set in length units and after a motor test
// on X, which moves X alone.
TEST_F(StackEndToEndTest, TheStatusWindowShowsTheReportedPositionsAfterAPositionSetAndAMotorTest) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Ask("@M0\r");
  Ask("#PY,3067\r");
  Ask("#PZ,-1234\r");
  ExpectStatusWindowShowsTheReportedPositions();

  // The whole state, kept: its array alone would decay to a pointer into the temporary.
  const SimMachineState before = Machine();
  ASSERT_NO_FATAL_FAILURE(OpenMotorTest());
  RecordingSpecialWindows().motorFields = {20.0, 100, 2.5, 50, 0};
  for (int32_t ms = 0; ms < 200; ms += kTick_ms) Step();
  // Forward, back and forward again.
  ASSERT_NO_FATAL_FAILURE(RunMotorTestMove(3000));
  EXPECT_GT(Machine().steps[0], before.steps[0]) << "X moved";
  for (int axis = 1; axis < kAxes; ++axis) EXPECT_EQ(Machine().steps[axis], before.steps[axis]) << axis;
  ExpectStatusWindowShowsTheReportedPositions();
}

}  // namespace
