// Functions shown or hidden by the product variant.
#include "core/params/oem_mode.h"

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/link/controller_caps.h"
#include "core/seams/main_view.h"

// Turns parameter OEM into show, hide, enable and disable calls on controls addressed by name in
// the main window and the parameter dialog. Value 0 takes the full path, which also depends on
// what the controller offers; other values take a common reduction first and then the extras of
// their variant. Two variants also overwrite a parameter in the table, so the call changes
// settings as well as the display.
const char* gParamDialogStartPage = nullptr;

namespace {

using TNames = std::initializer_list<const char*>;

constexpr TNames kMachineMenus = {"Maschine1", "Geschwindigkeiten1", "Signale1"};
constexpr TNames kMachinePages = {"TSMaschine", "TSSignale", "TSGeschw"};
// Work area limits, scales and units of the dialog.
constexpr TNames kDimensionControls = {"minx", "maxx", "miny", "maxy", "minz", "maxz",
                                       "skalx", "skaly", "skalz", "masseinheit", "einheit"};
constexpr TNames kChangerButtons = {"Button10", "Button16", "Button24"};
constexpr TNames kLengthButtons = {"Button17", "Button18", "Button19", "Button20", "Button25"};
constexpr TNames kVariant5Menus = {"Oeffnen1", "NullpunktXY1", "Parken1", "JoystickFahren1",
                                   "Werkzeugwaehlen1", "joycal1", "flaeche", "teachin"};
constexpr TNames kVariant5DialogControls = {
    "GroupBox21", "GroupBox11", "GroupBox24", "GroupBox25", "GroupBox17", "GroupBox19",
    "Button10", "Button11", "Button12", "Button17", "Button18", "Button19", "Button27",
    "RadioButton2", "RadioButton3", "RadioButton4", "RadioButton5", "RadioButton6",
    "RadioButton7", "RadioButton8", "RadioButton9", "TSSignale", "TSMaschFunk", "TSMeldung",
    "X4Btn", "X4Btn2", "FunkBtn", "FunkBtn2", "Label96", "stddrehzahl"};

void MainVisible(TNames names, bool visible) {
  for (const char* name : names) SetMainVisible(name, visible);
}
void DialogVisible(TNames names, bool visible) {
  for (const char* name : names) SetDialogVisible(name, visible);
}
void DialogEnabled(TNames names, bool enabled) {
  for (const char* name : names) SetDialogEnabled(name, enabled);
}

void FullVariant() {
  // Drops the page a reduced variant may have fixed earlier, so the dialog chooses for itself
  // again.
  gParamDialogStartPage = nullptr;
  MainVisible(kMachineMenus, true);
  SetMainVisible("Motortest1", true);
  DialogVisible(kMachinePages, true);
  DialogEnabled(kDimensionControls, true);
  // The capability flags must be settled before this runs. When one is false its buttons are left
  // as they are, not disabled.
  if (gToolChangerPresent) DialogEnabled(kChangerButtons, true);
  if (gToolSensorAvailable) DialogEnabled(kLengthButtons, true);
  // Macros need both a capable controller and OMAK at 0; any other OMAK value leaves the page and
  // the menu entry untouched.
  if (gMacrosAvailable && gParamTable[param::OMAK].value == 0) {
    SetDialogVisible("TSMakro", true);
    SetMainVisible("Makro1", true);
  }
}

void ReducedVariant(int32_t oem) {
  ProtocolNote("SetOEMMode ok");
  MainVisible(kMachineMenus, false);
  DialogVisible(kMachinePages, false);
  // The machine pages have just been hidden, so the dialog is given a fixed page outside that
  // group.
  gParamDialogStartPage = "TSWerk2";
  switch (oem) {
    case 3:
      SetMainVisible("rehoming", false);
      DialogEnabled(kDimensionControls, false);
      break;
    case 4:
      MainVisible({"Makro1", "Motortest1"}, false);
      SetDialogVisible("TSMakro", false);
      DialogEnabled(kChangerButtons, false);
      // Zeroes the parameter itself, whatever value was loaded, in addition to disabling the
      // changer buttons.
      gParamTable[param::AC].value = 0;
      break;
    case 5:
      MainVisible(kVariant5Menus, false);
      DialogVisible(kVariant5DialogControls, false);
      // As with AC in variant 4, the table value is overwritten, not just its controls hidden.
      gParamTable[param::SP].value = 0;
      break;
    // Variants 1 and 2, and numbers without a case, get the common reduction alone.
    default:
      break;
  }
}

}  // namespace

void SetOEMMode() {
  const int32_t oem = gParamTable[param::OEM].value;
  if (oem == 0) {
    FullVariant();
  } else {
    ReducedVariant(oem);
  }
}

void ResetOEMMode() { gParamDialogStartPage = nullptr; }
