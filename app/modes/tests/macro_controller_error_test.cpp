// A controller error that meets a macro's move, for every state that runs
// macros (kStatesThatRunMacros) and for a macro of its own (the session's
// start): the macro's wait ends, what leaves for the controller after the
// error is the stop and the outputs off, never the macro's next command, and
// the state the macro ran for ends through its own error path (a job's: its
// error sequence, as on an error of the job's own lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "job/load/job_loader.h"
#include "job/runner/job_runner.h"
#include "job/runner/runner_state.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/macros/macro_executor_steps.h"
#include "modes/tests/mode_fixture.h"
#include "modes/tool_change/tool_change.h"

namespace {

constexpr int32_t kMacroOption = 492;  // the controller offers macros
constexpr int32_t kOutputOn = 35;
constexpr int32_t kMoveX = 1;
constexpr int32_t kHomeX = 37;
constexpr int32_t kProbeZ = 45;
constexpr int32_t kSpindle = 242;
constexpr int32_t kCoolant = 243;

// Spindle on, a move that meets the error (a relative X move of 20 mm,
// homing X or probing the Z zero point), the coolant on: the coolant must
// never follow the error.
void DefineSpindleMoveCoolant(int32_t macro, int32_t moveOpcode) {
  ClearMacroList(macro);
  AppendMacroNode(macro, kOutputOn, kSpindle, 0, 0);
  AppendMacroNode(macro, moveOpcode, moveOpcode == kMoveX ? 20000 : 0, 0, 0);
  AppendMacroNode(macro, kOutputOn, kCoolant, 0, 0);
}

class MacroControllerErrorTest : public ModeTest {
 public:
  void SetUp() override {
    ModeTest::SetUp();
    sim_->config[kMacroOption] = 1;
    ClearMacroLists();
  }

  // A tool change with the changer: tool 5 taken, nothing in the spindle.
  void SetUpChanger() {
    ConnectTo(true);
    gToolChangerPresent = 1;
    for (int32_t slot = 1; slot <= 10; ++slot) {
      SetParam(param::WWX1 + slot - 1, 1000 * slot);
      SetParam(param::WWY1 + slot - 1, 500);
      SetParam(param::WWZ1 + slot - 1, 8000);
    }
    gSlotHasSensor[5] = 1;
    sim_->inputStates[205] = true;
    gActiveTool = gDisplayedTool = 0;
    gToolChangeRequest = tcGrabBase + 5;
  }

