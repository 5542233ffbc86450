// Committing a parameter dialog value into the parameter table, and what a
// committed change sets off elsewhere in the program: the flags that make
// the job be redrawn, converted or optimised again, the controller settings
// be sent again, and the job's resume point be forgotten.
#pragma once

#include <cstdint>

#include "setupdlg/logic/param_controls.h"

enum TChangeFlag : TChangeFlags {
  kRedrawJob = 1 << 0,        // gRedrawPreview: origin, fit and preview again
  kReconvertJob = 1 << 1,     // gReconvertJob: the job is converted again from its file
  kOptimizeJob = 1 << 2,      // gDispensePending: the dispensing pass runs again
  kSyncMachine = 1 << 3,      // gParamsToSync: command 3 sends the machine configuration
  kResendHoming = 1 << 4,     // gResendHomingSetup
  kResendJogSpeeds = 1 << 5,  // gResendManualSpeeds
  kResendSpeeds = 1 << 6,     // gResendMoveSpeeds and the job's axis speeds: rapid and 4th-axis speeds
  // Tool depths need nothing sent: the job's streams compute every depth
  // from the parameters when they make the line.
  kToolDepth = 1 << 7,
  kToolPlunge = 1 << 8,       // the job's plunge speeds (WE)
  kToolFeed = 1 << 9,         // the job's feed speeds (WV), sent with the brake values
  kToolRetract = 1 << 10,     // the job's retract speeds (WAU)
  kToolBrake = 1 << 11,       // the job's brake values (WBD), sent with the feed speeds
  kResumePoint = 1 << 12,     // the job's resume point is forgotten
};

// Sets the flags, and forgets the resume point when asked.
void RaiseChangeFlags(TChangeFlags flags);

// When the parameter's dialog value differs from its value: traces the
// change, takes the dialog value, marks the entry changed, sets
// gParamsChanged and raises the flags; true then. Otherwise nothing.
bool CommitParamValue(int32_t number, TChangeFlags flags);
