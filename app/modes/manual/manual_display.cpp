// What the manual mode shows in its panel: the positions, the arrow captions
// and the controls it enables while no move runs.
#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/units.h"
#include "core/seams/windows.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual/manual_window.h"
#include "modes/shared/length_text.h"

namespace {

// Writes the manual panel's position texts and arrow captions and switches its controls on and off
// together. Positions come from gMachinePos, and the workpiece text is the same position less the
// axis's zero point from the parameter table. The tables here are indexed by axis, so their order
// must stay X, Y, Z, 4th.
constexpr const char* kMachineTexts[4] = {"AbsPosX", "AbsPosY", "AbsPosZ", "AbsPos4"};
constexpr const char* kWorkpieceTexts[4] = {"RelPosX", "RelPosY", "RelPosZ", "RelPos4"};
constexpr int32_t kZeroPoints[4] = {param::UX, param::UY, param::UZ, param::X4U};
constexpr const char* kControls[] = {"SpeichernButton", "AnfahrenButton", "RasterBox",
                                     "SpindelSignal",   "KuehlerSignal",  "BitBtn1"};

void EnableControls(bool enabled) {
  for (const char* control : kControls) ManualWindow().SetEnabled(control, enabled);
  // ManualControlsEnabled answers from this flag and never asks the window, so both must change
  // together.
  ManualMode().controlsEnabled = enabled;
}

}  // namespace

int32_t AxisPosition(int32_t axis) { return axis >= 0 && axis < 4 ? gMachinePos[axis] : 0; }

void ShowManualPosition(int32_t axis) {
  // The 4th axis is skipped on a controller without one, which lets ShowAllManualPositions loop
  // over all four.
  if (axis < 0 || axis > 3 || (axis == 3 && !gHas4thAxis)) return;
  const int32_t position = gMachinePos[axis];
  if (ManualMode().savedPositionWindow) Windows().UpdatePositionWindow(axis, position);
  ManualWindow().SetCaption(kMachineTexts[axis], DisplayLengthText(position));
  // Subtracted in 64 bits, as the difference of two 32-bit values can overflow. Position 150000
  // with zero point 100000 shows the text for 50000.
  ManualWindow().SetCaption(kWorkpieceTexts[axis], DisplayLengthText(int64_t{position} - Param(kZeroPoints[axis])));
}

void ShowAllManualPositions() {
  for (int32_t axis = 0; axis < 4; ++axis) ShowManualPosition(axis);
}

void EnableManualControls() { EnableControls(true); }
void DisableManualControls() { EnableControls(false); }
bool ManualControlsEnabled() { return ManualMode().controlsEnabled; }

void LabelJogArrows() {
  // Left, right, top, bottom by how the machine lies on the screen.
  static constexpr const char* kCaptions[4][4] = {
      {"X-", "X+", "Y+", "Y-"},
      {"Y+", "Y-", "X+", "X-"},
      {"X+", "X-", "Y-", "Y+"},
      {"Y-", "Y+", "X-", "X+"},
  };
  const int32_t orientation = Param(param::TO);
  // An orientation outside the table leaves the captions as they are. With 1, the left label reads
  // Y+ and the top one X+.
  if (orientation < 0 || orientation > 3) return;
  static constexpr const char* kLabels[4] = {"Label1", "Label2", "Label3", "Label4"};
  for (int32_t side = 0; side < 4; ++side) ManualWindow().SetCaption(kLabels[side], kCaptions[orientation][side]);
}
