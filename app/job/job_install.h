// Installs the CNC job code into the program: the format readers into the
// conversion, the steps of psJob and psMacro into the dispatcher, and the job
// control that the core calls (core/seams/job_control.h).
#pragma once

// The program calls it once at start; tests that run the job code call it
// after resetting the program state.
void InstallJob();