  void LoadHpgl(const std::string& text) {
    const std::string path = programDir_ + "job.plt";
    std::ofstream(path, std::ios::binary) << text;
    gJobFile = path;
    StateStackOp(soSet, psFileLoaded);
    gLoadSubState = 0;
    LoadConvertStep();
    LoadConvertStep();
  }
};

struct MacroErrorCase {
  const char* name;
  int32_t served;  // the state below the macro; psIdle: a macro of its own
  int32_t macro;
  int32_t moveOpcode;
  const char* moveLine;  // the macro's move as it leaves: direct or job mode
  std::function<void(MacroControllerErrorTest&)> start;
  // The move runs down after the error: the next three status replies
  // report the machine moving.
  bool runsDown = false;
  // A job's resume point when it starts (resumed there), and after the error.
  int32_t resumeAt = 0;
};

// A job of one path, started or resumed at its element `resumeAt`.
void StartJobAt(MacroControllerErrorTest& t, int32_t resumeAt) {
  t.ConnectTo(true);
  t.LoadHpgl("IN;SP1;PU0,0;PD400,0;PD400,400;PU0,0;SP0;");
  gJobCopies = gParamTable[param::PRGW].value;
  if (resumeAt != 0) {
    ModeTest::SetParam(param::RESUME, 1);
    gJobResumeElement = resumeAt;
  }
  StateStackOp(soPush, psJob);
  if (resumeAt == 0) return;
  // The operator chooses the resume once the job asks.
  for (int32_t elapsed = 0; elapsed < 5000 && gJobState != jsStartChoice; elapsed += 5) t.ModeStep();
  RequestJobResume();
}

std::vector<MacroErrorCase> Cases() {
  return {
      {"session start", psIdle, kSessionStartMacro, kMoveX, "$E4,x20000",
       [](MacroControllerErrorTest& t) {
         t.ConnectTo(true);
         gMacroNumber = kSessionStartMacro;
         StateStackOp(soPush, psMacro);
       }},
      {"before homing", psHoming, kBeforeHomingMacro, kMoveX, "$E4,x20000",
       [](MacroControllerErrorTest& t) {
         t.ConnectTo(false);
         StateStackOp(soPush, psHoming);
       }},
      // The probe's long Z move is stopped, and the homing takes the error
      // on once the machine stands, before its next step homes the fourth
      // axis.
      {"probing before homing", psHoming, kBeforeHomingMacro, kProbeZ, "$E86,z999999",
       [](MacroControllerErrorTest& t) {
         t.ConnectTo(false);
         gProbeAvailable = 1;
         gHas4thAxis = gHas4thAxisReference = 1;
         ModeTest::SetParam(param::X4RF, 0);  // homed first
         StateStackOp(soPush, psHoming);
       },
       true},
      {"after homing", psHoming, kAfterHomingMacro, kMoveX, "$E4,x20000",
       [](MacroControllerErrorTest& t) {
         t.ConnectTo(false);
         StateStackOp(soPush, psHoming);
       }},
      {"before tool change", psToolChange, kBeforeToolChangeMacro, kMoveX, "V4,x20000",
       [](MacroControllerErrorTest& t) {
         t.SetUpChanger();
         StateStackOp(soPush, psToolChange);
       }},
      {"changer take-up", psToolChange, kChangerTakeUpMacro, kMoveX, "V4,x20000",
       [](MacroControllerErrorTest& t) {
         t.SetUpChanger();
         StateStackOp(soPush, psToolChange);
       }},
      // A job's macro ends at once, and the job's error sequence stops and
      // ends the job before its next state sends anything: no pen goes down.
      {"job start", psJob, kJobStartMacro, kMoveX, "V4,x20000", [](MacroControllerErrorTest& t) { StartJobAt(t, 0); }},
      {"before pen down", psJob, kBeforePenDownMacro, kMoveX, "V4,x20000",
       [](MacroControllerErrorTest& t) { StartJobAt(t, 0); }},
      // A homing and a probing wait for an event the error never sends.
      {"homing in a job's macro", psJob, kJobStartMacro, kHomeX, "$Hx",
       [](MacroControllerErrorTest& t) { StartJobAt(t, 0); }},
      {"probing in a job's macro", psJob, kJobStartMacro, kProbeZ, "$E86,z999999",
       [](MacroControllerErrorTest& t) {
         StartJobAt(t, 0);
         gProbeAvailable = 1;
       },
       true},
      // The error comes before the approach: the resume point stays where
      // the job was stopped, so that the next resume neither skips nor
      // repeats a move.
      {"resumed job's start", psJob, kJobStartMacro, kMoveX, "V4,x20000",
       [](MacroControllerErrorTest& t) { StartJobAt(t, 3); }, false, 3},
  };
}

// Every state the code says runs macros has a case, so that a new one fails
// here until its macro's controller error is played.
TEST_F(MacroControllerErrorTest, EveryStateThatRunsMacrosHasACase) {
  const std::vector<MacroErrorCase> cases = Cases();
  for (const int32_t state : kStatesThatRunMacros) {
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [state](const MacroErrorCase& c) { return c.served == state; }))
        << "no case for state " << state;
  }
}

