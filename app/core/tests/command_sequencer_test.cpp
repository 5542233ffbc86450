// The command sequencer: chain start and end, watchdog, progress windows, and
// the lines each command sends (golden transcripts against the simulator).
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/commands/command_progress.h"
#include "core/commands/command_sequencer.h"
#include "core/commands/param_sync.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/link/signal_assignments.h"
#include "core/params/macro_file.h"
#include "core/params/param_files.h"
#include "core/params/registry_settings.h"
#include "core/program/dispatcher.h"
#include "core/seams/main_view.h"
#include "support/golden_file.h"
#include "support/test_data.h"
#include "testing/command_fixture.h"

namespace {

void SetParam(int32_t number, int32_t value) { gParamTable[number].value = value; }

class CommandSequencerTest : public CommandTest {
 public:
  // Online with the trace on, the controller referenced as its keep-alive's
  // status has reported.
  void ConnectReferencedTraced() {
    StartProtocolTrace(programDir_ + "TORVIK.PRO", "v");
    Connect();
    sim_->referenced = true;
    Run(1000);
  }
};

TEST_F(CommandSequencerTest, UnknownCommandPopsAtOnceWithoutSending) {
  Connect();
  sim_->ClearLog();
  gCommandNumber = 4;
  StateStackOp(soPush, psCommand);
  Step();
  EXPECT_EQ(gProgramState, psIdle);
  EXPECT_EQ(gCommandNumber, 4);
  EXPECT_TRUE(sim_->Lines().empty());
}

// Each command's dialogue with the controller, after a connect.
struct GoldenCase {
  const char* file;
  int32_t command;
  std::function<void(CommandSequencerTest&)> setup;
  std::function<void(CommandSequencerTest&)> check;
};

TEST_F(CommandSequencerTest, CommandsSendTheirExactLines) {
  const GoldenCase cases[] = {
      {"command_01.txt", cmdTakeOverPositions,
       [](CommandSequencerTest&) {
         SetParam(param::UX, 1000);
         SetParam(param::UY, 2000);
         SetParam(param::UZ, -500);
         SetParam(param::X4U, 90000);
       },
       [](CommandSequencerTest& t) {
         EXPECT_EQ(gMachinePos[2], -500);
         EXPECT_TRUE(gMachineReferenced);
         EXPECT_TRUE(gPositionChanged);
         EXPECT_EQ(t.sim_->positions[3], 90000);
       }},
      {"command_05.txt", cmdSendOutputs,
       [](CommandSequencerTest& t) {
         t.sim_->mode = 1;
         gSpindleOn = 1;
         gCoolantOn = 0;
         t.seams_.modes.spindlePercent = 40;  // 40 % of 255
       },
       [](CommandSequencerTest& t) { EXPECT_TRUE(t.sim_->outputStates[242]); }},
      {"command_13.txt", cmdReadAllPositions,
       [](CommandSequencerTest& t) {
         t.sim_->positions[0] = 12000;
         t.sim_->positions[1] = -3400;
         t.sim_->positions[2] = 500;
         t.sim_->positions[3] = 7;
       },
       [](CommandSequencerTest& t) {
         EXPECT_EQ(t.Setting(21), 12000);
         EXPECT_EQ(t.Setting(22), -3400);
         EXPECT_EQ(t.Setting(23), 500);
         EXPECT_EQ(t.Setting(24), 7);
         EXPECT_FALSE(gReadAllPositions);
       }},
      {"command_20.txt", cmdStoreParams,
       [](CommandSequencerTest& t) {
         t.sim_->keepsParameters = true;
         SetParam(param::AZX, 4000);
         gParamTable[param::AZX].changed = 1;
         SetParam(param::UX, -1500);
         gParamTable[param::UX].changed = 1;
       },
       [](CommandSequencerTest& t) {
         EXPECT_EQ(t.sim_->parameters[22], 4000);
         EXPECT_EQ(t.sim_->parameters[17], -1500);
         EXPECT_FALSE(gParamTable[param::AZX].changed);
         EXPECT_TRUE(gParamsOnController);
         EXPECT_TRUE(t.ProgramParamsSaved());
         EXPECT_FALSE(t.ProgressLog().Exists());
       }},
      {"command_25.txt", cmdStoreKeptParams,
       [](CommandSequencerTest& t) {
         t.sim_->keepsParameters = true;
         t.sim_->mode = 1;
         gParamsOnController = 1;
         SetParam(param::UZ, 2500);
         gParamTable[param::UZ].changed = 1;
       },
       [](CommandSequencerTest& t) {
         EXPECT_EQ(t.sim_->mode, 1);
         EXPECT_EQ(t.sim_->parameters[19], 2500);
       }},
      {"command_30.txt", cmdCollet,
       [](CommandSequencerTest& t) {
         gToolClamped = 1;
         gClampSensorAssigned = 1;
         t.sim_->inputStates[219] = true;
       },
       [](CommandSequencerTest& t) {
         EXPECT_FALSE(gToolClamped);
         EXPECT_TRUE(t.Called("SetOutputBits -7"));
         EXPECT_TRUE(t.Called("SetActiveTool 0"));
       }},
      {"command_31.txt", cmdQueryInput,
       [](CommandSequencerTest& t) {
         gInputQuery = 221;
         t.sim_->inputStates[221] = true;
       },
       [](CommandSequencerTest&) { EXPECT_EQ(gInputQuery, 1); }},
      {"command_03.txt", cmdSyncParams,
       [](CommandSequencerTest&) {
         gOptionsToSync = 1;
         SetParam(param::ANX, 2000);
         SetParam(param::TAKTLAENGE, 3);
         gInputSignals[0] = TSignalAssignment{236, 889, 5, 1, 0, "I236", 1};
       },
       [](CommandSequencerTest& t) {
         EXPECT_EQ(t.sim_->axes[0].denominator, 2000);
         EXPECT_EQ(t.sim_->config[23], 30);
         EXPECT_EQ(t.sim_->inputs[236].port, 889);
         EXPECT_FALSE(gOptionsToSync);
         EXPECT_EQ(t.sim_->StoreCount(), 1);
       }},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    Connect();
    c.setup(*this);
    sim_->ClearLog();
    seams_.calls.clear();
    RunCommand(c.command);
    EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + c.file), sim_->Transcript());
    EXPECT_EQ(gCommandSubStep, 0);
    EXPECT_TRUE(boxes_.Shown().empty());
    c.check(*this);
  }
}

