// The connect sequence against simulated controllers: the queries it sends,
// what it learns from the answers, the parameter read-back, and a controller
// that falls silent and speaks again.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/session_log.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/commands/connect_evaluation.h"
#include "core/commands/connect_queries.h"
#include "core/link/controller_caps.h"
#include "core/link/serial_link.h"
#include "core/link/signal_assignments.h"
#include "core/params/key_files.h"
#include "core/params/registry_settings.h"
#include "core/seams/main_view.h"
#include "core/seams/windows.h"
#include "sim/pty_controller.h"
#include "support/golden_file.h"
#include "support/test_data.h"
#include "testing/command_fixture.h"

namespace {

// Adds two readers to the command fixture: one for what the program traced, one for its parameter
// table. Tests that work through a table of cases call TearDown() and SetUp() at the top of each
// round, so a row does not inherit what the row before it learned. Whatever a row needs must
// therefore be set after SetUp() and before Connect().
class ConnectTest : public CommandTest {
 public:
  // The command lines of the protocol trace, without the blank that stands for their CR.
  std::vector<std::string> TracedSentLines() {
    // Keeps a record only if it has two separators and its text starts at once after the second. A
    // record ending in " : @M" plus blank and CR LF yields "@M", the same form the simulator logs,
    // so both lists can be compared directly.
    std::vector<std::string> lines;
    std::istringstream trace(ReadProgramFile("TORVIK.PRO"));
    std::string record;
    while (std::getline(trace, record)) {
      // "%5d : % 8d : %s": a sent line follows the second " : " directly;
      // replies, events and notes are indented.
      const std::size_t first = record.find(" : ");
      // The second search starts past the three characters of the first separator, otherwise it
      // would find the same one again. A missing first separator is passed on as npos, so one test
      // below covers both cases.
      const std::size_t second = first == std::string::npos ? first : record.find(" : ", first + 3);
      if (second == std::string::npos) continue;
      std::string text = record.substr(second + 3);
      if (!text.empty() && text.back() == '\r') text.pop_back();  // the file's CR LF
      // The CR has to be gone by now: an empty text would otherwise still hold "\r" and be taken
      // for a sent line, and the blank removed next would not be the last character.
      if (text.empty() || text[0] == ' ') continue;
      // Takes off one blank at most, so a further blank at the end of a command would still show
      // up as a difference from the simulator's line.
      if (text.back() == ' ') text.pop_back();
      lines.push_back(text);
    }
    return lines;
  }
  // Indexes the table directly, without a range check. The table counts from 0 while the
  // simulator's parameters count from 1, so Value(n) corresponds to sim_->parameters[n + 1].
  int32_t Value(int32_t number) const { return gParamTable[number].value; }
};

// Holds two independent records of one connect against each other, the program's own trace and the
// lines that reached the simulator, and then the whole dialogue against a golden file. The trace
// has to be started before Connect(), or the first commands would be missing from it.
TEST_F(ConnectTest, SendsItsQueriesInOrderAsTheTraceShows) {
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  Connect();
  const std::vector<std::string> sent = TracedSentLines();
  EXPECT_EQ(sent, sim_->Lines());
  EXPECT_GOLDEN(torvik_test::TestData("golden/connect_current.txt"), sim_->Transcript());
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(gProgramState, psIdle);
  // Depth 0 shows that the states pushed during the connect were popped again.
  EXPECT_EQ(gStateDepth, 0);
}

// One simulated machine: setup changes the simulator before the connect, the version and the flags
// are compared after it, and check looks at what has no column of its own. The rows are filled in
// by position, so a new flag has to be inserted at the same place in every row.
struct Profile {
  const char* name;
  std::function<void(ControllerSim&)> setup;
  int32_t version;
  bool fourthAxis, changer, probe, lengthSensor, rotary, tangential, referenceSwitches, macros;
  std::function<void(ConnectTest&)> check;
};

// Runs the same connect against machines that differ in firmware, configuration values and
// assigned inputs. What is expected of every machine stands in the loop at the end, the rest in
// the rows.
TEST_F(ConnectTest, LearnsWhatEachControllerIsAndCanDo) {
  const Profile profiles[] = {
      {"current controller, bare", [](ControllerSim&) {}, 16040,
       false, false, false, false, false, false, false, false,
       [](ConnectTest& t) {
         EXPECT_EQ(gControllerNumber, 1);
         EXPECT_EQ(RecordingView().Checked(TViewForm::ParamDialog, "CBMATC"), 0);
         EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "RefBtn"), 0);
         EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "paramreset"), 0);
         EXPECT_TRUE(t.MacrosCleared());
         EXPECT_EQ(RecordingView().Visible(TViewForm::ParamDialog, "TSMakro"), 0);
         EXPECT_EQ(RecordingView().RemovedComboItems(TViewForm::ParamDialog, "werkwech"), std::vector<int32_t>{4});
         EXPECT_EQ(RecordingView().Enabled(TViewForm::ParamDialog, "Button24"), 0);
       }},
      {"current controller, fully equipped",
       [](ControllerSim& sim) {
         // The number is read without its leading zeros: "000000042" becomes 42.
         sim.identification = "000000042";
         sim.config[489] = 1;  // 4th axis
         sim.config[495] = 1;  // tool changer
         sim.config[491] = 1;  // probe block
         sim.config[490] = 1;  // length sensor
         sim.config[35] = 1;   // input 221 watched
         sim.config[496] = 1;  // rotary engraving
         sim.config[486] = 1;  // digitizing
         sim.config[488] = 1;
         sim.config[12] = 1;   // homing with position check
         // The three values are port, bit and inversion. Input 221 needs this assignment as well
         // as C35 above; the row further down with C35 set but no assignment gets neither probe
         // nor length sensor.
         sim.inputs[221] = {0x379, 6, 0};
         sim.inputs[235] = {0x379, 4, 0};
         sim.inputs[238] = {0x379, 5, 1};
         sim.axes[0].numerator = 4000;
         sim.axes[1].denominator = 5000;
         sim.axes[2].backlash = 12;
         sim.axes[3].numerator = 3600;
         sim.axes[0].maxSpeed = 40000;
         sim.axes[3].maxSpeed = 90000;
       },
       16040, true, true, true, true, true, false, true, true,
       [](ConnectTest& t) {
         EXPECT_EQ(gControllerNumber, 42);
         EXPECT_EQ(t.Value(param::AZX), 4000);
         EXPECT_EQ(gParamTable[param::AZX].sentValue, 4000);
         EXPECT_EQ(t.Value(param::ANY), 5000);
         EXPECT_EQ(t.Value(param::SPIELZ), 12);
         EXPECT_EQ(t.Value(param::X4AZ), 3600);
         EXPECT_EQ(t.Value(param::GMX), 40000);
         EXPECT_EQ(t.Value(param::X4GM), 90000);
         EXPECT_EQ(t.Value(param::X4GE), 90000);
         EXPECT_TRUE(t.TraceHas("4000 (1000)"));
         EXPECT_TRUE(gHas4thAxisReference);
         EXPECT_EQ(gParamSetOrigin, 1);
         EXPECT_EQ(RecordingView().Visible(TViewForm::ParamDialog, "X4Btn"), 1);
         EXPECT_EQ(RecordingView().Checked(TViewForm::ParamDialog, "CBMTaster"), 1);
         EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "flaeche"), 1);
         EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "rehoming"), 1);
         EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "RefBtn"), 1);
         EXPECT_FALSE(gChangerUsesFourthAxis);  // rotary engraving uses the 4th axis
       }},
      {"tool changer keeps the macros",
       [](ControllerSim& sim) {
         // The changer alone is enough to keep the macros: C492 is 0 here, and they are still
         // expected to be available.
         sim.config[495] = 1;
         sim.config[492] = 0;
       },
       16040, false, true, false, false, false, false, false, true,
       [](ConnectTest& t) {
         EXPECT_FALSE(t.MacrosCleared());
         EXPECT_EQ(RecordingView().Checked(TViewForm::ParamDialog, "CBMATC"), 1);
         EXPECT_TRUE(RecordingView().RemovedComboItems(TViewForm::ParamDialog, "werkwech").empty());
       }},
      {"changer with 4th-axis positions",
       [](ControllerSim& sim) {
         // C495 is 2 here, not 1 as in the rows above. Together with the 4th axis this makes the
         // changer use that axis, which the fully equipped machine with C495 at 1 does not.
         sim.config[495] = 2;
         sim.config[489] = 1;
       },
       16040, true, true, false, false, false, false, false, true,
       [](ConnectTest&) {
         EXPECT_TRUE(gChangerUsesFourthAxis);
         EXPECT_EQ(RecordingView().Visible(TViewForm::ParamDialog, "GroupBox36"), 1);
         EXPECT_EQ(RecordingView().Checked(TViewForm::ParamDialog, "CBMATCX4"), 1);
       }},
      {"probe and sensor configured, input 221 unassigned",
       [](ControllerSim& sim) {
         // Everything is switched on and input 221 is watched, but no port is given for it, so
         // probe, length sensor and digitizing stay unavailable.
         sim.config[491] = 1;
         sim.config[490] = 1;
         sim.config[486] = 1;
         sim.config[35] = 1;
       },
       16040, false, false, false, false, false, false, false, false,
       [](ConnectTest&) {
         EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "flaeche"), 0);
         EXPECT_EQ(RecordingView().Enabled(TViewForm::ParamDialog, "CBMDigitalisieren"), 0);
         EXPECT_EQ(RecordingView().Enabled(TViewForm::ParamDialog, "Button17"), 0);
       }},
      {"old controller 1.50.00",
       [](ControllerSim& sim) {
         sim.version = "1.50.00";
         // The entries are erased, not set to 0, so that this controller does not have these
         // numbers at all. The connect has to get through such queries and treat the features as
         // absent.
         for (int32_t unknown : {486, 487, 490, 491, 496, 497}) sim.config.erase(unknown);
         sim.config[489] = 1;
         // Far above the limit of this firmware, so the 700 expected below can only come from the
         // program cutting the value down.
         sim.ramp = 3000;
         sim.axes[0].maxSpeed = 40000;
         // This one assigned input is enough for the reference switches to count as present; C12
         // is not set in this row.
         sim.inputs[236] = {0x379, 3, 0};
       },
       15000, true, false, false, false, false, false, true, false,
       [](ConnectTest& t) {
         EXPECT_EQ(t.Value(param::RMPX), 700);  // ramps of old controllers end at 700
         EXPECT_EQ(gParamTable[param::RMPX].maximum, 700);
         EXPECT_EQ(t.Value(param::GMX), 10000);  // per-axis speeds only from 1.60 on
         EXPECT_EQ(RecordingView().Enabled(TViewForm::ParamDialog, "PosAnzeige"), 0);
         EXPECT_TRUE(t.Called("ClosePositionWindow"));
         EXPECT_EQ(RecordingView().Visible(TViewForm::ParamDialog, "bahnfaktor"), 0);
       }},
      {"very old controller 1.40.00 without overrides and signal read-back",
       [](ControllerSim& sim) {
         sim.version = "1.40.00";
         // The simulator could give an assignment for input 255. That the port is still 0 after
         // the connect therefore shows that the program did not ask for it.
         sim.inputs[255] = {0x379, 7, 1};
       },
       14000, false, false, false, false, false, false, false, false,
       [](ConnectTest& t) {
         EXPECT_EQ(t.sim_->CountLines("@C"), 0);
         EXPECT_EQ(gInputSignals[0].port, 0);  // never read back
       }},
  };
  for (const Profile& p : profiles) {
    SCOPED_TRACE(p.name);
    // The framework has already called SetUp() once and will call TearDown() once more after the
    // test. Calling the two in this order within the loop keeps them paired.
    TearDown();
    SetUp();
    // Gives the signal list one entry, with nothing but its number and name filled in, so that
    // there is something to read back and a result would be visible in the zero port.
    gInputSignals[0] = TSignalAssignment{255, 0, 0, 0, 0, "I255", 0};
    p.setup(*sim_);
    StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
    gParamTable[param::GEX].value = 99999999;  // above any highest speed
    Connect();
    EXPECT_EQ(gControllerVersion, p.version);
    EXPECT_EQ(gHas4thAxis != 0, p.fourthAxis);
    // The program's flags are integers. Comparing with 0 makes any other value count as set, so
    // the table can hold plain bools.
    EXPECT_EQ(gToolChangerPresent != 0, p.changer);
    EXPECT_EQ(gProbeAvailable != 0, p.probe);
    EXPECT_EQ(gToolSensorAvailable != 0, p.lengthSensor);
    EXPECT_EQ(gRotaryEngraving != 0, p.rotary);
    EXPECT_EQ(gTangentialKnife != 0, p.tangential);
    EXPECT_EQ(gHasReferenceSwitches != 0, p.referenceSwitches);
    EXPECT_EQ(gMacrosAvailable != 0, p.macros);
    EXPECT_FALSE(gOffline);
    // The excessive speed put in before the connect must have been brought down to the highest
    // speed valid afterwards, whether that was read from the controller or left as it was.
    EXPECT_LE(Value(param::GEX), Value(param::GMX));
    p.check(*this);
  }
}

