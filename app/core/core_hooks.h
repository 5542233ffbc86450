// Entry points of the job, mode and window code that the core calls. Those
// subsystems sit above the core, so they install their functions at start;
// an entry left empty does nothing.
#pragma once

#include <cstdint>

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
};

extern TCoreHooks gCoreHooks;

// Calls a hook when it is installed.
template <typename Fn, typename... Args>
inline void CallHook(Fn* fn, Args... args) {
  if (fn != nullptr) fn(args...);
}
