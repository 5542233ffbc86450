// Entry points of the job, mode and window code that the core calls. Those
// subsystems sit above the core, so they install their functions at start;
// an entry left empty does nothing.
#pragma once

#include <cstdint>

// The common speed limits of the path, for controllers that know no per-axis
// speeds: micrometres per second and ramp units, as the parameters.
struct TPathLimits {
  int32_t maxSpeed;
  int32_t ramp;
  int32_t startSpeed;
};

struct TCoreHooks {
  // Idle duties and the loaded-job step of the dispatcher.
  void (*PollTransferFile)() = nullptr;
  void (*PollFileHandOver)() = nullptr;
  void (*RefreshPositionWindow)() = nullptr;
  void (*LoadConvertStep)() = nullptr;
  void (*ShowExtMessages)(int32_t mode) = nullptr;
  // Ends the program through the main window's normal shutdown.
  void (*CloseMainWindow)() = nullptr;
  // Forgets the resume point of an interrupted job.
  void (*ClearJobResumePoint)() = nullptr;
  // What an opened protective hood aborts, by the running program state.
  void (*CancelJob)() = nullptr;
  void (*AbortHoming)() = nullptr;
  void (*StopManualOnHood)() = nullptr;  // all outputs off, then stop jogging
  void (*StopMotorTest)() = nullptr;
  void (*AbortPositionMove)() = nullptr;
  void (*AbortToolChange)() = nullptr;
  void (*AbortDigitize)() = nullptr;

  // Macro executor: whether the macro of an event exists.
  bool (*MacroDefined)(int32_t number) = nullptr;
  // Registry settings by number; ReadSetting is true only when the value was read.
  bool (*ReadSetting)(int32_t number, int32_t* value, int32_t* resultValue, char* text) = nullptr;
  int32_t (*WriteSetting)(int32_t number, int32_t value, int32_t secondValue, const char* text) = nullptr;
  // Main window: functions shown or hidden by parameter OEM; the product name
  // in the texts; the question window TFrage with a text, giving its modal
  // result (1 = yes).
  void (*SetOEMMode)() = nullptr;
  void (*ApplyProductName)() = nullptr;
  int32_t (*AskQuestion)(const char* text) = nullptr;
  // Floating position window.
  void (*ShowPositionWindow)() = nullptr;
  void (*ClosePositionWindow)() = nullptr;
  // Parameter dialog: disables the controls of external message 0..19.
  void (*DisableExtMessageControls)(int32_t message) = nullptr;
  // Job runner: the output byte of the job and the active tool.
  void (*SetOutputBits)(int32_t bits) = nullptr;
  void (*SetActiveTool)(int32_t tool) = nullptr;
  // Signal test: spindle voltage in percent, -1 when none is set there.
  int32_t (*GetSpindleVoltagePercent)() = nullptr;
};

extern TCoreHooks gCoreHooks;

// Calls a hook when it is installed.
template <typename Fn, typename... Args>
inline void CallHook(Fn* fn, Args... args) {
  if (fn != nullptr) fn(args...);
}

// Calls a hook that gives a result; fallback when it is not installed.
template <typename R, typename... Params, typename... Args>
inline R CallHookOr(R (*fn)(Params...), R fallback, Args... args) {
  return fn != nullptr ? fn(args...) : fallback;
}