// The three parts are combined as first * 10000 + second * 100 + third, so 1.60/40 gives 10000 +
// 6000 + 40 = 16040. A slash or a dot may stand before the last part, and a letter after it is
// ignored. Two parts only, or a reply of another kind, give 0. 214748.36.47 comes to 2147483647,
// the largest int32_t; one more no longer fits and gives 0.
TEST_F(ConnectTest, VersionFromReply) {
  const struct {
    const char* reply;
    int32_t version;
  } cases[] = {
      {"@V1.60/40R\r", 16040}, {"@V1.60.16\r", 16016}, {"@V1.60.15\r", 16015}, {"@V1.40.10D\r", 14010},
      {"@V1.20\r", 0},         {"@X05\r", 0},          {"*021\r", 0},
      // Past what a version can hold: unknown, as one without the number.
      {"@V999999.0.0\r", 0},   {"@V1.99999999.0\r", 0}, {"@V214748.36.47\r", 2147483647},
      {"@V214748.36.48\r", 0},  {"@V-999999.0.0\r", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionFromReply(c.reply), c.version) << c.reply;
}

// Values are rounded up to the next multiple of 5: 101 becomes 105, 95 stays. A reported 0 stands
// for 100. A reply that does not carry the expected letter returns the fallback passed in, here
// 42. For 2147483646 the next multiple would be 2147483650, which an int32_t cannot hold, so the
// result is 2147483645.
TEST_F(ConnectTest, OverridesAreMultiplesOfFive) {
  const struct {
    const char* reply;
    int32_t percent;
  } cases[] = {{"@O100\r", 100}, {"@O0\r", 100}, {"@O101\r", 105}, {"@O95\r", 95}, {"*021\r", 42},
               // At the top of the number the next multiple has no room: the one below.
               {"@O2147483643\r", 2147483645}, {"@O2147483646\r", 2147483645}, {"@O99999999999\r", 2147483645}};
  for (const auto& c : cases) EXPECT_EQ(OverrideFromReply(c.reply, 'O', 42), c.percent) << c.reply;
}

TEST_F(ConnectTest, OverrideResetSendsBothOverridesTo100) {
  gParamTable[param::OVRRESET].value = 1;
  sim_->spindleOverride = 50;
  sim_->feedOverride = 70;
  Connect();
  // The simulator ends up with 0 and the program with 100: on the line, 0 is the way to say 100
  // percent.
  EXPECT_EQ(sim_->spindleOverride, 0);
  EXPECT_EQ(sim_->feedOverride, 0);
  EXPECT_EQ(gSpindleOverride, 100);
  EXPECT_EQ(gFeedOverride, 100);
}

// The division drops the remainder and the sign does not count, so both 35 and -35 give 3. The
// last sent value must follow along with the current one.
TEST_F(ConnectTest, ClockPulseLengthIsATenthOfTheControllerValue) {
  for (int32_t reported : {35, -35}) {
    TearDown();
    SetUp();
    sim_->config[23] = reported;
    Connect();
    EXPECT_EQ(Value(param::TAKTLAENGE), 3);
    EXPECT_EQ(gParamTable[param::TAKTLAENGE].sentValue, 3);
  }
}

// The collet counts as clamped when the output differs from SZDZ: with SZDZ 1 a switched-off
// output means clamped, with SZDZ 0 a switched-on one does. Only a clamped collet brings the last
// tool back; otherwise tool 0 becomes active.
TEST_F(ConnectTest, ColletStateFollowsSZDZ) {
  const struct {
    int32_t szdz;
    bool outputOn;
    bool clamped;
  } cases[] = {{1, false, true}, {1, true, false}, {0, true, true}, {0, false, false}};
  for (const auto& c : cases) {
    // Packs both inputs into one number for the failure message: SZDZ 1 with the output on reads
    // 11.
    SCOPED_TRACE(c.szdz * 10 + c.outputOn);
    TearDown();
    SetUp();
    gParamTable[param::SZDZ].value = c.szdz;
    sim_->outputStates[248] = c.outputOn;
    gControllerNumber = 1;  // the key of the controller the simulator plays
    // Stored before the connect, which has to find it again. The 4 expected below comes from here
    // and not from the controller.
    SetSetting(setting::LastTool, 4);
    Connect();
    EXPECT_EQ(gToolClamped != 0, c.clamped);
    EXPECT_TRUE(Called(c.clamped ? "SetActiveTool 4" : "SetActiveTool 0"));
    EXPECT_TRUE(Called(c.clamped ? "SetOutputBits 7" : "SetOutputBits -7"));
    if (c.clamped) {
      EXPECT_EQ(RecordingView().PanelText(1), "4");
    }
  }
}

// The input entries start with ones and a choice of 9, so anything the read-back failed to
// overwrite would show. Input 221 has no assignment in the simulator and must come back as zeros,
// not keep its old port.
TEST_F(ConnectTest, ReadsTheSignalAssignmentsBack) {
  gInputSignals[0] = TSignalAssignment{255, 1, 1, 1, 9, "I255 Start", 0};
  gInputSignals[1] = TSignalAssignment{221, 1, 1, 1, 9, "I221 Taster", 0};
  gOutputSignals[0] = TSignalAssignment{248, 0, 0, 0, 3, "O248 Spannzange", 0};
  sim_->inputs[255] = {0x378, 3, 1};
  sim_->outputs[248] = {0x37A, 2, 0};
  Connect();
  // Picks out the fields the read-back changes; the signal's number and name are left out of the
  // comparison.
  auto fields = [](const TSignalAssignment& r) { return std::vector<int32_t>{r.port, r.bit, r.inverted, r.choice}; };
  EXPECT_EQ(fields(gInputSignals[0]), (std::vector<int32_t>{0x378, 3, 1, 0}));
  EXPECT_EQ(fields(gInputSignals[1]), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(fields(gOutputSignals[0]), (std::vector<int32_t>{0x37A, 2, 0, 0}));
  EXPECT_EQ(sim_->CountLines("&I255"), 2);  // once in the query list, once for the assignment
}

// Entry i holds signal i + 1, so index 147 is input 148. The inputs alone overfill the command
// list, and the outputs come after them, so none of the 100 output queries goes out. What does not
// fit is noted in the trace and its entry stays as it was.
TEST_F(ConnectTest, SignalQueriesStopAtTheListsCapacity) {
  for (int32_t i = 0; i < 200; ++i) gInputSignals[i] = TSignalAssignment{i + 1, 0, 0, 0, 0, "", 0};
  for (int32_t i = 0; i < 100; ++i) gOutputSignals[i] = TSignalAssignment{i + 1, 0, 0, 0, 0, "", 0};
  sim_->inputs[148] = {0x300, 1, 0};
  sim_->inputs[149] = {0x300, 2, 0};
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  Connect();
  EXPECT_EQ(sim_->CountLines("&Q"), 3);  // only the query list's own
  EXPECT_EQ(gInputSignals[147].port, 0x300);  // the 148th and last that fitted
  EXPECT_EQ(gInputSignals[148].port, 0);
  EXPECT_NE(ReadProgramFile("TORVIK.PRO").find("(Command list full, not sent: &I149)"), std::string::npos);
}

// Offers a different value for each parameter and then checks three things: that all were asked
// for in order, that they were taken over, and that the program notes and stores that the
// controller keeps them.
TEST_F(ConnectTest, ReadsBackAll427ValuesWhenTheControllerKeepsThem) {
  gParamTable[param::PCC].value = 1;
  gParamTable[param::CC].value = 0;
  sim_->keepsParameters = true;
  std::vector<int32_t> expected(kParamCount);
  for (int32_t n = 0; n < kParamCount; ++n) {
    const TParamEntry& entry = gParamTable[n];
    // Takes a limit the parameter does not already have, so the offer is within range and a
    // parameter that was never read back would be noticed. With a value at its minimum the maximum
    // is offered, otherwise the minimum.
    const int32_t offered = entry.value != entry.minimum ? entry.minimum : entry.maximum;
    sim_->parameters[n + 1] = offered;
    // Local parameters are still asked for, but their answer must not change the table.
    expected[n] = entry.paramClass == pcLocal ? entry.value : offered;
  }
  sim_->parameters[param::TOP + 1] = 99999;  // out of range: ignored
  expected[param::TOP] = gParamTable[param::TOP].value;
  Connect();
  // Value 22 first, then 1 to 427.
  std::vector<std::string> readBack;
  for (const std::string& line : sim_->Lines()) {
    if (line.starts_with("&V")) readBack.push_back(line);
  }
  // An assertion and not an expectation, because the loop below indexes up to kParamCount and
  // would run past the end of a shorter list.
  ASSERT_EQ(readBack.size(), 1u + kParamCount);
  EXPECT_EQ(readBack[0], "&V22");
  for (int32_t n = 1; n <= kParamCount; ++n) EXPECT_EQ(readBack[n], "&V" + std::to_string(n));
  // Counted in one number, so that a general failure gives one message and not hundreds.
  int32_t mismatches = 0;
  for (int32_t n = 0; n < kParamCount; ++n) {
    // CC is left out since it does not follow the controller's offer; it has its own check below.
    if (gParamTable[n].value != expected[n] && n != param::CC) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(Value(param::CC), 0);
  EXPECT_TRUE(gParamsOnController);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::ParamDialog, "BitBtn4"), 0);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "ParamSichern"), 0);
  // The connect itself sets C488 and has it stored, exactly once.
  EXPECT_EQ(sim_->config[488], 1);
  EXPECT_EQ(sim_->StoreCount(), 1);
  EXPECT_EQ(RecordingView().ProductNameApplied(), 1);
  EXPECT_TRUE(ProgramParamsSaved());
}

