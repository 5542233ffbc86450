// Commits of dialog values and the flags they raise.
#include "setupdlg/logic/change_flags.h"

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/commands/param_sync.h"
#include "core/params/param_change_log.h"
#include "core/params/param_files.h"
#include "core/program/program_flags.h"
#include "job/load/job_loader.h"
#include "job/runner/job_runner.h"

namespace {

// The job start's four groups of tool and axis speeds (gResendToolSpeeds).
constexpr int32_t kPlungeGroup = 0;
// The four group constants are the indexes RaiseChangeFlags uses in gResendToolSpeeds.
constexpr int32_t kFeedGroup = 1;
constexpr int32_t kRetractGroup = 2;
constexpr int32_t kAxisSpeedGroup = 3;

}  // namespace

// Each bit is tested on its own, so one mask can raise several flags. Flags are set here and never
// cleared, so a call with other bits leaves earlier requests pending. kToolDepth has no branch and
// raises nothing.
void RaiseChangeFlags(TChangeFlags flags) {
  if (flags & kRedrawJob) gRedrawPreview = 1;
  if (flags & kReconvertJob) gReconvertJob = 1;
  if (flags & kOptimizeJob) gDispensePending = 1;
  if (flags & kSyncMachine) gParamsToSync = 1;
  if (flags & kResendHoming) gResendHomingSetup = 1;
  if (flags & kResendJogSpeeds) gResendManualSpeeds = 1;
  if (flags & kResendSpeeds) {
    gResendMoveSpeeds = 1;
    gResendToolSpeeds[kAxisSpeedGroup] = 1;
  }
  if (flags & kToolPlunge) gResendToolSpeeds[kPlungeGroup] = 1;
  // Feed and brake values are sent together, so either bit marks the same group.
  if (flags & (kToolFeed | kToolBrake)) gResendToolSpeeds[kFeedGroup] = 1;
  if (flags & kToolRetract) gResendToolSpeeds[kRetractGroup] = 1;
  if (flags & kResumePoint) ClearJobResumePoint();
}

bool CommitParamValue(int32_t number, TChangeFlags flags) {
  // Must come before the table is indexed; a number out of range returns false, just like an
  // unchanged value.
  if (number < 0 || number >= kParamCount) return false;
  TParamEntry& entry = gParamTable[number];
  if (entry.dialogValue == entry.value) return false;
  // Logged before the assignment below, which overwrites the old value.
  LogParamChange(number, entry.value, entry.dialogValue);
  entry.value = entry.dialogValue;
  entry.changed = 1;
  gParamsChanged = 1;
  RaiseChangeFlags(flags);
  return true;
}
