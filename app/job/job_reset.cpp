// The reset of every unit of the job code.
#include "job/job_reset.h"

#include "job/load/job_host.h"
#include "job/load/job_loader.h"
#include "job/load/job_origin.h"
#include "job/model/element_builder.h"
#include "job/model/element_pool.h"
#include "job/readers/ncp_reader.h"
#include "job/readers/postscript_paths.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_windows.h"

namespace {

// Puts the job code back to its start state unit by unit, with the flag deciding only whether the
// loader's reset also frees the element pool. The host and the windows go first, so the later
// resets reach no window installed before.
void ResetJob(bool keepMemory) {
  SetJobHost(nullptr);
  SetJobWindows(nullptr);
  RecordingJobWindows().Clear();
  JobElementPool().SetLimit(0);
  if (keepMemory) {
    ResetJobLoaderKeepingMemory();
  } else {
    ResetJobLoader();
  }
  ResetElementBuilder(0.0, 0.0, 0.0);
  ResetJobOrigin();
  ResetNcpUnits();
  ResetPostScriptColours();
  ResetJobRunner();
}

}  // namespace

void ResetJobState() { ResetJob(false); }

void ResetJobStateKeepingMemory() { ResetJob(true); }
