// Fixture of the main window's command and job-window tests: the program
// against the simulated controller (fake library), connected, with the job
// code installed, the Qt application for the windows, scripted dialogs and a
// recording desktop shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shell_open.h"
#include "testing/command_fixture.h"
#include "ui/dialogs/dialog_service.h"

// The test program's Qt application, made once and never destroyed.
void EnsureQtApplication();

class UiTest : public CommandTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  static void SetParam(int32_t number, int32_t value);
  // The saved states, oldest first, then the current one.
  static std::vector<int32_t> Stack();
  // Back to a loaded job in psFileLoaded with an empty stack, online, the
  // machine referenced or not, with or without reference switches, the hood
  // closed; the logs emptied.
  void Prepare(bool referenced, bool switches);
  // Writes the HPGL text to job.plt and loads it as the job, converted.
  void LoadHpgl(const std::string& text);
  // Texts of the message boxes shown so far.
  std::vector<std::string> Messages() const;
  // One tick, and every 100 ms the display timers' companions.
  void UiStep();
  bool RunUntilJobEnds(int32_t limit_ms = 120000);
  static bool JobRunning();

  TScriptedDialogs dialogs_;
  platform::RecordingShell shell_;

 private:
  int32_t sinceDisplay_ms_ = 0;
};
