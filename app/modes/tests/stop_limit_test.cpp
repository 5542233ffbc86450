// Every stop has an end. Every program state, at every sub-step of the
// code's own tables (the modes' ModeTables, the job's JobStateRanges, a
// macro's steps, as the link-loss walk takes them), is stopped as the hood
// stops it (StopMotionOwner, the dispatcher's one table of each state's
// stop) against a controller that takes the stop and never stands: it
// acknowledges "@B", stops nothing and reports motion for good. Where a
// stop leaves, what the state waits for ends:
//   - within TOB of that stop and a poll, with error 100 shown: nothing
//     then may move by the code's own tables (MotionMayRun);
//   - at once when the Stop is asked for again while it waits, the output
//     the program switched on before off at once, and no box then or later;
//   - no sooner when the hood opens while it waits (the hood is no second
//     Stop): the output off at once, the wait ended at TOB with error 100;
// and either way that output is off. The
// oracle is what left for the controller (its output's state) and the
// tables' own answer, not a list of states.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/link/serial_link.h"
#include "core/link/stop_watch.h"
#include "core/params/macro_file.h"
#include "core/program/dispatcher.h"
#include "job/job_reset.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_states.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/macros/macro_executor_steps.h"
#include "modes/modes_install.h"
#include "modes/modes_reset.h"
#include "modes/tests/mode_fixture.h"

namespace {

constexpr int32_t kWalkedSubSteps = 1000;  // above the highest of every table
constexpr int32_t kWalkStopLimit_ms = 600;  // TOB, as the test sets it
// The slowest poll that may bring the report of motion after TOB (the
// keep-alive's, 750 ms after the last line sent), and the state's own end.
constexpr int32_t kWalkPollAndEnd_ms = 1000;
constexpr int32_t kWalkStopLeaves_ms = 200;  // the Stop's line goes out within
constexpr int32_t kWalkAgainAfter_ms = 100;  // the Stop asked for again, within TOB
constexpr int32_t kWalkAgainEnds_ms = 50;
constexpr int32_t kWalkedOutput = 100;  // an output the program switched on, M70

enum class TStopAgain { No, Yes, Hood };

class StopLimitTest : public ModeTest {
 public:
  static void SetSubStep(int32_t state, int32_t subStep) {
    if (state == psJob) gJobState = subStep;
    if (state == psMacro) gMacroStep = subStep;
    for (const TModeTable& table : ModeTables()) {
      if (table.state == state) table.steps().GoTo(subStep);
    }
  }
  // The state's sub-step as its table keeps it.
  static int32_t SubStep(int32_t state) {
    if (state == psJob) return gJobState;
    if (state == psMacro) return gMacroStep;
    for (const TModeTable& table : ModeTables()) {
      if (table.state == state) return table.steps().Current();
    }
    return 0;
  }
  static int32_t SubStepsOf(int32_t state) {
    if (state == psMacro) return mssEnd + 1;
    bool tabled = state == psJob;
    for (const TModeTable& table : ModeTables()) tabled = tabled || table.state == state;
    return tabled ? kWalkedSubSteps : 1;
  }

