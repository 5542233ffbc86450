// Tool change and tool-length measuring against the simulated controller:
// a change through the changer, the measurements from the window and inside
// a job, the sensor's replies, a broken link, the abort and the window's clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "core/program/program_flags.h"
#include "job/runner/job_runner.h"
#include "modes/tests/mode_fixture.h"
#include "modes/tool_change/tool_change.h"
#include "modes/tool_change/tool_window.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

constexpr int32_t kMacroOption = 492;  // the controller offers macros
constexpr int32_t kMacroWait = 30;     // macro opcode: wait n ms

class ToolChangeTest : public ModeTest {
 public:
  void SetUp() override {
    ModeTest::SetUp();
    subSteps_.clear();
    unreferencedOnTheWay_ = false;
    sim_->config[kMacroOption] = 1;
    ClearMacroLists();
    ConnectTo(true);
    gToolChangerPresent = 1;
    gToolSensorAvailable = 1;
    for (int32_t slot = 1; slot <= 10; ++slot) {
      SetParam(param::WWX1 + slot - 1, 1000 * slot);
      SetParam(param::WWY1 + slot - 1, 500);
      SetParam(param::WWZ1 + slot - 1, 8000);
    }
    SetParam(param::WLENX, 20000);
    SetParam(param::WLENY, 1000);
    SetParam(param::WLENZ, 30000);
    for (int32_t axis = 0; axis < 3; ++axis) sim_->positions[axis] = gMachinePos[axis] = 2000;
  }
  void InSpindle(int32_t tool) { gActiveTool = gDisplayedTool = tool; }
  // Pushes psToolChange with the request and runs it to its end, noting each
  // sub-step it passes (repeated waits once).
  void Change(int32_t request) {
    gToolChangeRequest = request;
    StateStackOp(soPush, psToolChange);
    for (int32_t elapsed = 0; elapsed < 30000 && OnStack(psToolChange); elapsed += 5) {
      ModeStep();
      if (subSteps_.empty() || subSteps_.back() != gToolChangeStep) subSteps_.push_back(gToolChangeStep);
      // The status replies that follow report the controller's own view again.
      unreferencedOnTheWay_ = unreferencedOnTheWay_ || gMachineReferenced == 0;
    }
    ASSERT_FALSE(OnStack(psToolChange));
  }
  bool Passed(std::vector<int32_t> expected) const {
    std::size_t at = 0;
    for (int32_t step : subSteps_) {
      if (at < expected.size() && step == expected[at]) ++at;
    }
    return at == expected.size();
  }
  void ExpectGolden(const char* file) { EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + file), Transcript()); }

  std::vector<int32_t> subSteps_;
  bool unreferencedOnTheWay_ = false;
};

// Macro 11 before and 12 after the whole change: the tool in the spindle
// goes back into its slot, then the new one is taken.
TEST_F(ToolChangeTest, GrabbingTool5WithTool2InTheSpindle) {
  AppendMacroNode(kBeforeToolChangeMacro, kMacroWait, 40, 0, 0);
  AppendMacroNode(kAfterToolChangeMacro, kMacroWait, 40, 0, 0);
  gSlotHasSensor[2] = gSlotHasSensor[5] = 1;
  sim_->inputStates[205] = true;  // tool 5 lies in its slot
  InSpindle(2);
  StartTranscript();
  Change(tcGrabBase + 5);
  ExpectGolden("tool_grab.txt");
  EXPECT_TRUE(Passed({6, 150, 6, 10, 11, 12, 13, 14, 15, 6, 30, 31, 32, 33, 34, 35, 6, 151, 6, 7, 8, 9, 0}));
  EXPECT_EQ(GetDisplayedTool(), 5);
  EXPECT_EQ(gToolChangeRequest, 0);
  EXPECT_EQ(WindowLog().Events(),
            (std::vector<std::string>{"tool window running 1", "tool window running 1", "tool window running 0"}));
}

