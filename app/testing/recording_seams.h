// Recording versions of the core's upward seams (core/seams/job_control.h,
// mode_control.h, windows.h) for tests: every call is appended as
// "Name args" to one log that the three share, so a test sees the order of
// the calls across subsystems; questions and the spindle voltage are answered
// as the test tells.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/file_names.h"
#include "core/seams/job_control.h"
#include "core/seams/mode_control.h"
#include "core/seams/windows.h"

using TCallLog = std::vector<std::string>;

class TRecordingJobControl final : public TJobControl {
 public:
  explicit TRecordingJobControl(TCallLog& log) : log_(log) {}
  void LoadConvertStep() override { log_.push_back("LoadConvertStep"); }
  void MarkJobNotConverted() override { log_.push_back("MarkJobNotConverted"); }
  void DetectFileFormat() override { log_.push_back("DetectFileFormat " + gJobFile); }
  void RequestNewFileLoad() override { log_.push_back("RequestNewFileLoad"); }
  void MarkNewJobLoaded() override { log_.push_back("MarkNewJobLoaded"); }
  void ClearJobResumePoint() override { log_.push_back("ClearJobResumePoint"); }
  void CancelJob() override { log_.push_back("CancelJob"); }
  void CancelMacro() override { log_.push_back("CancelMacro"); }
  void SetOutputBits(int32_t code) override { log_.push_back("SetOutputBits " + std::to_string(code)); }
  void StopJobOnLeaving() override { log_.push_back("StopJobOnLeaving"); }
  void SetActiveTool(int32_t tool) override { log_.push_back("SetActiveTool " + std::to_string(tool)); }
  void ShowPendingMoveMessage() override { log_.push_back("ShowPendingMoveMessage"); }
  void ShowPendingJobDialog() override { log_.push_back("ShowPendingJobDialog"); }

 private:
  TCallLog& log_;
};

class TRecordingModeControl final : public TModeControl {
 public:
  explicit TRecordingModeControl(TCallLog& log) : log_(log) {}
  void AbortHoming() override { log_.push_back("AbortHoming"); }
  void StopManualOnHood() override { log_.push_back("StopManualOnHood"); }
  void StopMotorTest() override { log_.push_back("StopMotorTest"); }
  void StopJoystickOnHood() override { log_.push_back("StopJoystickOnHood"); }
  void AbortPositionMove() override { log_.push_back("AbortPositionMove"); }
  void AbortToolChange() override { log_.push_back("AbortToolChange"); }
  void AbortDigitize() override { log_.push_back("AbortDigitize"); }
  void TakeControllerError(int32_t state) override { log_.push_back("TakeControllerError " + std::to_string(state)); }
  void ShowOutputsOff() override { log_.push_back("ShowOutputsOff"); }
  int32_t SpindleVoltagePercent() override { return spindlePercent; }
  void ConfigureJoystick(const TJoystickSetup& setup) override {
    log_.push_back("ConfigureJoystick");
    joystick = setup;
  }
  void ShowToolChangeProgress() override { log_.push_back("ShowToolChangeProgress"); }
  void ShowHomingProgress() override { log_.push_back("ShowHomingProgress"); }
  void ShowPositionMoveProgress() override { log_.push_back("ShowPositionMoveProgress"); }
  void ShowSpecialForms() override { log_.push_back("ShowSpecialForms"); }
  void ShowJoystickCalibration() override { log_.push_back("ShowJoystickCalibration"); }
  void ShowJoystickPanel() override { log_.push_back("ShowJoystickPanel"); }
  void ManualKeys() override { log_.push_back("ManualKeys"); }
  void HomingKeys() override { log_.push_back("HomingKeys"); }
  void PositionMoveKeys() override { log_.push_back("PositionMoveKeys"); }
  int32_t CurrentChangeTool() override { return changeTool; }

  // What the signal test has set; -1 none.
  int32_t spindlePercent = -1;
  // The tool the tool change brings; 0 none.
  int32_t changeTool = 0;
  // The joystick set-up taken last.
  TJoystickSetup joystick;

 private:
  TCallLog& log_;
};

class TRecordingWindows final : public TWindows {
 public:
  explicit TRecordingWindows(TCallLog& log) : log_(log) {}
  void HighlightFileListLine(int32_t element) override {
    log_.push_back("HighlightFileListLine " + std::to_string(element));
  }
  void ShowPositionWindow() override { log_.push_back("ShowPositionWindow"); }
  void ClosePositionWindow() override { log_.push_back("ClosePositionWindow"); }
  void RefreshPositionWindow() override { log_.push_back("RefreshPositionWindow"); }
  void UpdatePositionWindow(int32_t axis, int32_t value) override {
    log_.push_back("UpdatePositionWindow " + std::to_string(axis) + " " + std::to_string(value));
  }
  int32_t AskQuestion(const char* text) override {
    log_.push_back(std::string("AskQuestion ") + text);
    return questionAnswer;
  }
  int32_t ShowExtMessages(int32_t mode) override {
    log_.push_back("ShowExtMessages " + std::to_string(mode));
    return 0;
  }
  void ShowPendingExtMessages() override { log_.push_back("ShowPendingExtMessages"); }
  void ShowStopwatch() override { log_.push_back("ShowStopwatch"); }
  void CloseStopwatch() override { log_.push_back("CloseStopwatch"); }
  void CloseFileList() override { log_.push_back("CloseFileList"); }
  void DisableExtMessageControls(int32_t message) override {
    log_.push_back("DisableExtMessageControls " + std::to_string(message));
  }
  bool CheckPassword() override {
    log_.push_back("CheckPassword");
    return passwordAccepted;
  }
  void ShowParamDialog(const char* page) override {
    log_.push_back(std::string("ShowParamDialog ") + (page != nullptr ? page : "(current)"));
    if (showParamDialog) showParamDialog(page);
  }
  // Shows a parameter dialog of the test's own, where one asks for it.
  std::function<void(const char*)> showParamDialog;
  int32_t LastParamPage() override { return lastParamPage; }
  bool ShowStartFromDialog(bool markedLine, bool resumePoint, int32_t& mode, int32_t& value) override {
    log_.push_back(std::string("ShowStartFromDialog") + (markedLine ? " marked" : "") + (resumePoint ? " resume" : ""));
    mode = startFromMode;
    value = startFromValue;
    return startFromChosen;
  }
  void ShowEditor(const char* path) override { log_.push_back(std::string("ShowEditor ") + path); }

  // The operator's answer to the question window (1 yes); by default no
  // question window exists.
  int32_t questionAnswer = kNoQuestionWindow;
  // The password lock's answer, the parameter dialog's last page, and the
  // start-from dialog's choice (chosen: "Start").
  bool passwordAccepted = true;
  int32_t lastParamPage = 0;
  bool startFromChosen = false;
  int32_t startFromMode = 0;
  int32_t startFromValue = 0;

 private:
  TCallLog& log_;
};

// The three recorders over one log.
class TRecordingSeams {
 public:
  // Empties the log, resets the answers and installs the three recorders.
  void Install();
  // Restores the do-nothing defaults.
  static void Uninstall();

  bool Called(const std::string& call) const;
  // The calls that begin with prefix, in order.
  TCallLog CallsStartingWith(const std::string& prefix) const;

  TCallLog calls;
  TRecordingJobControl job{calls};
  TRecordingModeControl modes{calls};
  TRecordingWindows windows{calls};
};