TEST_F(MacroControllerErrorTest, TheMacrosWaitEndsAndItsStateTakesTheError) {
  int32_t played = 0;
  for (const MacroErrorCase& c : Cases()) {
    // 62: both limit switches of an axis (the state ends, the reference is
    // lost); 30: the controller refuses the move, nothing stops by itself.
    for (const int32_t error : {62, 30}) {
      SCOPED_TRACE(std::string(c.name) + " error " + std::to_string(error));
      TearDown();
      SetUp();
      DefineSpindleMoveCoolant(c.macro, c.moveOpcode);
      sim_->errorReplies[c.moveLine] = error;
      c.start(*this);
      const int32_t stateBelow = c.served == psIdle ? psMacro : c.served;
      // What left before the error, and whether the macro reached it.
      std::size_t linesAtError = 0;
      std::size_t motionsAtError = 0;
      std::size_t outputsOnAtError = 0;
      int32_t pollsAtError = 0;
      int32_t pollsBeforeTheBox = -1;  // status queries between the error and its box
      bool erred = false;
      for (int32_t elapsed = 0; elapsed < 60000 && (OnStack(stateBelow) || OnStack(psMacro)); elapsed += 5) {
        ModeStep();
        if (!erred && std::find(sim_->Lines().begin(), sim_->Lines().end(), c.moveLine) != sim_->Lines().end()) {
          erred = true;
          linesAtError = sim_->Lines().size();
          motionsAtError = sim_->MotionLines().size();
          outputsOnAtError = sim_->OutputOnLines().size();
          pollsAtError = sim_->CountLines("@X");
          if (c.runsDown) sim_->movingReplies = 3;
        }
        if (erred && pollsBeforeTheBox < 0 && !boxes_.Shown().empty()) {
          pollsBeforeTheBox = sim_->CountLines("@X") - pollsAtError;
        }
      }
      ASSERT_TRUE(erred) << "the macro never reached its move";
      ++played;
      EXPECT_FALSE(OnStack(psMacro)) << "the macro waits for ever";
      EXPECT_FALSE(OnStack(stateBelow)) << "the state the macro ran for did not end";
      EXPECT_FALSE(boxes_.Shown().empty()) << "the error was not shown";
      const std::vector<std::string> after(sim_->Lines().begin() + static_cast<std::ptrdiff_t>(linesAtError),
                                           sim_->Lines().end());
      auto sent = [&after](const std::string& line) { return std::find(after.begin(), after.end(), line) != after.end(); };
      EXPECT_TRUE(sent("@B"));
      // A probing's macro ends once the machine stands, and only then does its
      // state take the error on.
      if (c.runsDown) {
        EXPECT_GE(pollsBeforeTheBox, 4);
      }
      if (c.served == psJob) {
        // The job's error sequence: its stop first, the spindle the macro
        // switched on off, the job ended whatever the error, nothing of the
        // macro nor of the job moving or switched on after it but the
        // collet that keeps the tool clamped ("$A40").
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.front(), "@B") << "the macro or the job sent on after the error";
        EXPECT_FALSE(sim_->outputStates[kSpindle]);
        EXPECT_EQ(gJobState, 0);
        EXPECT_EQ(GetJobResumePoint(), c.resumeAt);
        EXPECT_EQ(sim_->MotionLines().size(), motionsAtError) << "a motion after the error";
        for (std::size_t n = outputsOnAtError; n < sim_->OutputOnLines().size(); ++n) {
          EXPECT_EQ(sim_->OutputOnLines()[n], "$A40") << "an output went on after the error";
        }
        continue;
      }
      // The macro's stop and the spindle it switched on off, nothing more of it.
      EXPECT_TRUE(sent("@Q242,0"));
      EXPECT_EQ(sim_->OutputOnLines().size(), outputsOnAtError) << "an output went on after the error";
      // A homing ends unreferenced on any error its macro took, before or
      // after the reference run, without another move.
      if (error == 62 || c.served == psHoming) {
        EXPECT_EQ(sim_->MotionLines().size(), motionsAtError) << "a motion after the error";
      }
      if (c.served == psHoming) {
        EXPECT_EQ(gHomingCompleted, 0);
        EXPECT_EQ(sim_->CountLines("@S"), error == 62 ? 1 : 0);
      }
    }
  }
  EXPECT_EQ(played, 2 * static_cast<int32_t>(Cases().size()));
}