// The query for value 22 decides. It is answered with 0 here, so it stays the only "&V" line,
// although PCC is set and the simulator could deliver the parameters.
TEST_F(ConnectTest, NoReadBackWhenTheControllerKeepsNoParameters) {
  gParamTable[param::PCC].value = 1;
  sim_->keepsParameters = true;
  sim_->parameters[22] = 0;
  Connect();
  EXPECT_EQ(sim_->CountLines("&V"), 1);
  EXPECT_FALSE(gParamsOnController);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::ParamDialog, "BitBtn4"), 1);
  EXPECT_FALSE(ProgramParamsSaved());
}

// A controller that never answered is treated differently from one that falls silent later: no
// message box, just the offline state. Only "@M" is sent, and rotary engraving and tangential
// knife are available without a machine to ask.
TEST_F(ConnectTest, NoControllerLeavesTheLinkOfflineWithoutAnError) {
  sim_->mute = true;
  Connect();
  EXPECT_TRUE(gOffline);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(RecordingView().Visible(TViewForm::MainWindow, "Maschine1"), 0);  // SetOEMMode ran (OEM 1)
  EXPECT_TRUE(gRotaryEngraving);
  EXPECT_TRUE(gTangentialKnife);
  EXPECT_EQ(sim_->Lines(), std::vector<std::string>{"@M"});
}

