// Fixture of the tests that run the program against the controller
// simulator: the core fixture with a simulated controller on the fake
// library, the 100 ms display timer that shows the command progress windows,
// and the registry settings by number.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/seams/progress_window.h"
#include "sim/controller_sim.h"
#include "testing/core_fixture.h"

class CommandTest : public CoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // Public so that the case tables' functions can reach them.
  // One system tick: the simulator first, then poll and step, and every
  // 100 ms the display timer's ShowCommandProgress.
  void Step(int32_t ms = 5);
  // One 5 ms tick: Step, or with throughSystemTick the tick of the
  // program's timer, which SystemTick holds while a modal box holds another
  // (it only advances the clock then).
  void TimerStep();
  bool throughSystemTick = false;
  void Run(int32_t ms);
  // Ticks until no psCommand is current; false when limit_ms passed first.
  bool RunUntilCommandEnds(int32_t limit_ms = 30000);
  // Opens the link over the fake library and runs the connect sequence to its end.
  void Connect();
  // Sets gCommandNumber, pushes psCommand and runs it to its end.
  void RunCommand(int32_t command);

  // Made anew for every SetUp.
  std::unique_ptr<ControllerSim> sim_;

  TRecordingProgressWindows& ProgressLog() { return RecordingProgressWindows(); }
  // Whether the core made this call of a seam ("SetActiveTool 4").
  bool Called(const std::string& call) const;
  // A registry setting as ReadSetting finds it (the position for 21 to 24);
  // nothing when it was never kept. SetSetting keeps a value.
  std::optional<int32_t> Setting(int32_t number) const;
  void SetSetting(int32_t number, int32_t value);
  // Whether the macros were cleared, the program's parameter file was
  // written, and the protocol trace holds a text.
  bool MacrosCleared() const;
  bool ProgramParamsSaved() const;
  bool TraceHas(const std::string& text) const;

 private:
  static bool IsPositionSetting(int32_t number);

  int32_t sinceDisplay_ms_ = 0;
};
