// The whole core as at program start. Every unit of the core that keeps
// state has a Reset function, and ResetCoreState calls each of them, so a
// test fixture that starts with it leaks nothing from the test before. A
// unit that gains state adds its Reset here.
#pragma once

// Resets every unit of the core and restores the do-nothing (respectively
// recording) stand-ins of every seam. The platform services (program path,
// message boxes, registry) are the fixture's to choose.
void ResetCoreState();
// As ResetCoreState, but the UI text tables stay as they are: for a caller
// that resets many times a second and knows that nothing was loaded into
// them since (the fuzz targets between two inputs).
void ResetCoreStateKeepingTexts();
