// Program-state stack and dispatcher.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/file_names.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/serial_link.h"
#include "core/params/registry_settings.h"
#include "core/program/dispatcher.h"
#include "core/seams/main_view.h"
#include "core/seams/mode_control.h"
#include "sim/fake_tvlink.h"
#include "testing/core_fixture.h"

namespace {

using StateStackTest = CoreTest;

TEST_F(StateStackTest, FullStackRefusesThe257thPush) {
  for (int32_t i = 0; i < kStateStackSize; ++i) {
    EXPECT_EQ(StateStackOp(soPush, 100 + i), 100 + i);
  }
  EXPECT_EQ(gStateDepth, kStateStackSize);
  EXPECT_TRUE(boxes_.Shown().empty());

  EXPECT_EQ(StateStackOp(soPush, 7), 100 + kStateStackSize - 1);
  EXPECT_EQ(gProgramState, 100 + kStateStackSize - 1);
  EXPECT_EQ(gStateDepth, kStateStackSize);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Zustandstack voll");

  // Unwinding gives back every saved state, the oldest (psIdle) last.
  for (int32_t i = kStateStackSize - 2; i >= 0; --i) EXPECT_EQ(StateStackOp(soPop), 100 + i);
  EXPECT_EQ(StateStackOp(soPop), psIdle);
}

TEST_F(StateStackTest, PopOnEmptyStackShowsErrorAndKeepsState) {
  StateStackOp(soSet, psFileLoaded);
  EXPECT_EQ(StateStackOp(soPop), psFileLoaded);
  EXPECT_EQ(gProgramState, psFileLoaded);
  EXPECT_EQ(gStateDepth, 0);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Zustandstack leer");
}

TEST_F(StateStackTest, PeekGetAndSet) {
  EXPECT_EQ(StateStackOp(soPeek), psIdle);  // empty stack: the current state
  StateStackOp(soSet, psFileLoaded);
  StateStackOp(soPush, psJob);
  StateStackOp(soPush, psMacro);
  EXPECT_EQ(StateStackOp(soPeek), psJob);
  EXPECT_EQ(StateStackOp(soGet), psMacro);
  EXPECT_EQ(StateStackOp(99), psMacro);  // unknown codes act like soGet
  EXPECT_EQ(StateStackOp(soSet, psQuestion), psQuestion);
  EXPECT_EQ(gStateDepth, 2);  // soSet leaves the stack alone
}

// The state that owns the motion, for the link's loss and the hood alike:
// below command chains and questions the state they were pushed above.
TEST_F(StateStackTest, TheMotionBelongsToTheStateBelowChainsAndQuestions) {
  struct Case {
    std::vector<int32_t> stack;  // the oldest first, the current one last
    int32_t ownerDepth;
  };
  const Case cases[] = {
      {{psIdle}, 0},
      {{psIdle, psJob}, 1},
      {{psIdle, psJob, psCommand}, 1},
      {{psIdle, psJob, psQuestion, psCommand}, 1},
      {{psIdle, psToolChange, psMacro, psCommand}, 2},
      {{psCommand}, -1},
      {{psQuestion, psCommand}, -1},
      {{psIdle, psCommand, psHoming}, 2},
      {{psIdle, psCommand, psHoming, psQuestion}, 2},
  };
  for (const Case& c : cases) {
    ResetStateStack();
    StateStackOp(soSet, c.stack.front());
    for (std::size_t i = 1; i < c.stack.size(); ++i) StateStackOp(soPush, c.stack[i]);
    SCOPED_TRACE(::testing::Message() << "depth " << gStateDepth << " current " << gProgramState);
    EXPECT_EQ(MotionOwnerDepth(), c.ownerDepth);
    if (c.ownerDepth >= 0) {
      EXPECT_FALSE(OwnsNoMotion(StateAtDepth(c.ownerDepth)));
    }
  }
  EXPECT_EQ(StateAtDepth(-1), -1);
  EXPECT_EQ(StateAtDepth(gStateDepth + 1), -1);
}

TEST_F(StateStackTest, RegisteredStepRunsOncePerTick) {
  static int steps = 0;
  steps = 0;
  RegisterStateStep(psHoming, [] { ++steps; });
  StateStackOp(soPush, psHoming);
  RunStateStep();
  RunStateStep();
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(gProgramState, psHoming);
}

TEST_F(StateStackTest, UnfilledStatePopsItself) {
  StateStackOp(soSet, psFileLoaded);
  StateStackOp(soPush, psDigitize);
  RunStateStep();
  EXPECT_EQ(gProgramState, psFileLoaded);
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(StateStackTest, StatesWithoutStepRunNothingButTheTickStillPolls) {
  for (int32_t state : {static_cast<int32_t>(psQuestion), 2, 11, 18, 1000, -1}) {
    StateStackOp(soSet, state);
    RunStateStep();
    EXPECT_EQ(gProgramState, state) << state;
  }
  EXPECT_TRUE(seams_.calls.empty());

  // The tick's link poll is independent of the state: the offline poll goes out.
  UseFakeLibrary();
  InitCOMPort();
  StateStackOp(soSet, psQuestion);
  fake_tvlink::TakeSent();
  RunFor(2010);
  EXPECT_EQ(fake_tvlink::TakeSent(), "@M\r");
}

TEST_F(StateStackTest, IdleAndFileLoadedRunTheirDutiesInOrder) {
  // The idle duties: the transfer file, then a handed-over file, then the position window.
  InitProgramFileNames();
  std::ofstream(gTmpFile) << "PU;";
  const std::string handed = programDir_ + "HANDED.PLT";
  std::ofstream(handed) << "PU;";
  WriteSetting(setting::NewFile, 0, 0, handed.c_str());
  RunStateStep();
  EXPECT_EQ(gJobFile, handed);
  EXPECT_EQ(seams_.CallsStartingWith("MarkNewJobLoaded").size(), 2u);
  EXPECT_EQ(seams_.calls.back(), "RefreshPositionWindow");

  seams_.calls.clear();
  RunStateStep();  // psFileLoaded
  EXPECT_EQ(seams_.calls, (TCallLog{"LoadConvertStep", "ShowExtMessages 1", "RefreshPositionWindow"}));

  seams_.calls.clear();
  gExitPending = 1;
  RunStateStep();  // the exit check belongs to psIdle only
  EXPECT_EQ(RecordingView().CloseRequests(), 0);

  StateStackOp(soSet, psIdle);
  RunStateStep();
  EXPECT_EQ(RecordingView().CloseRequests(), 1);
}

TEST_F(StateStackTest, OtherInstanceRunsNoStateAtAll) {
  static int steps = 0;
  steps = 0;
  RegisterStateStep(psJob, [] { ++steps; });
  gOtherInstance = 1;
  RunStateStep();
  StateStackOp(soPush, psJob);
  RunStateStep();
  EXPECT_TRUE(seams_.calls.empty());
  EXPECT_EQ(steps, 0);
}

// The protective hood holds every program state that starts a motion at
// its first step: error 12 once, the state dropped before its step runs.
// The rest begin (what moves in them later asks the hood on its own); a
// number that is no state counts as moving.
TEST_F(StateStackTest, WithTheHoodOpenEveryStateThatMovesIsRefusedAtItsFirstStep) {
  constexpr int32_t kMotorTest = 3;
  constexpr int32_t kNoStates[] = {2, 11};
  struct Case {
    int32_t state;
    int32_t specialRequest;
    bool refused;
  };
  std::vector<Case> cases;
  for (int32_t state = psIdle; state <= kHighestProgramState; ++state) {
    const bool moves = state == psHoming || state == psPositionMove || state == psJob || state == psToolChange ||
                       std::find(std::begin(kNoStates), std::end(kNoStates), state) != std::end(kNoStates);
    if (state == psSpecial) {
      for (int32_t request = 1; request <= 4; ++request) cases.push_back({state, request, request == kMotorTest});
    } else {
      cases.push_back({state, 0, moves});
    }
  }
  static int32_t stepped = -1;
  for (int32_t state = psIdle; state <= kHighestProgramState; ++state) {
    RegisterStateStep(state, [] { stepped = gProgramState; });
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << c.state << " request " << c.specialRequest);
    for (const bool hood : {true, false}) {
      ResetStateStack();
      RunStateStep();  // idle has begun
      boxes_.Clear();
      gHoodOpen = hood ? 1 : 0;
      gSpecialRequest = c.specialRequest;
      gCommandNumber = 0;
      stepped = -1;
      StateStackOp(soPush, c.state);
      RunStateStep();
      const bool refused = hood && c.refused;
      EXPECT_EQ(boxes_.Shown().size(), refused ? 1u : 0u) << "hood " << hood;
      if (refused) {
        EXPECT_EQ(gProgramState, psIdle);
        EXPECT_EQ(stepped, -1);
      }
    }
  }
  gHoodOpen = 0;
  gSpecialRequest = 0;
}

// The homing refused at its start takes with it the activity that was pushed
// to run after it (a job, jogging), and the position check it was asked for;
// a state that had begun below stays and is stopped as the hood stops it.
TEST_F(StateStackTest, ARefusedStateTakesTheActivityThatWaitedForIt) {
  static int steps = 0;
  steps = 0;
  RegisterStateStep(psJob, [] { ++steps; });
  RegisterStateStep(psHoming, [] { ++steps; });
  StateStackOp(soSet, psFileLoaded);
  RunStateStep();
  gHoodOpen = 1;
  gPositionCheckMode = 1;
  StateStackOp(soPush, psJob);
  StateStackOp(soPush, psHoming);
  seams_.calls.clear();
  RunStateStep();
  EXPECT_EQ(gProgramState, psFileLoaded);
  EXPECT_EQ(gStateDepth, 0);
  EXPECT_EQ(gPositionCheckMode, 0);
  EXPECT_EQ(steps, 0);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Schutzhaube nicht geschlossen");
  EXPECT_TRUE(seams_.CallsStartingWith("CancelJob").empty());

  // A job that runs asks for a measurement: refused, the job is stopped.
  gHoodOpen = 0;
  StateStackOp(soPush, psJob);
  RunStateStep();
  ASSERT_EQ(steps, 1);
  gHoodOpen = 1;
  gToolChangeRequest = 41;
  {
    const TPushScope job(StepPusher(gStateDepth));  // the job's own measurement
    StateStackOp(soPush, psToolChange);
  }
  RunStateStep();
  EXPECT_EQ(gProgramState, psJob);
  EXPECT_EQ(gToolChangeRequest, 0);
  EXPECT_EQ(seams_.CallsStartingWith("CancelJob").size(), 1u);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(boxes_.Shown().size(), 2u);
  gHoodOpen = 0;
}

// A command chain pushed on top of the state, which has not begun, and the
// hood opening under the chain: one step with the opening latched.
void OpenTheHoodUnderACommandChainAbove(int32_t state, TRecordingSeams& seams) {
  RunStateStep();
  StateStackOp(soPush, state);
  gCommandNumber = 0;
  StateStackOp(soPush, psCommand);
  seams.calls.clear();
  gHoodOpen = 1;
  LatchHoodOpened();
  RunStateStep();
}

// A command chain on top of a state that has not begun (the positions taken
// over before a tool change): the hood opening stops nothing, so that the
// change is not left in its stop for the next one; its first step refuses it.
TEST_F(StateStackTest, TheHoodOpeningLeavesAStateThatHasNotBegunToItsFirstStep) {
  OpenTheHoodUnderACommandChainAbove(psToolChange, seams_);
  EXPECT_TRUE(seams_.CallsStartingWith("AbortToolChange").empty());
  if (gProgramState == psCommand) StateStackOp(soPop);  // the chain ends
  ASSERT_EQ(gProgramState, psToolChange);
  RunStateStep();
  EXPECT_EQ(gProgramState, psIdle);
  EXPECT_TRUE(seams_.CallsStartingWith("AbortToolChange").empty());
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  gHoodOpen = 0;

  // Jogging under the start without homing: a state that stands at its
  // first step is stopped by the hood as it would be running (its outputs
  // off), also before it has begun.
  ResetStateStack();
  OpenTheHoodUnderACommandChainAbove(psManual, seams_);
  EXPECT_EQ(seams_.CallsStartingWith("StopManualOnHood").size(), 1u);
  gHoodOpen = 0;
}

}  // namespace