// The stop and the switch to mode 1 at the start of the connect may be
// refused (a machine still running down): the sequence drops those errors
// without a box or a session-log line and goes on.
TEST_F(ConnectTest, ErrorsOfTheFirstStopAndModeSwitchAreDropped) {
  // The log has to be switched on and have a file, otherwise the missing "ERROR" below would prove
  // nothing.
  gSessionLogFile = programDir_ + "TORVIK.LOG";
  gParamTable[param::LOG].value = 1;
  sim_->errorReplies["@S"] = 28;
  sim_->errorReplies["@M1"] = 28;
  Connect();
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(gControllerError, 0);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(ReadProgramFile("TORVIK.LOG").find("ERROR"), std::string::npos);
  EXPECT_EQ(sim_->CountLines("&ZX"), 1) << "the queries followed";
}

// Unwatched in the program of old: each of these waits now ends in error 100.
TEST_F(ConnectTest, EveryWaitOfTheConnectHasTheWatchdog) {
  // One command line that gets no answer while the others do, with whatever preparation makes the
  // connect send that line in the first place.
  struct Case {
    const char* silentLine;
    std::function<void(ConnectTest&)> setup;
  };
  const auto none = [](ConnectTest&) {};
  const Case cases[] = {
      {"@S", none},   // sub-step 8
      {"@M1", none},  // 9
      {"@M0", none},  // 10
      {"@C", none},  // 19
      {"@C0", [](ConnectTest&) { gParamTable[param::OVRRESET].value = 1; }},  // 21
      {"@O0", [](ConnectTest&) { gParamTable[param::OVRRESET].value = 1; }},  // 22
      {"&I240", [](ConnectTest&) { gInputSignals[0] = TSignalAssignment{240, 0, 0, 0, 0, "", 0}; }},  // 26
      {"#C488,1",
       [](ConnectTest& t) {
         // "#C488,1" is sent only at the end of a successful parameter read-back, so the row has
         // to switch the read-back on and answer value 22 with something other than 0.
         gParamTable[param::PCC].value = 1;
         t.sim_->keepsParameters = true;
         t.sim_->parameters[22] = 1000;
       }},  // 67
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silentLine);
    TearDown();
    SetUp();
    // Comes after SetUp() because it changes parameters, signal entries and the simulator, which
    // belong to the fresh round.
    c.setup(*this);
    sim_->silentLines.insert(c.silentLine);
    Connect();
    // Asserted, since the next line reads the first box. Exactly one box also means that the abort
    // is not reported again by a later step.
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
    EXPECT_TRUE(gOffline);
    EXPECT_EQ(gStateDepth, 0);
  }
}

