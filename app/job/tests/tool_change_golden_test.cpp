// Tool changes inside a job against the simulated controller: where the tool
// goes down after a change in every tool-change mode, the automatic changer
// with its slot sensors and errors, and the new tool measured after a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/params/param_files.h"
#include "core/params/registry_settings.h"
#include "job/runner/job_runner.h"
#include "job/runner/runner_state.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/tests/job_file.h"
#include "job/tests/macro_fixture.h"
#include "job/tests/runner_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

// Three paths in 1/40 mm: tool 1 from the origin (its change comes with a
// pen-up move), tool 2 straight after its tool select (the change comes with
// the plunge point at (800, 800)), tool 3 from the origin again (the change
// comes with the path's first target: the builder adds no plunge point at
// the file's start position).
constexpr char kThreeTools[] = "IN;SP1;PU0,0;PD0,400;PU800,800;SP2;PD1200,800;PU0,0;SP3;PD400,0;PU0,0;SP0;";
// Where each path starts and where its first segment ends, in micrometres.
constexpr char kThreePathsCut[] = "0,0>0,10000 20000,20000>30000,20000 0,0>10000,0";

// Slot t of the changer at X 100000 + 10000 t, Y 150000, Z 30000.
void SetUpChangerSlots() {
  for (int32_t tool = 1; tool <= 3; ++tool) {
    gParamTable[param::WWX1 + tool - 1].value = 100000 + 10000 * tool;
    gParamTable[param::WWY1 + tool - 1].value = 150000;
    gParamTable[param::WWZ1 + tool - 1].value = 30000;
  }
}

// Reads a coordinate token ("X100", "y-5", "Z20") into the position X, Y, Z.
void Track(const std::string& token, int32_t position[3]) {
  if (token.empty()) return;
  const char letter = token[0];
  const char* const axes = "XYZ";
  const char* const axis = std::strchr(axes, std::toupper(static_cast<unsigned char>(letter)));
  if (axis == nullptr || *axis == '\0') return;
  const int32_t value = std::atoi(token.c_str() + 1);
  int32_t& coordinate = position[axis - axes];
  coordinate = std::isupper(static_cast<unsigned char>(letter)) ? value : coordinate + value;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type comma = line.find(',', start);
    tokens.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return tokens;
    start = comma + 1;
  }
}

// Every plunge (a "V<tool + 10>,Z" line) as "X,Y>X',Y'": where the lines
// sent before it left the tool (starting from x, y), and the target of the
// first cut after it.
std::string PenDownTrace(const std::vector<std::string>& lines, int32_t x = 0, int32_t y = 0) {
  int32_t position[3] = {x, y, 0};
  std::string trace;
  bool plunged = false;
  for (const std::string& line : lines) {
    const std::vector<std::string> tokens = Tokens(line);
    const bool moveLine = line[0] == 'V' || line[0] == 'X' || line[0] == 'x' || line[0] == 'y';
    if (!moveLine) continue;
    const int32_t row = line[0] == 'V' ? std::atoi(line.c_str() + 1) : 0;
    if (row >= 11 && row <= 20 && tokens.size() == 2 && tokens[1][0] == 'Z') {
      trace += (trace.empty() ? "" : " ") + std::to_string(position[0]) + "," + std::to_string(position[1]);
      plunged = true;
      continue;
    }
    const int32_t before[2] = {position[0], position[1]};
    for (const std::string& token : tokens) Track(token, position);
    if (plunged && (position[0] != before[0] || position[1] != before[1])) {
      trace += ">" + std::to_string(position[0]) + "," + std::to_string(position[1]);
      plunged = false;
    }
  }
  return trace;
}