TEST_F(CommandSequencerTest, TakeOverPositionsOfflineSetsPositionsButSendsNothing) {
  SetParam(param::POSSPEICH, 1);
  SetParam(param::UX, 10);
  SetParam(param::UY, 20);
  SetParam(param::UZ, 30);
  SetParam(param::X4U, 40);
  SetSetting(setting::LastXPos, 111);  // Y, Z, 4th axis were never kept: their zero points serve
  UseFakeLibrary();
  RunCommand(cmdTakeOverPositions);
  EXPECT_EQ((std::vector<int32_t>{gMachinePos[0], gMachinePos[1], gMachinePos[2], gMachinePos[3]}),
            (std::vector<int32_t>{111, 20, 30, 40}));
  EXPECT_TRUE(gMachineReferenced);
  EXPECT_TRUE(sim_->Lines().empty());
  EXPECT_EQ(gCommandNumber, 0);
}

TEST_F(CommandSequencerTest, KeptPositionsWithoutPositionStoreTakeTheZeroPoint) {
  SetParam(param::UX, 10);
  SetSetting(setting::LastXPos, 111);
  UseFakeLibrary();
  RunCommand(cmdTakeOverPositions);
  EXPECT_EQ(gMachinePos[0], 10);
}

// The controller errors that take the machine's reference, as the program's
// own rule picks them from every error number there is.
std::vector<int32_t> UnreferencingErrors() {
  std::vector<int32_t> errors;
  for (int32_t error = 0; error <= kLargestControllerError; ++error) {
    gMachineReferenced = 1;
    ForgetReferenceOnError(error);
    if (!gMachineReferenced) errors.push_back(error);
  }
  gMachineReferenced = 0;
  return errors;
}

// Where the default run's limit switch stopped X, past the 300 mm table.
constexpr int32_t kStoppedAt[4] = {305070, 30000, 41000, 0};

// A machine that was homed on this link is stopped by an error that takes
// its reference; the controller counts where it stands. The job reads the
// positions back, as it does after every controller error.
void StopByUnreferencingError(CommandSequencerTest& t, int32_t error) {
  t.Connect();
  t.sim_->referenced = true;
  t.Run(1000);  // the keep-alive's "@X" reports it referenced
  ASSERT_TRUE(gMachineReferenced);
  std::copy(std::begin(kStoppedAt), std::end(kStoppedAt), t.sim_->positions);
  // The controller's word of the error comes first (its answer to a line),
  // then its status says the reference is gone.
  t.sim_->errorReplies["@PX"] = error;
  SendCommand(Link(), "@PX\r");
  t.Run(100);
  t.sim_->errorReplies.erase("@PX");
  ASSERT_EQ(gControllerError, error);
  ForgetReferenceOnError(error);
  t.sim_->referenced = false;
  t.Run(1000);  // and the controller's own report says so
  ASSERT_FALSE(gMachineReferenced);
  t.RunCommand(cmdReadAllPositions);
}

std::vector<int32_t> Positions(const int32_t* positions) { return {positions, positions + 4}; }

// Starting without homing after such an error ("No" to the homing question
// of the manual panel, a job start or a tool change: each runs command 1)
// keeps the controller's count: what the program holds for display is where
// the simulated machine stands, and the controller is told no other place.
// Neither the zero point nor the positions of the last session serve.
TEST_F(CommandSequencerTest, TakeOverAfterAnUnreferencingErrorKeepsTheCountedPositions) {
  const std::vector<int32_t> errors = UnreferencingErrors();
  ASSERT_FALSE(errors.empty());
  for (int32_t error : errors) {
    for (int32_t keepPositions : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "error " << error << ", POSSPEICH " << keepPositions);
      TearDown();
      SetUp();
      SetParam(param::POSSPEICH, keepPositions);
      SetParam(param::UX, 20000);
      SetParam(param::UY, 20000);
      SetParam(param::UZ, 40000);
      SetSetting(setting::LastXPos, 111);
      StopByUnreferencingError(*this, error);
      sim_->ClearLog();
      RunCommand(cmdTakeOverPositions);
      EXPECT_EQ(Positions(sim_->positions), Positions(kStoppedAt));
      EXPECT_EQ(Positions(gMachinePos), Positions(sim_->positions));
      EXPECT_TRUE(gMachineReferenced);
      EXPECT_TRUE(sim_->referenced);
      EXPECT_TRUE(gPositionChanged);
      EXPECT_GOLDEN(torvik_test::TestData("golden/command_01_counted.txt"), sim_->Transcript());
    }
  }
}

