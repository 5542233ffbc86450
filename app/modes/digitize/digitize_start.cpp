// The start of the digitizing mode (sub-step 0: the window, its fields from
// the stored settings, the set-up lines) and the start of a run (sub-step 40:
// the fields checked, the grid allocated).
#include <cstdio>
#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/link/reply_parser.h"
#include "core/params/registry_settings.h"
#include "core/params/units.h"
#include "core/program/hood_interlock.h"
#include "modes/digitize/digitize.h"
#include "modes/digitize/digitize_state.h"

namespace {

// Opens the digitizing mode and turns the window's typed values into a checked, allocated grid.
// StartDigitizeMode fills the window and queues the set-up lines, which the sub-steps from 1 on
// send one by one. StartRun reads the same fields back and hands over to sub-step 41 only when
// each check has passed; otherwise the mode is left idle. Both work on the shared TDigitizeState
// and steer the mode through gDigitizeSubStep.
constexpr int32_t kZ = 2;

struct TFieldSetting {
  TDigitizeField field;
  int32_t setting;
};
// The settings 31..38 in their order.
constexpr TFieldSetting kFieldSettings[] = {
    {TDigitizeField::MinX, setting::MessXMin},      {TDigitizeField::MaxX, setting::MessXMin + 1},
    {TDigitizeField::DiffX, setting::MessXMin + 2}, {TDigitizeField::MinY, setting::MessXMin + 3},
    {TDigitizeField::MaxY, setting::MessXMin + 4},  {TDigitizeField::DiffY, setting::MessXMin + 5},
    {TDigitizeField::StartZ, setting::MessXMin + 6}, {TDigitizeField::Retract, setting::MessXMin + 7},
};

int32_t DefaultValue(TDigitizeField field) {
  switch (field) {
    case TDigitizeField::MinX: return Param(param::NX);
    case TDigitizeField::MaxX: return Param(param::MX);
    case TDigitizeField::MinY: return Param(param::NY);
    case TDigitizeField::MaxY: return Param(param::MY);
    case TDigitizeField::StartZ: return gMachinePos[kZ];
    // DiffX, DiffY and Retract end here: 1000 machine units, which SetFieldValue turns into 1 mm.
    default: return 1000;
  }
}

void FillFields() {
  for (const TFieldSetting& entry : kFieldSettings) {
    int32_t value = 0;
    if (!ReadSetting(entry.setting, nullptr, &value, nullptr)) value = DefaultValue(entry.field);
    SetFieldValue(entry.field, value);
  }
  const std::pair<TDigitizeCheck, int32_t> boxes[] = {{TDigitizeCheck::Serpentine, setting::MessRicht},
                                                      {TDigitizeCheck::ExportAlternate, setting::MessSRicht},
                                                      {TDigitizeCheck::ExportCrosswise, setting::MessKRicht}};
  for (const auto& [box, number] : boxes) {
    int32_t value = 1;
    // A box without a stored setting starts checked.
    if (!ReadSetting(number, &value, nullptr, nullptr)) value = 1;
    DigitizeWindow().SetChecked(box, value != 0);
  }
}

std::string SpeedLine(int32_t slot, int32_t speed) {
  char line[40];
  std::snprintf(line, sizeof line, "#G%d,%d\r", slot, speed);
  return line;
}

void BuildSetupLines() {
  TLineList& lines = DigitizeSetupLines();
  lines.Clear();
  lines.Append("@M0\r");
  // Each of the three axis speeds is capped by the lower of its two parameters; slot 86 below
  // takes its parameter as it is.
  lines.Append(SpeedLine(1, std::min(Param(param::GMX), Param(param::GEX))));
  lines.Append(SpeedLine(2, std::min(Param(param::GMY), Param(param::GEY))));
  lines.Append(SpeedLine(3, std::min(Param(param::GMZ), Param(param::GEZ))));
  lines.Append(SpeedLine(86, Param(param::GM2Z)));
  // AwaitSetupReply looks for "@I221" among the sent lines and sets the probe LED from its reply.
  for (const char* line : {"@PX\r", "@PY\r", "@PZ\r", "@I221\r", "@M1\r"}) lines.Append(line);
}

// The Z values of the run's grid; false, with the message, when memory runs out.
bool AllocateGrid(TMeasurementGrid& grid) {
  try {
    // The counts are cast before they are multiplied, so the product is formed in size_t and not
    // in int32_t.
    grid.z.assign(static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny), 0);
  } catch (const std::bad_alloc&) {
    ShowError(kOutOfMemoryError, 0, nullptr);
    return false;
  }
  return true;
}

}  // namespace

