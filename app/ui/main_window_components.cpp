// The main window's component list.
#include "ui/main_window_components.h"

namespace {

// The names are keys, not captions. The second column of kMenuItems repeats them to say which menu
// an item belongs to, so "Fahren2" must be spelled alike in both tables. Item and button names are
// looked up elsewhere as plain strings too: ForbidClosing disables "Beenden1" and "ExitBtn", and
// the job windows ask for "Spannzangebtn". The compiler checks none of this, so a renamed entry
// has to be changed in every place that uses it.
constexpr TMenuSpec kMenus[] = {
    {"Datei1", 0}, {"Fahren2", 1}, {"Parameter1", 2}, {"Sonderfunktionen1", 3}, {"Hilfe1", 4},
};

// name, menu, caption entry, short-cut, enabled, visible, separator before.
constexpr TMenuItemSpec kMenuItems[] = {
    {"Oeffnen1", "Datei1", 5, "F2", true, true, false},
    {"Oeffnen2", "Datei1", 50, "", true, true, false},
    {"DateiInfo", "Datei1", 55, "", false, false, false},
    {"Editor1", "Datei1", 6, "F7", true, true, false},
    {"Beenden1", "Datei1", 7, "", true, true, true},

    {"Start1", "Fahren2", 8, "F3", false, true, false},
    {"Startab1", "Fahren2", 60, "Shift+F3", false, true, false},
    {"NullpunktXY1", "Fahren2", 61, "F4", true, true, true},
    {"Parken1", "Fahren2", 62, "F9", true, true, false},
    {"Manuell1", "Fahren2", 9, "F5", true, true, true},
    {"JoystickFahren1", "Fahren2", 49, "", true, true, false},
    {"Referenz1", "Fahren2", 10, "F8", true, true, false},
    {"Werkzeugwaehlen1", "Fahren2", 51, "", true, true, true},

    {"Werkzeuge1", "Parameter1", 11, "", true, true, false},
    {"Geschwindigkeiten1", "Parameter1", 13, "", true, true, false},
    {"Koordinaten1", "Parameter1", 14, "", true, true, false},
    {"Sonstige1", "Parameter1", 15, "", true, true, false},
    {"Datenformat1", "Parameter1", 16, "", true, true, false},
    {"Maschine1", "Parameter1", 17, "", true, true, false},
    {"Signale1", "Parameter1", 47, "", true, true, false},
    {"Makro1", "Parameter1", 54, "", true, true, false},
    {"Schnittstelle1", "Parameter1", 18, "", true, true, false},
    {"ParamSichern", "Parameter1", 19, "", true, true, true},
    {"ParamSichernals", "Parameter1", 33, "", true, true, false},
    {"Laden1", "Parameter1", 20, "Shift+F2", true, true, false},

    {"SIGNALTEST1", "Sonderfunktionen1", 21, "", true, true, false},
    {"Motortest1", "Sonderfunktionen1", 22, "", false, true, false},
    {"Steuerung1", "Sonderfunktionen1", 23, "", true, true, false},
    {"joycal1", "Sonderfunktionen1", 48, "", true, true, true},
    {"rehoming", "Sonderfunktionen1", 52, "", true, true, true},
    {"paramreset", "Sonderfunktionen1", 56, "", true, true, false},
    {"flaeche", "Sonderfunktionen1", 57, "", true, true, true},
    {"teachin", "Sonderfunktionen1", 59, "", true, true, false},

    {"Index1", "Hilfe1", 24, "", true, true, false},
    {"Haftung1", "Hilfe1", 25, "", true, true, false},
    {"UeberTorvik1", "Hilfe1", 26, "", true, true, true},
};

// Short forms that keep each row of kButtons on one line. In this bar Spannzangebtn is the one
// checkable button, which UpdateClampButton relies on: setChecked has no effect on a button that
// is not checkable. It also starts disabled, and while it is so UpdateClampButton leaves it alone.
constexpr TButtonBar M = TButtonBar::Main;
constexpr TButtonBar P = TButtonBar::Preview;
// The ten rows of this bar differ in nothing but their names, werk1 to werk10; they share hint
// entry 14 and one icon.
constexpr TButtonBar T = TButtonBar::ToolPanels;

// name, bar, hint entry, icon, enabled, checkable.
constexpr TButtonSpec kButtons[] = {
    {"FileOpenBtn", M, 1, QStyle::SP_DialogOpenButton, true, false},
    {"ExitBtn", M, 0, QStyle::SP_DialogCloseButton, true, false},
    {"ParameterBtn", M, 6, QStyle::SP_FileDialogDetailedView, true, false},
    {"EditBtn", M, 2, QStyle::SP_FileDialogContentsView, true, false},
    {"ManuellBtn", M, 4, QStyle::SP_ArrowRight, true, false},
    {"RefBtn", M, 5, QStyle::SP_BrowserReload, true, false},
    {"HelpBtn", M, 8, QStyle::SP_DialogHelpButton, true, false},
    {"InfoBtn", M, 7, QStyle::SP_MessageBoxInformation, true, false},
    {"StartBtn", M, 3, QStyle::SP_MediaPlay, false, false},
    {"joystickbtn", M, 9, QStyle::SP_TitleBarShadeButton, true, false},
    {"Spannzangebtn", M, 15, QStyle::SP_DialogApplyButton, false, true},
    {"werkwaehlenbtn", M, 16, QStyle::SP_DriveHDIcon, true, false},

    {"zoombtn", P, 11, QStyle::SP_FileDialogListView, true, true},
    {"vollbtn", P, 13, QStyle::SP_TitleBarMaxButton, true, true},
    {"hochbtn", P, 12, QStyle::SP_ArrowUp, true, true},
    {"abortbtn", P, 10, QStyle::SP_BrowserStop, true, true},
    {"posbtn", P, 21, QStyle::SP_DialogYesButton, true, true},
    {"movebtn", P, 35, QStyle::SP_ArrowForward, true, true},
    {"drehbtn", P, 22, QStyle::SP_BrowserReload, true, false},
    {"ansichtbtn", P, 23, QStyle::SP_DesktopIcon, true, false},
    {"acenterbtn", P, 36, QStyle::SP_TitleBarNormalButton, true, false},
    {"a90btn", P, 37, QStyle::SP_ToolBarHorizontalExtensionButton, true, false},
    {"a100btn", P, 38, QStyle::SP_ToolBarVerticalExtensionButton, true, false},
    {"aundobtn", P, 39, QStyle::SP_ArrowBack, false, false},

    {"werk1", T, 14, QStyle::SP_CustomBase, true, true},
    {"werk2", T, 14, QStyle::SP_CustomBase, true, true},
    {"werk3", T, 14, QStyle::SP_CustomBase, true, true},
    {"werk4", T, 14, QStyle::SP_CustomBase, true, true},
    {"werk5", T, 14, QStyle::SP_CustomBase, true, true},
    {"werk6", T, 14, QStyle::SP_CustomBase, true, true},
    {"werk7", T, 14, QStyle::SP_CustomBase, true, true},
    {"werk8", T, 14, QStyle::SP_CustomBase, true, true},
    {"werk9", T, 14, QStyle::SP_CustomBase, true, true},
    {"werk10", T, 14, QStyle::SP_CustomBase, true, true},
};

}  // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole run and
// nothing is copied. Its length comes from the array: a row added to the table reaches the callers
// without a count to adjust.
std::span<const TMenuSpec> MainMenus() { return kMenus; }
// The enabled and visible columns give the state at start, which SetComponentEnabled and
// SetComponentVisible can change later by name. Start1, for example, begins visible but disabled,
// while DateiInfo begins both disabled and hidden.
std::span<const TMenuItemSpec> MainMenuItems() { return kMenuItems; }
// Buttons are told apart by name alone. Icons repeat across bars, as with RefBtn and drehbtn,
// which both use SP_BrowserReload, and so do hint entries within the tool panels.
std::span<const TButtonSpec> MainButtons() { return kButtons; }