  // Online, the state alone at the sub-step, an output switched on, the
  // controller taking every stop without standing.
  void Place(int32_t state, int32_t subStep) {
    if (gOffline) ConnectTo(true);
    ResetStateStack();
    ResetJobState();
    ResetModesState();
    ForgetStop();
    sim_->inputStates[ControllerSim::kHoodInput] = false;
    gHoodOpen = 0;
    TakeHoodOpened();
    SetParam(param::TOB, kWalkStopLimit_ms);
    SetParam(param::TOP, 5000);
    sim_->movingReplies = 0;
    sim_->neverStands = false;
    SendCommand(Link(), ("@Q" + std::to_string(kWalkedOutput) + ",1\r").c_str());
    RunModes(20);
    // A macro runs its own commands, from the start's: it probes the Z zero
    // point, then moves X.
    ClearMacroList(kSessionStartMacro);
    AppendMacroNode(kSessionStartMacro, moProbeZ, 0, 0, 0);
    AppendMacroNode(kSessionStartMacro, moMoveX, 20000, 0, 0);
    gProbeAvailable = 1;
    if (state == psMacro) {
      gMacroNumber = kSessionStartMacro;
      gMacroNode = FirstMacroNode();
    }
    StateStackOp(soPush, state);
    SetSubStep(state, subStep);
    gMachineReferenced = 1;
    gMachineMoving = 1;
    gEvMoveDone = gEvHomingDone = gEvProbeTouched = gEvProbeReleased = 0;
    sim_->neverStands = true;
    ClearSentLines();
    boxes_.Clear();
  }
  // Ticks until the stop leaves: false when none does (the state sends no
  // stop from this sub-step).
  bool StopLeaves() {
    for (int32_t elapsed = 0; elapsed < kWalkStopLeaves_ms; elapsed += 5) {
      if (sim_->CountLines("@B") > 0) return true;
      ModeStep();
    }
    return sim_->CountLines("@B") > 0;
  }
  // The state is on the stack in a sub-step it waited in, and may move by
  // its table there.
  static bool StillWaiting(int32_t state, const std::set<int32_t>& waits) {
    return OnStack(state) && waits.count(SubStep(state)) != 0 && MotionMayRun();
  }
  // Ticks while the state still waits in the sub-steps it waited in, up to
  // limit_ms; the time it took.
  int32_t RunWhileWaiting(int32_t state, const std::set<int32_t>& waits, int32_t limit_ms) {
    int32_t elapsed = 0;
    for (; elapsed < limit_ms && StillWaiting(state, waits); elapsed += 5) ModeStep();
    return elapsed;
  }
  // Ticks for ms; the sub-steps the state passed through.
  std::set<int32_t> Wait(int32_t state, int32_t ms) {
    std::set<int32_t> seen{SubStep(state)};
    for (int32_t elapsed = 0; elapsed < ms && OnStack(state); elapsed += 5) {
      ModeStep();
      if (OnStack(state)) seen.insert(SubStep(state));
    }
    return seen;
  }
  bool OutputOn() const { return sim_->outputStates.count(kWalkedOutput) != 0 && sim_->outputStates.at(kWalkedOutput); }
  int32_t LinkBrokenShown() const {
    int32_t shown = 0;
    for (const auto& box : boxes_.Shown()) shown += box.text == "Verbindung abgebrochen" ? 1 : 0;
    return shown;
  }