// Where the move lines before `end` left the machine, from X, Y, Z 0.
std::vector<int32_t> PositionBefore(const std::vector<std::string>& lines, std::vector<std::string>::const_iterator end) {
  int32_t position[3] = {};
  for (auto line = lines.begin(); line != end; ++line) {
    const char first = (*line)[0];
    if (first != 'V' && first != 'X' && first != 'x' && first != 'y') continue;
    const std::vector<std::string> tokens = Tokens(*line);
    for (auto token = tokens.begin() + (first == 'V' ? 1 : 0); token != tokens.end(); ++token) Track(*token, position);
  }
  return {position[0], position[1], position[2]};
}

// Whether a line moves to the changer's slots (all at Y 150000).
bool VisitsASlot(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.find("Y150000") != std::string::npos) return true;
  }
  return false;
}

struct TPlungeCase {
  const char* golden;
  int32_t ww;
  bool changer;
  int32_t nomb;
};

void PrintTo(const TPlungeCase& c, std::ostream* out) { *out << c.golden; }

// A case's test name: its golden file without the extension.
std::string GoldenName(const ::testing::TestParamInfo<TPlungeCase>& test) {
  const std::string name = test.param.golden;
  return name.substr(0, name.find('.'));
}

// The case's tool-change mode and NOMB, a changer or none, the park position
// of WW 2 and the changer's slots.
void SetUpToolChangeMode(const TPlungeCase& c) {
  JobRunnerTest::SetParameter(param::WW, c.ww);
  JobRunnerTest::SetParameter(param::NOMB, c.nomb);
  JobRunnerTest::SetParameter(param::PX, 200000);
  JobRunnerTest::SetParameter(param::PY, 5000);
  JobRunnerTest::SetParameter(param::PZ, 10000);
  gToolChangerPresent = c.changer ? 1 : 0;
  SetUpChangerSlots();
}

class PlungeAtPathStartTest : public JobRunnerTest, public ::testing::WithParamInterface<TPlungeCase> {};

// Whatever the change did with the machine, the tool goes down where its
// path starts and cuts the path's first segment.
TEST_P(PlungeAtPathStartTest, TheToolGoesDownWhereItsPathStarts) {
  const TPlungeCase& c = GetParam();
  ConnectReferenced();
  LoadHpgl(kThreeTools);
  SetUpToolChangeMode(c);
  StartJob();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages());
  EXPECT_EQ(PenDownTrace(sim_->Lines()), kThreePathsCut);
  if (!c.changer) {
    EXPECT_FALSE(VisitsASlot(sim_->Lines()));
  }
  EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + c.golden), sim_->Transcript());
}

INSTANTIATE_TEST_SUITE_P(
    EveryToolChangeMode, PlungeAtPathStartTest,
    ::testing::Values(TPlungeCase{"plunge_ww0.txt", 0, false, 0}, TPlungeCase{"plunge_ww1.txt", 1, false, 0},
                      TPlungeCase{"plunge_ww2.txt", 2, false, 0}, TPlungeCase{"plunge_ww2_nomb.txt", 2, false, 1},
                      TPlungeCase{"plunge_ww3.txt", 3, false, 0},
                      TPlungeCase{"plunge_ww4_without_changer.txt", 4, false, 1},
                      TPlungeCase{"plunge_ww4_changer.txt", 4, true, 0},
                      TPlungeCase{"plunge_ww4_changer_nomb.txt", 4, true, 1}),
    GoldenName);

// Tool 1's path starts at the file origin without a pen-up move to it (no
// plunge point either); tool 2 is switched off, and with it the pen-up move
// to tool 3's path.
constexpr char kHiddenPathStarts[] =
    "IN;SP1;PD400,0;PU800,800;SP2;PD1200,800;PU400,1200;SP3;PD400,1600;PU0,0;SP0;";

class ApproachTest : public PlungeAtPathStartTest {};

