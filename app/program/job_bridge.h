// The program's wiring of the job code into the core and the main window.
#pragma once

class TTorvik;

// Installs the job code's entry points: the loaded-job step, and what
// loading a job file needs of the job code and of the application.
void InstallJobBridge();
// The main window as the job code's host (caption, active application);
// nullptr removes it.
void SetJobHostWindow(TTorvik* window);
