// The parameter dialog without its widgets: filling its sheets from the
// parameter table, the checks run when a field is left, taking every field
// back on OK, and the small handlers that act on parameters at once.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/params/fourth_axis.h"
#include "setupdlg/logic/param_controls.h"
#include "setupdlg/logic/param_form.h"
#include "setupdlg/logic/param_pages.h"

class TParamDialogLogic {
 public:
  explicit TParamDialogLogic(TParamForm& form) : form_(form) {}

  // Every sheet in the showing's order (param_fill.cpp).
  void FillAll();
  // One sheet: every dialog value back to its value, then the sheet's
  // controls from the table.
  void SetParam(TParamPage page);

  // The field's check when it is left (field_checks.cpp); any other control does nothing.
  void CheckParam(const TParamControl& control);

  // OK: takes every control back, commits the dialog values and requests
  // the synchronisation with the controller (param_take_back.cpp).
  void ParamFormOK();

  // Handlers that act at once (param_handlers.cpp).
  // The unit system and the 4th axis's letter: the parameter's value at once.
  void EinheitChange();
  void X4ProgChange();
  // The "store parameters at controller" box: PCC's value at once.
  void ParamCcClick();
  // "store all params" (every parameter marked changed, command 20) and
  // "load all params" (command 21).
  void StoreNowClick();
  void LoadNowClick();
  // The tangential box: unchecked, the tool choices are disabled.
  void CBTangensClick();
  // A machine-function box was released: the boxes it implies follow.
  void MachineFunctionReleased(std::string_view box);
  // Deletes the program's log file when it exists.
  static void DeleteLogFile();
  // The external editor chosen in its file dialog (empty: cancelled).
  void TakeExternalEditor(const std::string& chosenPath);

  // Whether the last fill set the control (so OK may read it back).
  bool Filled(std::string_view name) const { return filled_.contains(std::string(name)); }
  bool ToolPageFilled() const { return toolPageFilled_; }

 private:
  void FillControl(const TParamControl& control);
  void FillRadioGroup(const TParamControl& first);
  void FillTangentialSheet();
  void FillSignalBoxes();
  void MarkFilled(std::string_view name) { filled_.insert(std::string(name)); }

  // Whether OK reads the switch back: only what the fill set and the operator can change.
  bool Readable(const TParamControl& control) const;
  void ReadSwitches();
  void TakeBack(const TParamControl& control);
  void TakeBackToolPage();
  void TakeBackMessages();
  void EndTakeBack();

  TParamForm& form_;
  std::set<std::string, std::less<>> filled_;
  // gToolPageFilled: set by filling the tool sheet, cleared by the take-back.
  bool toolPageFilled_ = false;
};

// How many languages the language box offers: the languages the program
// found, at most as many as parameter TX can hold.
int32_t OfferedLanguageCount();
