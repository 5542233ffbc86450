// What a running conversion shares between the format readers, the element
// lists and the loader: the abort, the end of the input, the source line
// and the chord of arcs.
#pragma once

#include <cstdint>

// Set by a reader after a fatal error (or by the element lists when memory
// runs out): the loader drops the job. A reader error that lets the
// conversion go on (DIN/ISO error 45) leaves it clear.
extern uint8_t gConvertAbort;
extern uint8_t gReaderAtEnd;  // set by a reader that read the whole file
// Running number of the source statement, written to the NC listing and
// stored in each element appended.
extern int32_t gSourceLine;
// Chord length for breaking circles and arcs into lines, in file units.
extern double gArcChord;

// No conversion running.
void ResetConversionState();
