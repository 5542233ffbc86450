// Data-format detection: scores the keywords of the first lines of the job
// file and sets the data format SP (and MA for HP-GL, the unit factors for
// ISEL NCP) when automatic identification (AI) is on.
#pragma once

#include <cstdint>

// Detects the format of gJobFile; does nothing when AI is off, the name is
// empty or the file does not open.
void DetectFileFormat();
// Checks the format's radio button in the parameter dialog (through the main
// view, which ignores it while the dialog does not exist) and, for 0..8, sets
// SP through the parameter-change log.
void SetDataFormat(int32_t format);

