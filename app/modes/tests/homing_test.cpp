// Homing against the simulated controller: golden transcripts of the set-up,
// the axis orders, the reference-switch check, the 4th axis, the position
// check, the simulation offline and the aborts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/params/param_files.h"
#include "job/runner/job_runner.h"
#include "job/runner/macros/macro_executor.h"
#include "modes/homing/homing.h"
#include "modes/position/position_move.h"
#include "modes/tests/mode_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

class HomingTest : public ModeTest {
 public:
  // Pushes psHoming and runs until the homing and what it started have ended.
  void Home() {
    StateStackOp(soPush, psHoming);
    ASSERT_TRUE(RunUntilGone(psHoming));
    ASSERT_TRUE(RunUntilGone(psPositionMove));
    ASSERT_TRUE(RunUntilGone(psCommand));
  }
  void ExpectGolden(const char* file) { EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + file), Transcript()); }
};

TEST_F(HomingTest, FirstHomingSendsTheSetUpTheSecondOnlyWhatChanged) {
  ConnectTo(false);
  gMachinePos[0] = 1234;
  StartTranscript();
  Home();
  ExpectGolden("homing_first.txt");
  EXPECT_EQ(gMachineReferenced, 1);
  EXPECT_EQ(gHomingCompleted, 1);
  EXPECT_EQ(gMachinePos[0], 0);
  EXPECT_EQ(gResendHomingSetup, 0);

  SetParam(param::GR2Y, 1500);  // only this one differs from what was sent
  gResendHomingSetup = 1;
  StartTranscript();
  Home();
  ExpectGolden("homing_second.txt");
  StartTranscript();
  Home();
  ExpectGolden("homing_third.txt");
}

struct HomingCase {
  const char* golden;
  std::function<void(HomingTest&)> setup;
};

TEST_F(HomingTest, OrdersChecksAnd4thAxis) {
  const HomingCase cases[] = {
      {"homing_rr6_oem5.txt",
       [](HomingTest&) {
         SetParam(param::RR, 6);
         SetParam(param::OEM, 5);
       }},
      {"homing_reffrei.txt",
       [](HomingTest& t) {
         SetParam(param::REFFREI, 1);
         t.Answer("@Y", "@Y00");
       }},
      {"homing_4th_first.txt",
       [](HomingTest&) {
         gHas4thAxis = gHas4thAxisReference = 1;
         SetParam(param::X4RF, 0);
       }},
      {"homing_4th_last.txt",
       [](HomingTest&) {
         gHas4thAxis = gHas4thAxisReference = 1;
         SetParam(param::X4RF, 1);
       }},
      {"homing_reference_positions.txt",
       [](HomingTest&) {
         SetParam(param::REFPOSX, 2500);
         SetParam(param::REFPOSZ, -700);
         SetParam(param::SEP, 2);
         SetParam(param::PX, 10000);
       }},
      // An older controller ends at the homing event: no macro 6, no
      // differences, no reference positions, but the start move.
      {"homing_older_controller.txt",
       [](HomingTest&) {
         gControllerVersion = 11999;
         SetParam(param::REFPOSX, 2500);
         SetParam(param::SEP, 2);
         SetParam(param::PX, 10000);
       }},
  };
  for (const HomingCase& c : cases) {
    SCOPED_TRACE(c.golden);
    TearDown();
    SetUp();
    ConnectTo(false);
    c.setup(*this);
    StartTranscript();
    Home();
    ExpectGolden(c.golden);
    EXPECT_EQ(gMachineReferenced, 1);
  }
}

TEST_F(HomingTest, APositionCheckShowsTheDifferencesLessTheReferencePositions) {
  ConnectTo(false);
  SetParam(param::REFPOSX, 2000);  // 2000 um at 1000 steps per 1000 um: 2000 steps
  Answer("&C17", "&C17,2012,-4,3,0");
  gPositionCheckMode = 1;
  StartTranscript();
  Home();
  ExpectGolden("homing_position_check.txt");
  EXPECT_EQ(gHomingDifferences[0], 12);
  EXPECT_EQ(gHomingDifferences[1], -4);
  EXPECT_EQ(gPositionCheckMode, 0);
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown().back().text, "Positionsdifferenzen X=12 Y=-4 Z=3 Schritte");
  EXPECT_EQ(WindowLog().Events().front(), "show homing |Position pr\xFC" "fen l\xE4" "uft...");
}

TEST_F(HomingTest, ASwitchThatIsNotFreeStopsTheHomingUnreferenced) {
  ConnectTo(false);
  SetParam(param::REFFREI, 1);
  Answer("@Y", "@Y01");
  Home();
  EXPECT_EQ(gMachineReferenced, 0);
  EXPECT_EQ(sim_->CountLines("$H"), 0);
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown().back().text, "Maschine steht auf Referenzschalter");
}