// The activity that waited for a homing (a job that homes before it starts)
// goes with the homing its macro's error ended: nothing of the homing nor
// of the job moves on the machine left unreferenced.
TEST_F(MacroControllerErrorTest, AJobThatWaitedForTheHomingEndsWithIt) {
  for (const int32_t error : {30, 62}) {
    SCOPED_TRACE(error);
    TearDown();
    SetUp();
    DefineSpindleMoveCoolant(kBeforeHomingMacro, kMoveX);
    sim_->errorReplies["$E4,x20000"] = error;
    ConnectTo(true);
    gHasReferenceSwitches = 1;
    SetParam(param::REFJOB, 1);
    LoadHpgl("IN;SP1;PU0,0;PD400,0;PD400,400;PU0,0;SP0;");
    gJobCopies = gParamTable[param::PRGW].value;
    StateStackOp(soPush, psJob);
    std::size_t motionsAtError = 0;
    bool erred = false;
    for (int32_t elapsed = 0; elapsed < 60000 && (OnStack(psJob) || OnStack(psHoming)); elapsed += 5) {
      ModeStep();
      if (!erred && sim_->CountLines("$E4,x20000") != 0) {
        erred = true;
        motionsAtError = sim_->MotionLines().size();
      }
    }
    ASSERT_TRUE(erred) << "the homing's macro never reached its move";
    EXPECT_FALSE(OnStack(psJob));
    EXPECT_FALSE(OnStack(psHoming));
    EXPECT_EQ(sim_->MotionLines().size(), motionsAtError) << "a motion after the error";
    EXPECT_EQ(gHomingCompleted, 0);
  }
}

// An error that comes as a macro a state runs has just seen its last
// standstill (its end reached, the tick not yet handed back): the state
// takes it on before its next step sends anything.
TEST_F(MacroControllerErrorTest, AnErrorAsTheMacroReachesItsEndStopsTheStateBeforeItsNextLine) {
  struct EndCase {
    const char* name;
    int32_t macro;
    int32_t served;
    std::function<void(MacroControllerErrorTest&)> start;
  };
  const std::vector<EndCase> cases = {
      {"before tool change", kBeforeToolChangeMacro, psToolChange,
       [](MacroControllerErrorTest& t) {
         t.SetUpChanger();
         StateStackOp(soPush, psToolChange);
       }},
      {"before homing", kBeforeHomingMacro, psHoming,
       [](MacroControllerErrorTest& t) {
         t.ConnectTo(false);
         StateStackOp(soPush, psHoming);
       }},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ClearMacroList(c.macro);
    AppendMacroNode(c.macro, kMoveX, 20000, 0, 0);
    c.start(*this);
    bool erred = false;
    std::size_t motionsAtError = 0;
    std::size_t linesAt = 0;
    for (int32_t elapsed = 0; elapsed < 60000 && (OnStack(c.served) || OnStack(psMacro)); elapsed += 5) {
      ModeStep();
      if (!erred && OnStack(psMacro) && gMacroStep == mssEnd) {
        erred = true;
        gControllerError = 62;
        motionsAtError = sim_->MotionLines().size();
        linesAt = sim_->Lines().size();
      }
    }
    ASSERT_TRUE(erred);
    // The state's own stop is the first line after the error.
    ASSERT_GT(sim_->Lines().size(), linesAt);
    EXPECT_EQ(sim_->Lines()[linesAt], "@S");
    EXPECT_FALSE(OnStack(c.served));
    EXPECT_FALSE(boxes_.Shown().empty());
    for (std::size_t n = motionsAtError; n < sim_->MotionLines().size(); ++n) {
      ADD_FAILURE() << "motion after the error: " << sim_->MotionLines()[n];
    }
  }
}

}  // namespace
