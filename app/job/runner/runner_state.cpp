// Storage of the job runner's variables, and their start values.
#include "job/runner/runner_state.h"

#include "core/base/protocol_trace.h"
#include "job/runner/job_runner.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/source_line_table.h"

int32_t gJobState = 0;
bool gJobStopFlag = false;
int32_t gJobResumeElement = 0;
int32_t gJobResumeChoice = 0;
int32_t gJobOverrideStep = 0;
int32_t gJobCopies = 0;
int32_t gJobStartMode = 0;
int32_t gJobStartValue = 0;
// Opcodes 41 to 44 index this by opcode minus moOffsetX, so 43 writes entry 2; each command
// replaces the entry rather than adding to it.
int32_t gMacroOffset[4] = {};
int32_t gZeroZBeforeProbe = 0;
TJobRunner gRunner;

void ResetJobRunner() {
  // Start values come from the member initialisers, so fullMove returns to true; the resume record
  // is dropped too.
  gRunner = TJobRunner{};
  gJobState = 0;
  gJobStopFlag = false;
  gJobResumeElement = 0;
  gJobResumeChoice = 0;
  gJobOverrideStep = 0;
  gJobCopies = gJobStartMode = gJobStartValue = 0;
  for (int32_t& offset : gMacroOffset) offset = 0;
  gZeroZBeforeProbe = 0;
  gSentElementCount = 0;
  ResetSourceLineTable();
  // Leaves gMacroNumber and the state stack untouched and sends no stop to the controller.
  ResetMacroExecutor();
}