// Once the link was lost, or closed and opened again, the program cannot
// tell a controller that kept its count from one that restarted and counts
// from 0: starting without homing takes the zero point again, as at the
// start of a session. The parameter dialog opens the link again when the
// port or its speed changes; the link's own close and open forget the count
// whoever calls them.
TEST_F(CommandSequencerTest, TakeOverAfterTheLinkWasLostOrOpenedAgainTakesTheZeroPoint) {
  struct TCase {
    const char* name;
    void (*loseOrReopen)();
  };
  const TCase cases[] = {
      {"lost", [] { TakeLinkOffline(); }},
      {"opened again by the parameter dialog", [] { InitCOMPort(); }},
      {"closed and opened", [] {
         Link()->Close();
         Link()->Open(0, 115200);
         StartConnect();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetParam(param::UX, 20000);
    SetParam(param::UY, 20000);
    SetParam(param::UZ, 40000);
    StopByUnreferencingError(*this, 62);
    c.loseOrReopen();
    Run(5000);  // the offline poll finds the controller again, or the connect runs
    ASSERT_TRUE(RunUntilCommandEnds());
    ASSERT_FALSE(gOffline);
    RunCommand(cmdTakeOverPositions);
    EXPECT_EQ(Positions(gMachinePos), (std::vector<int32_t>{20000, 20000, 40000, 0}));
    EXPECT_EQ(Positions(sim_->positions), Positions(gMachinePos));
  }
}

// A referenced controller restarts for 50 ms, too short for the keep-alive
// to see the link silent: it comes back unreferenced, counting 0 where the
// machine stands. Its status reports the reference lost with no error that
// would take it: the program forgets what it believed of the controller, and
// starting without homing ("Nein") takes the zero point as for a fresh
// controller, never the restarted count.
TEST_F(CommandSequencerTest, ARestartTheLinkDidNotSeeIsNoCountToTakeOver) {
  SetParam(param::UX, 20000);
  SetParam(param::UY, 20000);
  SetParam(param::UZ, 40000);
  ConnectReferencedTraced();
  ASSERT_TRUE(gControllerCountsPositions);
  sim_->Stall(10, true);
  Run(1000);
  ASSERT_FALSE(gOffline) << "the restart was too short to take the link offline";
  EXPECT_FALSE(gControllerCountsPositions);
  EXPECT_TRUE(TraceHas("it restarted"));
  RunCommand(cmdTakeOverPositions);
  EXPECT_EQ(Positions(gMachinePos), (std::vector<int32_t>{20000, 20000, 40000, 0}));
  EXPECT_EQ(Positions(sim_->positions), Positions(gMachinePos));
}

// Every belief of the program's own list goes with a restart the link did not
// see; the status that shows it is a reply all the same.
TEST_F(CommandSequencerTest, EveryBeliefGoesWithARestartTheLinkDidNotSee) {
  const TControllerBeliefs beliefs = ControllerBeliefs();
  ASSERT_GT(beliefs.count, 10);
  for (int32_t i = 0; i < beliefs.count; ++i) {
    const TControllerBelief& belief = beliefs.first[i];
    SCOPED_TRACE(belief.name);
    TearDown();
    SetUp();
    ConnectReferencedTraced();
    sim_->Stall(10, true);
    Run(60);  // the controller is silent now
    if (belief.flag != nullptr) *belief.flag = 1;
    if (belief.number != nullptr) *belief.number = 7;
    gReplyArrived = 0;
    for (int32_t elapsed = 0; elapsed < 2000 && !TraceHas("it restarted"); elapsed += 5) Step();
    ASSERT_TRUE(TraceHas("it restarted"));
    if (belief.flag == &gReplyArrived) {
      EXPECT_EQ(*belief.flag, 1) << "the status is the reply that arrived";
    } else if (belief.flag != nullptr) {
      EXPECT_EQ(*belief.flag, 0);
    } else {
      EXPECT_EQ(*belief.number, 0);
    }
  }
}

// What the restarted controller held went with its power: the settings the
// program sent it are sent again by the next state that needs them, and the
// outputs the program switched on count off (their boxes show it).
TEST_F(CommandSequencerTest, ARestartTheLinkDidNotSeeAsksForEverySettingAgainAndCountsTheOutputsOff) {
  ConnectReferencedTraced();
  gResendHomingSetup = gResendManualSpeeds = 0;
  for (uint8_t& flag : gResendToolSpeeds) flag = 0;
  const char* const settings[] = {"RRX", "OFFSETZ", "GR1X", "GEZ", "WE1", "WV10", "WAU5", "WBD10"};
  for (const char* key : settings) gParamTable[FindParam(key)].sentValue = 3;
  gSpindleOn = gCoolantOn = 1;
  sim_->Stall(10, true);
  for (int32_t elapsed = 0; elapsed < 2000 && !TraceHas("it restarted"); elapsed += 5) Step();
  ASSERT_TRUE(TraceHas("it restarted"));
  EXPECT_TRUE(gResendHomingSetup);
  EXPECT_TRUE(gResendManualSpeeds);
  for (uint8_t flag : gResendToolSpeeds) EXPECT_TRUE(flag);
  for (const char* key : settings) EXPECT_EQ(gParamTable[FindParam(key)].sentValue, -1) << key;
  EXPECT_FALSE(gSpindleOn);
  EXPECT_FALSE(gCoolantOn);
  EXPECT_TRUE(Called("ShowOutputsOff"));
}

// A homing the controller carries out without a word back: neither its
// acknowledgement nor its end reaches the program.
void SendHomingWhoseEndNeverComes(CommandSequencerTest& t) {
  t.sim_->mode = 1;
  t.sim_->unansweredLines.insert("$HZXY");
  SendCommand(Link(), "$HZXY\r");
}

// A reference lost for a reason the controller or the program gave is no
// restart: the count stays the machine's (the take-over keeps it).
TEST_F(CommandSequencerTest, AReferenceLostForAReasonIsNoRestart) {
  struct TCase {
    const char* name;
    int32_t error;  // the controller's answer to a line; 0: lose does it
    void (*lose)(CommandSequencerTest&);
  };
  const TCase cases[] = {
      {"a limit switch's error", 62, nullptr},
      {"a drive fault", 14, nullptr},
      {"a step output that failed or stalled", 18, nullptr},
      {"the first limit switch", 32, nullptr},
      {"the last limit switch", 39, nullptr},
      {"the stop input", 40, nullptr},
      {"the quick stop", 0, [](CommandSequencerTest&) { SendCommand(Link(), "@S\r"); }},
      {"the program's own flag", 0, [](CommandSequencerTest&) { SendCommand(Link(), "@D08\r"); }},
      {"a homing", 0, [](CommandSequencerTest& t) {
         t.sim_->mode = 1;
         SendCommand(Link(), "$HZ\r");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ConnectReferencedTraced();
    ASSERT_TRUE(gControllerCountsPositions);
    if (c.error != 0) {
      sim_->errorReplies["@PX"] = c.error;
      SendCommand(Link(), "@PX\r");
    } else {
      c.lose(*this);
    }
    Run(50);
    sim_->referenced = false;
    Run(1000);  // the keep-alive's status reports the reference lost
    ASSERT_FALSE(gMachineReferenced);
    EXPECT_TRUE(gControllerCountsPositions);
    EXPECT_FALSE(TraceHas("it restarted"));
  }
}

// What would explain a loss of the reference explains only the loss it
// causes: once a status asked after it reports the reference still held (a
// homing that ended, a quick stop at rest, a limit switch whose stop ramped
// down, the stop input, a refused homing, the take-over after the program's
// own flag or after a homing that never reported its end), a later restart
// the link did not see is seen. Each cause reaches the controller as the
// program's lines do.
TEST_F(CommandSequencerTest, ACauseWhoseLossTheStatusesNeverShowedExplainsNoLaterRestart) {
  struct TCase {
    const char* name;
    bool referencedBefore;
    void (*cause)(CommandSequencerTest&);
  };
  const TCase cases[] = {
      {"a homing that ended between two statuses", true,
       [](CommandSequencerTest& t) {
         t.sim_->mode = 1;
         SendCommand(Link(), "@D08\r");
         t.Run(20);
         SendCommand(Link(), "$HZXY\r");
       }},
      {"the first homing of an unreferenced controller", false,
       [](CommandSequencerTest& t) {
         t.sim_->mode = 1;
         SendCommand(Link(), "@D08\r");
         t.Run(20);
         SendCommand(Link(), "$HZXY\r");
       }},
      {"a quick stop at rest", true, [](CommandSequencerTest&) { SendCommand(Link(), "@S\r"); }},
      {"a quick stop at rest sent while a status was on its way", true,
       [](CommandSequencerTest&) {
         SendCommand(Link(), "@X\r");
         SendCommand(Link(), "@S\r");
       }},
      {"a limit switch whose stop kept the reference", true,
       [](CommandSequencerTest& t) {
         t.sim_->errorReplies["@PX"] = 62;
         SendCommand(Link(), "@PX\r");
       }},
      {"the stop input", true,
       [](CommandSequencerTest& t) {
         t.sim_->errorReplies["@PX"] = 40;
         SendCommand(Link(), "@PX\r");
       }},
      {"a limit switch's error answered while a status was on its way", true,
       [](CommandSequencerTest& t) {
         t.sim_->errorReplies["@PX"] = 62;
         SendCommand(Link(), "@PX\r");
         SendCommand(Link(), "@X\r");
       }},
      {"a homing whose end never came, once its loss was seen", true,
       [](CommandSequencerTest& t) {
         SendHomingWhoseEndNeverComes(t);
         t.Run(100);
         t.sim_->referenced = false;
         t.Run(1000);  // the keep-alive's status shows the loss the homing brings
       }},
      {"a refused homing", true,
       [](CommandSequencerTest& t) {
         t.sim_->mode = 1;
         t.sim_->errorReplies["$HZXY"] = 31;
         SendCommand(Link(), "$HZXY\r");
       }},
      {"the take-over after the program's own flag", false,
       [](CommandSequencerTest& t) {
         SendCommand(Link(), "@D08\r");
         t.Run(1000);
         SendCommand(Link(), "@D01\r");
       }},
      {"the take-over after a homing whose end never came", false,
       [](CommandSequencerTest& t) {
         SendHomingWhoseEndNeverComes(t);
         t.Run(1000);
         SendCommand(Link(), "@D01\r");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    StartProtocolTrace(programDir_ + "TORVIK.PRO", "v");
    sim_->referenced = c.referencedBefore;
    Connect();
    Run(1000);
    c.cause(*this);
    Run(100);
    sim_->errorReplies.clear();
    sim_->unansweredLines.clear();
    sim_->referenced = true;
    Run(2000);  // the keep-alive's statuses report the reference held
    ASSERT_TRUE(gControllerCountsPositions);
    ASSERT_FALSE(TraceHas("it restarted"));
    sim_->Stall(10, true);
    Run(2000);
    EXPECT_TRUE(TraceHas("it restarted"));
    EXPECT_FALSE(gControllerCountsPositions);
  }
}

// A status asked before a cause reports the reference as it was before the
// cause: it shows neither the loss nor that the cause left the reference
// held, so the cause still explains the loss a later status shows. So does
// a homing for every status while it runs: a controller may clear the
// reference only once the homing moves, a status asked after the homing's
// line may still report it held.
TEST_F(CommandSequencerTest, AStatusThatCannotShowACausesLossLeavesTheCauseItsExplanation) {
  struct TCase {
    const char* name;
    void (*cause)(CommandSequencerTest&);
  };
  const TCase cases[] = {
      {"a quick stop sent while a status was on its way", [](CommandSequencerTest&) {
         SendCommand(Link(), "@X\r");
         SendCommand(Link(), "@S\r");
       }},
      {"the program's own flag sent while a status was on its way", [](CommandSequencerTest&) {
         SendCommand(Link(), "@X\r");
         SendCommand(Link(), "@D08\r");
       }},
      {"a homing whose loss comes after a status that still shows the reference",
       [](CommandSequencerTest& t) {
         SendHomingWhoseEndNeverComes(t);
         t.Run(1000);  // the keep-alive's statuses report the reference still held
         ASSERT_TRUE(gMachineReferenced);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ConnectReferencedTraced();
    ASSERT_TRUE(gControllerCountsPositions);
    c.cause(*this);
    Step();  // the status asked before the loss arrives: the reference held
    ASSERT_TRUE(gMachineReferenced);
    sim_->referenced = false;
    Run(1000);  // the keep-alive's status reports the reference lost
    ASSERT_FALSE(gMachineReferenced);
    EXPECT_FALSE(TraceHas("it restarted"));
    EXPECT_TRUE(gControllerCountsPositions);
  }
}

TEST_F(CommandSequencerTest, SpindleVoltageByte) {
  struct Case {
    int32_t percent;  // of the signal test; -1 none
    bool underManual;
    int32_t standardSpeed;
    int32_t maxSpeed;
    const char* line;
  };
  const Case cases[] = {
      {-1, false, 12000, 24000, "$D127"},
      {50, false, 12000, 24000, "$D127"},
      {100, false, 0, 24000, "$D255"},
      {80, true, 6000, 24000, "$D63"},    // manual jogging uses the standard speed
      {-1, false, 30000, 24000, "$D255"},  // above the maximum: 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    Connect();
    if (c.underManual) StateStackOp(soPush, psManual);
    seams_.modes.spindlePercent = c.percent;
    SetParam(param::SDREH, c.standardSpeed);
    SetParam(param::DREH, c.maxSpeed);
    gSpindleOn = 1;
    sim_->ClearLog();
    gCommandNumber = cmdSendOutputs;
    StateStackOp(soPush, psCommand);
    Run(200);
    ASSERT_EQ(sim_->Lines().size(), 3u);
    EXPECT_EQ(sim_->Lines()[1], c.line);
  }
}

TEST_F(CommandSequencerTest, OutputsOfflineEndAtOnceKeepingTheNumber) {
  UseFakeLibrary();
  RunCommand(cmdSendOutputs);
  EXPECT_TRUE(sim_->Lines().empty());
  EXPECT_EQ(gCommandNumber, cmdSendOutputs);
}

TEST_F(CommandSequencerTest, ZeroPointRestoresTheModeWhateverDigitsItsReplyHas) {
  for (int32_t digits : {1, 2}) {
    SCOPED_TRACE(digits);
    TearDown();
    SetUp();
    Connect();
    sim_->mode = 1;
    sim_->modeReplyDigits = digits;
    SetParam(param::UX, 5);
    sim_->ClearLog();
    RunCommand(cmdSendZeroPoint);
    EXPECT_EQ(sim_->Lines(), (std::vector<std::string>{"@M", "@M0", "#C477,5,0,0,0", "@M1"}));
    EXPECT_EQ(sim_->mode, 1);
  }
}

TEST_F(CommandSequencerTest, ColletStaysClosedWhileItsSensorReadsZero) {
  Connect();
  gToolClamped = 1;
  gClampSensorAssigned = 1;
  sim_->inputStates[219] = false;
  sim_->ClearLog();
  RunCommand(cmdCollet);
  EXPECT_EQ(sim_->Lines(), std::vector<std::string>{"@I219"});
  EXPECT_TRUE(gToolClamped);
}

// With the protective hood open the collet neither opens nor closes: error
// 12, nothing sent, the tool as it was, the link online. The hood opened
// after the chain looked at it: the line that switches the collet's output
// on is held where it leaves, and the tool stays as it was.
TEST_F(CommandSequencerTest, WithTheHoodOpenTheColletNeitherOpensNorCloses) {
  Connect();
  for (const uint8_t clamped : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(clamped));
    gToolClamped = clamped;
    gHoodOpen = 1;
    boxes_.Clear();
    sim_->ClearLog();
    RunCommand(cmdCollet);
    EXPECT_TRUE(sim_->Lines().empty());
    EXPECT_EQ(gToolClamped, clamped);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Schutzhaube nicht geschlossen");
  }
  gToolClamped = 0;
  gHoodOpen = 0;
  boxes_.Clear();
  sim_->ClearLog();
  gCommandNumber = cmdCollet;
  StateStackOp(soPush, psCommand);
  for (int32_t ticks = 0; ticks < 100 && gCommandSubStep != 123; ++ticks) Step();
  ASSERT_EQ(gCommandSubStep, 123);
  gHoodOpen = 1;
  ASSERT_TRUE(RunUntilCommandEnds());
  EXPECT_EQ(sim_->CountLines("@Q248"), 0);
  EXPECT_EQ(gToolClamped, 0);
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_FALSE(gOffline);
  gHoodOpen = 0;
}

TEST_F(CommandSequencerTest, ColletCloseInvertedBySZDZ) {
  Connect();
  gToolClamped = 0;
  SetParam(param::SZDZ, 1);
  sim_->ClearLog();
  RunCommand(cmdCollet);
  EXPECT_EQ(sim_->Lines(), std::vector<std::string>{"@Q248,0"});
  EXPECT_TRUE(gToolClamped);
  EXPECT_TRUE(Called("SetOutputBits 7"));
}

TEST_F(CommandSequencerTest, RestoreDeliveryStateAsksTwiceThenReadsBack) {
  Connect();
  sim_->ClearLog();
  seams_.windows.questionAnswer = 2;  // "no"
  RunCommand(cmdRestoreDelivery);
  EXPECT_TRUE(sim_->Lines().empty());

  seams_.windows.questionAnswer = 1;
  sim_->keepsParameters = true;
  sim_->parameters[22] = 0;  // the controller keeps no parameters
  RunCommand(cmdRestoreDelivery);
  EXPECT_EQ(gParamSetOrigin, 2);
  EXPECT_EQ(sim_->Lines(), (std::vector<std::string>{"@M0", "&V22"}));
}

TEST_F(CommandSequencerTest, StoreEndsOnAControllerErrorWithItsWindowNeverShown) {
  Connect();
  sim_->keepsParameters = true;
  sim_->errorReplies["&V0"] = 5;
  ProgressLog().Clear();
  gCommandNumber = cmdStoreParams;
  StateStackOp(soPush, psCommand);
  // Faster than the display timer: the chain ends before its window was shown.
  for (int i = 0; i < 10; ++i) {
    sim_->Tick();
    Tick();
  }
  ShowCommandProgress();
  EXPECT_EQ(gProgramState, psIdle);
  EXPECT_EQ(ProgressLog().Events(), (std::vector<std::string>{"message Parameter abgleichen...", "close"}));
  EXPECT_FALSE(gParamsOnController);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::ParamDialog, "BitBtn4"), 1);
}

TEST_F(CommandSequencerTest, SplashWindowSize) {
  struct Case {
    int32_t width;
    int32_t height;
    const char* event;  // "" when no splash is made
  };
  const Case cases[] = {
      {1500, 600, "splash 758x346"}, {400, 300, "splash 408x346"}, {800, 1100, "splash 408x596"},
      {750, 550, "splash 758x596"}, {1000, 500, "splash 758x421"}, {600, 800, "splash 420x596"},
      // A top-down bitmap stores its height negative.
      {600, -800, "splash 420x596"}, {100000, 200, "splash 758x47"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    ProgressLog().Clear();
    unsigned char header[54] = {'B', 'M'};
    header[18] = static_cast<unsigned char>(c.width & 0xFF);
    header[19] = static_cast<unsigned char>(c.width >> 8);
    header[20] = static_cast<unsigned char>(c.width >> 16);
    header[21] = static_cast<unsigned char>(c.width >> 24);
    for (int i = 0; i < 4; ++i) header[22 + i] = static_cast<unsigned char>(static_cast<uint32_t>(c.height) >> (8 * i));
    std::ofstream(programDir_ + "winlogo.bmp", std::ios::binary).write(reinterpret_cast<char*>(header), sizeof header);
    gMsClock = 777;
    ShowSplash();
    ASSERT_EQ(ProgressLog().Events().size(), 1u);
    EXPECT_EQ(ProgressLog().Events()[0], std::string(c.event) + " " + programDir_ + "winlogo.bmp");
    EXPECT_EQ(ProgressLog().Text(), "Steuerung pr\xFC" "fen...");
    EXPECT_EQ(gSplashShown, 1);
    EXPECT_EQ(gSplashStart, 777);
    CloseCommandWindow();
  }
}

TEST_F(CommandSequencerTest, NoSplashWithoutAReadablePicture) {
  ShowSplash();
  EXPECT_EQ(gSplashShown, 0);
  std::ofstream(programDir_ + "WINLOGO.BMP", std::ios::binary) << "BM12";  // too short for a size
  ShowSplash();
  EXPECT_EQ(gSplashShown, 0);
  // 25 bytes end inside the height; a file without "BM" is no bitmap.
  std::string header(54, '\0');
  header[0] = 'B';
  header[1] = 'M';
  header[18] = 100;
  header[22] = 50;
  std::ofstream(programDir_ + "WINLOGO.BMP", std::ios::binary) << header.substr(0, 25);
  ShowSplash();
  EXPECT_EQ(gSplashShown, 0);
  header[0] = 'P';
  std::ofstream(programDir_ + "WINLOGO.BMP", std::ios::binary) << header;
  ShowSplash();
  EXPECT_EQ(gSplashShown, 0);
  EXPECT_TRUE(ProgressLog().Events().empty());
}

TEST_F(CommandSequencerTest, ConnectShowsTheSplashAtLeastFiveSecondsUnlessClicked) {
  unsigned char header[54] = {'B', 'M', 0};
  header[18] = 100;
  header[22] = 50;
  for (bool clicked : {false, true}) {
    SCOPED_TRACE(clicked);
    TearDown();
    SetUp();
    std::ofstream(programDir_ + "WINLOGO.BMP", std::ios::binary).write(reinterpret_cast<char*>(header), sizeof header);
    UseFakeLibrary();
    InitCOMPort();
    Run(1000);
    ASSERT_EQ(gProgramState, psCommand);
    EXPECT_TRUE(ProgressLog().Shown());
    if (clicked) ShortenSplash();
    ASSERT_TRUE(RunUntilCommandEnds());
    EXPECT_EQ(gMsClock >= 5000, !clicked);
    EXPECT_EQ(ProgressLog().Events(),
              (std::vector<std::string>{"splash 108x96 " + programDir_ + "WINLOGO.BMP", "show",
                                        "text Parameter auslesen...", "text ", "close"}));
    EXPECT_EQ(gSplashShown, 0);
  }
}

// Sub-steps that wait for a reply, those the program once left unwatched
// included: a silent controller ends the chain with error 100 and the link
// offline.
TEST_F(CommandSequencerTest, EveryWaitEndsWithError100WhenTheControllerFallsSilent) {
  struct Case {
    const char* name;
    int32_t command;
    const char* silentLine;
    int32_t endSubStep;  // where the watchdog sends the chain
    std::function<void(CommandSequencerTest&)> setup;
  };
  const auto none = [](CommandSequencerTest&) {};
  const Case cases[] = {
      {"line list", cmdTakeOverPositions, "$C", 4, none},
      {"position", cmdReadAllPositions, "@PZ", 12, none},
      {"store after #W", cmdStoreKeptParams, "#W", 12,
       [](CommandSequencerTest&) { gParamsOnController = 1; }},
      {"store mode back", cmdStoreKeptParams, "@M1", 12,
       [](CommandSequencerTest& t) {
         gParamsOnController = 1;
         t.sim_->mode = 1;
       }},
      {"collet", cmdCollet, "@Q248,1", 12, none},
      {"input", cmdQueryInput, "@I0", 12, none},
      {"sync", cmdSyncParams, "#C36,0", 12, [](CommandSequencerTest&) { gOptionsToSync = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Connect();
    c.setup(*this);
    sim_->silentLines.insert(c.silentLine);
    gCommandNumber = c.command;
    StateStackOp(soPush, psCommand);
    int32_t elapsed = 0;
    while (boxes_.Shown().empty() && elapsed < 2000) {
      Step();
      elapsed += 5;
    }
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
    EXPECT_EQ(gCommandSubStep, c.endSubStep);
    EXPECT_TRUE(gOffline);
    EXPECT_TRUE(RunUntilCommandEnds(1000));
    EXPECT_EQ(gCommandSubStep, 0);
    EXPECT_EQ(gStateDepth, 0);
  }
}

// The controller refuses one of the position queries of a position read
// (a controller error in the reply's place): that is an answer, not a lost
// link. The axis keeps the position known, the others are read, the chain
// ends, the link stays online and no box "Verbindung abgebrochen" comes; the
// error is left to the state below, as for every refused line of a chain.
TEST_F(CommandSequencerTest, ARefusedPositionQueryIsAnAnswer) {
  for (const char* query : {"@PX", "@PY", "@PZ", "@PU"}) {
    SCOPED_TRACE(query);
    TearDown();
    SetUp();
    Connect();
    sim_->positions[0] = 1000;
    sim_->positions[1] = 2000;
    sim_->positions[2] = 3000;
    sim_->positions[3] = 4000;
    const int32_t refused = query[2] == 'U' ? 3 : query[2] - 'X';
    gMachinePos[refused] = -7;
    sim_->errorReplies[query] = 5;
    gCommandNumber = cmdReadAllPositions;
    StateStackOp(soPush, psCommand);
    ASSERT_TRUE(RunUntilCommandEnds(3000));
    EXPECT_FALSE(gOffline);
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(gControllerError, 5);
    for (int32_t axis = 0; axis < 4; ++axis) EXPECT_EQ(gMachinePos[axis], axis == refused ? -7 : 1000 * (axis + 1)) << axis;
    gControllerError = 0;
  }
}

// Requests pushed while a chain runs wait for it and then run in the order
// they came; nothing of the running chain is lost.
TEST_F(CommandSequencerTest, RequestsPushedOnARunningChainWaitTheirTurn) {
  Connect();
  sim_->ClearLog();
  sim_->mode = 1;
  gSpindleOn = 1;
  seams_.modes.spindlePercent = 40;
  gInputQuery = 221;
  sim_->inputStates[221] = true;
  gCommandNumber = cmdReadAllPositions;
  StateStackOp(soPush, psCommand);
  Step();
  Step();
  // Pushed as the state that runs pushes for itself (a mode's window above
  // its chain): the operator's push would be refused above a running chain.
  const TPushScope own(StepPusher(gStateDepth));
  gCommandNumber = cmdSendOutputs;
  StateStackOp(soPush, psCommand);
  Step();
  gCommandNumber = cmdQueryInput;
  StateStackOp(soPush, psCommand);
  ASSERT_TRUE(RunUntilCommandEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/command_waiting_requests.txt"), sim_->Transcript());
  EXPECT_TRUE(Setting(setting::LastXPos).has_value());
  EXPECT_EQ(gInputQuery, 1);
  EXPECT_EQ(gStateDepth, 0);
  EXPECT_EQ(gCommandSubStep, 0);
}

// A request that comes while the link comes up must not cut the connect
// short: the controller is evaluated in full, then the request runs.
TEST_F(CommandSequencerTest, ARequestDuringTheConnectRunsAfterTheControllerIsEvaluated) {
  sim_->config[489] = 1;
  UseFakeLibrary();
  InitCOMPort();
  for (int32_t ms = 0; ms < 5000 && !(gCommandSubStep == 15 && gCommandLineIndex == 40); ms += 5) Step();
  ASSERT_EQ(gCommandSubStep, 15);
  {
    // A state's own request (the operator's is refused above the connect).
    const TPushScope own(StepPusher(gStateDepth));
    gCommandNumber = cmdReadAllPositions;
    StateStackOp(soPush, psCommand);
  }
  ASSERT_TRUE(RunUntilCommandEnds());
  EXPECT_EQ(gControllerVersion, 16040);
  EXPECT_TRUE(gHas4thAxis);
  EXPECT_EQ(sim_->CountLines("&C23"), 1);
  const std::vector<std::string> lines = sim_->Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"@PX", "@PY", "@PZ", "@PU"}));
  EXPECT_TRUE(Setting(setting::LastXPos).has_value());
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(gStateDepth, 0);
}

// A reconnect pushed while a chain still waits for a reply that the link
// lost runs once that chain has ended (here by its watchdog), and runs in
// full, once, however often the link supervision asks for it meanwhile.
TEST_F(CommandSequencerTest, AReconnectPushedOnAWaitingChainRunsInFullAfterIt) {
  Connect();
  gParamTable[param::TOP].value = 5000;
  sim_->mute = true;
  gCommandNumber = cmdReadAllPositions;
  StateStackOp(soPush, psCommand);
  Run(3000);  // the link went offline; the position read-back still waits
  ASSERT_TRUE(gOffline);
  ASSERT_EQ(gCommandSubStep, 45);
  sim_->mute = false;
  sim_->ClearLog();
  ASSERT_TRUE(RunUntilCommandEnds(8000));
  EXPECT_GOLDEN(torvik_test::TestData("golden/command_reconnect_after_waiting_chain.txt"), sim_->Transcript());
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(gControllerVersion, 16040);
  EXPECT_EQ(sim_->CountLines("&C495"), 1);
  EXPECT_EQ(gStateDepth, 0);
  EXPECT_EQ(gCommandNumber, 0);
  ASSERT_EQ(boxes_.Shown().size(), 1u);  // the read-back's reply never came
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
}

// A command that the session-start macro requests runs at once, above the
// macro; the connect's end then goes on where it was.
TEST_F(CommandSequencerTest, ACommandOfTheSessionStartMacroRunsAndTheConnectStillEnds) {
  std::ofstream(programDir_ + "TORVIK.MAT") << "x";
  AppendMacroNode(1, 1, 0, 0, 0);
  sim_->config[492] = 1;
  sim_->inputStates[221] = true;
  static int32_t macroSteps = 0;
  static int32_t queried = -1;
  static int32_t selections = 0;
  macroSteps = 0;
  queried = -1;
  selections = 0;
  RegisterStateStep(psMacro, [] {
    if (macroSteps++ == 0) {
      gInputQuery = 221;
      gCommandNumber = cmdQueryInput;
      StateStackOp(soPush, psCommand);
      return;
    }
    queried = gInputQuery;
    StateStackOp(soPop);
  });
  RegisterStateStep(psMachineType, [] {
    ++selections;
    StateStackOp(soPop);
  });
  UseFakeLibrary();
  InitCOMPort();
  for (int32_t ms = 0; ms < 30000 && (gStateDepth > 0 || gProgramState != psIdle); ms += 5) Step();
  EXPECT_EQ(queried, 1);
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(ProgressLog().Events().back(), "close");
  EXPECT_EQ(gCommandSubStep, 0);
  EXPECT_EQ(gStateDepth, 0);
}

TEST_F(CommandSequencerTest, SessionStartMacroRunsOnceAfterTheFirstConnect) {
  AppendMacroNode(1, 1, 0, 0, 0);  // the session-start macro
  sim_->config[492] = 1;          // a controller that runs macros
  std::vector<int32_t> macros;
  static std::vector<int32_t>* seen = nullptr;
  seen = &macros;
  RegisterStateStep(psMacro, [] {
    seen->push_back(gMacroNumber);
    StateStackOp(soPop);
  });
  Connect();
  Step();
  EXPECT_EQ(macros, std::vector<int32_t>{1});
  EXPECT_EQ(gStartMacroDone, 1);
  RunCommand(cmdConnect);
  Step();
  EXPECT_EQ(macros, std::vector<int32_t>{1});
}

// The session-start macro, on a controller that runs macros; its step counts
// its runs and ends it.
const int32_t& DefineCountedSessionStartMacro(ControllerSim& sim) {
  AppendMacroNode(1, 1, 0, 0, 0);
  sim.config[492] = 1;
  static int32_t runs = 0;
  runs = 0;
  RegisterStateStep(psMacro, [] {
    ++runs;
    StateStackOp(soPop);
  });
  return runs;
}

// A connect that finds no controller ends offline: the session-start macro
// waits for the first connect that reaches one.
TEST_F(CommandSequencerTest, SessionStartMacroWaitsForAConnectThatReachesTheController) {
  const int32_t& runs = DefineCountedSessionStartMacro(*sim_);
  sim_->silent = true;
  Connect();
  Step();
  ASSERT_TRUE(gOffline);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(gStartMacroDone, 0);
  sim_->silent = false;
  RunCommand(cmdConnect);
  Step();
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(runs, 1);
}

// The first connect that reaches a controller starts the session-start
// macro; a job loaded before (while no controller answered) is no activity
// that outlived a link, and the macro is not stopped for it.
TEST_F(CommandSequencerTest, SessionStartMacroIsNotStoppedByTheConnectThatStartsIt) {
  for (const int32_t atRest : {psIdle, psFileLoaded}) {
    SCOPED_TRACE(atRest);
    TearDown();
    SetUp();
    const int32_t& runs = DefineCountedSessionStartMacro(*sim_);
    StateStackOp(soSet, atRest);
    Connect();
    Step();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(RunUntilCommandEnds());
    EXPECT_FALSE(Called("CancelMacro"));
    EXPECT_EQ(gProgramState, atRest);
  }
}

TEST_F(CommandSequencerTest, MachineListStartsTheMachineTypeSelectionWhenOnline) {
  std::ofstream(programDir_ + "TORVIK.MAT") << "x";
  static int32_t selections = 0;
  selections = 0;
  RegisterStateStep(psMachineType, [] {
    ++selections;
    StateStackOp(soPop);
  });
  Connect();
  Step();
  EXPECT_EQ(selections, 1);
}

}  // namespace
