// Fixture of the joystick jogging tests on the fault paths: connected, the
// machine referenced, a dead zone of 5 and a full scale of 20, X at 15000 at
// full deflection; the panel's modal loop runs what the test gives it.
#pragma once

#include <functional>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "modes/joystick/joystick_windows.h"
#include "modes/tests/mode_fixture.h"

class JoystickJogTest : public ModeTest {
 public:
  void SetUp() override {
    ModeTest::SetUp();
    ConnectTo(true);
    SetParam(param::JSMIN, 5);
    SetParam(param::JSNR, 20);
    SetParam(param::GM1X, 15000);
    gMachineReferenced = 1;
  }
  // Pushes psJoystickMove and runs `run` while its panel is open; the panel
  // closes when `run` returns.
  void WhilePanelOpen(const std::function<void()>& run) {
    RecordingJoystickWindows().whileOpen = run;
    StateStackOp(soPush, psJoystickMove);
    ASSERT_TRUE(RunUntilGone(psJoystickMove));
    RecordingJoystickWindows().whileOpen = nullptr;
  }
};
