// The installed small windows.
#include "core/seams/windows.h"

uint8_t gPositionWindowOpen = 0;
uint8_t gFileListShown = 0;

namespace {

TWindows* gInstalled = nullptr;

}  // namespace

TWindows& Windows() {
  static TWindows nothing;
  return gInstalled != nullptr ? *gInstalled : nothing;
}

void SetWindows(TWindows* windows) { gInstalled = windows; }
