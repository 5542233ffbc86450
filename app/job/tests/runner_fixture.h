// Fixture of the job runner tests: the command-sequencer fixture (a simulated
// controller on the fake library, a driven clock) with the job code and the
// runner installed, a job loaded from HPGL text, and the display timer's
// companions that show the progress dialog and the tool-change message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "job/runner/job_windows.h"
#include "testing/command_fixture.h"

// A job of two drawn paths, one statement per line.
inline constexpr char kTwoPaths[] =
    "IN;SP1;\nPU0,0;\nPD400,0;\nPD400,400;\nPU800,800;\nPD1200,800;\nPU0,0;\nSP0;\n";
// Axis mask of a move of X, Y and Z.
inline constexpr int32_t kAxesXYZ = 7;

class JobRunnerTest : public CommandTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // One TimerStep, and every 100 ms the job's display companions.
  void JobStep();
  void RunJob(int32_t ms);
  // Connects to a referenced controller and clears the simulator's log.
  void ConnectReferenced();
  // Writes the HPGL text to job.plt and loads it as the job.
  void LoadHpgl(const std::string& text);
  // Sets the repeat count and pushes psJob, as the start command does.
  void StartJob();
  // Ticks until the job has ended; false when limit_ms passed first.
  bool RunUntilJobEnds(int32_t limit_ms = 120000);
  // The same, the operator closing every tool-change message with OK.
  bool RunUntilJobEndsClosingMessages(int32_t limit_ms = 120000);
  // Ticks until gJobState is state; false when limit_ms passed first.
  bool RunUntilState(int32_t state, int32_t limit_ms = 60000);
  static bool JobRunning();
  // The machine modes the job pushes (homing, the park move, measuring a
  // tool) end at once and are logged: "homing", "park 0", "tool 42".
  static void RecordPushedModes();
  static const std::vector<std::string>& PushedModes();
  static void SetParameter(int32_t number, int32_t value);
  TRecordingJobWindows& JobWindowsLog() { return RecordingJobWindows(); }

 private:
  int32_t sinceCompanions_ms_ = 0;
};