// The delay of 150 ms lies between the two limits: with TOP at 500 each answer comes in time, with
// 100 the first wait already fails. The abort must leave no state on the stack in either case.
TEST_F(ConnectTest, SlowRepliesCountAgainstTOP) {
  const struct {
    int32_t top_ms;
    bool online;
  } cases[] = {{500, true}, {100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top_ms);
    TearDown();
    SetUp();
    sim_->replyDelayTicks = 30;  // 150 ms
    gParamTable[param::TOP].value = c.top_ms;
    Connect();
    EXPECT_EQ(!gOffline, c.online);
    EXPECT_EQ(boxes_.Shown().size(), c.online ? 0u : 1u);
    EXPECT_EQ(gStateDepth, 0);
  }
}

// Takes one link through its whole life: connected, silent during a command, offline for a long
// time, then connected again without any action by the user.
TEST_F(ConnectTest, SilentControllerGivesError100GoesOfflineAndReconnectsWhenItSpeaks) {
  Connect();
  ASSERT_FALSE(gOffline);
  sim_->mute = true;
  gCommandNumber = cmdReadAllPositions;
  // Pushing psCommand starts the command named in gCommandNumber, so the number has to be set
  // first. Its queries stay unanswered, which lets the watchdog run out.
  StateStackOp(soPush, psCommand);
  Run(600);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
  EXPECT_TRUE(gOffline);
  EXPECT_EQ(RecordingView().PanelText(0), "offline");
  Run(5000);
  EXPECT_TRUE(gOffline);  // still silent: no reconnect
  EXPECT_EQ(gProgramState, psIdle);

  sim_->mute = false;
  // Without this the "&C495" of the first connect would be counted too, and the check below could
  // not tell whether the reconnect asked again.
  sim_->ClearLog();
  int32_t waited_ms = 0;
  // The bound ends the loop after 800 steps of 5 ms if the program never comes back online; the
  // expectation below then reports it.
  while (gOffline && waited_ms < 4000) {
    Step();
    waited_ms += 5;
  }
  EXPECT_FALSE(gOffline);
  // The link already counts as online while the connect sequence is still running, so the queries
  // can be counted only after the command has ended.
  ASSERT_TRUE(RunUntilCommandEnds());
  EXPECT_EQ(RecordingView().PanelText(0), "online");
  EXPECT_EQ(sim_->CountLines("&C495"), 1);  // the whole connect ran again
  // Still the one box from the moment of silence: neither the long offline time nor the reconnect
  // adds another.
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(gStateDepth, 0);
}

