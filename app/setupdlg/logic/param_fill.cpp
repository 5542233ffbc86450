// Filling the parameter dialog's sheets from the parameter table.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/base/file_name_utils.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "setupdlg/logic/param_dialog_logic.h"
#include "setupdlg/logic/shown_values.h"

namespace {

using TNames = std::initializer_list<const char*>;

// The controls of the rotary-axis and tangential-cutting groups, with their labels.
constexpr TNames kRotaryControls = {"RAEna", "RADurchmesser", "Label179", "Label195"};
constexpr TNames kTangentialControls = {"CBTangens", "TanW1", "TanW2",    "TanH",     "aushebpupd",
                                        "dreh360",   "Label182", "Label183", "Label184", "Label196"};
constexpr TNames kToolChoices = {"CBT2alle", "CBT2ungerade", "CBT2gerade"};
constexpr TNames kRotaryButtons = {"Button27", "Button33", "Button36"};

}  // namespace

void TParamDialogLogic::FillAll() {
  filled_.clear();
  for (TParamPage page : FillOrder()) SetParam(page);
}

void TParamDialogLogic::SetParam(TParamPage page) {
  for (TParamEntry* entry = gParamTable; entry->name != nullptr; ++entry) entry->dialogValue = entry->value;
  const bool rotaryOrTangential = gRotaryEngraving != 0 || gTangentialKnife != 0;
  for (const char* button : kRotaryButtons) form_.SetEnabled(button, rotaryOrTangential);

  if (page == TParamPage::Koord2) {
    FillTangentialSheet();
    return;
  }
  for (const TParamControl& control : PageControls(page)) FillControl(control);
  if (page == TParamPage::Signale) FillSignalBoxes();
  if (page == TParamPage::Werk) toolPageFilled_ = true;
}

void TParamDialogLogic::FillControl(const TParamControl& control) {
  const int32_t param = control.param;
  if (param == kNoParam) return;
  const std::string_view name = control.name;
  switch (control.kind) {
    case TControlKind::ValueField:
      form_.SetNumber(name, ShownNumber(control.shown, gParamTable[param].value));
      return;
    case TControlKind::CheckBox:
      form_.SetChecked(name, StoredValue(param) > 0);
      MarkFilled(name);
      return;
    case TControlKind::RadioButton:
      if (control.takeBack != TTakeBack::NotHere) FillRadioGroup(control);
      return;
    case TControlKind::ComboBox:
      form_.SetItemIndex(name, ShownItem(control.shown, gParamTable[param].value));
      return;
    case TControlKind::HexField: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(gParamTable[param].value) & 0xFFFFu);
      form_.SetText(name, hex);
      return;
    }
    case TControlKind::TextField:
    case TControlKind::ReadOnlyText:
      form_.SetText(name, StoredText(param));
      return;
    case TControlKind::ColourBox:
      form_.SetColour(name, gParamTable[param].value);
      return;
    case TControlKind::Picture: {
      const std::string picture = StoredText(param);
      if (!picture.empty() && FileExists(picture)) form_.LoadPicture(name, picture);
      return;
    }
    default:
      return;
  }
}

// The choice of the stored value is checked; a value no choice stands for
// checks the group's first.
void TParamDialogLogic::FillRadioGroup(const TParamControl& first) {
  const int32_t value = gParamTable[first.param].value;
  const TParamControl* chosen = &first;
  for (const TParamControl& control : PageControls(first.page)) {
    if (control.kind == TControlKind::RadioButton && control.param == first.param && control.choice == value) {
      chosen = &control;
    }
  }
  for (const TParamControl& control : PageControls(first.page)) {
    if (control.kind != TControlKind::RadioButton || control.param != first.param) continue;
    form_.SetChecked(control.name, &control == chosen);
    MarkFilled(control.name);
  }
}

// Only the groups the controller has are enabled and filled. The tool
// choices keep showing the stored choice and stay disabled, so OK leaves
// SCHNENA2 as it is.
void TParamDialogLogic::FillTangentialSheet() {
  for (TNames names : {kRotaryControls, kTangentialControls, kToolChoices}) {
    for (const char* name : names) form_.SetEnabled(name, false);
  }
  const auto enableAndFill = [this](TNames names) {
    for (const char* name : names) {
      form_.SetEnabled(name, true);
      if (const TParamControl* control = FindControl(name)) FillControl(*control);
    }
  };
  if (gRotaryEngraving != 0 && gTangentialKnife == 0) enableAndFill(kRotaryControls);
  if (gTangentialKnife != 0) {
    enableAndFill(kTangentialControls);
    if (const TParamControl* choice = FindControl("CBT2alle")) FillRadioGroup(*choice);
  }
}

// The signal sheet's boxes show their parameter only while the controller
// enabled them; a disabled box shows unchecked and is not read back.
void TParamDialogLogic::FillSignalBoxes() {
  for (const TParamControl& control : PageControls(TParamPage::Signale)) {
    if (control.kind != TControlKind::CheckBox || form_.Enabled(control.name)) continue;
    form_.SetChecked(control.name, false);
    filled_.erase(control.name);
  }
}
