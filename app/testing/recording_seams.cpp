// The recorders of the core's upward seams.
#include "testing/recording_seams.h"

#include <algorithm>

// Puts the three recorders in place of the core's seams and answers queries on their shared log.
// Install starts from an empty log and default answers, so a test sets its own answers afterwards.
void TRecordingSeams::Install() {
  calls.clear();
  modes.spindlePercent = -1;
  modes.changeTool = 0;
  modes.joystick = TJoystickSetup{};
  windows.questionAnswer = kNoQuestionWindow;
  windows.passwordAccepted = true;
  windows.lastParamPage = 0;
  windows.startFromChosen = false;
  windows.startFromMode = windows.startFromValue = 0;
  SetJobControl(&job);
  SetModeControl(&modes);
  SetWindows(&windows);
}

void TRecordingSeams::Uninstall() {
  SetJobControl(nullptr);
  SetModeControl(nullptr);
  SetWindows(nullptr);
}

bool TRecordingSeams::Called(const std::string& call) const {
  // Compares the whole entry, arguments included: "SetActiveTool" does not match "SetActiveTool
  // 4".
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TCallLog TRecordingSeams::CallsStartingWith(const std::string& prefix) const {
  TCallLog found;
  for (const std::string& call : calls) {
    if (call.starts_with(prefix)) found.push_back(call);
  }
  return found;
}