namespace push_rule {

// Who pushes in a case of the table below.
enum class TWho { Operator, OwnStep, OwnWindow, OtherWindow, Link };
const char* const kWho[] = {"the operator", "its own step", "its own window", "another state's window", "the link"};

// The states that act on nothing when they run, pinned: a question, and
// the two states of a program at rest. Every other number acts.
bool Acts(int32_t state) { return state != psIdle && state != psFileLoaded && state != psQuestion; }

bool gPushed = false;

}  // namespace push_rule

// The at-rest rule where every state is pushed: with each program state
// running (the dispatcher has stepped since it was pushed), every state is
// pushed by each kind of pusher. A state that acts is refused above a
// running state that acts unless that state pushes it for itself (from its
// step or its window) or the link's supervision pushes its connect; a
// refused push changes nothing, sends nothing and notes the refusal.
TEST_F(StateStackTest, AStateThatActsIsPushedAboveARunningOneOnlyByItsOwner) {
  using namespace push_rule;
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "v");
  UseFakeLibrary();
  InitCOMPort();
  constexpr int32_t kStates = kHighestProgramState + 2;  // one number past the last state
  int32_t cases = 0;
  int32_t refusals = 0;
  for (int32_t running = 0; running < kStates; ++running) {
    for (int32_t pushed = 0; pushed < kStates; ++pushed) {
      for (int32_t who = 0; who <= static_cast<int32_t>(TWho::Link); ++who) {
        SCOPED_TRACE(::testing::Message() << "state " << pushed << " pushed by " << kWho[who] << " above " << running);
        ResetStateStack();
        StateStackOp(soSet, psFileLoaded);
        if (running != psFileLoaded) StateStackOp(soPush, running);
        SettleStateStack();  // the running state has begun
        const std::vector<int32_t> before(gStateStack, gStateStack + gStateDepth);
        const int32_t depth = gStateDepth;
        fake_tvlink::TakeSent();
        const std::string traceBefore = ReadProgramFile("TORVIK.PRO");
        TPusher pusher;
        switch (static_cast<TWho>(who)) {
          case TWho::Operator: break;
          case TWho::OwnStep: pusher = StepPusher(gStateDepth); break;
          case TWho::OwnWindow: pusher = StatePusher(running); break;
          case TWho::OtherWindow: pusher = StatePusher(running == psTeachIn ? psDigitize : psTeachIn); break;
          case TWho::Link: pusher = LinkSupervisionPusher(); break;
        }
        {
          const TPushScope scope(pusher);
          gPushed = PushState(pushed);
        }
        const bool owner = who == static_cast<int32_t>(TWho::OwnStep) || who == static_cast<int32_t>(TWho::OwnWindow) ||
                           who == static_cast<int32_t>(TWho::Link);
        const bool refused = Acts(pushed) && Acts(running) && !owner;
        ++cases;
        EXPECT_EQ(gPushed, !refused);
        EXPECT_EQ(fake_tvlink::TakeSent(), "");
        const std::string trace = ReadProgramFile("TORVIK.PRO").substr(traceBefore.size());
        if (refused) {
          ++refusals;
          EXPECT_EQ(gStateDepth, depth);
          EXPECT_EQ(gProgramState, running);
          EXPECT_EQ(std::vector<int32_t>(gStateStack, gStateStack + gStateDepth), before);
          EXPECT_NE(trace.find("State " + std::to_string(pushed) + " refused: " + std::to_string(running) + " runs"),
                    std::string::npos);
        } else {
          EXPECT_EQ(gStateDepth, depth + 1);
          EXPECT_EQ(gProgramState, pushed);
          EXPECT_EQ(trace.find("refused"), std::string::npos);
        }
      }
    }
  }
  // Every number acts but three; each pair was pushed by each of the five.
  EXPECT_EQ(cases, kStates * kStates * 5);
  EXPECT_EQ(refusals, (kStates - 3) * (kStates - 3) * 2);
  StopProtocolTrace();
  ResetStateStack();
}

