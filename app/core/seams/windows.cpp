// The installed small windows.
#include "core/seams/windows.h"

#include "core/seams/seam.h"

// Keeps the core's access point to the small windows and their two shown flags, both initially
// clear.
uint8_t gPositionWindowOpen = 0;
uint8_t gFileListShown = 0;

namespace {

TSeam<TWindows>& Seam() {
  static TSeam<TWindows> seam;
  return seam;
}

}  // namespace

TWindows& Windows() { return Seam().Get(); }
void SetWindows(TWindows* windows) { Seam().Install(windows); }