TEST_F(ToolChangeTest, TheToolInTheSpindleIsNotChangedAgain) {
  AppendMacroNode(kBeforeToolChangeMacro, kMacroWait, 40, 0, 0);
  InSpindle(4);
  Change(tcGrabBase + 4);
  EXPECT_TRUE(Passed({6, 7, 8, 9, 0}));
  EXPECT_FALSE(Passed({150}));
  EXPECT_EQ(sim_->CountLines("V"), 0);
}

TEST_F(ToolChangeTest, AnOccupiedSlotRefusesTheTool) {
  gSlotHasSensor[2] = 1;
  sim_->inputStates[202] = true;
  InSpindle(2);
  Change(tcRelease);
  EXPECT_EQ(sim_->CountLines("V"), 0);
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown().back().text, "Werkzeugmagazin belegt");
  EXPECT_EQ(GetDisplayedTool(), 2);
}

TEST_F(ToolChangeTest, MeasuringFromTheWindowProbesSlowly) {
  InSpindle(3);
  SetParam(param::WLEN1 + 2, 40000);
  gParamTable[param::WLEN1 + 2].dialogValue = 40000;
  ScriptProbe("$E86,z999999", 6, 41250, 300);
  StartTranscript();
  Change(tcMeasureBase + 3);
  ExpectGolden("tool_measure_window.txt");
  const TParamEntry& length = gParamTable[param::WLEN1 + 2];
  EXPECT_EQ(length.value, 41250);
  EXPECT_EQ(length.dialogValue, 41250);  // the dialog's OK keeps it
  EXPECT_EQ(length.changed, 1);
  EXPECT_EQ(gParamsChanged, 1);
  // The change is logged with the length it replaced.
  EXPECT_NE(Transcript().find("41250 (40000)"), std::string::npos);
}

// The sensor is touched and the machine never stands after the stop at the
// touch (it takes "@B" and moves on): the measuring's wait ends once the
// controller still reports motion TOB after the stop, with error 100; the
// change is given up, the length kept.
TEST_F(ToolChangeTest, AMeasuringWhoseMachineNeverStandsAfterTheTouchEndsAtTob) {
  InSpindle(3);
  SetParam(param::WLEN1 + 2, 40000);
  SetParam(param::TOB, 1000);
  ScriptProbe("$E86,z999999", 6, 41250, 300);
  gToolChangeRequest = tcMeasureBase + 3;
  StateStackOp(soPush, psToolChange);
  for (int32_t elapsed = 0; elapsed < 10000 && sim_->CountLines("$E86") == 0; elapsed += 5) ModeStep();
  ASSERT_EQ(sim_->CountLines("$E86"), 1);  // the probing move
  sim_->neverStands = true;
  for (int32_t elapsed = 0; elapsed < 1000 && sim_->CountLines("@B") == 0; elapsed += 5) ModeStep();
  ASSERT_EQ(sim_->CountLines("@B"), 1);  // the stop at the touch
  RunModes(900);
  ASSERT_TRUE(OnStack(psToolChange));
  EXPECT_TRUE(RunUntilGone(psToolChange, 1000));
  EXPECT_EQ(gParamTable[param::WLEN1 + 2].value, 40000);
  EXPECT_EQ(gMachineReferenced, 0);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
}

// LSCHNELL: fast to the sensor, back until it releases, then slowly onto it.
// Inside a job the measurement window is shown and the machine goes back.
TEST_F(ToolChangeTest, MeasuringInAJobWithTheFastOrder) {
  SetParam(param::LSCHNELL, 1);
  InSpindle(3);
  gMachinePos[0] = sim_->positions[0] = 7000;
  gMachinePos[1] = sim_->positions[1] = 6000;
  ScriptProbe("$E92,z999999", 6, 40500, 200);
  ScriptProbe("$E92,z-999999", 7, 40000, 100);
  ScriptProbe("$E86,z999999", 6, 41000, 300);
  StartTranscript();
  Change(tcJobMeasureBase + 3);
  ExpectGolden("tool_measure_job.txt");
  EXPECT_EQ(gParamTable[param::WLEN1 + 2].value, 41000);
  EXPECT_EQ(WindowLog().Events(),
            (std::vector<std::string>{"show measure |Werkzeug vermessen", "close measure"}));
  EXPECT_EQ(sim_->positions[0], 7000);
  EXPECT_EQ(sim_->positions[1], 6000);
}

