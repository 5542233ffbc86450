// Loading the job file and keeping it up to date: the step of program state
// psFileLoaded, which converts the file, runs the post passes, and then
// watches for reload requests, file changes and preview resizes.
#pragma once

#include <cstdint>
#include <string>

#include "core/params/param_files.h"

// 0 nothing loaded, 1 loaded and watched, 2 reload now.
extern int32_t gLoadSubState;
// Convert the job again: set by the rotate button and by parameter changes
// that the conversion uses.
extern uint8_t gReconvertJob;
// A new file was chosen or handed over, or CheckFileAge saw a change.
extern uint8_t gReloadPending;
// gRedrawPreview (param_files.h, also set by every parameter load): set when
// a conversion starts or a large file was read to its end; the next watch
// step computes the origin, refits and redraws.
// The dispensing pass runs at the next watch step.
extern uint8_t gDispensePending;
// Set by the view commands: redraw at the next watch step.
extern uint8_t gRedrawRequest;
// 0 normal; 1 past GUPD1 elements (or read to the end late); 2 stopped at
// GUPD2 elements, the rest is converted on demand.
extern int32_t gLargeFileLevel;

// One step of psFileLoaded; a nested call returns at once.
void LoadConvertStep();
// Reloads at once when the job file changed since its conversion.
void CheckFileAge();

// The view of the preview and the stream: scales from SX, SY, SZ, then the
// preview's own fit.
void FitPreviewView();

// What the main window's caption shows after the program title (Windows-1252):
// " [<job file>]" while a converted job is loaded, else nothing. A language
// switch sets the title anew and keeps this.
std::string MainCaptionFileName();

// The loader as at program start: no job, no file, no flags.
void ResetJobLoader();
// As ResetJobLoader, but the element pool keeps its blocks (job_reset.h).
void ResetJobLoaderKeepingMemory();
