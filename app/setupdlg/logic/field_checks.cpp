// The checks run when a field of the parameter dialog is left: the typed
// value limited into the parameter's dialog value and shown again, and the
// fields that depend on it refreshed. Nothing is committed here.
#include <algorithm>
#include <limits>
#include <string>

#include "core/base/param_table.h"
#include "core/params/param_fields.h"
#include "core/params/units.h"
#include "core/program/program_flags.h"
#include "setupdlg/logic/change_flags.h"
#include "setupdlg/logic/param_dialog_logic.h"
#include "setupdlg/logic/shown_values.h"

namespace {

using TReader = void (*)(TTypedEditField&, int32_t);

constexpr int32_t kDegreesPerItem = 90;

TReader ReaderOf(TFieldCheck check) {
  switch (check) {
    case TFieldCheck::Int: return TakeIntField;
    case TFieldCheck::LimitedInt: return TakeLimitedIntField;
    case TFieldCheck::Length: return TakeLengthField;
    case TFieldCheck::WorkArea: return TakeWorkAreaField;
    case TFieldCheck::SoftLimit: return TakeSoftLimitField;
    case TFieldCheck::Thousandths: return TakeAxisSpeedField;
    case TFieldCheck::SpeedX: return TakeSpeedFieldX;
    case TFieldCheck::SpeedY: return TakeSpeedFieldY;
    case TFieldCheck::SpeedZ: return TakeSpeedFieldZ;
    case TFieldCheck::SpeedXY: return TakeSpeedFieldXY;
    case TFieldCheck::StepRate: return TakeStepRateField;
    default: return nullptr;
  }
}

int32_t Saturated(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

void TParamDialogLogic::CheckParam(const TParamControl& control) {
  switch (control.check) {
    case TFieldCheck::None:
      return;
    case TFieldCheck::Item:
    case TFieldCheck::Item90: {
      // A box without a chosen item (the language box before its names are
      // known) keeps the dialog value.
      const int32_t index = form_.ItemIndex(control.name);
      if (index < 0) return;
      gParamTable[control.param].dialogValue = control.check == TFieldCheck::Item90 ? index * kDegreesPerItem : index;
      return;
    }
    case TFieldCheck::StepPort: {
      const std::string text = form_.Text(control.name);
      gParamTable[control.param].dialogValue = HexToInt(text.c_str());
      form_.SetText("LPT1Edit", text);
      return;
    }
    case TFieldCheck::PortAddress: {
      // The address takes effect at once (the signal test uses it); the
      // dialog value follows, so that OK does not set the old one back.
      const std::string text = form_.Text(control.name);
      TParamEntry& entry = gParamTable[control.param];
      const int32_t address = HexToInt(text.c_str());
      if (entry.value != address) {
        entry.changed = 1;
        gParamsChanged = 1;
      }
      entry.value = entry.dialogValue = address;
      if (control.param == param::LPT1PORT) form_.SetText("stepport", text);
      return;
    }
    default:
      break;
  }
  TTypedEditField* field = form_.Field(control.name);
  const TReader reader = ReaderOf(control.check);
  if (field == nullptr || reader == nullptr) return;
  reader(*field, control.param);
  if (control.secondParam != kNoParam) reader(*field, control.secondParam);

  // The diameter takes effect at once, committed like OK would (so it is
  // traced, marked for saving and clears the resume point).
  if (control.param == param::RARAD) {
    CommitParamValue(param::RARAD, control.onChange | kSyncMachine);
    SpindleSurfaceSpeed();
    form_.SetNumber("x4auflw", ShownNumber(TShownAs::Thousandths, gParamTable[param::X4AN].dialogValue));
  }
  // The workpiece area keeps its width when its lower corner moves.
  if (control.param == param::NX || control.param == param::NY) {
    const int32_t lower = control.param;
    const int32_t upper = lower == param::NX ? param::MX : param::MY;
    const int64_t moved = int64_t{gParamTable[upper].value} - gParamTable[lower].value + gParamTable[lower].dialogValue;
    gParamTable[upper].dialogValue = Saturated(moved);
    form_.SetNumber(lower == param::NX ? "maxx" : "maxy",
                    ShownNumber(TShownAs::Length, gParamTable[upper].dialogValue));
  }
}