// Only "@I221,<n>" with n other than 0 means the sensor is reached already;
// an error or a reply that says nothing of the sensor writes no length.
TEST_F(ToolChangeTest, OnlyASensorReplyThatSaysReachedStoresTheCurrentZ) {
  struct Case {
    const char* name;
    void (*script)(ToolChangeTest&);
    bool stored;
    const char* box;
  };
  const Case cases[] = {
      {"reached", [](ToolChangeTest& t) { t.sim_->inputStates[221] = true; }, true, nullptr},
      {"error", [](ToolChangeTest& t) { t.sim_->errorReplies["@I221"] = 1; }, false, "Kommando von Controller abgewiesen"},
      {"garbled", [](ToolChangeTest& t) { t.Answer("@I221", "@I22"); }, false, nullptr},
      {"no state", [](ToolChangeTest& t) { t.Answer("@I221", "@I221,"); }, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    InSpindle(3);
    SetParam(param::WLEN1 + 2, 40000);
    c.script(*this);
    StartTranscript();
    Change(tcMeasureBase + 3);
    EXPECT_EQ(gParamTable[param::WLEN1 + 2].value, c.stored ? 30000 : 40000);  // at the sensor's Z
    EXPECT_EQ(gParamsChanged, c.stored ? 1 : 0);
    EXPECT_EQ(sim_->CountLines("$E86"), 0);
    EXPECT_EQ(sim_->CountLines("$E3,Z0"), 1);  // the measurement still ends with Z up
    if (c.box != nullptr) {
      ASSERT_FALSE(boxes_.Shown().empty());
      EXPECT_EQ(boxes_.Shown().back().text, c.box);
    }
    if (!c.stored && c.box == nullptr) {
      EXPECT_NE(Transcript().find("Tool length not measured"), std::string::npos);
    }
  }
}

// The link breaks while the machine waits for standstill: one error, and the
// change ends instead of starting over offline.
TEST_F(ToolChangeTest, ABrokenLinkEndsTheChange) {
  InSpindle(2);
  StartTranscript();
  gToolChangeRequest = tcRelease;
  StateStackOp(soPush, psToolChange);
  for (int32_t elapsed = 0; elapsed < 3000 && gToolChangeStep != 14; elapsed += 5) ModeStep();
  ASSERT_EQ(gToolChangeStep, 14);
  sim_->mute = true;
  ASSERT_TRUE(RunUntilGone(psToolChange, 3000));
  ExpectGolden("tool_change_link_lost.txt");
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown().front().text, "Verbindung abgebrochen");
  EXPECT_EQ(gToolChangeStep, 0);
}

TEST_F(ToolChangeTest, TheReplyToTheModeBackIsWatchedToo) {
  InSpindle(4);
  gToolChangeRequest = tcGrabBase + 4;
  StateStackOp(soPush, psToolChange);
  for (int32_t elapsed = 0; elapsed < 3000 && gToolChangeStep != 8; elapsed += 5) ModeStep();
  ASSERT_EQ(gToolChangeStep, 8);
  sim_->mute = true;
  ASSERT_TRUE(RunUntilGone(psToolChange, 2000));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown().front().text, "Verbindung abgebrochen");
}

// Stop during a job's measurement: the window closes, the job is cancelled,
// the machine stops and the change ends through the mode restore.
TEST_F(ToolChangeTest, AStopDuringAJobsMeasurementCancelsTheJob) {
  InSpindle(3);
  ScriptProbe("$E86,z999999", 0, 0, 0);
  gToolChangeRequest = tcJobMeasureBase + 3;
  StateStackOp(soPush, psToolChange);
  for (int32_t elapsed = 0; elapsed < 3000 && gToolChangeStep != 89; elapsed += 5) ModeStep();
  ASSERT_EQ(gToolChangeStep, 89);
  AbortToolChange();
  ASSERT_TRUE(RunUntilGone(psToolChange, 3000));
  EXPECT_TRUE(gJobStopFlag);
  EXPECT_EQ(WindowLog().Events().back(), "close measure");
  EXPECT_EQ(sim_->CountLines("@B"), 1);
  EXPECT_EQ(gParamTable[param::WLEN1 + 2].value, 0);
}