// Message n belongs to input 180 + n, so input 181 drives message 1 and 191 message 11. Message 2
// has no assigned input: its number is set to 0 and its controls are disabled, while those of
// message 1 stay usable.
TEST_F(ConnectTest, ExternalMessagesFollowTheirInputs) {
  sim_->config[47] = 1;
  sim_->inputs[181] = {0x300, 0, 0};
  sim_->inputStates[181] = true;
  Connect();
  EXPECT_EQ(gExtMessagesEnabled, 1);
  EXPECT_EQ(ExtMessage(1).inputNumber, 181);
  EXPECT_EQ(ExtMessage(1).active, 1);
  EXPECT_EQ(ExtMessage(2).inputNumber, 0);
  EXPECT_EQ(ExtMessage(11).inputNumber, 191);
  EXPECT_TRUE(Called("DisableExtMessageControls 2"));
  EXPECT_FALSE(Called("DisableExtMessageControls 1"));
  EXPECT_EQ(RecordingView().Visible(TViewForm::ParamDialog, "TSMeldung"), 1);
}

// The input is not inverted, so its switched-on state reads directly as an open hood. Assignment
// and state are two separate results.
TEST_F(ConnectTest, HoodStateFromItsInput) {
  sim_->inputs[222] = {0x379, 1, 0};
  sim_->inputStates[222] = true;
  Connect();
  EXPECT_TRUE(gHoodInputAssigned);
  EXPECT_TRUE(gHoodOpen);
}

