// Test fixture of the core: a fresh program state, a program folder and a
// registry of its own, scripted message boxes, recorders on the core's upward
// seams, and a tick driven by hand.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/message_box.h"
#include "testing/recording_seams.h"
#include "testing/test_program.h"

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One system-timer tick: the clock advances by ms, then poll and step.
  void Tick(int32_t ms = 5);
  // Ticks until the clock has advanced by at least ms.
  void RunFor(int32_t ms, int32_t tickMs = 5);
  // Contents of a file in the program folder ("" when absent).
  std::string ReadProgramFile(const std::string& name) const;
  // Puts the library file beside the program and binds the fake library.
  void UseFakeLibrary();

  platform::ScriptedMessageBoxes boxes_;
  // The program with its folder and registry; a new one for every SetUp.
  std::optional<TTestProgram> program_;
  // The program folder, ending in a slash.
  std::string programDir_;

 public:
  // What the core asked of the job code, the machine modes and the windows;
  // public so that the functions of case tables reach it.
  TRecordingSeams seams_;
};
