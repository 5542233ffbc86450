// The variants of the program by parameter OEM (0..5): which functions of the
// main window and of the parameter dialog are offered.
#pragma once

// Page the parameter dialog opens on when a variant fixes it ("TSWerk2"),
// null when the dialog chooses itself.
extern const char* gParamDialogStartPage;

// Shows, hides, enables and disables by parameter OEM; called after the
// controller check of the connect sequence.
void SetOEMMode();
// No start page fixed.
void ResetOEMMode();
