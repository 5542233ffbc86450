// Fixture of the manual-mode tests.
#include "modes/tests/manual_fixture.h"

#include "core/base/controller_status.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "modes/manual/manual.h"

void ManualTest::Tick() {
  ModeStep();
  ShowManualPanel();
}

void ManualTest::RunTicks(int32_t ms) {
  for (int32_t elapsed = 0; elapsed < ms; elapsed += 5) Tick();
}

// The check follows each tick, so at least one tick runs even if the sub-step already matches, and
// a match counts only while psManual is the current state. The default limit gives 2000 ticks of 5
// ms.
bool ManualTest::RunUntilSubStep(int32_t subStep, int32_t limit_ms) {
  for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
    Tick();
    if (gManualSubStep == subStep && gProgramState == psManual) return true;
  }
  return false;
}

void ManualTest::Place(int32_t x, int32_t y, int32_t z, int32_t u) {
  const int32_t at[4] = {x, y, z, u};
  // Simulator and program get the same values, so a later position reply does not undo the
  // placement.
  for (int32_t axis = 0; axis < 4; ++axis) sim_->positions[axis] = gMachinePos[axis] = at[axis];
}

void ManualTest::StartOnline() {
  if (gOffline) ConnectTo(true);
  // Set before the push, because the mode decides on its soft limits as it starts.
  gHomingCompleted = 1;
  StateStackOp(soPush, psManual);
  ASSERT_TRUE(RunUntilSubStep(6));
  Mark();
}

void ManualTest::StartOffline() {
  StateStackOp(soPush, psManual);
  // Offline the mode rests at 74, online at 6.
  ASSERT_TRUE(RunUntilSubStep(74));
}

void ManualTest::End() {
  EndManual();
  ASSERT_TRUE(RunUntilGone(psManual, 2000));
  // The outputs' chain the end pushed runs out: the program is at rest again.
  ASSERT_TRUE(RunUntilGone(psCommand, 2000));
}

std::string ManualTest::Sent() const {
  std::string text;
  const std::vector<std::string>& lines = sim_->Lines();
  // With nothing received since the mark the text stays empty; two lines give "@M0|@M1|".
  for (std::size_t i = mark_; i < lines.size(); ++i) text += lines[i] + "|";
  return text;
}
