// Program-state stack and dispatcher.
#include <fstream>
#include <string>

#include "core/base/file_names.h"
#include "core/base/state_stack.h"
#include "core/link/serial_link.h"
#include "core/params/registry_settings.h"
#include "core/program/dispatcher.h"
#include "core/seams/main_view.h"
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

}  // namespace