// Whatever the mode, the tool goes to those path starts with the pen up
// before it goes down, from wherever the machine stood.
TEST_P(ApproachTest, PathsWithoutTheirApproachStillStartWhereTheyStart) {
  const TPlungeCase& c = GetParam();
  ConnectReferenced();
  LoadHpgl(kHiddenPathStarts);
  SetParameter(param::WA2, 0);
  SetUpToolChangeMode(c);
  sim_->positions[0] = gMachinePos[0] = 50000;
  sim_->positions[1] = gMachinePos[1] = 60000;
  StartJob();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages());
  EXPECT_EQ(PenDownTrace(sim_->Lines(), 50000, 60000), "0,0>10000,0 10000,30000>10000,40000");
  EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + c.golden), sim_->Transcript());
}

INSTANTIATE_TEST_SUITE_P(
    EveryToolChangeMode, ApproachTest,
    ::testing::Values(TPlungeCase{"approach_ww0.txt", 0, false, 0}, TPlungeCase{"approach_ww1.txt", 1, false, 0},
                      TPlungeCase{"approach_ww2_nomb.txt", 2, false, 1}, TPlungeCase{"approach_ww3.txt", 3, false, 0},
                      TPlungeCase{"approach_ww4_changer.txt", 4, true, 0},
                      TPlungeCase{"approach_ww4_changer_nomb.txt", 4, true, 1}),
    GoldenName);

// Tool 1 is in the spindle; the job changes to tool 2.
constexpr char kToolOneThenTwo[] = "IN;SP1;PU0,0;PD400,0;PU0,0;SP2;PU800,0;PD800,400;PU0,0;";

class ChangerTest : public JobRunnerTest {
 protected:
  // Connected, the job of tool 1 then tool 2 loaded, the changer changing (WW 4).
  void LoadToolOneThenTwoForTheChanger() {
    ConnectReferenced();
    LoadHpgl(kToolOneThenTwo);
    SetParameter(param::WW, 4);
    gToolChangerPresent = 1;
    SetUpChangerSlots();
  }
  // Tool 1 is in the spindle, and the sensor of slot 1, where it goes back,
  // finds the slot full.
  void FindSlotOneFull() {
    gSlotHasSensor[1] = 1;
    sim_->inputStates[201] = true;
    SetDisplayedTool(1);
  }
};
class ChangerTest3D : public MacroTest {
 protected:
  // Tool 1 is in the spindle; the changer changes without moving back (NOMB).
  bool RunWithChangerFromToolOne() {
    SetParameter(param::WW, 4);
    SetParameter(param::NOMB, 1);
    gToolChangerPresent = 1;
    SetUpChangerSlots();
    SetDisplayedTool(1);
    StartJob();
    return RunUntilJobEnds();
  }
};

// The lines sent after the last one that starts with prefix.
std::vector<std::string> LinesAfterLast(const std::vector<std::string>& lines, const std::string& prefix) {
  const auto last = std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& l) { return l.starts_with(prefix); });
  return std::vector<std::string>(last.base(), lines.end());
}

// A Stop while the changer takes tool 1 to its slot, and the machine never
// stands after it (it takes "@B" and moves on): the job's stop waits no
// longer than TOB and a poll (error 100, the spindle off), or than the Stop
// asked for again (the spindle off at once, no box).
TEST_F(ChangerTest, AStopDuringTheChangeEndsAtTobOrAtTheSecondStop) {
  for (const bool stopsAgain : {false, true}) {
    SCOPED_TRACE(stopsAgain ? "stopped again" : "TOB");
    TearDown();
    SetUp();
    LoadToolOneThenTwoForTheChanger();
    SetParameter(param::TOB, 1000);
    SetDisplayedTool(1);
    StartJob();
    ASSERT_TRUE(RunUntilState(651, 20000));  // on the way to slot 1
    sim_->neverStands = true;
    CancelJob();
    RunJob(200);
    ASSERT_TRUE(JobRunning());
    if (stopsAgain) CancelJob();
    for (int32_t elapsed = 0; elapsed < 1500 && JobRunning(); elapsed += 5) JobStep();
    EXPECT_FALSE(JobRunning());
    EXPECT_FALSE(sim_->outputStates[242]);
    EXPECT_EQ(gMachineReferenced, 0);
    EXPECT_EQ(boxes_.Shown().size(), stopsAgain ? 0u : 1u);
  }
}

