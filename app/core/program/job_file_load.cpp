// The shared steps of loading a job file, and the start file.
#include "core/program/job_file_load.h"

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/state_stack.h"
#include "core/params/param_files.h"
#include "core/program/core_hooks.h"
#include "core/program/program_flags.h"
#include "core/program/registry_settings.h"
#include "core/seams/main_view.h"

TJobFileHooks gJobFileHooks;

namespace {

constexpr int32_t kScalePanel = 5;

std::string NameWithoutDirectory(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

void EnableStartControls() {
  for (const char* name : {"Start1", "Startab1", "StartBtn", "DateiInfo"}) SetMainEnabled(name, true);
}

void TraceLoad(const std::string& path) {
  ProtocolNote("Load CNC file");
  ProtocolNote(NameWithoutDirectory(path).c_str());
}

// The loaded job becomes the current state; a sequence that runs above the
// base state returns to it when it ends.
void EnterFileLoadedState() {
  if (gStateDepth > 0) {
    gStateStack[0] = psFileLoaded;
  } else {
    StateStackOp(soSet, psFileLoaded);
  }
}

}  // namespace

bool ApplicationIsActive() { return CallHookOr(gJobFileHooks.IsApplicationActive, true); }

void LoadJobFile(const std::string& path, const char* sessionLogText) {
  CallHook(gJobFileHooks.MarkJobNotConverted);
  gJobFile = path;
  SessionLog(sessionLogText);
  CallHook(gJobFileHooks.DetectFileFormat);
  CallHook(gJobFileHooks.RequestNewFileLoad);
  StateStackOp(soSet, psFileLoaded);
  EnableStartControls();
  gParamsChanged = 0;
  CallHook(gCoreHooks.ClearJobResumePoint);
  CallHook(gJobFileHooks.MarkNewJobLoaded);
  TraceLoad(path);
  MainView().SetStatusPanelText(kScalePanel, "0:0");
}

void LoadStartupFile() {
  if (gJobFile.empty()) return;
  if (!FileExists(gJobFile)) {
    gJobFile.clear();
    return;
  }
  CallHook(gJobFileHooks.MarkJobNotConverted);
  SessionLog(gJobFile.c_str());
  GetParameters(gJobFile);
  CallHook(gJobFileHooks.RequestNewFileLoad);
  EnterFileLoadedState();

  EnableStartControls();
  CallHook(gJobFileHooks.DetectFileFormat);
  gParamsChanged = 0;
  CallHook(gCoreHooks.ClearJobResumePoint);
  WriteSetting(setting::LastDir, 0, 0, gJobFile.c_str());
  CallHook(gJobFileHooks.MarkNewJobLoaded);
  TraceLoad(gJobFile);
}
