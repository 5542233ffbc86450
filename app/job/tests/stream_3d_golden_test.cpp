// Golden transcripts of the 3-D stream, the DIN/NCP stream and the
// tangential knife against the simulated controller.
#include <gtest/gtest.h>

#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/seams/main_view.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/runner/job_runner.h"
#include "job/tests/macro_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

constexpr int32_t kAxesXYZU = 15;

using StreamGoldenTest = MacroTest;

TEST_F(StreamGoldenTest, ThreeDimensionalJob) {
  ConnectReferenced();
  LoadBuiltJob(dfMultiCam3D, [] {
    SelectTool(1);
    PenUp();
    AddMoveXYZ(0, 0, -5);
    PenDown();
    AddMoveXYZ(0, 0, 1);       // down from above the surface
    AddMoveXYZ(10, 0, 1);
    AddMoveXYZ(10, 10, 2);     // deeper while moving
    AddSpeeds(5, 5, 2);        // new rapid speeds
    AddMoveXYZ(20, 10, 2);
    PenUp();
    AddMoveXYZ(0, 0, -5);
  });
  DefineMacro(3, {{42, 500, 0, 0}});  // the job's Y offset
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_3d.txt"), sim_->Transcript());
  EXPECT_EQ(gMacroOffset[1], 500);
}

TEST_F(StreamGoldenTest, DinJobWithOutputsHaltAndArcs) {
  ConnectReferenced();
  SetDialogEnabled("wartenaufstart", true);
  LoadBuiltJob(dfDinIso, [] {
    SelectTool(1);
    AddOutputSwitch(1);    // spindle bit and its start time
    AddOutputSwitch(100);  // "Q100,1"
    AddProgramHalt();      // the start input twice
    AddDwell(40000);       // allowed in this stream
    PenUp();
    AddAxisMove(10, 10, 0, 0, kAxesXYZ);
    PenDown();
    AddAxisMove(10, 10, 2, 0, kAxesXYZ);
    AddAxisMove(20, 10, 2, 0, kAxesXYZ);
    AddArcBlock(-1, 25, 4, 90, true);  // Y/Z plane
    AddAxisMove(20, 15, 3, 0, kAxesXYZ);
    AddArcBlock(0, 0, 0, 0, false);
    PenUp();
    AddAxisMove(0, 0, 0, 0, kAxesXYZ);
  });
  StartJob();
  for (int32_t elapsed = 0; elapsed < 120000 && JobRunning(); elapsed += 5) JobStep();
  ASSERT_FALSE(JobRunning());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_din.txt"), sim_->Transcript());
  EXPECT_EQ(sim_->CountLines("I-255"), 2);  // the halt's pair, twice
  EXPECT_EQ(sim_->CountLines("Q100,1"), 1);
  EXPECT_EQ(sim_->CountLines("K21,y"), 1);
}

TEST_F(StreamGoldenTest, DinJobWithTheFourthAxis) {
  ConnectReferenced();
  gHas4thAxis = 1;
  LoadBuiltJob(dfDinIso, [] {
    SelectTool(1);
    PenUp();
    AddAxisMove(5, 0, 0, 90, kAxesXYZU);  // the fourth axis leads
    PenDown();
    AddAxisMove(5, 0, 0, 90, kAxesXYZU);   // nothing changes: no axes
    AddAxisMove(5, 0, 3, 180, kAxesXYZU);  // Z and the fourth axis: "V9"
    AddAxisMove(8, 2, 1, 200, kAxesXYZU);
    PenUp();
    AddAxisMove(5, 0, 1, 200, kAxesXYZU);  // nothing moves but X
  });
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_din_4th_axis.txt"), sim_->Transcript());
}

class KnifeGoldenTest : public MacroTest {
 protected:
  void SetUpKnife() { ConnectWithKnife(); }
};

// A square corner (90 degrees: lift and turn), a diagonal (45: turn in the
// material) and a slight bend (small: the turn spreads over the move).
constexpr char kKnifePath[] = "IN;SP1;PU0,0;PD400,0;PD400,400;PD800,800;PD1600,1500;PU0,0;SP0;";

TEST_F(KnifeGoldenTest, TangentialKnifeJob) {
  SetUpKnife();
  LoadHpgl(kKnifePath);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_knife.txt"), sim_->Transcript());
}

TEST_F(KnifeGoldenTest, LargeTurnsRunThePenSequence) {
  SetUpKnife();
  SetParameter(param::AUSHEBPUPD, 1);
  LoadHpgl(kKnifePath);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_knife_lift.txt"), sim_->Transcript());
  // The corner lifts the knife to the safe height and lowers it again.
  EXPECT_EQ(sim_->CountLines("C10"), 3);
}

}  // namespace
