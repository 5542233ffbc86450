// The form texts of the service functions' and joystick modes' windows:
// which component of forms 5, 6, 7, 10 and 11 takes which text-table entry
// when a language file is loaded.
#pragma once

// Installs the labellers of the five forms (ui/texts/language_texts.h).
void InstallModeFormTexts();