// The slot sensors are asked before the changer puts tool 1 away (slot 1
// must be empty) and after it has gone down into slot 2 (it must hold tool 2).
// A slot fault ends the job, but first the spindle leaves the magazine at
// the changer's clearance height.
TEST_F(ChangerTest, SlotSensorsGuardThePutAwayAndTheTakeUp) {
  struct Case {
    bool sensors;
    bool slot1Holds, slot2Holds;
    const char* error;   // nullptr: the job runs to its end
    const char* golden;  // the transcript of a slot fault
  };
  const Case cases[] = {
      {false, true, false, nullptr, nullptr},  // without sensors nothing is asked
      {true, false, true, nullptr, nullptr},
      {true, true, true, "Werkzeugmagazin belegt", "golden/changer_slot_full.txt"},  // error 101
      {true, false, false, "Werkzeugmagazin leer", "golden/changer_slot_empty.txt"},  // error 102
  };
  LoadToolOneThenTwoForTheChanger();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error ? c.error : (c.sensors ? "sensors" : "no sensors"));
    gSlotHasSensor[1] = gSlotHasSensor[2] = c.sensors ? 1 : 0;
    sim_->inputStates[201] = c.slot1Holds;
    sim_->inputStates[202] = c.slot2Holds;
    sim_->ClearLog();
    boxes_.Clear();
    SetDisplayedTool(1);
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds());
    EXPECT_EQ(sim_->CountLines("@I201"), c.sensors ? 1 : 0);
    EXPECT_EQ(sim_->CountLines("@I202"), c.sensors && !(c.slot1Holds) ? 1 : 0);
    if (c.error != nullptr) {
      ASSERT_EQ(boxes_.Shown().size(), 1u);
      EXPECT_EQ(boxes_.Shown()[0].text, c.error);
      EXPECT_EQ(sim_->CountLines("V22"), 0);  // tool 2 never cuts
      // Down into the slot, the sensor asked, then straight up, and nothing after.
      const std::string sensor = c.slot1Holds ? "@I201" : "@I202";
      EXPECT_EQ(LinesAfterLast(sim_->Lines(), "V3,Z30000"), (std::vector<std::string>{"@X", sensor, "V3,Z0"}));
      RunJob(100);
      EXPECT_EQ(sim_->positions[2], 0);
      EXPECT_GOLDEN(torvik_test::TestData(c.golden), sim_->Transcript());
    } else {
      EXPECT_TRUE(boxes_.Shown().empty());
      EXPECT_EQ(PenDownTrace(sim_->Lines()), "0,0>10000,0 20000,0>20000,10000");
    }
  }
}

// The slot fault's box holds the tick while the operator reads it: the
// machine stood for the sensor's query, so nothing is stopped under the box
// (only the link's keep-alive goes on there), and the lift out of the
// magazine goes out once it is closed.
ChangerTest* gHeldChanger = nullptr;

TEST_F(ChangerTest, TheSlotFaultsBoxStopsNothingAndTheLiftFollows) {
  LoadToolOneThenTwoForTheChanger();
  FindSlotOneFull();
  throughSystemTick = true;
  gHeldChanger = this;
  static std::vector<std::string> linesUnderTheBox;
  boxes_.SetWhileOpen(
      [](void*) {
        for (int32_t open_ms = 0; open_ms < 2000; open_ms += 5) gHeldChanger->JobStep();
        linesUnderTheBox = LinesAfterLast(gHeldChanger->sim_->Lines(), "V3,Z30000");
      },
      nullptr);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  boxes_.SetWhileOpen(nullptr, nullptr);
  gHeldChanger = nullptr;
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(linesUnderTheBox, (std::vector<std::string>{"@X", "@I201", "@X", "@X"}));
  EXPECT_EQ(LinesAfterLast(sim_->Lines(), "V3,Z30000"),
            (std::vector<std::string>{"@X", "@I201", "@X", "@X", "V3,Z0"}));
}