// Every probing move goes towards the sensor, the inverse of the lift: with
// the Z axis turned (ZAXDIS) towards smaller Z. From the window slowly, in a
// job with the fast order (approach, back until released, slowly on).
TEST_F(ToolChangeTest, ProbingGoesTowardsTheSensorWhicheverWayZCounts) {
  struct Case {
    int32_t zaxdis;
    bool inJob;
  };
  std::string transcript;
  for (const Case c : {Case{0, false}, Case{0, true}, Case{1, false}, Case{1, true}}) {
    SCOPED_TRACE(testing::Message() << "ZAXDIS " << c.zaxdis << (c.inJob ? " in a job" : " from the window"));
    TearDown();
    SetUp();
    // With the Z axis turned, Z is negative below the top.
    const int32_t down = c.zaxdis != 0 ? -1 : 1;
    SetParam(param::ZAXDIS, c.zaxdis);
    SetParam(param::WLENZ, 30000 * down);
    SetParam(param::LSCHNELL, c.inJob ? 1 : 0);
    InSpindle(3);
    ScriptProbe(c.zaxdis != 0 ? "$E92,z-999999" : "$E92,z999999", 6, 40500 * down, 200);
    ScriptProbe(c.zaxdis != 0 ? "$E92,z999999" : "$E92,z-999999", 7, 40000 * down, 100);
    ScriptProbe(c.zaxdis != 0 ? "$E86,z-999999" : "$E86,z999999", 6, 41000 * down, 300);
    StartTranscript();
    Change(c.inJob ? tcJobMeasureBase + 3 : tcMeasureBase + 3);
    EXPECT_EQ(gParamTable[param::WLEN1 + 2].value, 41000 * down);
    transcript += "== ZAXDIS " + std::to_string(c.zaxdis) + (c.inJob ? " in a job\n" : " from the window\n") + Transcript();
  }
  EXPECT_GOLDEN(torvik_test::TestData("golden/tool_measure_zaxdis.txt"), transcript);
}

struct ToolErrorCase {
  const char* name;
  int32_t request;
  int32_t inSpindle;
  const char* line;  // answered with the error
  int32_t error;
  int32_t toolAfter;  // displayed and active
  bool unreferenced;
};

// A controller error ends the change: 200 + n shown, "@S" after a limit
// switch, the machine stopped ("@B") and standing before the mode goes back;
// a slot move that did not finish leaves the spindle's tool as it was, and no
// length is stored.
TEST_F(ToolChangeTest, AControllerErrorStopsAndEndsTheChange) {
  const ToolErrorCase cases[] = {
      {"limit switch on the way to grab", tcGrabBase + 5, 0, "V3,Z8000", 35, 0, true},
      {"limit switch on the way to release", tcRelease, 2, "V3,Z8000", 33, 2, true},
      {"limit switch while probing", tcMeasureBase + 3, 3, "$E86,z999999", 62, 3, true},
      {"other error while probing", tcMeasureBase + 3, 3, "$E86,z999999", 5, 3, false},
  };
  std::string transcript;
  for (const ToolErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    InSpindle(c.inSpindle);
    sim_->errorReplies[c.line] = c.error;
    gMachineReferenced = 1;
    StartTranscript();
    Change(c.request);
    transcript += std::string("== ") + c.name + "\n" + Transcript();
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_TRUE(Passed({110, 111, 112, 7, 8, 9, 0}));
    EXPECT_EQ(sim_->CountLines("@S"), c.unreferenced ? 1 : 0);
    EXPECT_EQ(unreferencedOnTheWay_, c.unreferenced);
    EXPECT_EQ(GetDisplayedTool(), c.toolAfter);
    EXPECT_EQ(GetActiveTool(), c.toolAfter);
    EXPECT_EQ(gParamTable[param::WLEN1 + 2].value, 0);
    EXPECT_EQ(gParamsChanged, 0);
    EXPECT_EQ(gToolChangeRequest, 0);
  }
  EXPECT_GOLDEN(torvik_test::TestData("golden/tool_change_errors.txt"), transcript);
}