  // The state is stopped at the sub-step; false when it sends no stop from
  // there. Else where it waits after its stop (its sub-step as the stop left).
  bool Stop(int32_t state, int32_t subStep, int32_t& waitsIn) {
    Place(state, subStep);
    StopMotionOwner();
    // A Stop that lets the running move end (the motor test's) is pressed again.
    if (!StopLeaves()) {
      StopMotionOwner();
      if (!StopLeaves()) return false;
    }
    waitsIn = SubStep(state);
    return true;
  }
  // What follows the stop; "" when it holds, else what went wrong.
  // `waited`: the state still waited at TOB (it waits for the stop).
  std::string AfterTheStop(int32_t state, TStopAgain again, bool& waited) {
    if (again == TStopAgain::Yes) {
      const std::set<int32_t> waits = Wait(state, kWalkAgainAfter_ms);
      if (!StillWaiting(state, waits)) return "it did not wait";
      StopMotionOwner();
      if (RunWhileWaiting(state, waits, kWalkAgainEnds_ms + 5) > kWalkAgainEnds_ms) {
        return "a Stop asked for again did not end the wait";
      }
      if (OutputOn()) return "the output switched on before stayed on after the Stop asked for again";
      // Nothing of the stop given up takes the link later.
      RunModes(kWalkStopLimit_ms + kWalkPollAndEnd_ms);
      if (LinkBrokenShown() != 0) return "a Stop asked for again showed the link broken";
    } else if (again == TStopAgain::Hood) {
      const std::set<int32_t> waits = Wait(state, kWalkAgainAfter_ms);
      if (!StillWaiting(state, waits)) return "it did not wait";
      sim_->OpenHood();
      RunModes(kWalkAgainEnds_ms);
      if (OutputOn()) return "the output switched on before stayed on with the hood open";
      if (!StopUnconfirmed()) return "the hood gave the stop's wait up";
      // What it waits in until TOB, as without the hood.
      const std::set<int32_t> hoodWaits = Wait(state, kWalkStopLimit_ms - kWalkAgainAfter_ms - kWalkAgainEnds_ms);
      if (RunWhileWaiting(state, hoodWaits, kWalkPollAndEnd_ms + 5) > kWalkPollAndEnd_ms) {
        return "still waiting after TOB with the hood open";
      }
      if (LinkBrokenShown() != 1) return "the stop's wait with the hood open did not end with its error once";
    } else {
      // What it waits in until TOB; beyond it, the reports of motion that
      // follow give the stop up.
      const std::set<int32_t> waits = Wait(state, kWalkStopLimit_ms);
      waited = OnStack(state) && MotionMayRun();
      if (RunWhileWaiting(state, waits, kWalkPollAndEnd_ms + 5) > kWalkPollAndEnd_ms) {
        return "still waiting " + std::to_string(kWalkStopLimit_ms + kWalkPollAndEnd_ms) + " ms after the stop";
      }
      if (waited && LinkBrokenShown() != 1) return "the stop's wait did not end with its error once";
      RunModes(kWalkPollAndEnd_ms);
    }
    if (OutputOn()) return "the output switched on before stayed on";
    return "";
  }
};

TEST_F(StopLimitTest, EveryStopEndsWithinTobOrAtTheSecondStop) {
  sim_->config[492] = 1;  // the macro option
  ConnectTo(true);
  for (const TJobStateRange& range : JobStateRanges()) ASSERT_LT(range.last, kWalkedSubSteps);
  ASSERT_LT(mssEnd, kWalkedSubSteps);
  int32_t failures = 0;
  // The waits walked: each place a state waits in after its stop, once.
  std::set<std::pair<int32_t, int32_t>> waitsWalked;
  std::map<int32_t, int32_t> stopsByState;
  int32_t secondStops = 0;
  for (int32_t state = 0; state <= kHighestProgramState; ++state) {
    if (state == psCommand || state == psQuestion) continue;  // they own no motion
    for (int32_t subStep = 0; subStep < SubStepsOf(state); ++subStep) {
      int32_t waitsIn = -1;
      if (!Stop(state, subStep, waitsIn)) continue;
      ++stopsByState[state];
      // Each wait after a stop is walked once, both ways.
      if (!waitsWalked.insert({state, waitsIn}).second) continue;
      // TOB after the stop; where the state waited for it, the Stop asked
      // for again before, and the hood opened before.
      bool waited = false;
      for (TStopAgain again : {TStopAgain::No, TStopAgain::Yes, TStopAgain::Hood}) {
        if (again != TStopAgain::No && (!waited || !Stop(state, subStep, waitsIn))) continue;
        const std::string fault = AfterTheStop(state, again, waited);
        if (fault.empty()) continue;
        ADD_FAILURE() << "state " << state << " sub-step " << subStep << " (waiting in " << waitsIn << "): " << fault;
        if (++failures > 20) return;
      }
      if (waited) ++secondStops;
    }
  }
  // Each state with a stop of its own was walked: the job, the homing, the
  // manual mode, the position move, the tool change, digitizing, the motor
  // test, the joystick and a macro.
  for (int32_t state : {psJob, psHoming, psManual, psPositionMove, psToolChange, psDigitize, psSpecial, psJoystickMove,
                        psMacro}) {
    EXPECT_GT(stopsByState[state], 0) << "state " << state << " sent no stop";
  }
  RecordProperty("waits", static_cast<int>(waitsWalked.size()));
  RecordProperty("second stops", secondStops);
}

}  // namespace
