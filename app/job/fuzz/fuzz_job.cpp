// The job's fuzz targets' load of their input as a chosen job file.
#include "job/fuzz/fuzz_job.h"

#include "core/base/controller_status.h"
#include "core/base/file_names.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/fuzz/fuzz_program.h"
#include "job/job_install.h"
#include "job/job_reset.h"
#include "job/load/format_detection.h"
#include "job/load/job_loader.h"

namespace {

// Takes one input through choosing, loading and clean-up, in that order. Parameters set by a
// target belong between ChooseFuzzJob and LoadFuzzJob, because choosing starts the program afresh.
constexpr int kWatchSteps = 3;

}  // namespace

void ChooseFuzzJob(const uint8_t* data, std::size_t size) {
  StartFuzzProgram();
  ResetJobStateKeepingMemory();
  InstallJob();
  gJobFile = WriteFuzzFile("JOB.CNC", data, size);
  gParamTable[param::AI].value = 1;
  DetectFileFormat();
}

void LoadFuzzJob() {
  gJobFeaturesEnabled = 1;
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  // The first step is the conversion and the other three are watch steps, so LoadConvertStep runs
  // four times.
  for (int step = 0; step < 1 + kWatchSteps; ++step) LoadConvertStep();
}

void EndFuzzJob() {
  ResetJobStateKeepingMemory();
  EndFuzzInput();
}
