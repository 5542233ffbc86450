// The program's wiring of the main window into the job code.
#pragma once

class TTorvik;

// The main window as the job code's host (its caption); nullptr removes it.
void SetJobHostWindow(TTorvik* window);