// With the link down when the slot turns out to be full, the job ends
// without sending the lift.
TEST_F(ChangerTest, ASlotFaultWithTheLinkDownSendsNoLift) {
  LoadToolOneThenTwoForTheChanger();
  FindSlotOneFull();
  StartJob();
  ASSERT_TRUE(RunUntilState(655));
  while (gProgramState != psJob) JobStep();  // the sensor's query ends
  gOffline = 1;
  ASSERT_TRUE(RunUntilJobEnds());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Werkzeugmagazin belegt");
  EXPECT_EQ(LinesAfterLast(sim_->Lines(), "V3,Z30000"), (std::vector<std::string>{"@X", "@I201"}));
}

// WW 4 without a changer changes no tool: neither the tool 0 at the end of
// a job nor a resume with another tool sends the machine to a slot.
TEST_F(ChangerTest, WithoutAChangerNoSlotIsVisited) {
  ConnectReferenced();
  LoadHpgl(kThreeTools);
  SetParameter(param::WW, 4);
  SetParameter(param::RESUME, 1);
  SetUpChangerSlots();
  gToolChangerPresent = 0;
  gJobResumeElement = 10;  // in the path of tool 3, while tool 1 is shown
  SetDisplayedTool(1);
  StartJob();
  ASSERT_TRUE(RunUntilState(jsStartChoice));
  RequestJobResume();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GT(sim_->CountLines("@N9"), 0);  // resumed
  EXPECT_FALSE(VisitsASlot(sim_->Lines()));
}

// A resume that first changes the tool continues the cut from the resume
// point: after the approach lowered the tool there, no rapid goes back to
// where the change began.
TEST_F(ChangerTest, AResumeWithAToolChangeCutsOnFromTheResumePoint) {
  ConnectReferenced();
  LoadHpgl("IN;SP1;PU0,0;PD400,0;PD400,400;PU0,0;SP2;PU800,0;PD800,400;PU0,0;SP0;");
  SetParameter(param::WW, 4);
  SetParameter(param::RESUME, 1);
  gToolChangerPresent = 1;
  SetUpChangerSlots();
  SetDisplayedTool(2);
  gJobResumeElement = 2;  // in tool 1's path, half way along its first segment
  gRunner.resumeRecord = {5000, 0, 1000, 0, 2, 0, 0};
  StartJob();
  ASSERT_TRUE(RunUntilState(jsStartChoice));
  RequestJobResume();
  ASSERT_TRUE(RunUntilJobEnds());
  // The approach lowers the tool at the resume point, the stream lowers it there again.
  EXPECT_EQ(PenDownTrace(sim_->Lines()), "5000,0 5000,0>10000,0 20000,0>20000,10000");
  EXPECT_GOLDEN(torvik_test::TestData("golden/resume_changer.txt"), sim_->Transcript());
}

// The 3-D stream lowers the tool from above the surface by the job's own Z:
// after a change that came with the plunge point of tool 2's path, the tool
// goes back to that point before it goes down.
TEST_F(ChangerTest3D, TheThreeDStreamGoesBackToThePathStartBeforeItLowers) {
  ConnectReferenced();
  LoadBuiltJob(dfMultiCam3D, [] {
    SelectTool(1);
    PenUp();
    AddMoveXYZ(0, 0, -5);
    PenDown();
    AddMoveXYZ(0, 0, 1);
    AddMoveXYZ(400, 0, 1);
    SelectTool(2);
    PenDown();  // the plunge point at (400, 0) comes with tool 2
    AddMoveXYZ(400, 400, 1);
    PenUp();
    AddMoveXYZ(0, 0, -5);
  });
  ASSERT_TRUE(RunWithChangerFromToolOne());
  EXPECT_EQ(sim_->CountLines("V22,x0,y0,z25"), 1);  // straight down at the path start, not from the slot
  EXPECT_GOLDEN(torvik_test::TestData("golden/plunge_3d_changer_nomb.txt"), sim_->Transcript());
}