void StartDigitizeMode() {
  TDigitizeState& state = Digitize();
  TDigitizeWindow& window = DigitizeWindow();
  state.result = drNoData;
  DigitizeSteps().Watchdog(0);
  window.Create();
  window.Enable(TDigitizeButton::Stop, false);
  EnableDataButtons(false, true);
  EnableIdleButtons(true);
  FillFields();
  state.pointsDone = 0;
  // Needs the fields filled first: the total it shows is computed from them.
  ShowPointCount(0);
  gReplyArrived = 0;
  BuildSetupLines();
  gDigitizeSubStep = 1;
  // ShowDigitizeForm takes this request once and shows the window. Until the window is open,
  // sub-step 1 sends nothing, so the set-up lines wait for it.
  state.windowRequested = true;
}

void StartRun() {
  TDigitizeState& state = Digitize();
  TDigitizeWindow& window = DigitizeWindow();
  if (HoodRefuses()) {
    gDigitizeSubStep = kDigitizeIdle;
    return;
  }
  state.serpentine = window.Checked(TDigitizeCheck::Serpentine);
  TMeasurementGrid grid;
  grid.minX = FieldValue(TDigitizeField::MinX);
  grid.minY = FieldValue(TDigitizeField::MinY);
  grid.maxX = FieldValue(TDigitizeField::MaxX);
  grid.maxY = FieldValue(TDigitizeField::MaxY);
  grid.diffX = FieldValue(TDigitizeField::DiffX);
  grid.diffY = FieldValue(TDigitizeField::DiffY);
  grid.startZ = FieldValue(TDigitizeField::StartZ);
  const int32_t retract = FieldValue(TDigitizeField::Retract);
  // Set before the checks, so that each early return below leaves the mode idle instead of running
  // sub-step 40 again on the next step.
  gDigitizeSubStep = kDigitizeIdle;
  // Equal limits are refused as well as reversed ones, while a retract of 0 is accepted. The
  // return is silent, and the previous grid is kept.
  if (grid.minX >= grid.maxX || grid.minY >= grid.maxY || retract < 0 || grid.diffX < kMinGridSpacing ||
      grid.diffY < kMinGridSpacing) {
    return;
  }
  const int64_t nx = GridCount(grid.minX, grid.maxX, grid.diffX);
  const int64_t ny = GridCount(grid.minY, grid.maxY, grid.diffY);
  if (nx < 2 || ny < 2) return;
  // The product is taken in 64 bits: 70000 by 70000 points give 4900000000, which would not fit an
  // int32_t. Past this check both counts are at least 2 and fit the narrowing casts below.
  if (nx * ny > kMaxGridPoints) {
    ShowError(kOutOfMemoryError, 0, nullptr);
    return;
  }
  grid.nx = static_cast<int32_t>(nx);
  grid.ny = static_cast<int32_t>(ny);
  // The old grid is released before the new one is allocated, so the two need not fit in memory
  // together. The result goes back to no data with it, which is what remains if the allocation
  // fails.
  state.grid = TMeasurementGrid();
  state.result = drNoData;
  if (!AllocateGrid(grid)) return;
  state.grid = std::move(grid);
  state.retract = retract;
  window.Enable(TDigitizeButton::Stop, true);
  EnableIdleButtons(false);
  EnableDataButtons(false, false);
  // Stored only now, so refused values never replace the last accepted ones. Lengths go in the
  // third argument and the check box in the second, matching the outputs ReadSetting fills in
  // FillFields.
  for (const TFieldSetting& entry : kFieldSettings) WriteSetting(entry.setting, 0, FieldValue(entry.field), nullptr);
  WriteSetting(setting::MessRicht, state.serpentine ? 1 : 0, 0, nullptr);
  state.result = drMeasuring;
  // From 41 on the sub-step counts as part of a run, so AbortDigitize and the handling of a
  // controller error act on it.
  gDigitizeSubStep = 41;
}
