// The installed job code.
#include "core/seams/job_control.h"

#include "core/seams/seam.h"

namespace {

// Keeps the job code's seam in a function-local static, so it is built on first use.
TSeam<TJobControl>& Seam() {
  static TSeam<TJobControl> seam;
  return seam;
}

}  // namespace

TJobControl& JobControl() { return Seam().Get(); }
void SetJobControl(TJobControl* control) { Seam().Install(control); }