class DinMidPathChangeTest : public MacroTest, public ::testing::WithParamInterface<TPlungeCase> {};

// The DIN/ISO stream has no lowering step of its own: a tool select in the
// middle of a cut changes the tool at an element without axes, and the tool
// goes back over the path point and down to its depth at the tool's lowering
// speed before the cut goes on: no cut ramping down from the clearance
// height, no rapid into the material.
TEST_P(DinMidPathChangeTest, TheToolGoesBackDownToThePathPointBeforeItCuts) {
  const TPlungeCase& c = GetParam();
  ConnectReferenced();
  LoadBuiltJob(dfDinIso, [] {
    SelectTool(1);
    PenUp();
    AddAxisMove(10000, 10000, 0, 0, kAxesXYZ);
    PenDown();
    AddAxisMove(20000, 10000, 2000, 0, kAxesXYZ);
    SelectTool(2);
    PenDown();  // the plunge point at (20000, 10000): no axes, tool 2
    AddAxisMove(20000, 30000, 2000, 0, kAxesXYZ);
    PenUp();
    AddAxisMove(0, 0, 0, 0, kAxesXYZ);
  });
  SetUpToolChangeMode(c);
  SetDisplayedTool(1);
  StartJob();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages());
  const std::vector<std::string>& lines = sim_->Lines();
  const auto cut = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("V22,"); });
  ASSERT_NE(cut, lines.end());
  EXPECT_EQ(*cut, "V22,X10000,Y20000");  // at depth: Z stays
  EXPECT_EQ(*(cut - 1), "V12,Z2000");    // lowered at tool 2's own speed
  EXPECT_EQ(PositionBefore(lines, cut - 1), (std::vector<int32_t>{10000, 0, 0}));  // over the path point
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "V3,Z2000"), 0);  // no rapid into the material
  EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + c.golden), sim_->Transcript());
}

INSTANTIATE_TEST_SUITE_P(
    ChangingToolModes, DinMidPathChangeTest,
    ::testing::Values(TPlungeCase{"plunge_din_ww1.txt", 1, false, 0}, TPlungeCase{"plunge_din_ww2.txt", 2, false, 0},
                      TPlungeCase{"plunge_din_changer.txt", 4, true, 0},
                      TPlungeCase{"plunge_din_changer_nomb.txt", 4, true, 1}),
    GoldenName);

// With LAUTOMESS and a tool sensor every new tool is measured (psToolChange
// with request 40 + tool) before the job goes on; the change at the park
// position then comes back from the sensor.
TEST_F(ChangerTest, NewToolsAreMeasuredWithLAutoMess) {
  struct Case {
    int32_t ww;
    const char* golden;  // nullptr: the pushed requests are checked only
  };
  const Case cases[] = {{1, nullptr}, {2, "golden/measure_ww2.txt"}, {4, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ww);
    ConnectReferenced();
    LoadHpgl(kThreeTools);
    SetParameter(param::WW, c.ww);
    SetParameter(param::LAUTOMESS, 1);
    SetParameter(param::WLENA, 0);  // no reference tool question at the start
    SetParameter(param::NOMB, 1);
    SetParameter(param::PX, 200000);  // from the park position X leads back to the path
    SetParameter(param::PY, 5000);
    SetParameter(param::WLENX, 1000);  // from the sensor Y leads
    SetParameter(param::WLENY, 300000);
    gToolSensorAvailable = 1;
    gToolChangerPresent = c.ww == 4 ? 1 : 0;
    SetUpChangerSlots();
    SetDisplayedTool(0);
    RecordPushedModes();
    StartJob();
    ASSERT_TRUE(RunUntilJobEndsClosingMessages());
    EXPECT_EQ(PushedModes(), (std::vector<std::string>{"tool 41", "tool 42", "tool 43"}));
    if (c.golden != nullptr) {
      EXPECT_GOLDEN(torvik_test::TestData(c.golden), sim_->Transcript());
    }
  }
}