// What a state's step pushes, it pushes for itself: the dispatcher runs
// every step as that state's pusher. A state pushed since the dispatcher's
// last step has not begun: the same command pushes on top of it (a job,
// then the homing it needs). Once a step ran, the operator's push is
// refused, also above a state uncovered since. A run of refusals that
// leaves the stack as it was is noted once; a pushed question never acts.
TEST_F(StateStackTest, OnlyWhatRanSinceTheLastStepStandsInTheOperatorsWay) {
  using namespace push_rule;
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "v");
  RegisterStateStep(psJob, [] { gPushed = PushState(psToolChange); });
  RegisterStateStep(psHoming, [] {});
  RegisterStateStep(psToolChange, [] {});
  StateStackOp(soSet, psFileLoaded);
  EXPECT_TRUE(PushState(psJob));
  EXPECT_TRUE(PushState(psHoming));  // the job has not begun: the same command
  RunStateStep();                      // the homing has begun
  EXPECT_FALSE(PushState(psToolChange));
  EXPECT_FALSE(PushState(psCommand));
  EXPECT_TRUE(PushState(psQuestion));  // a question acts on nothing
  StateStackOp(soPop);
  StateStackOp(soPop);  // the homing ended: the job below it counts as begun
  EXPECT_EQ(gProgramState, psJob);
  EXPECT_FALSE(PushState(psToolChange));
  gPushed = false;
  RunStateStep();  // the job's step pushes its own tool change
  EXPECT_TRUE(gPushed);
  EXPECT_EQ(gProgramState, psToolChange);
  StateStackOp(soPop);
  StateStackOp(soPop);
  EXPECT_TRUE(PushState(psToolChange));  // at rest again
  StopProtocolTrace();
  const std::string trace = ReadProgramFile("TORVIK.PRO");
  std::size_t notes = 0;
  for (std::size_t at = trace.find("refused"); at != std::string::npos; at = trace.find("refused", at + 1)) ++notes;
  // The two refusals above the homing leave the stack as it was: one note;
  // the one above the job another.
  EXPECT_EQ(notes, 2u);
  ResetStateStack();
}