// Inside a job the error also closes the measurement window and cancels the
// job, also during the fast approach.
TEST_F(ToolChangeTest, AControllerErrorInAJobsMeasurementCancelsTheJob) {
  for (const int32_t fast : {0, 1}) {
    SCOPED_TRACE(fast);
    TearDown();
    SetUp();
    SetParam(param::LSCHNELL, fast);
    InSpindle(3);
    sim_->errorReplies[fast != 0 ? "$E92,z999999" : "$E86,z999999"] = 36;
    Change(tcJobMeasureBase + 3);
    EXPECT_TRUE(gJobStopFlag);
    EXPECT_EQ(WindowLog().Events().back(), "close measure");
    EXPECT_EQ(gParamTable[param::WLEN1 + 2].value, 0);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
  }
}

class ToolWindowTest : public ToolChangeTest {};

TEST_F(ToolWindowTest, ClicksOfflineOrWithoutAChangerOnlyPickTheActiveTool) {
  gToolChangerPresent = 0;
  gToolSensorAvailable = 0;
  ToolWindowClick(TToolControl::Grab, 6, false);
  EXPECT_EQ(GetActiveTool(), 6);
  ToolWindowClick(TToolControl::Release, 0, false);
  EXPECT_EQ(GetActiveTool(), 0);
  ToolWindowClick(TToolControl::Measure, 7, false);
  EXPECT_EQ(GetActiveTool(), 7);
  gOffline = 1;
  ToolWindowClick(TToolControl::Select, 9, false);
  EXPECT_EQ(GetActiveTool(), 9);
  ToolWindowClick(TToolControl::Measure, 2, false);
  EXPECT_EQ(GetActiveTool(), 0);
  EXPECT_EQ(gProgramState, psIdle);
}

TEST_F(ToolWindowTest, AChangeOnAnUnreferencedMachineAsksForTheHomingFirst) {
  struct Case {
    int32_t answer;
    std::vector<int32_t> stack;  // bottom first, the current state last
  };
  const Case cases[] = {
      {1, {psIdle, psToolChange, psHoming}},
      {7, {psIdle, psToolChange, psCommand}},
      {2, {psIdle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ResetStateStack();
    gMachineReferenced = 0;
    gHasReferenceSwitches = 1;
    seams_.windows.questionAnswer = c.answer;
    ToolWindowClick(TToolControl::Grab, 5, false);
    std::vector<int32_t> stack(gStateStack, gStateStack + gStateDepth);
    stack.push_back(gProgramState);
    EXPECT_EQ(stack, c.stack);
    EXPECT_EQ(gToolChangeRequest, tcGrabBase + 5);
  }
  EXPECT_EQ(seams_.CallsStartingWith("AskQuestion").back(), "AskQuestion Zuerst Referenzfahrt durchf\xFChren...");
}

TEST_F(ToolWindowTest, ARunningChangeAndAnOpenHoodRefuseTheClick) {
  ToolWindowClick(TToolControl::Grab, 5, true);
  EXPECT_EQ(gProgramState, psIdle);
  gHoodOpen = 1;
  ToolWindowClick(TToolControl::Grab, 5, false);
  EXPECT_EQ(gProgramState, psIdle);
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown().back().text, "Schutzhaube nicht geschlossen");
  gHoodOpen = 0;
  gMachineReferenced = 1;
  ToolWindowClick(TToolControl::Release, 0, false);
  EXPECT_EQ(gProgramState, psToolChange);
  EXPECT_EQ(gToolChangeRequest, tcRelease);
}

}  // namespace
