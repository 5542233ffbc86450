// The shared steps of loading a job file, and the start file.
#include "core/program/job_file_load.h"

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/state_stack.h"
#include "core/params/param_files.h"
#include "core/params/registry_settings.h"
#include "core/program/program_flags.h"
#include "core/seams/job_control.h"
#include "core/seams/main_view.h"


namespace {

constexpr int32_t kScalePanel = 5;

// Accepts both separators: "C:\jobs\a.nc" gives "a.nc", and a path that ends in a separator gives
// an empty name.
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
  // With a sequence on top, only the bottom slot is rewritten: the sequence stays the current
  // state, and popping back to depth 0 arrives at the loaded job.
  if (gStateDepth > 0) {
    gStateStack[0] = psFileLoaded;
  } else {
    StateStackOp(soSet, psFileLoaded);
  }
}

}  // namespace

void LoadJobFile(const std::string& path, const char* sessionLogText) {
  JobControl().MarkJobNotConverted();
  gJobFile = path;
  SessionLog(sessionLogText);
  JobControl().DetectFileFormat();
  JobControl().RequestNewFileLoad();
  // Replaces the current state at whatever depth, unlike the start file, which spares a sequence
  // above the base. The two polls get here from the idle or loaded-job step.
  StateStackOp(soSet, psFileLoaded);
  EnableStartControls();
  gParamsChanged = 0;
  JobControl().ClearJobResumePoint();
  JobControl().MarkNewJobLoaded();
  TraceLoad(path);
  MainView().SetStatusPanelText(kScalePanel, "0:0");
}

void LoadStartupFile() {
  if (gJobFile.empty()) return;
  // A missing file only clears the name; the program state and the start controls stay as they
  // were.
  if (!FileExists(gJobFile)) {
    gJobFile.clear();
    return;
  }
  JobControl().MarkJobNotConverted();
  SessionLog(gJobFile.c_str());
  // Read before the loaded-job state is entered, so the job's own parameters are in place when the
  // dispatcher later runs the conversion step.
  GetParameters(gJobFile);
  JobControl().RequestNewFileLoad();
  EnterFileLoadedState();

  EnableStartControls();
  JobControl().DetectFileFormat();
  // Cleared after the parameters were read, so that reading them does not leave the change flag
  // set.
  gParamsChanged = 0;
  JobControl().ClearJobResumePoint();
  // The whole path is stored, file name included, not just the folder.
  WriteSetting(setting::LastDir, 0, 0, gJobFile.c_str());
  JobControl().MarkNewJobLoaded();
  TraceLoad(gJobFile);
}