TEST_F(HomingTest, OfflineTheHomingIsSimulatedForASecond) {
  SetParam(param::SEP, 2);
  SetParam(param::PX, 5000);
  StartTranscript();
  StateStackOp(soPush, psHoming);
  RunModes(995);
  EXPECT_EQ(gProgramState, psHoming);
  ASSERT_TRUE(RunUntilGone(psHoming, 20));
  EXPECT_EQ(gMachineReferenced, 1);
  ASSERT_TRUE(RunUntilGone(psPositionMove));
  ExpectGolden("homing_offline.txt");
  EXPECT_EQ(gMachinePos[0], 5000);  // the simulated park move
}

// A homing on the machine that stops without its event: "@B", then the
// status until the machine stands; it stays unreferenced, and the activity
// that waited for it is given up.
TEST_F(HomingTest, AnAbortStopsTheMachineAndGivesUpTheWaitingActivity) {
  ConnectTo(false);
  ScriptProbe("$HZXY", 0, 0, 0);
  StateStackOp(soPush, psManual);
  StartTranscript();
  StateStackOp(soPush, psHoming);
  RunModes(600);
  ASSERT_EQ(gHomingSubStep, 9);
  AbortHoming();
  ASSERT_TRUE(RunUntilGone(psHoming));
  ExpectGolden("homing_abort.txt");
  EXPECT_EQ(gMachineReferenced, 0);
  EXPECT_FALSE(OnStack(psManual));
  EXPECT_EQ(gProgramState, psIdle);
}

// A job that waited for the homing ends as the runner's own ends leave it:
// job state 0 (the next start begins afresh) and, once its first step saved
// them, its zero points restored; a job given up before that step keeps the
// zero points as they are.
TEST_F(HomingTest, AnAbortEndsTheWaitingJobAtStateZero) {
  struct Case {
    int32_t jobState;  // 2: the runner's own homing; 0: the start command's
    int32_t expectedUx;
  };
  for (const Case c : {Case{2, 1000}, Case{0, 2500}}) {
    SCOPED_TRACE(c.jobState);
    TearDown();
    SetUp();
    ConnectTo(false);
    ScriptProbe("$HZXY", 0, 0, 0);
    SetParam(param::UX, 1000);
    SaveZeroPoints(false);
    SetParam(param::UX, 2500);
    StateStackOp(soPush, psJob);
    gJobState = c.jobState;
    StateStackOp(soPush, psHoming);
    RunModes(600);
    ASSERT_EQ(gHomingSubStep, 9);
    AbortHoming();
    ASSERT_TRUE(RunUntilGone(psHoming));
    EXPECT_FALSE(OnStack(psJob));
    EXPECT_EQ(gJobState, 0);
    EXPECT_EQ(Param(param::UX), c.expectedUx);
  }
}

// The link breaks while the machine homes; the operator stops the homing
// offline. The machine never reached its switches: it is not referenced.
TEST_F(HomingTest, AHomingWhoseLinkBrokeIsNotMarkedReferenced) {
  ConnectTo(false);
  gMachinePos[0] = 777;
  StartTranscript();
  StateStackOp(soPush, psHoming);
  for (int32_t elapsed = 0; elapsed < 1000 && gHomingSubStep != 10; elapsed += 5) ModeStep();
  sim_->mute = true;  // the cable is pulled as the homing command goes out
  RunModes(1500);
  ASSERT_EQ(gOffline, 1);
  ASSERT_EQ(gHomingSubStep, 9);
  AbortHoming();
  ASSERT_TRUE(RunUntilGone(psHoming));
  ExpectGolden("homing_link_lost.txt");
  EXPECT_EQ(gMachineReferenced, 0);
  EXPECT_EQ(gMachinePos[0], 777);
}

TEST_F(HomingTest, LimitSwitchErrorsStopTheHomingOthersAreOnlyShown) {
  struct ErrorCase {
    int32_t error;
    bool stops;
  };
  for (const ErrorCase c : {ErrorCase{35, true}, ErrorCase{14, true}, ErrorCase{62, true}, ErrorCase{63, true},
                            ErrorCase{32, true}, ErrorCase{39, true}, ErrorCase{1, false}, ErrorCase{40, false}}) {
    SCOPED_TRACE(c.error);
    TearDown();
    SetUp();
    ConnectTo(false);
    sim_->errorReplies["$HZXY"] = c.error;
    StateStackOp(soPush, psHoming);
    RunModes(1000);
    EXPECT_EQ(OnStack(psHoming), !c.stops);
    EXPECT_EQ(sim_->CountLines("@S"), c.stops ? 1 : 0);
    ASSERT_FALSE(boxes_.Shown().empty());
    EXPECT_EQ(gMachineReferenced, 0);
  }
}

TEST_F(HomingTest, TheStopKeyOfTheKeypadAbortsLikeTheStopButton) {
  ConnectTo(false);
  ScriptProbe("$HZXY", 0, 0, 0);
  StateStackOp(soPush, psHoming);
  RunModes(600);
  ASSERT_EQ(gHomingSubStep, 9);
  gKeyBindings[ksAlt] = 10;
  gKeyBindings[ksStop] = 1003;  // bound with alt held
  QueueKey(10);                 // alt
  QueueKey(3);
  HomingKeys();
  EXPECT_EQ(gHomingSubStep, 9);
  HomingKeys();
  EXPECT_EQ(gHomingSubStep, 80);
}

}  // namespace
