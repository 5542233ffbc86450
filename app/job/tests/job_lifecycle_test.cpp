// The ways into and out of a job that no golden transcript shows: the
// program pause, repeats, the park move and the Z at the end, and the
// branches of the start.
#include <gtest/gtest.h>

#include <string>

#include "core/base/param_table.h"
#include "core/seams/main_view.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/runner/job_runner.h"
#include "job/tests/macro_fixture.h"
#include "platform/message_box.h"

namespace {

constexpr int32_t kAxesXYZ = 7;

using JobLifecycleTest = MacroTest;

// A DIN/ISO job with a program halt between two cuts.
void DinJobWithHalt() {
  SelectTool(1);
  PenUp();
  AddAxisMove(10, 10, 0, 0, kAxesXYZ);
  PenDown();
  AddAxisMove(20, 10, 2, 0, kAxesXYZ);
  AddProgramHalt();
  AddAxisMove(30, 10, 2, 0, kAxesXYZ);
  PenUp();
  AddAxisMove(0, 0, 0, 0, kAxesXYZ);
}

// Cancel in the program pause is a stop, with or without the automatic
// repetition: the job ends once, keeps its resume point and is not repeated.
TEST_F(JobLifecycleTest, CancelInTheProgramPauseStopsTheJob) {
  ConnectReferenced();
  for (const int32_t repeat : {0, 1}) {
    SCOPED_TRACE(repeat);
    sim_->ClearLog();
    SetParameter(param::AW, repeat);
    SetDialogEnabled("wiederholung", true);
    LoadBuiltJob(dfDinIso, DinJobWithHalt);
    boxes_.Clear();
    boxes_.QueueAnswer(platform::MbResult::Cancel);
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds(60000));
    ASSERT_EQ(boxes_.Shown().size(), 1u);  // the pause was not run again
    EXPECT_EQ(boxes_.Shown()[0].text, "Programmpause, weiter mit OK");
    EXPECT_GT(GetJobResumePoint(), 0);
    EXPECT_TRUE(TraceHas("Cancel job"));
    EXPECT_EQ(sim_->CountLines("@B"), 1);  // the motion was stopped
    ClearJobResumePoint();
  }
}

}  // namespace
