// The installed machine modes.
#include "core/seams/mode_control.h"

namespace {

TModeControl* gInstalled = nullptr;

}  // namespace

TModeControl& ModeControl() {
  static TModeControl nothing;
  return gInstalled != nullptr ? *gInstalled : nothing;
}

void SetModeControl(TModeControl* control) { gInstalled = control; }