TEST_F(ConnectTest, PositionWindowWithItsFourthAxisLetter) {
  gParamTable[param::POSANZ].value = 1;
  gParamTable[param::X4PROG].value = 3;
  sim_->config[489] = 1;
  // The window is open once it was shown.
  struct PositionWindow final : TWindows {
    void ShowPositionWindow() override { gPositionWindowOpen = 1; }
    void UpdatePositionWindow(int32_t axis, int32_t value) override { updates.push_back({axis, value}); }
    std::vector<std::pair<int32_t, int32_t>> updates;
  } window;
  SetWindows(&window);
  Connect();
  // Exactly one update is expected: axis 4 with the letter's character code as its value, here 'A'
  // for X4PROG 3.
  EXPECT_EQ(window.updates, (std::vector<std::pair<int32_t, int32_t>>{{4, 'A'}}));
}

// Firmware thresholds: ramps end at 700 below 1.60.16, the position window
// comes with 1.60.20.
TEST_F(ConnectTest, FeaturesFollowTheFirmwareVersionFromItsThreshold) {
  const struct {
    const char* version;
    bool rampLimit;
    bool positionWindow;
  } cases[] = {
      {"1.60.15", true, false},
      {"1.60.16", false, false},
      {"1.60.19", false, false},
      {"1.60.20", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    TearDown();
    SetUp();
    sim_->version = c.version;
    gParamTable[param::POSANZ].value = 1;
    Connect();
    for (int32_t ramp : {param::RMPX, param::RMPY, param::RMPZ, param::X4RMP}) {
      // Compares two truth values, so it fails both when an old version lacks the limit and when a
      // newer one still has it.
      EXPECT_EQ(gParamTable[ramp].maximum == 700, c.rampLimit) << ramp;
    }
    EXPECT_EQ(Called("ShowPositionWindow"), c.positionWindow);
    EXPECT_EQ(Called("ClosePositionWindow"), !c.positionWindow);
    // Below the threshold the setting itself is cleared, not just the window closed.
    EXPECT_EQ(Value(param::POSANZ), c.positionWindow ? 1 : 0);
    EXPECT_EQ(RecordingView().Enabled(TViewForm::ParamDialog, "PosAnzeige"), c.positionWindow ? -1 : 0);
  }
}

// A controller that answers numbers past what the program's can hold: its
// version is unknown (the features of an old one), its feed override the
// multiple of 5 below the top, whatever the sequence does with them after.
TEST_F(ConnectTest, RepliesPastTheNumbersRoomConnectAsUnknownAndAtTheTop) {
  // 999999 * 10000 is 9999990000, more than an int32_t holds. The version becomes 0, which is
  // below every threshold, hence the ramp limit of 700 at the end.
  sim_->version = "999999.0.0";
  sim_->feedOverride = 2147483646;
  Connect();
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(gControllerVersion, 0);
  EXPECT_EQ(gFeedOverride, 2147483645);
  EXPECT_EQ(gParamTable[param::RMPX].maximum, 700);
}

// Probe block and length sensor need input 221 watched: C35 1 or 3.
TEST_F(ConnectTest, ProbeAndLengthSensorNeedInput221Watched) {
  // Input 221 is assigned and both devices are configured in every round, so the watch value alone
  // makes the difference. The usable values 1 and 3 are those with the lowest bit set.
  for (int32_t watch : {0, 1, 2, 3}) {
    SCOPED_TRACE(watch);
    TearDown();
    SetUp();
    sim_->config[35] = watch;
    sim_->config[491] = 1;
    sim_->config[490] = 1;
    sim_->config[486] = 1;
    sim_->inputs[221] = {0x379, 6, 0};
    Connect();
    const bool usable = watch == 1 || watch == 3;
    EXPECT_EQ(gProbeAvailable != 0, usable);
    EXPECT_EQ(gToolSensorAvailable != 0, usable);
    EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "flaeche"), usable ? 1 : 0);
  }
}

