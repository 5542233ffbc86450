// Every program state, and every sub-step of the machine modes' tables, the
// job's states and a macro's steps: a link lost there sends "@B" before the
// link counts as offline, or the state is one the code names standing. What
// is standing comes from the code's own tables (StandingProgramState, the
// modes' standing spans through ModeTables, JobMayMove, MacroMayMove), not
// from a copy of them; what is checked is what left for the controller.
// Whatever the state, an output left on (the spindle or the coolant switched
// by hand, an output of the job's byte) is switched off before the link
// counts as offline, and the program counts it off; the collet keeps the
// tool. The same holds below a command chain and a question window (they
// own no motion) and below a macro that has not begun (it answers for the
// state it serves). The sub-steps checked run past the highest any table
// uses, so that a sub-step added later counts as moving unless it is named
// standing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/seams/main_view.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_states.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/macros/macro_executor_steps.h"
#include "modes/modes_install.h"
#include "modes/tests/mode_fixture.h"

namespace {

// Above the highest sub-step of every mode table and job state.
constexpr int32_t kSubStepsChecked = 1000;

// Whether the code names the state standing at the sub-step its table
// keeps now (LinkLossTableTest::SetSubStep): a state known to stand, a mode
// or the job outside their moving sub-steps, a macro that has not begun. A
// state nobody answers for counts as moving.
bool Standing(int32_t state) {
  if (StandingProgramState(state)) return true;
  if (state == psJob) return !JobMayMove();
  if (state == psMacro) return !MacroMayMove();
  for (const TModeTable& table : ModeTables()) {
    if (table.state == state) return !table.steps().MayMove();
  }
  return false;
}

// The main window as the link going offline sees it: how many stops the
// controller had received when the offline text went up.
class TOfflineWitness final : public TMainView {
 public:
  explicit TOfflineWitness(const ControllerSim& sim) : sim_(sim) {}
  void SetStatusPanelText(int32_t panel, const char* /*text*/) override {
    if (panel == 0 && gOffline) {
      stopsWhenOffline = sim_.CountLines("@B");
      linesWhenOffline = sim_.Lines().size();
    }
  }
  void SetComponentEnabled(TViewForm /*form*/, const char* /*name*/, bool /*enabled*/) override {}

  int32_t stopsWhenOffline = -1;
  std::size_t linesWhenOffline = 0;

 private:
  const ControllerSim& sim_;
};

// How a state is placed on the stack: on top, or with something above it
// that owns no motion of its own.
enum class TAbove { Nothing, CommandChain, Question, MacroNotBegun };

// The output left on as the link is lost: switched by hand (the manual
// panel, the signal test) or in the job's output byte.
enum class TOutputOn { SpindleByHand, CoolantByHand, JobSpindle, JobCoolant, JobDosing };
constexpr int32_t kOutputKinds = 5;

struct TCase {
  int32_t state;
  int32_t subStep;
  TAbove above;
  TOutputOn output;
};

int32_t OutputCode(TOutputOn output) {
  switch (output) {
    case TOutputOn::SpindleByHand:
    case TOutputOn::JobSpindle: return kSpindle;
    case TOutputOn::CoolantByHand:
    case TOutputOn::JobCoolant: return kCoolant;
    default: return kDosing;
  }
}

// Whether the controller took a line that switches the job's output `code`
// off: "@Q<named output>,0", or an output byte ("A%02X") without its bit.
bool SwitchedOff(const std::vector<std::string>& lines, std::size_t count, int32_t code) {
  const std::string named = "@Q" + std::to_string(NamedOutput(code)) + ",0";
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == named) return true;
    if (line.size() == 3 && line[0] == 'A' && (std::stoi(line.substr(1), nullptr, 16) & (1 << (code - 1))) == 0) {
      return true;
    }
  }
  return false;
}

std::string Describe(const TCase& c) {
  static const char* const kAbove[] = {"", " below a command chain", " below a question", " below a macro"};
  return "state " + std::to_string(c.state) + " sub-step " + std::to_string(c.subStep) +
         kAbove[static_cast<int32_t>(c.above)] + ", output kind " + std::to_string(static_cast<int32_t>(c.output));
}

class LinkLossTableTest : public ModeTest {
 public:
  // The state's sub-step as its table keeps it.
  static void SetSubStep(int32_t state, int32_t subStep) {
    if (state == psJob) gJobState = subStep;
    if (state == psMacro) gMacroStep = subStep;
    for (const TModeTable& table : ModeTables()) {
      if (table.state == state) table.steps().GoTo(subStep);
    }
  }
  static void ClearSubSteps() {
    gJobState = gMacroStep = 0;
    for (const TModeTable& table : ModeTables()) table.steps().GoTo(0);
  }

