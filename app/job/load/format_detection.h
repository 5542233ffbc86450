// Data-format detection: scores the keywords of the first lines of the job
// file and sets the data format SP (and MA for HP-GL, the unit factors for
// ISEL NCP) when automatic identification (AI) is on.
#pragma once

#include <cstdint>

// Unit factors of ISEL NCP files for the NCP reader: 1.0 and 3.6 for whole
// micrometre words, 1000.0 and 3600.0 for words with a decimal point.
extern double gNcpLengthFactor;
extern double gNcpSpeedFactor;

// Detects the format of gJobFile; does nothing when AI is off, the name is
// empty or the file does not open.
void DetectFileFormat();
// Checks the format's radio button in the parameter dialog (through the main
// view, which ignores it while the dialog does not exist) and, for 0..8, sets
// SP through the parameter-change log.
void SetDataFormat(int32_t format);
// The NCP unit factors of whole micrometre words.
void ResetNcpUnits();
