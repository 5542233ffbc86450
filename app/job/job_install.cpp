// The job code joined to the core: readers, state steps and the job control.
#include "job/job_install.h"

#include "core/base/state_stack.h"
#include "core/program/dispatcher.h"
#include "core/seams/job_control.h"
#include "job/load/conversion.h"
#include "job/load/format_detection.h"
#include "job/load/job_loader.h"
#include "job/model/data_format.h"
#include "job/readers/din_reader.h"
#include "job/readers/drill_reader.h"
#include "job/readers/multicam_reader.h"
#include "job/readers/ncp_reader.h"
#include "job/readers/postscript_reader.h"
#include "job/runner/job_runner.h"
#include "job/runner/macros/macro_executor.h"

namespace {

// Forwards the core's job-control calls to the job code's functions and flags, and fills the
// reader and state-step tables. The class keeps no data, so one instance can serve the whole
// program. Once InstallJob has run, the core's calls and the steps of psJob and psMacro land in
// the loader, the runner or the macro code.
class TJobCode final : public TJobControl {
 public:
  // The leading :: picks the free function; without it the member would call itself without end.
  void LoadConvertStep() override { ::LoadConvertStep(); }
  void MarkJobNotConverted() override { gLoadSubState = 0; }
  void DetectFileFormat() override { ::DetectFileFormat(); }
  // This only raises a flag: the loader's next watch step turns it into a reload.
  void RequestNewFileLoad() override { gReloadPending = 1; }
  void MarkNewJobLoaded() override { ::MarkNewJobLoaded(); }
  void ClearJobResumePoint() override { ::ClearJobResumePoint(); }
  void CancelJob() override { ::CancelJob(); }
  void CancelMacro() override { ::CancelMacro(); }
  void ClearResumePointOnLinkChange() override { ::ClearResumePointOnLinkChange(); }
  // A state other than psJob and psMacro gets false, so it may not move through this call.
  bool MayMove(int32_t state) override {
    if (state == psJob) return JobMayMove();
    return state == psMacro && MacroMayMove();
  }
  void StopJobOnLinkLoss() override { ::StopJobOnLinkLoss(); }
  void StopJobOnLeaving() override { ::StopJobOnLeaving(); }
  uint32_t TakeStopOutputsOff() override { return ::TakeStopOutputsOff(); }
  void SetOutputBits(int32_t code) override { ::SetOutputBits(code, 0, false); }
  void SetActiveTool(int32_t tool) override { ::SetActiveTool(tool); }
  void ShowPendingMoveMessage() override { ::ShowPendingMoveMessage(); }
  void ShowPendingJobDialog() override { ::ShowPendingJobDialog(); }
};

}  // namespace

void InstallJob() {
  // HP-GL (formats 0 and from 8 on) is the conversion's own reader.
  RegisterFileReader(dfDrill1, DrillInit, DrillNext);
  RegisterFileReader(dfDrill2, DrillInit, DrillNext);
  RegisterFileReader(dfDinIso, DinInit, DinNext);
  RegisterFileReader(dfMultiCam3D, MultiCamInit, MultiCamNext);
  RegisterFileReader(dfMultiCam2D, MultiCamInit, MultiCamNext);
  RegisterFileReader(dfIselNcp, NcpInit, NcpNext);
  RegisterFileReader(dfPostScript, PostScriptInit, PostScriptNext);
  RegisterStateStep(psJob, RunJobStep);
  RegisterStateStep(psMacro, RunMacroStep);
  // The core is handed a pointer, so the object must outlive this call; a repeated call installs
  // the same one again.
  static TJobCode jobCode;
  SetJobControl(&jobCode);
}