// The link is lost while the changer, without collet macros, has put tool 1
// back into slot 1 and goes to take up tool 2: the spindle is empty. After
// the reconnect (the collet reads clamped, so the connect takes the last
// tool kept) the same job runs again: it must not take the spindle down
// into slot 1 onto the tool lying there, nor cut tool 1's path without a
// tool. The program leaving at that moment keeps the empty spindle too.
TEST_F(ChangerTest, AChangeTheLinkLossCutOffLeavesTheSpindleEmpty) {
  for (const bool leaving : {false, true}) {
    SCOPED_TRACE(leaving ? "leaving" : "link lost");
    TearDown();
    SetUp();
    sim_->config[495] = 1;  // the changer, as the connect reads it back
    LoadToolOneThenTwoForTheChanger();
    SetDisplayedTool(1);
    StartJob();
    ASSERT_TRUE(RunUntilState(657, 20000));  // on the way to slot 2, tool 1 in slot 1
    if (leaving) {
      StopOnLeaving();
    } else {
      sim_->silent = true;
      for (int32_t elapsed = 0; elapsed < 4000 && !gOffline; elapsed += 5) JobStep();
      ASSERT_TRUE(gOffline);
      sim_->silent = false;
      RunJob(100);
      ASSERT_FALSE(JobRunning());
    }
    EXPECT_EQ(gDisplayedTool, 0);
    EXPECT_EQ(Setting(setting::LastTool), 0);
    if (leaving) continue;
    for (int32_t elapsed = 0; elapsed < 10000 && (gOffline || gProgramState != psIdle); elapsed += 5) JobStep();
    ASSERT_FALSE(gOffline);
    sim_->ClearLog();
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds());
    // Tool 1 is taken up from slot 1 before its path is cut.
    const std::vector<std::string>& lines = sim_->Lines();
    const auto atSlotOne = [](const std::string& line) { return line.find("X110000,Y150000") != std::string::npos; };
    const auto cutsWithToolOne = [](const std::string& line) { return line.starts_with("V21,"); };
    const auto slotOne = std::find_if(lines.begin(), lines.end(), atSlotOne);
    const auto firstCut = std::find_if(lines.begin(), lines.end(), cutsWithToolOne);
    ASSERT_NE(firstCut, lines.end());
    EXPECT_LT(slotOne, firstCut) << "tool 1's path was cut with the spindle empty";
    EXPECT_NE(std::find(slotOne, firstCut, "V3,Z30000"), firstCut) << "nothing was taken up before the cut";
  }
}

// The machine of the default run, its parameter file as scripts/run.sh
// installs it and the program reads it at its start.
class ShippedMachineTest : public JobRunnerTest {
 protected:
  void SetUp() override {
    JobRunnerTest::SetUp();
    std::filesystem::copy_file(std::string(TORVIK_MACHINE_DIR) + "/TORVIK.TPI", programDir_ + "TORVIK.TPI");
    GetParameters();
  }
};

// A CAM program of two tools, the first job of the session.
constexpr char kTwoToolProgram[] =
    "G21 G90\nT1 M6\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\n"
    "T2 M6\nG0 X10 Y30\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\nM30\n";

// Whether a line moves an axis or switches the spindle: every line but the
// queries ("@"), the speeds ("#"), the waits and the job's bookkeeping.
bool MovesOrSwitches(const std::string& line) {
  return line[0] == 'V' || line[0] == 'X' || line[0] == 'x' || line[0] == 'y' || line[0] == 'D' || line[0] == 'A';
}

