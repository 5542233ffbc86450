// The installed job code.
#include "core/seams/job_control.h"

namespace {

TJobControl* gInstalled = nullptr;

}  // namespace

TJobControl& JobControl() {
  static TJobControl nothing;
  return gInstalled != nullptr ? *gInstalled : nothing;
}

void SetJobControl(TJobControl* control) { gInstalled = control; }