  // The link is lost in the case's state; "" when the case holds, else what went wrong.
  std::string LoseLinkIn(const TCase& c, TOfflineWitness& witness) {
    ClearSubSteps();
    ResetStateStack();
    StateStackOp(soPush, c.state);
    SetSubStep(c.state, c.subStep);
    const bool standing = Standing(c.state);
    if (c.above == TAbove::CommandChain) StateStackOp(soPush, psCommand);
    if (c.above == TAbove::Question) StateStackOp(soPush, psQuestion);
    if (c.above == TAbove::MacroNotBegun) StateStackOp(soPush, psMacro);
    gOffline = 0;
    gSpindleOn = c.output == TOutputOn::SpindleByHand ? 1 : 0;
    gCoolantOn = c.output == TOutputOn::CoolantByHand ? 1 : 0;
    SetOutputBits(0, 0, false);
    SetOutputBits(kCollet, 0, false);
    if (c.output >= TOutputOn::JobSpindle) SetOutputBits(OutputCode(c.output), 0, false);
    sim_->ClearLog();
    witness.stopsWhenOffline = -1;
    witness.linesWhenOffline = 0;
    TakeLinkOffline();
    if (!gOffline) return "the link did not go offline";
    if (standing && sim_->CountLines("@B") != 0) return "a standing state was stopped";
    if (!standing && witness.stopsWhenOffline < 1) return "no stop before the link went offline";
    const int32_t code = OutputCode(c.output);
    if (!SwitchedOff(sim_->Lines(), witness.linesWhenOffline, code)) {
      return "output " + std::to_string(code) + " not switched off before the link went offline";
    }
    const int32_t byte = SetOutputBits(-kKeepOnlyCollet, 0, false);  // a code that only reads the byte
    if (gSpindleOn || gCoolantOn || (byte & (1 << (code - 1))) != 0) return "the program still counts an output on";
    if (gToolClamped != 1 || sim_->CountLines("@Q248") != 0) return "the collet let go of the tool";
    return "";
  }
};

TEST_F(LinkLossTableTest, EveryStateAndSubStepIsStoppedOrNamedStanding) {
  ConnectTo(true);
  // The job and macro tables reach no further than the sub-steps checked.
  for (const TJobStateRange& range : JobStateRanges()) ASSERT_LT(range.last, kSubStepsChecked);
  ASSERT_LT(mssEnd, kSubStepsChecked);

  std::vector<TCase> cases;
  for (int32_t state = 0; state <= kHighestProgramState; ++state) {
    if (state == psCommand || state == psQuestion) continue;  // they own no motion: checked above each state
    bool tabled = state == psJob || state == psMacro;
    for (const TModeTable& table : ModeTables()) tabled = tabled || table.state == state;
    const int32_t subSteps = !tabled ? 1 : state == psMacro ? mssEnd + 1 : kSubStepsChecked;
    for (int32_t subStep = 0; subStep < subSteps; ++subStep) {
      for (TAbove above : {TAbove::Nothing, TAbove::CommandChain, TAbove::Question, TAbove::MacroNotBegun}) {
        // A macro serves no macro.
        if (state == psMacro && above == TAbove::MacroNotBegun) continue;
        // Each state's sub-steps and placings take the outputs in turn.
        const auto output = static_cast<TOutputOn>((subStep + static_cast<int32_t>(above)) % kOutputKinds);
        cases.push_back({state, subStep, above, output});
      }
    }
  }
  TMainView& view = MainView();
  TOfflineWitness witness(*sim_);
  SetMainView(&witness);
  int32_t failures = 0;
  int32_t standing = 0;
  for (const TCase& c : cases) {
    const std::string fault = LoseLinkIn(c, witness);
    if (c.above == TAbove::Nothing && fault.empty() && sim_->CountLines("@B") == 0) ++standing;
    if (fault.empty()) continue;
    ADD_FAILURE() << Describe(c) << ": " << fault;
    if (++failures > 20) break;
  }
  SetMainView(&view);
  ClearSubSteps();
  ResetStateStack();
  SetOutputBits(0, 0, false);
  // Every mode table was walked in the four placings.
  EXPECT_GT(cases.size(), 4u * ModeTables().size() * kSubStepsChecked);
  RecordProperty("cases", static_cast<int>(cases.size()));
  RecordProperty("standing", standing);
}

// A command chain or a question with nothing below it owns no motion: the
// link goes offline without a stop.
TEST_F(LinkLossTableTest, AChainOrAQuestionAloneStopsNothing) {
  ConnectTo(true);
  for (int32_t state : {psCommand, psQuestion}) {
    ResetStateStack();
    StateStackOp(soSet, state);
    gOffline = 0;
    sim_->ClearLog();
    TakeLinkOffline();
    EXPECT_TRUE(gOffline);
    EXPECT_EQ(sim_->CountLines("@B"), 0) << state;
  }
  ResetStateStack();
}

}  // namespace
