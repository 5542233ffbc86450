// Fixture of the service-function tests (psSpecial): the mode fixture
// connected to a referenced simulated controller, with helpers that start a
// request, run to a sub-step and compare the transcript with a golden file.
#pragma once

#include <string>

#include "core/base/state_stack.h"
#include "core/seams/mode_control.h"
#include "modes/special/special.h"
#include "modes/special/special_windows.h"
#include "modes/tests/mode_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

class SpecialTest : public ModeTest {
 public:
  void SetUp() override {
    ModeTest::SetUp();
    ConnectTo(true);
  }
  void Start(int32_t request) {
    gSpecialRequest = request;
    StateStackOp(soPush, psSpecial);
  }
  // Ticks until psSpecial is at the sub-step; false when limit_ms passed first.
  bool RunUntilStep(int32_t subStep, int32_t limit_ms = 10000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
      ModeStep();
      if (gSpecialStep == subStep) return true;
    }
    return false;
  }
  // Ticks until the simulator has taken the line `count` times.
  bool RunUntilSent(const std::string& line, int32_t count = 1, int32_t limit_ms = 10000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
      if (sim_->CountLines(line) >= count) return true;
      ModeStep();
    }
    return false;
  }
  static TRecordingSpecialWindows& Windows() { return RecordingSpecialWindows(); }
  void ExpectGolden(const char* file) { EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + file), Transcript()); }
};
