// The shared steps of loading a job file, and the start file.
#include "job_file_load.h"

#include "core_hooks.h"
#include "file_name_utils.h"
#include "file_names.h"
#include "main_view.h"
#include "param_files.h"
#include "program_flags.h"
#include "protocol_trace.h"
#include "registry_settings.h"
#include "session_log.h"
#include "state_stack.h"

// Turns a job file path into the program's loaded state, either for a path handed in or for one
// already in gJobFile at start. Both routes share gJobFile, the state stack and the hooks in this
// table, through which the conversion flag, format detection and load request reach other code.
// The start route also checks that the file exists, reads parameters for it and records the path
// in the settings.
TJobFileHooks gJobFileHooks;

namespace {

constexpr int32_t kScalePanel = 5;

// Cuts after the last slash or backslash, whichever comes later: "C:\jobs/a.nc" gives "a.nc". A
// path ending in a separator gives an empty name.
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
  // Clearing the name keeps a missing file from standing as the current job; no hook, state or
  // setting has been touched yet.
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
  // Must follow GetParameters, so that a change mark left by that read is dropped too.
  gParamsChanged = 0;
  CallHook(gCoreHooks.ClearJobResumePoint);
  WriteSetting(setting::LastDir, 0, 0, gJobFile.c_str());
  CallHook(gJobFileHooks.MarkNewJobLoaded);
  TraceLoad(gJobFile);
}