// Each of the two conditions is left out once; the keypad must stay inactive if either is missing.
TEST_F(ConnectTest, KeypadNeedsItsSettingAndLoadedKeyBindings) {
  const struct {
    int32_t keypad;  // C36
    int32_t bindingsLoaded;
    bool active;
  } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keypad * 10 + c.bindingsLoaded);
    TearDown();
    SetUp();
    sim_->config[36] = c.keypad;
    gKeyBindingsLoaded = c.bindingsLoaded;
    Connect();
    EXPECT_EQ(gKeypadActive != 0, c.active);
  }
}

// The COM port is this PC's own: a read-back keeps the port of this connect.
TEST_F(ConnectTest, ReadBackKeepsTheComPort) {
  gParamTable[param::PCC].value = 1;
  sim_->keepsParameters = true;
  sim_->parameters[22] = 1000;  // the controller keeps the parameters
  // PCC must still be 1 at the second connect, or that one would not read back. The controller
  // therefore offers 1 for it as well.
  sim_->parameters[param::PCC + 1] = 1;
  // Three different ports are in play: 3 offered by the controller, 2 set for the first connect
  // and 1 for the second. Whichever ends up in CC shows where it came from.
  sim_->parameters[param::CC + 1] = 3;
  gParamTable[param::CC].value = 2;
  Connect();
  EXPECT_EQ(sim_->CountLines("&V"), 1 + kParamCount);
  EXPECT_EQ(Value(param::CC), 2);
  // A later connect keeps the port it finds, not the one noted before.
  gParamTable[param::CC].value = 1;
  RunCommand(cmdConnect);
  // The count runs on over both connects: 2 * (1 + 427) = 856 lines, so the second one read
  // everything again.
  EXPECT_EQ(sim_->CountLines("&V"), 2 * (1 + kParamCount));
  EXPECT_EQ(Value(param::CC), 1);
}

// Runs the connect through the serial port code and a pseudo-terminal. InitCOMPort() starts the
// connect itself, so the test only has to wait for the command to end.
TEST_F(ConnectTest, OverAPseudoTerminal) {
  PtyController pty(1);
  sim_->AttachToPty(pty);
  sim_->config[489] = 1;
  gParamTable[param::CC].value = 0;
  InitCOMPort();
  ASSERT_TRUE(RunUntilCommandEnds());
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(gControllerVersion, 16040);
  EXPECT_TRUE(gHas4thAxis);
  int32_t configurationQueries = 0;
  // Counts the "&" entries of the query list itself, so the test stays valid when the list
  // changes. The equality holds only because no signal entries or parameter read-back add further
  // "&" lines here.
  for (const char* query : kConnectQueries) configurationQueries += query[0] == '&' ? 1 : 0;
  EXPECT_EQ(sim_->CountLines("&"), configurationQueries);
}

}  // namespace