// What one command pushes after a chain ran and ended (a job and the homing
// on top of it) is that command's. A running state's window pushes above
// the state's own chain, the operator does not; the window's state is its
// topmost entry (a manual mode below a job does not push for the one above).
TEST_F(StateStackTest, AWindowPushesForItsStateAboveThatStatesOwnChain) {
  StateStackOp(soSet, psFileLoaded);
  EXPECT_TRUE(PushState(psCommand));
  RunStateStep();  // the chain ends itself
  ASSERT_EQ(gProgramState, psFileLoaded);
  EXPECT_TRUE(PushState(psJob));
  EXPECT_TRUE(PushState(psHoming));
  ResetStateStack();
  StateStackOp(soSet, psFileLoaded);
  StateStackOp(soPush, psManual);
  StateStackOp(soPush, psCommand);
  SettleStateStack();
  EXPECT_FALSE(PushState(psCommand));
  {
    const TPushScope panel(StatePusher(psManual));
    EXPECT_TRUE(PushState(psCommand));
  }
  ResetStateStack();
  StateStackOp(soSet, psManual);
  StateStackOp(soPush, psJob);
  StateStackOp(soPush, psManual);
  SettleStateStack();
  {
    const TPushScope panel(StatePusher(psManual));
    EXPECT_TRUE(PushState(psCommand));
  }
  ResetStateStack();
}

// A window pushes for its own state only above that state: where a state
// that acts runs above the window's state (the window left open under it),
// every state that acts is refused, the question not; and so above a
// running state that lies over the window's state's own chain.
TEST_F(StateStackTest, AWindowPushesNothingAboveARunningStateAboveItsOwn) {
  for (const int32_t running : {psJob, psToolChange, psHoming, psMacro}) {
    for (const bool ownChainBelow : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "running " << running << (ownChainBelow ? " above its chain" : ""));
      ResetStateStack();
      StateStackOp(soSet, psFileLoaded);
      StateStackOp(soPush, psManual);
      if (ownChainBelow) StateStackOp(soPush, psCommand);
      StateStackOp(soPush, running);
      SettleStateStack();
      const int32_t depth = gStateDepth;
      const TPushScope panel(StatePusher(psManual));
      for (const int32_t pushed : {psCommand, psPositionMove, psToolChange, psMacro}) {
        EXPECT_FALSE(PushState(pushed)) << pushed;
        EXPECT_EQ(gStateDepth, depth);
        EXPECT_EQ(gProgramState, running);
      }
      EXPECT_TRUE(PushState(psQuestion));
    }
  }
  ResetStateStack();
}
