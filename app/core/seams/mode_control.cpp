// The installed machine modes.
#include "core/seams/mode_control.h"

#include "core/seams/seam.h"

namespace {

TSeam<TModeControl>& Seam() {
  static TSeam<TModeControl> seam;
  return seam;
}

}  // namespace

TModeControl& ModeControl() { return Seam().Get(); }
void SetModeControl(TModeControl* control) { Seam().Install(control); }