// The shipped machine stops for a tool change: the job asks for tool 1 as it
// starts (nobody told the program which tool the spindle holds), and at
// "T2 M6" it lifts, goes to the park position and stands, the spindle off,
// however long the operator takes; tool 2 cuts only after the OK.
TEST_F(ShippedMachineTest, ATwoToolGCodeJobStopsAtTheSecondToolsChangeAndAsksBeforeItCutsOn) {
  ConnectReferenced();
  LoadJobFile(programDir_ + "two_tools.ngc", kTwoToolProgram);
  StartJob();
  struct TAsked {
    std::string event;
    std::vector<std::string> before;  // the lines sent before the message
    bool spindleOn;
  };
  std::vector<TAsked> asked;
  for (int32_t elapsed = 0; elapsed < 120000 && JobRunning(); elapsed += 5) {
    JobStep();
    if (!JobWindowsLog().MessageShown() || JobWindowsLog().ToolChangeMessageResult() != 0) continue;
    const auto message = std::find_if(JobWindowsLog().Events().rbegin(), JobWindowsLog().Events().rend(),
                                      [](const std::string& e) { return e.starts_with("message "); });
    ASSERT_NE(message, JobWindowsLog().Events().rend());
    asked.push_back({*message, sim_->Lines(), sim_->outputStates[242]});
    // The operator takes 3 s: nothing moves or switches meanwhile.
    RunJob(3000);
    const std::vector<std::string> meanwhile(sim_->Lines().begin() + static_cast<std::ptrdiff_t>(asked.back().before.size()),
                                             sim_->Lines().end());
    EXPECT_EQ(std::count_if(meanwhile.begin(), meanwhile.end(), MovesOrSwitches), 0) << asked.back().event;
    JobWindowsLog().OperatorClosesMessage(1);
  }
  ASSERT_FALSE(JobRunning());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].event.substr(0, asked[0].event.find(" |")), "message Bitte Werkzeug wechseln... (1)");
  EXPECT_EQ(asked[1].event.substr(0, asked[1].event.find(" |")), "message Bitte Werkzeug wechseln... (2)");
  const std::vector<std::string>& atChange = asked[1].before;
  const auto cutsWith = [](const std::vector<std::string>& lines, const char* prefix) {
    return std::count_if(lines.begin(), lines.end(), [prefix](const std::string& l) { return l.starts_with(prefix); });
  };
  EXPECT_GT(cutsWith(atChange, "V21,"), 0) << "tool 1 cut before the change";
  EXPECT_EQ(cutsWith(atChange, "V22,"), 0) << "tool 2 cut before the operator's OK";
  EXPECT_GT(cutsWith(sim_->Lines(), "V22,"), 0) << "tool 2 never cut";
  // At the park position (the reference corner, Z up), the spindle off.
  const std::vector<int32_t> parked = PositionBefore(atChange, atChange.end());
  EXPECT_EQ(parked, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_FALSE(asked[1].spindleOn) << "the spindle runs at the change";
  EXPECT_GOLDEN(torvik_test::TestData("golden/shipped_machine_two_tools.txt"), sim_->Transcript());
}

// A CAM program that names no tool: its feeds go to the tool that cuts, and
// no other tool's speed row changes (tool 0's working row would be row 20,
// tool 10's lowering speed, which a later T10 would plunge at).
TEST_F(ShippedMachineTest, AFeedBeforeTheProgramNamesAToolChangesNoOtherToolsSpeed) {
  ConnectReferenced();
  LoadJobFile(programDir_ + "no_tool.ngc", "G21 G90\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F150\nG1 X30 F600\nG0 Z5\nM30\n");
  StartJob();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages());
  const std::vector<std::string>& lines = sim_->Lines();
  const auto plunge = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("V21,"); });
  ASSERT_NE(plunge, lines.end());
  EXPECT_NE(std::find(lines.begin(), plunge, "G21,2500"), plunge) << "the plunge's feed";
  for (const std::string& line : lines) {
    const bool toolRow = line[0] == 'G' && std::atoi(line.c_str() + 1) >= 11 && std::atoi(line.c_str() + 1) <= 40;
    if (toolRow) {
      EXPECT_TRUE(line.starts_with("G21,")) << line;
    }
  }
}

}  // namespace
