// Fixture of the command sequencer tests: the core fixture with the sequencer
// installed, a simulated controller on the fake library, the 100 ms display
// timer that shows the progress windows, and hooks that record what the
// sequences ask of the rest of the program.
#pragma once

#include <map>
#include <memory>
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
  void Run(int32_t ms);
  // Ticks until no psCommand is current; false when limit_ms passed first.
  bool RunUntilCommandEnds(int32_t limit_ms = 30000);
  // Opens the link over the fake library and runs the connect sequence to its end.
  void Connect();
  // Sets gCommandNumber, pushes psCommand and runs it to its end.
  void RunCommand(int32_t command);

  // Calls of the hooks, "Name args", in order.
  std::vector<std::string> calls_;
  // Values ReadSetting finds; WriteSetting stores here too.
  std::map<int32_t, int32_t> settings_;
  bool startMacroDefined_ = false;
  int32_t questionAnswer_ = 0;
  int32_t spindlePercent_ = -1;
  // Made anew for every SetUp.
  std::unique_ptr<ControllerSim> sim_;

  TRecordingProgressWindows& Windows() { return RecordingProgressWindows(); }
  bool Called(const std::string& call) const;
  // Whether the macros were cleared, the program's parameter file was
  // written, and the protocol trace holds a text.
  bool MacrosCleared() const;
  bool ProgramParamsSaved() const;
  bool TraceHas(const std::string& text) const;

 private:
  int32_t sinceDisplay_ms_ = 0;
};
